/*
 * Checks the hidden temporary file that a job fills before its result takes the final name, and
 * the sweep that deletes such files once their writer is dead. Control follows a fixed order:
 * open() creates the temporary file, path() tells where it is, the caller writes there, and
 * commit() leaves only the final name in the folder. Two process ids set up the sweep cases: this
 * process stands for a live writer, a reaped child for a dead one. The name tests share one output
 * folder that is emptied after each row, while the sweep tests each make their own.
 */
#include "jobs/engine/staged_output.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvo;

namespace
{

// True only when the file opened and write() took every byte; a short write counts as failure. An
// existing file is truncated first, and the destructor closes it on return, so the content is
// flushed before the caller goes on.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

class TestStagedOutput : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_out;
    QString m_pid = QString::number(::getpid());
    QString m_deadPid;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkdir("out"));
        m_out = QDir(m_root.path()).filePath("out");
        // A process that has ended and been reaped: its pid names nobody.
        const pid_t child = ::fork();
        // The child leaves through _exit, so it runs none of the exit handlers and destructors
        // inherited from the test process, such as the one that would delete m_root.
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        // Until it is reaped, an ended child is a zombie that still holds its pid, and the probe
        // below would find it.
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        // Signal 0 delivers nothing and only asks whether the pid exists. ESRCH is the one error
        // that means it does not; EPERM would mean a process that belongs to someone else.
        QVERIFY(::kill(child, 0) != 0 && errno == ESRCH);
        m_deadPid = QString::number(child);
    }

    // Runs after every data row, so each longNamesFit row starts with an empty m_out and may
    // compare the folder's whole listing.
    void cleanup()
    {
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
    }

    // A final name that fits the 255-byte limit gets a temporary name that fits too,
    // shortened on a character boundary, its extension still last.
    void longNamesFit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        // Each of these letters takes two bytes in UTF-8: 123 of them make 246 bytes, and the
        // extension brings the first row to 250.
        const QString cyrillic = repeated(QString::fromUtf8("Ж"), 123);
        QTest::newRow("250 bytes of Cyrillic") << cyrillic + ".mp3"
                                               << ".mp3";
        // 2 + 246 + 3 + 4 = 255 bytes, exactly at the limit, so the pid, token and .part can fit
        // only if the stem is cut.
        QTest::newRow("255 bytes, cut inside a two-byte letter")
            << "ab" + cyrillic + QString::fromUtf8("Жd") + ".mp3"
            << ".mp3";
        QTest::newRow("four-byte characters") << "x" + repeated(QString::fromUtf8("🎵"), 62) + ".mp4"
                                              << ".mp4";
        QTest::newRow("no extension") << repeated("n", 255) << "";
        QTest::newRow("dots in the name") << repeated("a.b ", 60) + "end.zip"
                                          << ".zip";
    }
    void longNamesFit()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QVERIFY(QFile::encodeName(name).size() <= 255);
        const QString final = QDir(m_out).filePath(name);
        StagedOutput output(final);
        QString error;
        QVERIFY2(output.open(&error), qPrintable(error));
        const QString staging = QFileInfo(output.path()).fileName();
        const QByteArray bytes = QFile::encodeName(staging);
        QVERIFY2(bytes.size() <= 255, qPrintable(QString::number(bytes.size())));
        // A name cut in the middle of a character would not survive decoding and encoding
        // unchanged; the replacement character checked next is the other trace of such a cut.
        QCOMPARE(QFile::decodeName(bytes), staging);
        QVERIFY(!staging.contains(QChar::ReplacementCharacter));
        QVERIFY(staging.endsWith(".part" + extension));
        // Drops the leading dot and keeps what stands before the pid: ".song.4242.Ab12Cd.part.mp3"
        // with pid 4242 gives "song". The stem must be a non-empty beginning of the final name.
        const QString stem = staging.mid(1).section("." + m_pid + ".", 0, 0);
        QVERIFY(!stem.isEmpty());
        QVERIFY(name.startsWith(stem));

        QVERIFY(writeFile(output.path(), "sound"));
        QVERIFY2(output.commit(&error), qPrintable(error));
        // The listing holds the final name alone, so commit() must not leave the temporary file
        // beside it.
        QCOMPARE(test::entries(m_out), QStringList{name});
    }

    // What a killed job left behind goes; anything else stays.
    void staleFiles_data()
    {
        QTest::addColumn<QString>("name"); // %d: a pid that names no process, %l: ours
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("dead writer") << ".song.%d.Ab12Cd.part.mp3"
                                     << "file" << true;
        QTest::newRow("dead writer, no extension") << ".song.%d.Ab12Cd.part"
                                                   << "file" << true;
        QTest::newRow("dead writer, dots in the name")
            << QString::fromUtf8(".a.b Ж.%d.Ab12Cd.part.mp3") << "file" << true;
        QTest::newRow("live writer (this process)") << ".song.%l.Ab12Cd.part.mp3"
                                                    << "file" << false;
        // For an ordinary user, probing pid 1 fails with EPERM, not ESRCH. A sweep that took every
        // failed probe for a dead writer would delete this file.
        QTest::newRow("pid 1 is alive") << ".song.1.Ab12Cd.part.mp3"
                                        << "file" << false;
        QTest::newRow("not hidden") << "song.%d.Ab12Cd.part.mp3"
                                    << "file" << false;
        QTest::newRow("without .part") << ".song.%d.Ab12Cd.mp3"
                                       << "file" << false;
        QTest::newRow("short token") << ".song.%d.Ab12.part.mp3"
                                     << "file" << false;
        QTest::newRow("more after the extension") << ".song.%d.Ab12Cd.part.mp3.bak"
                                                  << "file" << false;
        // With no pid in the name there is no telling whether its writer still runs, so the file
        // has to stay.
        QTest::newRow("older form without pid") << ".song.k3Xa9Q.part.mp3"
                                                << "file" << false;
        // This row and the next reuse the name of the first one, which is removed; only the kind
        // of entry differs, so the name alone must not decide.
        QTest::newRow("folder") << ".song.%d.Ab12Cd.part.mp3"
                                << "folder" << false;
        QTest::newRow("link") << ".song.%d.Ab12Cd.part.mp3"
                              << "link" << false;
    }
    void staleFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        name.replace("%d", m_deadPid).replace("%l", m_pid);
        QTemporaryDir folder;
        const QString target = folder.filePath("mine.mp3");
        QVERIFY(writeFile(target, "user's"));
        const QString path = folder.filePath(name);
        if (kind == "file")
            QVERIFY(writeFile(path, "half"));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(target, path));

        // The return value is the number of files removed; mine.mp3 lies in the same folder and
        // must not be counted.
        QCOMPARE(removeStaleStagingFiles(folder.path()), removed ? 1 : 0);
        const QFileInfo after(path);
        // exists() follows a link to its target, so isSymLink() is asked too: a link counts as
        // still there even if its target were gone.
        QCOMPARE(after.exists() || after.isSymLink(), !removed);
        QCOMPARE(test::readAll(target), QByteArray("user's"));
    }

    // The first job into a folder clears what a killed one left there.
    void openClearsStaleFilesOfItsFolder()
    {
        QTemporaryDir folder;
        const QString dead = folder.filePath(".joined." + m_deadPid + ".Xy12Zw.part.mp3");
        const QString live = ".joined." + m_pid + ".Xy12Zw.part.mp3";
        QVERIFY(writeFile(dead, "half"));
        QVERIFY(writeFile(folder.filePath(live), "half"));
        StagedOutput output(folder.filePath("joined.mp3"));
        QVERIFY(output.open());
        QVERIFY(!QFileInfo::exists(dead));
        QStringList expected{live, QFileInfo(output.path()).fileName()};
        // The token open() will choose is not known beforehand, so neither is the order of the two
        // names, and comparing lists depends on order.
        expected.sort();
        QCOMPARE(test::entries(folder.path()), expected);
    }
};

QTEST_GUILESS_MAIN(TestStagedOutput)
#include "tst_staged_output.moc"
