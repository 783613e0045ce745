#include "services/folders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{
QProcessEnvironment environmentWith(const QStringList& assignments)
{
    QProcessEnvironment environment;
    for (const QString& assignment : assignments)
        environment.insert(assignment.section(QLatin1Char('='), 0, 0),
                           assignment.section(QLatin1Char('='), 1));
    return environment;
}

void touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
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
        QTest::newRow("nothing set") << QStringList{} << "/tmp"
                                     << "/tmp/.config/tarvotools/";
        QTest::newRow("home") << QStringList{"HOME=/home/anna"} << "/tmp"
                              << "/home/anna/.config/tarvotools/";
        QTest::newRow("home with slash") << QStringList{"HOME=/home/anna/"} << "/tmp"
                                         << "/home/anna/.config/tarvotools/";
        QTest::newRow("empty home uses temp") << QStringList{"HOME=", "TMP=/var/tmp"} << "/var/tmp"
                                              << "/var/tmp/.config/tarvotools/";
        QTest::newRow("TEMP first") << QStringList{"TEMP=/a", "TMP=/b", "TMPDIR=/c"} << "/a"
                                    << "/a/.config/tarvotools/";
        QTest::newRow("empty TEMP skipped") << QStringList{"TEMP=", "TMP=/b", "TMPDIR=/c"} << "/b"
                                            << "/b/.config/tarvotools/";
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
        QCOMPARE(temp.GetAppTemp(), expected);
    }

    // Two runs started together never share (and so never clear) one folder.
    void eachRunOwnsItsFolder()
    {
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
        const QString folder = temp.GetAppTemp();
        QVERIFY(!folder.isEmpty());
        QVERIFY(QDir().mkpath(folder + "a/b/.hidden"));
        touch(folder + "a/b/.hidden/.x");
        touch(folder + ".dotfile");
        touch(folder + "track0.mp3");
        QVERIFY(QFile::link(outside.path(), folder + "a/link-to-outside"));
        QVERIFY(QFile::link(outside.filePath("precious.mp3"), folder + "file-link"));

        temp.ClearAppTemp();
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(QFile::exists(outside.filePath("precious.mp3")));

        // Clearing a folder that is not there leaves none behind.
        temp.ClearAppTemp();
        QVERIFY(!QFileInfo::exists(folder));
    }

    void unusableSystemTemp()
    {
        AppTemp temp(environmentWith({"TEMP=/nonexistent/tarvo"}));
        QVERIFY(!temp.claim());
        QVERIFY(temp.GetAppTemp().isEmpty());

        // A run that never claimed a name removes nobody else's folder.
        QTemporaryDir base;
        QVERIFY(QDir(base.path()).mkdir("tarvo-tool-"));
        AppTemp unclaimed(environmentWith({"TEMP=" + base.path()}));
        unclaimed.ClearAppTemp();
        QVERIFY(QFileInfo(base.path() + "/tarvo-tool-").isDir());
    }
};

QTEST_GUILESS_MAIN(TestFolders)
#include "tst_folders.moc"
