/*
 * Installs the finished build into a temporary prefix and checks what lands there: the exact set
 * of files, the programs, the systemd units, the manual pages, and the desktop and AppStream
 * entries. It then packs the same build as a .deb and holds it to the same list of files, so that
 * one list governs both. The install runs once before the tests; the package is made by the first
 * test that asks for it and kept for the next. Outside programs do much of the checking, and tests
 * skip the parts whose optional tools are not found.
 */
#include "build_config.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>

namespace
{

// The result of one finished program. The exit code stays -1 unless the program ended normally, so
// a check for 0 also covers a program that was not found or crashed.
struct Run {
    int exitCode = -1;
    QString output;
    QString errors;
};

// Runs a program to its end; a program that cannot start counts as a failure.
Run run(const QString& program, const QStringList& arguments,
        const QString& folder = QString(TARVO_BUILD_DIR),
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    // The default folder is the build folder, which lets callers pass relative names such as
    // CPackConfig.cmake.
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    // -1 waits without a time limit, as packing may take long. The call returns false if the
    // program never started, and a crash shows in exitStatus; both leave the exit code at -1 and
    // put the program's name into errors.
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
    // The '=' is part of the prefix, so asking for Name does not match a translated Name[ru]=
    // line. The first matching line is returned, and an empty string if there is none.
    const QString prefix = key + '=';
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    return {};
}

// Reads the size from the file's header without decoding the picture. On a failure it returns a
// default QSize, which is -1 by -1 and so equals no expected icon size.
QSize pngSize(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // 24 bytes are enough: 8 of signature, 4 of chunk length, the name IHDR at 12, the width at 16
    // and the height at 20, both big-endian.
    const QByteArray head = file.read(24);
    if (head.size() < 24 || !head.startsWith("\x89PNG\r\n\x1a\n") || head.mid(12, 4) != "IHDR")
        return {};
    return QSize(qFromBigEndian<quint32>(head.constData() + 16),
                 qFromBigEndian<quint32>(head.constData() + 20));
}

// What `gzip -9n` writes: no file name, no time stamp, the best-compression mark.
bool gzippedWithoutStamps(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The fixed gzip header has ten bytes: two of signature and the method 8 for deflate, the
    // flags at 3, the time stamp at 4 to 7, the compression mark at 8 and the system at 9.
    const QByteArray head = file.read(10);
    const char FileNameFlag = 0x08;
    const char BestCompression = 2;
    // A zero time and no stored name mean that packing the same text again does not change the
    // header. The size is checked first, since at() must not go past the end.
    return head.size() == 10 && head.startsWith("\x1f\x8b\x08") && !(head.at(3) & FileNameFlag) &&
           head.mid(4, 4) == QByteArray(4, '\0') && head.at(8) == BestCompression;
}

// Uses the gzip program, so that must be installed. An empty string stands for a failure, which
// makes the callers' text checks fail too.
QString gunzipped(const QString& path)
{
    const Run unpack = run("gzip", {"-dc", path});
    return unpack.exitCode == 0 ? unpack.output : QString();
}

// Looks the program up in PATH. It guards the checks whose tools are optional; a tool that is run
// without this question must be there, or its test fails.
bool haveProgram(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

// The same sizes give the expected file names and the expected pixels, so a new size needs an icon
// in the install as well.
const QList<int> IconSizes{16, 32, 48, 64, 128, 256};
const QString DesktopFile = QString("share/applications/%1.desktop").arg(tarvo::build::DesktopId);
const QString MetainfoFile = QString("share/metainfo/%1.metainfo.xml").arg(tarvo::build::DesktopId);

// Everything the package must hold, below the prefix.
QStringList installedFiles()
{
    // These paths are relative: the installed tree adds its prefix and the package adds /usr/.
    // Both are compared for equality, so a file newly installed by the build has to be added here
    // or two tests fail. The list has 14 fixed names and one icon for each size, 20 in all.
    QStringList files{"bin/tarvo-tool",
                      "bin/tarvo-cli",
                      QString("%1/%2").arg(TARVO_MODULE_INSTALL_DIR, tarvo::build::HttpModule),
                      QString("%1/%2").arg(TARVO_MODULE_INSTALL_DIR, tarvo::build::PlayerModule),
                      DesktopFile,
                      MetainfoFile,
                      "share/bash-completion/completions/tarvo-cli",
                      "lib/systemd/user/tarvo-rotations.service",
                      "lib/systemd/user/tarvo-rotations.timer",
                      "share/icons/hicolor/scalable/apps/tarvo-tool.svg",
                      "share/man/man1/tarvo-tool.1.gz",
                      "share/man/man1/tarvo-cli.1.gz",
                      "share/doc/tarvo-tool/copyright",
                      "share/doc/tarvo-tool/changelog.gz"};
    // One arg() call replaces both places of %1, so 48 gives 48x48.
    for (const int size : IconSizes)
        files << QString("share/icons/hicolor/%1x%1/apps/tarvo-tool.png").arg(size);
    return files;
}

} // namespace

// The slots share m_root and only read the tree installed there, so they do not depend on each
// other's order. The package is made on demand by package().
class TestInstall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // --prefix overrides the prefix set when the build was configured, so nothing outside the
        // temporary folder should be touched. CMake creates the usr folder itself.
        const Run install = run(TARVO_CMAKE_COMMAND,
                                {"--install", TARVO_BUILD_DIR, "--prefix", m_root.filePath("usr")});
        QVERIFY2(install.exitCode == 0, qPrintable(install.errors));
    }

    void installedTree()
    {
        const QDir prefix(m_root.filePath("usr"));
        // The full comparison further down would find a missing file too, but this loop names it.
        for (const QString& file : installedFiles())
            QVERIFY2(QFileInfo(prefix.filePath(file)).isFile(), qPrintable(file));
        for (const char* program : {"bin/tarvo-tool", "bin/tarvo-cli"})
            QVERIFY(QFileInfo(prefix.filePath(program)).isExecutable());
        // Where the window looks for its network and listening modules, relative to itself.
        for (const char* module : {tarvo::build::HttpModule, tarvo::build::PlayerModule})
            QVERIFY(QFileInfo(
                        prefix.filePath(QString("bin/%1/%2").arg(tarvo::build::ModuleDir, module)))
                        .isFile());
        // The window loads Qt Multimedia with its listening module, never at start.
        if (haveProgram("objdump")) {
            const Run headers = run("objdump", {"-p", prefix.filePath("bin/tarvo-tool")});
            QCOMPARE(headers.exitCode, 0);
            // Finding Qt Widgets first proves that objdump printed the list of needed libraries;
            // otherwise the absence of Qt Multimedia in the next check would mean nothing.
            QVERIFY(QRegularExpression("NEEDED\\s+libQt6Widgets").match(headers.output).hasMatch());
            QVERIFY2(!headers.output.contains("libQt6Multimedia"), qPrintable(headers.output));
        }
        for (const int size : IconSizes) {
            const QString png = QString("share/icons/hicolor/%1x%1/apps/tarvo-tool.png").arg(size);
            // The real pixels must match the folder's name: a 64x64 folder with a picture of
            // another size fails here.
            QCOMPARE(pngSize(prefix.filePath(png)), QSize(size, size));
        }

        // Nothing else: no test programs, libraries or headers.
        QStringList found;
        QDirIterator walk(prefix.path(), QDir::Files, QDirIterator::Subdirectories);
        while (walk.hasNext())
            found << prefix.relativeFilePath(walk.next());
        // The iterator gives files in no fixed order, so both lists are sorted before they are
        // compared.
        found.sort();
        QStringList expected = installedFiles();
        expected.sort();
        QCOMPARE(found, expected);

        // The program is started from the installed tree, which shows that it runs from there and
        // not only from the build folder.
        const Run version = run(prefix.filePath("bin/tarvo-cli"), {"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.output.trimmed(), QString("tarvo-cli ") + tarvo::build::Version);

        // The package's documents: DEP-5 copyright, a Debian changelog whose newest entry
        // is this version, signed by the maintainer of the .deb.
        QFile copyright(prefix.filePath("share/doc/tarvo-tool/copyright"));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QString rights = QString::fromUtf8(copyright.readAll());
        QVERIFY(rights.startsWith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        QVERIFY(rights.contains("\nFiles: *\n"));
        QVERIFY(rights.contains("\nLicense: "));
        const QString changelogFile = prefix.filePath("share/doc/tarvo-tool/changelog.gz");
        QVERIFY(gzippedWithoutStamps(changelogFile));
        const QString changelog = gunzipped(changelogFile);
        // A Debian changelog has its newest entry on top, so the text must begin with this
        // version. On failure only the first line is shown.
        QVERIFY2(changelog.startsWith(QString("tarvo-tool (%1) ").arg(tarvo::build::Version)),
                 qPrintable(changelog.section('\n', 0, 0)));
        // An entry closes with a line of one space, two hyphens, the maintainer, two spaces and
        // the date. The pattern includes both spaces, so the maintainer must match to the end.
        QVERIFY(changelog.contains(QString("\n -- %1  ").arg(TARVO_PACKAGE_MAINTAINER)));
    }

    // The daily build of every shop: installed, off (no link under timers.target.wants:
    // the tree holds nothing else), run late after a missed day.
    void rotationsTimer()
    {
        // These are units of the user's own systemd, not the system's, which fits a job that reads
        // a shops file from the home folder.
        const QString folder = m_root.filePath("usr/lib/systemd/user/");
        QFile timer(folder + "tarvo-rotations.timer");
        QVERIFY(timer.open(QIODevice::ReadOnly));
        const QString timing = QString::fromUtf8(timer.readAll());
        // Each pattern includes the line breaks around it, so a setting that is commented out or
        // has something after it does not pass. Persistent=true is what makes systemd catch up on
        // a run missed while the machine was off.
        for (const char* line :
             {"\nOnCalendar=daily\n", "\nPersistent=true\n", "\nWantedBy=timers.target\n"})
            QVERIFY2(timing.contains(line), line);
        QFile service(folder + "tarvo-rotations.service");
        QVERIFY(service.open(QIODevice::ReadOnly));
        const QString work = QString::fromUtf8(service.readAll());
        QVERIFY(work.contains("\nType=oneshot\n"));
        // systemd puts the user's home folder in place of %h, so one unit serves each user.
        QVERIFY(work.contains("\nExecStart=tarvo-cli rotations %h/.config/tarvotools/shops.ini\n"));
    }

    // The mentions are searched for in text whose runs of white space are reduced to one space, so
    // they must be written with single spaces.
    void manualPages_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("tarvo-tool") << "tarvo-tool"
                                    << "TARVO-TOOL"
                                    << QStringList{"tarvo-tool [ФАЙЛ...]",
                                                   "~/.config/tarvotools/tarvo-tool.cfg",
                                                   "~/.config/tarvotools/journal.log",
                                                   "~/.config/tarvotools/window-state.ini",
                                                   "/tarvo-tool-",
                                                   "HOME",
                                                   "TMPDIR",
                                                   "QT_QPA_PLATFORM",
                                                   "XDG_RUNTIME_DIR",
                                                   "tarvo-cli(1)"};
        QTest::newRow("tarvo-cli") << "tarvo-cli"
                                   << "TARVO-CLI"
                                   << QStringList{"tarvo-cli join",
                                                  "tarvo-cli jingle",
                                                  "tarvo-cli rotation",
                                                  "tarvo-cli rotations",
                                                  "ФАЙЛ МАГАЗИНОВ",
                                                  "tarvo-rotations.timer",
                                                  "tarvo-cli join-mp4",
                                                  "tarvo-cli convert",
                                                  "--jobs",
                                                  "~/.config/tarvotools/tarvo-tool.cfg",
                                                  "tarvo-tool(1)"};
    }

    // Installed gzipped as Debian wants them, and man reads them without a complaint.
    void manualPages()
    {
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(QStringList, mentions);
        const QString file = m_root.filePath("usr/share/man/man1/" + page + ".1.gz");
        QVERIFY(gzippedWithoutStamps(file));
        // The title line must hold the page's name in capitals, section 1, an empty date and the
        // version of this build, so a page left at an older version fails.
        QVERIFY(gunzipped(file).contains(
            QString(".TH %1 1 \"\" \"tarvo-tool %2\"").arg(title, tarvo::build::Version)));

        // The checks above need no man program; only the reading of the page below is skipped
        // without it.
        if (!haveProgram("man"))
            QSKIP("man (man-db) is not installed");
        // A fixed width and locale make the output the same on each machine, and without the two
        // pager variables the user's own pager can't come between.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("MANWIDTH", "80");
        environment.insert("LC_ALL", "C.UTF-8");
        environment.remove("MANPAGER");
        environment.remove("PAGER");
        // -l reads the given file instead of searching the installed pages. With --warnings the
        // formatter reports problems on the error stream, which has to stay empty even when the
        // exit code is 0.
        const Run shown = run("man", {"--warnings", "-l", file}, TARVO_BUILD_DIR, environment);
        QCOMPARE(shown.errors, QString());
        QCOMPARE(shown.exitCode, 0);
        // man marks bold and underlined letters with backspaces when it writes to a pipe,
        // and justifies lines with extra spaces.
        const QString text = QString(shown.output).remove(QRegularExpression(".\b")).simplified();
        // In the pattern above C++ has already turned \b into a real backspace character, so it is
        // not the word boundary of regular expressions. A bold b arrives as b, backspace, b and
        // loses the first two; an underlined letter loses its underscore in the same way.
        for (const QString& mention : mentions)
            QVERIFY2(text.contains(mention), qPrintable(mention));
    }

    void desktopEntry()
    {
        const QString entry = m_root.filePath("usr/" + DesktopFile);
        const Run validate = run("desktop-file-validate", {entry});
        // The output must be empty as well, because the validator can print remarks and still end
        // with 0.
        QVERIFY2(validate.exitCode == 0 && validate.output.isEmpty(),
                 qPrintable(validate.errors + validate.output));

        // %F lets the desktop hand over several files at once as separate arguments.
        QCOMPARE(desktopValue(entry, "Exec"), QString("tarvo-tool %F"));
        QCOMPARE(desktopValue(entry, "Icon"), QString("tarvo-tool"));
        QCOMPARE(desktopValue(entry, "Categories"), QString("AudioVideo;Audio;Video;"));
        QCOMPARE(desktopValue(entry, "Name"), QString("Обработка файлов mp3"));
        QVERIFY(desktopValue(entry, "Comment").contains(QString("ротация")));
        // The list in a desktop entry ends with a semicolon, hence the skipping of empty parts.
        // The types below must be among those listed; others may be there too.
        const QStringList types = desktopValue(entry, "MimeType").split(';', Qt::SkipEmptyParts);
        for (const char* type : {"audio/mpeg", "audio/x-wav", "audio/flac", "audio/ogg",
                                 "video/mp4", "video/x-msvideo", "video/x-matroska"})
            QVERIFY2(types.contains(type), type);
    }

    // What software centres read: valid, tied to the desktop entry, both programs, this
    // release, and Russian texts beside the English ones.
    void appStream()
    {
        const QString metainfo = m_root.filePath("usr/" + MetainfoFile);
        QFile file(metainfo);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QString id;
        QStringList launchables;
        QStringList binaries;
        QStringList releases;
        QStringList russian;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            // The language and the name are taken before the branches, because readElementText
            // moves the reader on to the end of the element.
            const QString lang = xml.attributes().value("xml:lang").toString();
            const auto element = xml.name();
            // The order of the branches matters: only the first id is kept, and the last branch
            // notes the names of elements with xml:lang="ru" that no earlier branch took.
            if (element == QLatin1String("release"))
                releases << xml.attributes().value("version").toString();
            else if (element == QLatin1String("id") && id.isEmpty())
                id = xml.readElementText();
            else if (element == QLatin1String("launchable"))
                launchables << xml.readElementText();
            else if (element == QLatin1String("binary"))
                binaries << xml.readElementText();
            else if (lang == QLatin1String("ru"))
                russian << element.toString();
        }
        // atEnd() is also true after a parse error, so without this check a broken file would look
        // like one that merely ends early.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(id, QString(tarvo::build::DesktopId));
        // The launchable names the desktop file without its folder, and the next check makes sure
        // that this file is installed.
        QCOMPARE(launchables, QStringList{QFileInfo(DesktopFile).fileName()});
        QVERIFY(QFileInfo(m_root.filePath("usr/" + DesktopFile)).isFile());
        QCOMPARE(binaries, (QStringList{"tarvo-tool", "tarvo-cli"}));
        // The first release listed has to be this version; value(0) gives an empty string if there
        // are none, which fails the comparison.
        QCOMPARE(releases.value(0), QString(tarvo::build::Version));
        for (const char* element : {"name", "summary", "p", "li"})
            QVERIFY2(russian.contains(element), element);

        if (!haveProgram("appstreamcli"))
            QSKIP("appstreamcli (appstream) is not installed");
        // --no-net keeps the result independent of a network connection.
        const Run validate = run("appstreamcli", {"validate", "--no-net", metainfo});
        QVERIFY2(validate.exitCode == 0, qPrintable(validate.output + validate.errors));
        // The multiline option lets ^ match at each line, so an error or warning line is found
        // anywhere in the output even if the exit code is 0.
        QVERIFY2(!QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)
                      .match(validate.output)
                      .hasMatch(),
                 qPrintable(validate.output));
    }

    // Compares the package with the same list as the installed tree, then reads its control
    // fields.
    void debianPackage()
    {
        const QString deb = package();
        QVERIFY(!deb.isEmpty());

        const Run list = run("dpkg-deb", {"--contents", deb});
        QCOMPARE(list.exitCode, 0);
        QStringList packed;
        // The listing looks like that of tar: the mode first, with d for a folder, and the path
        // last. Taking the last field and dropping its leading dot turns ./usr/bin/tarvo-cli into
        // /usr/bin/tarvo-cli. This relies on names without spaces.
        for (const QString& line : list.output.split('\n', Qt::SkipEmptyParts))
            if (!line.startsWith('d')) // folders
                packed << line.section(' ', -1).remove(0, 1);
        packed.sort();
        QStringList expected;
        for (const QString& file : installedFiles())
            expected << "/usr/" + file;
        expected.sort();
        QCOMPARE(packed, expected);

        // Asked for several fields, dpkg-deb prints each with its name in front, so they can be
        // told apart in one output.
        const Run fields = run("dpkg-deb", {"--field", deb, "Package", "Depends", "Recommends"});
        QCOMPARE(fields.exitCode, 0);
        QVERIFY(fields.output.contains("Package: tarvo-tool\n"));
        const QString depends = fields.output.section("Depends: ", 1).section('\n', 0, 0);
        QStringList names;
        // Only the name before the first space is kept, so a relation such as "zip (>= 3)" counts
        // as zip and the versions required are left open.
        for (const QString& relation : depends.split(", "))
            names << relation.section(' ', 0, 0);
        // Libraries as dpkg-shlibdeps found them, tools as we run them.
        for (const char* package :
             {"libc6", "libstdc++6", "libqt6core6", "libqt6widgets6", "libqt6network6",
              "libqt6multimedia6", "ffmpeg", "mp3gain", "python3-mutagen", "mediainfo", "zip",
              "gstreamer1.0-plugins-good", "gstreamer1.0-pulseaudio"})
            QVERIFY2(names.contains(package), qPrintable(depends));
        QVERIFY(fields.output.contains("Recommends: qt6-translations-l10n"));
    }

    // Debian's own check of the package: no error and no warning.
    void lintianClean()
    {
        if (!haveProgram("lintian"))
            QSKIP("lintian is not installed");
        const QString deb = package();
        QVERIFY(!deb.isEmpty());
        // --fail-on turns errors and warnings into a failing exit code; the search below looks for
        // their lines as well.
        const Run check = run("lintian", {"--fail-on", "error,warning", deb});
        QVERIFY2(check.exitCode == 0, qPrintable(check.output + check.errors));
        QVERIFY2(!QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)
                      .match(check.output)
                      .hasMatch(),
                 qPrintable(check.output));
    }

private:
    // The .deb of this build, made once into the temporary folder; empty on failure.
    QString package()
    {
        // Only a success is remembered. After a failure m_deb is still empty, so the next caller
        // tries to pack again.
        if (!m_deb.isEmpty())
            return m_deb;
        const Run pack = run(TARVO_CPACK_COMMAND, {"-G", "DEB", "--config", "CPackConfig.cmake",
                                                   "-B", m_root.filePath("package")});
        if (pack.exitCode != 0) {
            // The Qt Test macros return without a value and can't be used in a function that
            // returns a string. The reason is therefore printed here, and the caller checks for
            // the empty result.
            qWarning("%s", qPrintable(pack.output + pack.errors));
            return {};
        }
        const QStringList debs = QDir(m_root.filePath("package")).entryList({"*.deb"});
        // Exactly one package is expected, named tarvo-tool_, the version and another underscore.
        // That last underscore keeps 1.2 from matching 1.20.
        if (debs.size() != 1 ||
            !debs.first().startsWith(QString("tarvo-tool_") + tarvo::build::Version + '_')) {
            qWarning("packages made: %s", qPrintable(debs.join(' ')));
            return {};
        }
        m_deb = m_root.filePath("package/" + debs.first());
        return m_deb;
    }

    // Holds the installed tree in usr and the package in package; QTemporaryDir removes both when
    // the test object goes.
    QTemporaryDir m_root;
    // The full path of the package once it is made, empty until then.
    QString m_deb;
};

// QCoreApplication is enough here: the window program is inspected as a file but never started.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
