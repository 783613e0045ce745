/*
 * Checks how the temp and work folders are chosen from environment variables, and the life of an
 * AppTemp folder from claiming a name through GetAppTemp to ClearAppTemp. Variables come from a
 * QProcessEnvironment built by hand, so the real HOME and TEMP play no part, and the folders tests
 * make lie in a QTemporaryDir passed as TEMP. Several tests put a file or link in harm's way,
 * clear, and then look at what survived. The last group plays a start-up, where
 * removeAbandonedTemps must tell dead runs' folders from everything else.
 */
#include "services/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvo;

namespace
{
// Splits each assignment at its first "=" only, so a value may hold more of them. "HOME=" yields a
// variable that is set but empty, a case the tests need apart from an unset one.
QProcessEnvironment environmentWith(const QStringList& assignments)
{
    QProcessEnvironment environment;
    for (const QString& assignment : assignments)
        environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                           assignment.section(QLatin1Char('='), 1));
    return environment;
}

// The parent folder must exist already. A failing QVERIFY leaves only this function: the test is
// marked failed, but its caller carries on.
void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// "" when the path is a real folder of ours that only we may enter, else what it is.
QString privacyFault(const QString& path)
{
    struct stat info;
    // lstat looks at the path itself, so a link to a perfectly private folder still reads as "not
    // a real folder"; stat would report on the link's target.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return "missing";
    if (!S_ISDIR(info.st_mode))
        return "not a real folder";
    if (info.st_uid != ::geteuid())
        return "owned by someone else";
    // The mask keeps just the nine permission bits, and base 8 makes the text readable: 0755 gives
    // "mode 755".
    if ((info.st_mode & 0777) != 0700)
        return "mode " + QString::number(info.st_mode & 0777, 8);
    return {};
}
} // namespace

class TestFolders : public QObject
{
    Q_OBJECT
private slots:
    void systemTemp_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("workDir");
        // With neither HOME nor a temp variable, /tmp serves as the temp folder and also as the
        // base of the work folder.
        QTest::newRow("nothing set") << QStringList{} << "/tmp"
                                     << "/tmp/.config/tarvotools/";
        QTest::newRow("home") << QStringList{"HOME=/home/anna"} << "/tmp"
                              << "/home/anna/.config/tarvotools/";
        QTest::newRow("home with slash") << QStringList{"HOME=/home/anna/"} << "/tmp"
                                         << "/home/anna/.config/tarvotools/";
        // An empty HOME counts as unset. Otherwise the work folder would land at /.config, off the
        // root.
        QTest::newRow("empty home uses temp") << QStringList{"HOME=", "TMP=/var/tmp"} << "/var/tmp"
                                              << "/var/tmp/.config/tarvotools/";
        QTest::newRow("TEMP first") << QStringList{"TEMP=/a", "TMP=/b", "TMPDIR=/c"} << "/a"
                                    << "/a/.config/tarvotools/";
        QTest::newRow("empty TEMP skipped") << QStringList{"TEMP=", "TMP=/b", "TMPDIR=/c"} << "/b"
                                            << "/b/.config/tarvotools/";
        // The temp folder comes back as written, with its slash, while the work folder built on it
        // must not get a double one.
        QTest::newRow("TMPDIR last") << QStringList{"TMPDIR=/c/"} << "/c/"
                                     << "/c/.config/tarvotools/";
    }
    void systemTemp()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, temp);
        QFETCH(QString, workDir);
        const QProcessEnvironment environment = environmentWith(variables);
        QCOMPARE(systemTempDir(environment), temp);
        QCOMPARE(workDirFor(environment), workDir);
    }

    void tempFolderPath_data()
    {
        QTest::addColumn<bool>("trailingSlash");
        QTest::newRow("TEMP without slash") << false;
        QTest::newRow("TEMP with slash") << true;
    }
    // The folder's path has to end in exactly one slash whether or not TEMP does, since callers
    // append file names to it directly.
    void tempFolderPath()
    {
        QFETCH(bool, trailingSlash);
        QTemporaryDir base;
        AppTemp temp(environmentWith({"TEMP=" + base.path() + (trailingSlash ? "/" : "")}));
        QVERIFY(temp.claim());
        QVERIFY(!temp.postfix().isEmpty());
        const QString expected = base.path() + "/tarvo-tool-" + temp.postfix() + "/";
        QCOMPARE(temp.GetAppTemp(), expected);
        QVERIFY(QFileInfo(expected).isDir());
        // A second call returns the folder already held rather than drawing another name.
        QCOMPARE(temp.GetAppTemp(), expected);
    }

    // Two runs started together never share (and so never clear) one folder.
    void eachRunOwnsItsFolder()
    {
        // Both names are claimed before either folder is cleared, so the two runs truly overlap
        // under the same TEMP.
        QTemporaryDir base;
        const QProcessEnvironment environment = environmentWith({"TEMP=" + base.path()});
        AppTemp first(environment);
        AppTemp second(environment);
        QVERIFY(first.claim());
        QVERIFY(second.claim());
        QVERIFY(first.GetAppTemp() != second.GetAppTemp());
        touch(second.GetAppTemp() + "keep.mp3");
        first.ClearAppTemp();
        QVERIFY(QFile::exists(second.GetAppTemp() + "keep.mp3"));
    }

    void clearRemovesEverythingButFollowsNoLink()
    {
        QTemporaryDir base;
        QTemporaryDir outside;
        touch(outside.filePath("precious.mp3"));
        AppTemp temp(environmentWith({"TEMP=" + base.path()}));
        // GetAppTemp is called without claim() first here, so it has to obtain the folder by
        // itself.
        const QString folder = temp.GetAppTemp();
        QVERIFY(!folder.isEmpty());
        // Dot names are included at two depths because a plain directory listing leaves them out,
        // and one left behind would keep its parent from being removed.
        QVERIFY(QDir().mkpath(folder + "a/b/.hidden"));
        touch(folder + "a/b/.hidden/.x");
        touch(folder + ".dotfile");
        touch(folder + "track0.mp3");
        // One link leads to a folder and sits in a subfolder, the other leads to a file at the
        // top. A removal that descended through the first would delete precious.mp3 itself.
        QVERIFY(QFile::link(outside.path(), folder + "a/link-to-outside"));
        QVERIFY(QFile::link(outside.filePath("precious.mp3"), folder + "file-link"));

        temp.ClearAppTemp();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFile::exists(outside.filePath("precious.mp3")));

        // Clearing a folder that is not there leaves none behind.
        temp.ClearAppTemp();
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Made closed to others whatever the umask says, and so again after a clear.
    void folderIsPrivate()
    {
        QTemporaryDir base;
        AppTemp temp(environmentWith({"TEMP=" + base.path()}));
        // With umask 0 the system takes nothing away from the mode asked for, so only the code's
        // own choice can make the folder private. The umask belongs to the whole process, so it is
        // put back before the first check: a failing check returns at once and would leave it at 0
        // for later tests.
        const mode_t previous = ::umask(0);
        const QString first = temp.GetAppTemp();
        temp.ClearAppTemp();
        const QString again = temp.GetAppTemp();
        ::umask(previous);
        QVERIFY(!first.isEmpty());
        QCOMPARE(again, first); // nothing stood in the way, so the same path
        QCOMPARE(privacyFault(again), QString());
        temp.ClearAppTemp();
    }

    // Between two jobs the folder is gone for a moment; whatever another user plants at
    // its path then is neither followed, nor used, nor removed.
    void plantedPathIsNeverFollowed_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a folder") << "folder link";
        QTest::newRow("dangling link") << "dangling link";
        QTest::newRow("open folder") << "open folder";
    }
    void plantedPathIsNeverFollowed()
    {
        QFETCH(QString, planted);
        QTemporaryDir base;
        QTemporaryDir outside;
        touch(outside.filePath("precious.mp3"));
        AppTemp temp(environmentWith({"TEMP=" + base.path()}));
        const QString folder = temp.GetAppTemp();
        touch(folder + "track0.mp3");
        temp.ClearAppTemp(); // the next job starts

        // The trailing slash goes because the link or folder is to be planted at the name itself.
        const QString at = folder.chopped(1);
        // Nothing exists at this path. If a folder were created through the dangling link, it
        // would appear here and show up in the listing of outside below.
        const QString target = outside.filePath("made-through-link");
        // The open folder gets Qt's permission flags, which are hexadecimal: 0x7777 grants read,
        // write and execute to everybody. It is a real folder with the right name, so its mode is
        // what marks it as not ours.
        if (planted == "folder link")
            QVERIFY(QFile::link(outside.path(), at));
        else if (planted == "dangling link")
            QVERIFY(QFile::link(target, at));
        else
            QVERIFY(QDir().mkdir(at) && QFile::setPermissions(at, QFile::Permissions(0x7777)));

        // The old name is taken, so a different private folder is expected, and the next call must
        // stay with it.
        const QString next = temp.GetAppTemp();
        QVERIFY(!next.isEmpty());
        QVERIFY(next != folder);
        QCOMPARE(privacyFault(next), QString());
        QCOMPARE(temp.GetAppTemp(), next);
        touch(next + "track0.mp3");
        // The second clear runs when the new folder is already gone; it must not fall back to the
        // first name and remove what was planted there.
        temp.ClearAppTemp();
        temp.ClearAppTemp();

        QVERIFY(!QFileInfo::exists(next));
        // precious.mp3 alone may remain: a track0.mp3 or made-through-link here would mean that a
        // link had been followed.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"precious.mp3"});
        // isSymLink examines the path itself, while isDir follows links. So the folder link
        // answers true to both, the dangling link only to the first and the open folder only to
        // the second.
        QCOMPARE(QFileInfo(at).isSymLink(), planted != "open folder");
        QCOMPARE(QFileInfo(at).isDir(), planted != "dangling link");
    }

    // At start-up only folders of runs that are gone are removed: ours by name, kind,
    // owner and mode, with a lock file nobody holds.
    void abandonedTemps_data()
    {
        QTest::addColumn<QString>("name"); // empty: the name an AppTemp draws
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("removed");
        // The rows differ from this removable folder in one respect each, so a wrong result points
        // at the condition that failed.
        QTest::newRow("lock free") << "tarvo-tool-123456"
                                   << "free" << true;
        QTest::newRow("run ended without clearing") << ""
                                                    << "ended" << true;
        QTest::newRow("lock held by a live run") << ""
                                                 << "held" << false;
        QTest::newRow("no lock file") << "tarvo-tool-123457"
                                      << "no lock" << false;
        // What follows the prefix has to be digits throughout; one letter at the end is enough to
        // spare the folder.
        QTest::newRow("other name") << "tarvo-tool-12x"
                                    << "free" << false;
        QTest::newRow("no digits") << "tarvo-tool-"
                                   << "free" << false;
        QTest::newRow("other program") << "other-tool-123458"
                                       << "free" << false;
        QTest::newRow("link to such a folder") << "tarvo-tool-123459"
                                               << "link" << false;
        QTest::newRow("open to others") << "tarvo-tool-123460"
                                        << "mode 0755" << false;
        QTest::newRow("owned by someone else") << "tarvo-tool-123461"
                                               << "foreign" << false;
    }
    void abandonedTemps()
    {
        QFETCH(QString, name);
        QFETCH(QString, state);
        QFETCH(bool, removed);
        QTemporaryDir base;
        QTemporaryDir outside;
        const QProcessEnvironment environment = environmentWith({"TEMP=" + base.path()});
        // A folder as a run leaves it: closed to others, a lock file and some work.
        const auto makeLeft = [](const QString& folder, bool lockFile) {
            QVERIFY(QDir().mkdir(folder));
            QVERIFY(QFile::setPermissions(folder,
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(QDir().mkdir(folder + "/0"));
            touch(folder + "/0/track0.mp3");
            if (lockFile)
                touch(folder + "/" + AppTempLockName);
        };
        // An optional lets the test end an AppTemp's life at a chosen moment, as a process exit
        // would, without calling ClearAppTemp.
        std::optional<AppTemp> live;
        QString folder = base.path() + "/" + name;
        if (state == "ended" || state == "held") {
            live.emplace(environment);
            folder = live->GetAppTemp().chopped(1);
            touch(folder + "/track0.mp3");
            QVERIFY(QFile::exists(folder + "/" + AppTempLockName));
            if (state == "ended")
                live.reset(); // the process ends without clearing: its lock goes with it
        } else if (state == "link") {
            // The link's target has the private mode and free lock file of a removable folder, so
            // being a link is the sole reason to keep it.
            makeLeft(outside.filePath("left"), true);
            QVERIFY(QFile::link(outside.filePath("left"), folder));
        } else {
            makeLeft(folder, state != "no lock");
            // makeLeft has just set the mode to 0700; opening it afterwards leaves everything else
            // as in the removable case.
            if (state == "mode 0755")
                QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            if (state == "foreign") {
                // Changing a folder's owner needs root, so for other users this row is skipped
                // rather than failed.
                if (::geteuid() != 0)
                    QSKIP("only root can give a folder to another user");
                QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
            }
        }

        // Without this stop, a half-built folder could be left alone for the wrong reason and a
        // row expecting false would pass.
        if (QTest::currentTestFailed())
            return;

        // The return value is the number of folders removed, and each row sets up one candidate at
        // most.
        QCOMPARE(removeAbandonedTemps(environment), removed ? 1 : 0);
        QCOMPARE(QFileInfo::exists(folder), !removed);
        // exists() on the link already follows it to the target folder; this also proves that the
        // contents were not emptied through it.
        if (state == "link")
            QVERIFY(QFile::exists(outside.filePath("left/0/track0.mp3")));
        // The live run must be unharmed: its work is still there, and it can still clear its own
        // folder.
        if (state == "held") {
            QVERIFY(QFile::exists(folder + "/track0.mp3"));
            live->ClearAppTemp();
            QVERIFY(!QFileInfo::exists(folder));
        }
    }

    void unusableSystemTemp()
    {
        // The parent folder is missing, so no folder can be made. claim() reports false and
        // GetAppTemp an empty string, which callers must check before appending a file name.
        AppTemp temp(environmentWith({"TEMP=/nonexistent/tarvo"}));
        QVERIFY(!temp.claim());
        QVERIFY(temp.GetAppTemp().isEmpty());

        // A run that never claimed a name removes nobody else's folder.
        QTemporaryDir base;
        // This is the path that the prefix and an empty postfix would make, so a clear that built
        // its path without a claimed name would hit it.
        QVERIFY(QDir(base.path()).mkdir("tarvo-tool-"));
        AppTemp unclaimed(environmentWith({"TEMP=" + base.path()}));
        unclaimed.ClearAppTemp();
        QVERIFY(QFileInfo(base.path() + "/tarvo-tool-").isDir());
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
