/*
 * Checks how a finished file gets its name in an output folder. StagedOutput opens a hidden
 * temporary file beside the final name, is filled and then committed, deliverFile() does the whole
 * delivery in one call, and removeStaleStagingFiles() clears what dead writers left. Made files
 * and inputs lie in the root folder and results mostly in its "out" folder, emptied after each
 * test, so comparing a full listing also catches leftovers. Cases that need a special drive mount
 * one through Mount and skip when that cannot be done.
 */
#include "jobs/engine/delivery.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvo;

namespace
{

// Opening for writing empties an existing file, so rows can reuse one path. A short write counts
// as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs a command as is; true when it ended with status 0.
bool command(const QString& program, const QStringList& arguments)
{
    // waitForFinished() is also false when the program could not be started or ran past a minute.
    // The exit code is looked at only after a normal exit, since it means nothing after a crash.
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A file system mounted for one test (root only), unmounted when it ends.
class Mount
{
public:
    // The order matters: a loop device is in use while its file system is mounted, so the unmount
    // comes first. The temporary folders are members and are removed after this body, when the
    // mount point is an ordinary empty folder again. Each step runs only if its counterpart
    // succeeded.
    ~Mount()
    {
        if (m_mounted)
            command("umount", {m_dir.path()});
        if (!m_loop.isEmpty())
            command("losetup", {"-d", m_loop});
    }
    QString path() const { return m_dir.path(); }

    // A tmpfs of `bytes` bytes.
    QString tmpfs(int bytes)
    {
        // Both mounting methods return an empty string on success and otherwise the reason, which
        // the test passes on to QSKIP.
        if (::geteuid() != 0)
            return "mounting needs root";
        m_mounted = command(
            "mount", {"-t", "tmpfs", "-o", QString("size=%1").arg(bytes), "tmpfs", m_dir.path()});
        return m_mounted ? QString() : "mount -t tmpfs failed";
    }

    // An exFAT image through exfat-fuse: a case-insensitive drive, as a USB stick is.
    QString exfat()
    {
        if (::geteuid() != 0 || !QFileInfo::exists("/dev/fuse"))
            return "mounting exFAT needs root and /dev/fuse";
        // The sbin folders are named outright because they are often absent from an ordinary
        // user's PATH. The first missing tool ends the search and is named in the reason.
        for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
            if (QStandardPaths::findExecutable(tool, {"/usr/sbin", "/sbin", "/usr/bin"}).isEmpty())
                return QString("%1 is not installed").arg(tool);
        }
        const QString image = m_image.filePath("stick.img");
        QFile file(image);
        // Only the length is set, to 8 MiB; mkfs.exfat then writes the file system into it.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20))
            return "no image";
        file.close();
        if (!command("mkfs.exfat", {image}))
            return "mkfs.exfat failed";
        QProcess loop;
        // -f takes the first free loop device and --show prints its name. That output is needed,
        // and command() only tells success from failure, hence the separate process.
        loop.start("losetup", {"-f", "--show", image});
        if (!loop.waitForFinished(60000) || loop.exitCode() != 0)
            return "no loop device";
        // Kept before the mount is tried, so the destructor detaches the device even when mounting
        // fails. trimmed() drops the line break after the name.
        m_loop = QString::fromUtf8(loop.readAllStandardOutput()).trimmed();
        m_mounted = command("mount.exfat-fuse", {m_loop, m_dir.path()});
        return m_mounted ? QString() : "mount.exfat-fuse failed";
    }

private:
    // The mount point.
    QTemporaryDir m_dir;
    // The image lies in a folder of its own, since anything in the mount point is hidden once the
    // drive is mounted over it.
    QTemporaryDir m_image;
    QString m_loop;
    bool m_mounted = false;
};

// Sets a file's (or link's or folder's) change time `minutes` into the past.
bool setAge(const QString& path, int minutes)
{
    // The first entry is the access time and the second the modification time; both get the same
    // value. For 11 minutes that is 660 seconds before now. AT_SYMLINK_NOFOLLOW makes a link's own
    // time change and leaves its target's alone.
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= minutes * 60;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
           0;
}

// This process's pid namespace as staging names carry it.
QString pidSpace()
{
    // The link reads like "pid:[4026531836]". The part after the bracket is taken and the closing
    // bracket cut off, leaving 4026531836.
    return QFile::symLinkTarget("/proc/self/ns/pid").section('[', 1).chopped(1);
}

// Counts pieces, not bytes: 123 times "Ж" is 123 characters but 246 bytes in UTF-8, and the limit
// on names is in bytes.
QString repeated(const QString& piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

// Keeps a live pid, a dead one and a foreign machine id ready for building staging names by hand,
// so the stale-file tests can play any writer without starting one.
class TestDelivery : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_out;
    // Stands for a live writer, since this process is surely running during the tests.
    QString m_pid = QString::number(::getpid());
    QString m_deadPid;
    // Another machine's id: this one's with its first digit changed.
    QString m_otherMachine =
        (stagingMachine().startsWith('0') ? "1" : "0") + stagingMachine().mid(1);

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkdir("out"));
        m_out = QDir(m_root.path()).filePath("out");
        // A pid above the kernel's highest possible one (2^22) names nobody, now or later; a
        // reaped child's pid could be given again while the other tests start their tools.
        const pid_t nobody = (1 << 22) + 1;
        // Signal 0 sends nothing and only asks whether the process could be signalled. ESRCH is
        // the one answer that means there is none; EPERM would mean that it exists and belongs to
        // someone else.
        QVERIFY(::kill(nobody, 0) != 0 && errno == ESRCH);
        m_deadPid = QString::number(nobody);
    }

    // Called after each test function and also after each data row, so every row starts with an
    // empty output folder. Files in the root folder stay and are written anew by the tests that
    // use them.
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
        // 246 bytes, so the first row comes to 250 with its extension.
        const QString cyrillic = repeated(QString::fromUtf8("Ж"), 123);
        QTest::newRow("250 bytes of Cyrillic") << cyrillic + ".mp3"
                                               << ".mp3";
        // 2 + 246 + 2 + 1 + 4 = 255 bytes. The leading "ab" and the "d" shift where the two-byte
        // letters fall counted from either end of the name.
        QTest::newRow("255 bytes, cut inside a two-byte letter")
            << "ab" + cyrillic + QString::fromUtf8("Жd") + ".mp3"
            << ".mp3";
        // 1 + 62 × 4 + 4 = 253 bytes. The single "x" puts the four-byte characters off any
        // multiple of four, and in QString each of them is a surrogate pair that must not be split
        // either.
        QTest::newRow("four-byte characters") << "x" + repeated(QString::fromUtf8("🎵"), 62) + ".mp4"
                                              << ".mp4";
        // Exactly at the limit and with no extension, so the temporary name has to end in a bare
        // ".part".
        QTest::newRow("no extension") << repeated("n", 255) << "";
        // Only the last dot starts the extension. The 60 earlier ones belong to the name and must
        // not be taken for it.
        QTest::newRow("dots in the name") << repeated("a.b ", 60) + "end.zip"
                                          << ".zip";
    }
    void longNamesFit()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        // Guards the test data: a row that is too long by itself would say nothing about
        // shortening.
        QVERIFY(QFile::encodeName(name).size() <= 255);
        const QString final = QDir(m_out).filePath(name);
        StagedOutput output(final);
        QString error;
        QVERIFY2(output.open(&error), qPrintable(error));
        const QString staging = QFileInfo(output.path()).fileName();
        const QByteArray bytes = QFile::encodeName(staging);
        QVERIFY2(bytes.size() <= 255, qPrintable(QString::number(bytes.size())));
        // A name cut inside a character does not survive the way to bytes and back: it comes back
        // changed or with the replacement character, which the next check looks for.
        QCOMPARE(QFile::decodeName(bytes), staging);
        QVERIFY(!staging.contains(QChar::ReplacementCharacter));
        QVERIFY(staging.endsWith(".part" + extension));
        // Drops the leading dot and takes what stands before the machine and pid. The rest must be
        // a non-empty beginning of the final name, so shortening may only cut from its end. If the
        // machine and pid were not there, section() would return the whole text and the beginning
        // would not match.
        const QString stem =
            staging.mid(1).section("." + stagingMachine() + "-" + m_pid + "-", 0, 0);
        QVERIFY(!stem.isEmpty());
        QVERIFY(name.startsWith(stem));

        const QString made = QDir(m_root.path()).filePath("made.mp3");
        QVERIFY(writeFile(made, "sound"));
        // The temporary file is filled first and takes its final name only on commit. Afterwards
        // the folder must list that name alone, which shows that the temporary one was moved or
        // removed.
        QVERIFY2(output.fill(made, nullptr, &error), qPrintable(error));
        QVERIFY2(output.commit(Claim::Replace, &error), qPrintable(error));
        QCOMPARE(test::entries(m_out), QStringList{name});
        QCOMPARE(test::readAll(final), QByteArray("sound"));
    }

    // What a stopped run left behind goes; a file that another machine, a live process or
    // a run of a moment ago may still rename stays.
    void staleFiles_data()
    {
        // %m: this machine, %o: another, %d: a pid that names no process, %l: ours, %s: our
        // pid namespace, %x: another
        QTest::addColumn<QString>("name");
        // What stands under the name: "file", "folder" or "link". Only a plain file may be
        // removed.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("minutesOld");
        QTest::addColumn<bool>("removed");
        // One minute past each of the two limits, ten minutes and a day, so that a row fails if
        // its limit is lengthened noticeably.
        const int old = 11;
        const int dayOld = 24 * 60 + 1;
        // As this program names them now: with the pid namespace, so a writer seen gone is
        // gone, at once.
        QTest::newRow("pid space: writer gone, fresh") << ".song.%m-%d-%s.Ab12Cd.part.mp3"
                                                       << "file" << 0 << true;
        QTest::newRow("pid space: an airplay report") << ".r.airplay.%m-%d-%s.Ab12Cd.part.csv"
                                                      << "file" << 0 << true;
        QTest::newRow("pid space: an archive") << ".r_20261215090000.%m-%d-%s.Ab12Cd.part.zip"
                                               << "file" << 0 << true;
        // A live writer keeps its file at any age, here more than a day.
        QTest::newRow("pid space: live writer") << ".song.%m-%l-%s.Ab12Cd.part.mp3"
                                                << "file" << dayOld << false;
        // The pid is looked up in our own namespace, so a number missing here may still be a
        // running process in another one. Age decides instead: at 0 minutes the file stays, and in
        // the next row at 11 minutes it goes.
        QTest::newRow("another pid space: writer gone here, fresh")
            << ".song.%m-%d-%x.Ab12Cd.part.mp3"
            << "file" << 0 << false;
        QTest::newRow("another pid space: ten minutes") << ".song.%m-%d-%x.Ab12Cd.part.mp3"
                                                        << "file" << old << true;
        QTest::newRow("pid space, other machine, fresh") << ".song.%o-%d-%s.Ab12Cd.part.mp3"
                                                         << "file" << old << false;
        QTest::newRow("pid space: folder") << ".song.%m-%d-%s.Ab12Cd.part.mp3"
                                           << "folder" << 0 << false;
        // Names without a namespace cannot show where their pid counts, so a missing writer is not
        // enough and the file must also be over ten minutes old. The rows with 0 and 9 minutes
        // stay, this one with 11 goes.
        QTest::newRow("this machine, writer gone") << ".song.%m-%d.Ab12Cd.part.mp3"
                                                   << "file" << old << true;
        QTest::newRow("this machine, writer gone, no extension") << ".song.%m-%d.Ab12Cd.part"
                                                                 << "file" << old << true;
        QTest::newRow("this machine, writer gone, dots in the name")
            << QString::fromUtf8(".a.b Ж.%m-%d.Ab12Cd.part.mp3") << "file" << old << true;
        QTest::newRow("this machine, writer gone, fresh") << ".song.%m-%d.Ab12Cd.part.mp3"
                                                          << "file" << 0 << false;
        QTest::newRow("this machine, writer gone, nine minutes") << ".song.%m-%d.Ab12Cd.part.mp3"
                                                                 << "file" << 9 << false;
        QTest::newRow("this machine, live writer (this process)") << ".song.%m-%l.Ab12Cd.part.mp3"
                                                                  << "file" << dayOld << false;
        // Pid 1 exists in any running pid namespace, but an ordinary user may not signal it. Being
        // refused must count as alive, not as gone.
        QTest::newRow("this machine, pid 1 is alive") << ".song.%m-1.Ab12Cd.part.mp3"
                                                      << "file" << dayOld << false;
        // A pid from another machine tells nothing here, whether the number is free or in use, so
        // for these names only the limit of a day holds.
        QTest::newRow("other machine, its pid unknown here") << ".song.%o-%d.Ab12Cd.part.mp3"
                                                             << "file" << old << false;
        QTest::newRow("other machine, a pid alive here") << ".song.%o-%l.Ab12Cd.part.mp3"
                                                         << "file" << old << false;
        QTest::newRow("other machine, fresh") << ".song.%o-%d.Ab12Cd.part.mp3"
                                              << "file" << 0 << false;
        // Carries the pid of this very process and still goes: for a foreign machine id the number
        // is not asked about.
        QTest::newRow("other machine or an earlier boot, a day old")
            << ".song.%o-%l.Ab12Cd.part.mp3"
            << "file" << dayOld << true;
        // This form carries a pid but no machine, so it is treated like a foreign one: a dead pid
        // does not free it after 11 minutes, and a live one does not keep it after a day.
        QTest::newRow("earlier form, writer gone") << ".song.%d.Ab12Cd.part.mp3"
                                                   << "file" << old << false;
        QTest::newRow("earlier form, a day old") << ".song.%l.Ab12Cd.part.mp3"
                                                 << "file" << dayOld << true;
        // From here to the row without a pid, the names each miss the staging pattern in one
        // place. All are over a day old, so only the name can save them, as it must save a user's
        // own file that merely looks similar.
        QTest::newRow("not hidden") << "song.%m-%d.Ab12Cd.part.mp3"
                                    << "file" << dayOld << false;
        QTest::newRow("without .part") << ".song.%m-%d.Ab12Cd.mp3"
                                       << "file" << dayOld << false;
        QTest::newRow("short token") << ".song.%m-%d.Ab12.part.mp3"
                                     << "file" << dayOld << false;
        QTest::newRow("short machine") << ".song.abc-%d.Ab12Cd.part.mp3"
                                       << "file" << dayOld << false;
        QTest::newRow("more after the extension") << ".song.%m-%d.Ab12Cd.part.mp3.bak"
                                                  << "file" << dayOld << false;
        QTest::newRow("oldest form without pid") << ".song.k3Xa9Q.part.mp3"
                                                 << "file" << dayOld << false;
        // Here and in the next row the name, the dead pid and the age would all allow removal.
        // Only the kind of entry keeps it.
        QTest::newRow("folder") << ".song.%m-%d.Ab12Cd.part.mp3"
                                << "folder" << dayOld << false;
        QTest::newRow("link") << ".song.%m-%d.Ab12Cd.part.mp3"
                              << "link" << dayOld << false;
    }
    void staleFiles()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(int, minutesOld);
        QFETCH(bool, removed);
        // The marks are filled in here because the machine id, the pids and the namespace are
        // known only at run time. Adding a digit to our own namespace number gives one that
        // differs from it for certain: 4026531836 becomes 40265318361.
        name.replace("%m", stagingMachine())
            .replace("%o", m_otherMachine)
            .replace("%d", m_deadPid)
            .replace("%l", m_pid)
            .replace("%s", pidSpace())
            .replace("%x", pidSpace() + "1");
        // A new folder for each row, so the count returned below can only be about the one entry
        // under test.
        QTemporaryDir folder;
        // A bystander that must survive each row. In the link row it is also what the link points
        // to, so following the link would destroy it.
        const QString target = folder.filePath("mine.mp3");
        QVERIFY(writeFile(target, "user's"));
        const QString path = folder.filePath(name);
        if (kind == "file")
            QVERIFY(writeFile(path, "half"));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(path));
        else
            QVERIFY(QFile::link(target, path));
        // Set after the entry is made, since creating or writing it would bring the time back to
        // now.
        QVERIFY(setAge(path, minutesOld));

        QCOMPARE(removeStaleStagingFiles(folder.path()), removed ? 1 : 0);
        const QFileInfo after(path);
        // exists() follows a link and is false for a dangling one, so isSymLink() is asked as well
        // to see whether the link itself is still there.
        QCOMPARE(after.exists() || after.isSymLink(), !removed);
        QCOMPARE(test::readAll(target), QByteArray("user's"));
    }

    // The first job into a folder clears what a stopped one left there.
    void openClearsStaleFilesOfItsFolder()
    {
        QTemporaryDir folder;
        const QString tail = ".Xy12Zw.part.mp3";
        // This name has no namespace part, so it falls under the ten-minute limit and is made 11
        // minutes old below. The live one keeps its fresh time.
        const QString dead =
            folder.filePath(".joined." + stagingMachine() + "-" + m_deadPid + tail);
        const QString live = ".joined." + stagingMachine() + "-" + m_pid + tail;
        QVERIFY(writeFile(dead, "half"));
        QVERIFY(setAge(dead, 11));
        QVERIFY(writeFile(folder.filePath(live), "half"));
        StagedOutput output(folder.filePath("joined.mp3"));
        // Opening is what triggers the clearing; nothing is filled or committed here. So the
        // folder still holds the new temporary file next to the live writer's.
        QVERIFY(output.open());
        QVERIFY(!QFileInfo::exists(dead));
        QStringList expected{live, QFileInfo(output.path()).fileName()};
        expected.sort();
        QCOMPARE(test::entries(folder.path()), expected);
    }

    // Every way a file takes its name: only ever the made file under it, never half a
    // file, nothing of the staging left, and a taken name replaced only when asked.
    void deliveries_data()
    {
        QTest::addColumn<QString>("claim");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("delivered"); // empty: refused
        // What "result.mp3" holds afterwards, which is the old file when the delivery was refused
        // or went to another name.
        QTest::addColumn<QByteArray>("atFinalName");
        QTest::newRow("free, replace") << "replace" << false << "result.mp3" << QByteArray("new");
        QTest::newRow("free, no replace") << "no" << false << "result.mp3" << QByteArray("new");
        QTest::newRow("free, next free") << "next" << false << "result.mp3" << QByteArray("new");
        QTest::newRow("taken, replace") << "replace" << true << "result.mp3" << QByteArray("new");
        QTest::newRow("taken, no replace") << "no" << true << "" << QByteArray("old");
        QTest::newRow("taken, next free") << "next" << true << "result_2.mp3" << QByteArray("old");
    }
    void deliveries()
    {
        QFETCH(QString, claim);
        QFETCH(bool, taken);
        QFETCH(QString, delivered);
        QFETCH(QByteArray, atFinalName);
        // Made outside the output folder, so it does not show up in the listing compared at the
        // end.
        const QString made = QDir(m_root.path()).filePath("made.mp3");
        QVERIFY(writeFile(made, "new"));
        const QString final = QDir(m_out).filePath("result.mp3");
        if (taken)
            QVERIFY(writeFile(final, "old"));
        const Claim how = claim == "replace" ? Claim::Replace
                          : claim == "no"    ? Claim::NoReplace
                                             : Claim::NextFree;
        QString error;
        // A refusal returns an empty path, whose file name is empty too, so one comparison serves
        // both outcomes.
        const QString path = deliverFile(made, final, how, InputIdentities(), nullptr, &error);
        QCOMPARE(QFileInfo(path).fileName(), delivered);
        QCOMPARE(test::readAll(final), atFinalName);
        // "result.mp3" exists after each row, as the new file or the old one. A delivery under
        // that same name adds it twice, hence the duplicates are removed: "taken, next free" ends
        // with two names, the other rows with one.
        QStringList expected{"result.mp3"};
        if (!delivered.isEmpty()) {
            QCOMPARE(test::readAll(path), QByteArray("new"));
            expected << delivered;
            QVERIFY(error.isEmpty());
        } else {
            QVERIFY2(error.contains("уже есть"), qPrintable(error));
        }
        expected.removeDuplicates();
        expected.sort();
        QCOMPARE(test::entries(m_out), expected);
    }

    // A name taken by every numbered try still never replaces anything.
    void nextFreeSkipsEveryTakenName()
    {
        QVERIFY(writeFile(QDir(m_out).filePath("a.zip"), "1"));
        QVERIFY(writeFile(QDir(m_out).filePath("a_2.zip"), "2"));
        const QString made = QDir(m_root.path()).filePath("made.zip");
        QVERIFY(writeFile(made, "3"));
        // Numbering starts at 2, so with "a.zip" and "a_2.zip" taken the third try, "a_3.zip", is
        // the first free one.
        const QString path = deliverFile(made, QDir(m_out).filePath("a.zip"), Claim::NextFree, {});
        QCOMPARE(QFileInfo(path).fileName(), QString("a_3.zip"));
        QCOMPARE(test::readAll(QDir(m_out).filePath("a.zip")), QByteArray("1"));
        QCOMPARE(test::readAll(QDir(m_out).filePath("a_2.zip")), QByteArray("2"));
    }

    // An input standing at the output name is found by what it is, not by its name: a
    // hard link or a symbolic link to a source there is the source.
    void neverOverAnInput_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the source itself") << "same";
        QTest::newRow("hard link to the source") << "hard";
        QTest::newRow("symbolic link to the source") << "symbolic";
    }
    void neverOverAnInput()
    {
        QFETCH(QString, kind);
        const QString source = QDir(m_root.path()).filePath("song.mp3");
        QVERIFY(writeFile(source, "user's"));
        QString final = source;
        if (kind == "hard") {
            final = QDir(m_out).filePath("song.mp3");
            // The output folder lies inside the root folder, so both names are on one file system,
            // which a hard link needs.
            QVERIFY(::link(QFile::encodeName(source).constData(),
                           QFile::encodeName(final).constData()) == 0);
        } else if (kind == "symbolic") {
            final = QDir(m_out).filePath("song.mp3");
            QVERIFY(QFile::link(source, final));
        }
        const QString made = QDir(m_root.path()).filePath("made.mp3");
        QVERIFY(writeFile(made, "converted"));
        QString error;
        // Replacing is allowed here, so the taken name alone would not stop the delivery. The
        // refusal has to come from the list of inputs, and the message checked next is the one for
        // that case.
        QVERIFY(deliverFile(made, final, Claim::Replace, InputIdentities({source}), nullptr, &error)
                    .isEmpty());
        QVERIFY2(error.contains("заменил бы исходный файл"), qPrintable(error));
        QCOMPARE(test::readAll(source), QByteArray("user's"));
        // The link must still be a link: putting a plain file in its place would leave the source
        // whole and yet destroy what stood at that name.
        QCOMPARE(QFileInfo(final).isSymLink(), kind == "symbolic");
        // cleanup() empties only the output folder, so the source is removed here.
        QFile::remove(source);
    }

    // A USB stick: "SONG.mp3" is "SONG.MP3" there, whatever inode numbers the drive hands
    // out. Other names on it are delivered as anywhere else.
    void caseInsensitiveDrive()
    {
        // Declared first and so destroyed last, when whatever the test opened on the drive is
        // closed and no longer blocks the unmount.
        Mount stick;
        if (const QString why = stick.exfat(); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString source = QDir(stick.path()).filePath("SONG.MP3");
        QVERIFY(writeFile(source, "user's"));
        const QString made = QDir(m_root.path()).filePath("made.mp3");
        QVERIFY(writeFile(made, "converted"));
        // Taken while the source is there, and used for all three deliveries below.
        const InputIdentities inputs({source});
        QString error;
        QVERIFY(deliverFile(made, QDir(stick.path()).filePath("SONG.mp3"), Claim::Replace, inputs,
                            nullptr, &error)
                    .isEmpty());
        QVERIFY2(error.contains("заменил бы исходный файл"), qPrintable(error));
        // Without leave to replace, the name is refused either as taken or as an input. Which of
        // the two is left open; what counts is that nothing is delivered.
        QVERIFY(deliverFile(made, QDir(stick.path()).filePath("song.mp3"), Claim::NoReplace, inputs)
                    .isEmpty());
        QCOMPARE(test::readAll(source), QByteArray("user's"));
        // exFAT has no hard links, so a delivery that must not replace anything cannot rely on
        // making one here and still has to work.
        const QString other = deliverFile(made, QDir(stick.path()).filePath("other.mp3"),
                                          Claim::NoReplace, inputs, nullptr, &error);
        QVERIFY2(!other.isEmpty(), qPrintable(error));
        QCOMPARE(test::readAll(other), QByteArray("converted"));
        // Written in the order of the character codes, where capitals come before small letters.
        QStringList expected{"SONG.MP3", "other.mp3"};
        QCOMPARE(test::entries(stick.path()), expected);
    }

    // A full drive says so in the system's words and leaves nothing behind.
    void fullDrive()
    {
        Mount small;
        // The drive holds 64 KiB and the file made below has 512 KiB, so the copy must run out of
        // room partway. NextFree also shows that a full drive is not mistaken for a taken name and
        // tried again under a number.
        if (const QString why = small.tmpfs(64 * 1024); !why.isEmpty())
            QSKIP(qPrintable(why));
        const QString made = QDir(m_root.path()).filePath("big.mp3");
        QVERIFY(writeFile(made, QByteArray(512 * 1024, 'x')));
        QString error;
        QVERIFY(deliverFile(made, QDir(small.path()).filePath("big.mp3"), Claim::NextFree, {},
                            nullptr, &error)
                    .isEmpty());
        // The expected text is asked from the system, so the check holds in whatever language it
        // answers.
        QVERIFY2(error.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error));
        QVERIFY(test::entries(small.path()).isEmpty());
    }
};

// Runs without a GUI application, so no display is needed. The moc file is included below because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDelivery)
#include "tst_delivery.moc"
