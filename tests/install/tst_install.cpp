#include "build_config.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace
{

struct Run {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs a program to its end; a program that cannot start counts as a failure.
Run run(const QString& program, const QStringList& arguments,
        const QString& folder = QString(TARVO_BUILD_DIR))
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit) {
        result.errors = program + ": " + process.errorString();
        return result;
    }
    result.exitCode = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput());
    result.errors = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The key's value in the [Desktop Entry] group.
QString desktopValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QString prefix = key + '=';
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

QSize pngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    return QSize(qFromBigEndian<quint32>(head.constData() + 16),
                 qFromBigEndian<quint32>(head.constData() + 20));
}

const QList<int> IconSizes{16, 32, 48, 64, 128, 256};

// Everything the package must hold, below the prefix.
QStringList installedFiles()
{
    QStringList files{"bin/tarvo-tool", "bin/tarvo-cli", "share/applications/tarvo-tool.desktop",
                      "share/icons/hicolor/scalable/apps/tarvo-tool.svg",
                      "share/man/man1/tarvo-cli.1"};
    for (const int size : IconSizes)
        files << QString("share/icons/hicolor/%1x%1/apps/tarvo-tool.png").arg(size);
    return files;
}

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const Run install = run(TARVO_CMAKE_COMMAND,
                                {"--install", TARVO_BUILD_DIR, "--prefix", m_root.filePath("usr")});
        QVERIFY2(install.exitCode == 0, qPrintable(install.errors));
    }

    void installedTree()
    {
        const QDir prefix(m_root.filePath("usr"));
        for (const QString& file : installedFiles())
            QVERIFY2(QFileInfo(prefix.filePath(file)).isFile(), qPrintable(file));
        for (const char* program : {"bin/tarvo-tool", "bin/tarvo-cli"})
            QVERIFY(QFileInfo(prefix.filePath(program)).isExecutable());
        for (const int size : IconSizes) {
            const QString png = QString("share/icons/hicolor/%1x%1/apps/tarvo-tool.png").arg(size);
            QCOMPARE(pngSize(prefix.filePath(png)), QSize(size, size));
        }

        // Nothing else: no test programs, libraries or headers.
        QStringList found;
        QDirIterator walk(prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext())
            found << prefix.relativeFilePath(walk.next());
        found.sort();
        QStringList expected = installedFiles();
        expected.sort();
        QCOMPARE(found, expected);

        const Run version = run(prefix.filePath("bin/tarvo-cli"), {"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.output.trimmed(), QString("tarvo-cli ") + tarvo::build::Version);

        QFile manual(prefix.filePath("share/man/man1/tarvo-cli.1"));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QByteArray page = manual.readAll();
        QVERIFY(page.contains(QByteArray(".TH TARVO-CLI 1 \"\" \"tarvo-tool ") +
                              tarvo::build::Version + '"'));
        for (const char* command : {"join", "jingle", "rotation", "join\\-mp4", "convert"})
            QVERIFY2(page.contains(QByteArray(".B tarvo\\-cli ") + command), command);
    }

    void desktopEntry()
    {
        const QString entry = m_root.filePath("usr/share/applications/tarvo-tool.desktop");
        const Run validate = run("desktop-file-validate", {entry});
        QVERIFY2(validate.exitCode == 0 && validate.output.isEmpty(),
                 qPrintable(validate.errors + validate.output));

        QCOMPARE(desktopValue(entry, "Exec"), QString("tarvo-tool %F"));
        QCOMPARE(desktopValue(entry, "Icon"), QString("tarvo-tool"));
        QCOMPARE(desktopValue(entry, "Categories"), QString("AudioVideo;Audio;Video;"));
        QCOMPARE(desktopValue(entry, "Name"), QString("Обработка файлов mp3"));
        QVERIFY(desktopValue(entry, "Comment").contains(QString("ротация")));
        const QStringList types = desktopValue(entry, "MimeType").split(';', Qt::SkipEmptyParts);
        for (const char* type : {"audio/mpeg", "audio/x-wav", "audio/flac", "audio/ogg",
                                 "video/mp4", "video/x-msvideo", "video/x-matroska"})
            QVERIFY2(types.contains(type), type);
    }

    void debianPackage()
    {
        const Run pack = run(TARVO_CPACK_COMMAND, {"-G", "DEB", "--config", "CPackConfig.cmake",
                                                   "-B", m_root.filePath("package")});
        QVERIFY2(pack.exitCode == 0, qPrintable(pack.output + pack.errors));
        const QStringList debs = QDir(m_root.filePath("package")).entryList({"*.deb"});
        QCOMPARE(debs.size(), 1);
        const QString deb = m_root.filePath("package/" + debs.first());
        QVERIFY2(debs.first().startsWith(QString("tarvo-tool_") + tarvo::build::Version + '_'),
                 qPrintable(debs.first()));

        const Run list = run("dpkg-deb", {"--contents", deb});
        QCOMPARE(list.exitCode, 0);
        QStringList packed;
        for (const QString& line : list.output.split('\n', Qt::SkipEmptyParts))
            if (!line.startsWith('d')) // folders
                packed << line.section(' ', -1).remove(0, 1);
        packed.sort();
        QStringList expected;
        for (const QString& file : installedFiles())
            expected << "/usr/" + file;
        expected.sort();
        QCOMPARE(packed, expected);

        const Run fields = run("dpkg-deb", {"--field", deb, "Package", "Depends", "Recommends"});
        QCOMPARE(fields.exitCode, 0);
        QVERIFY(fields.output.contains("Package: tarvo-tool\n"));
        const QString depends = fields.output.section("Depends: ", 1).section('\n', 0, 0);
        QStringList names;
        for (const QString& relation : depends.split(", "))
            names << relation.section(' ', 0, 0);
        // Libraries as dpkg-shlibdeps found them, tools as we run them.
        for (const char* package :
             {"libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "libqt6network6", "ffmpeg",
              "mp3gain", "python3-mutagen", "mediainfo", "zip"})
            QVERIFY2(names.contains(package), qPrintable(depends));
        QVERIFY(fields.output.contains("Recommends: qt6-translations-l10n"));
    }

private:
    QTemporaryDir m_root;
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
