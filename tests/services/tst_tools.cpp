/*
 * Checks which programs PacksChecked reports as missing and how missingPackagesMessage words that
 * report. The table test fills a temporary folder with stub shell scripts and makes it the
 * runner's whole PATH, so the outcome depends on the row and not on the machine. The last test
 * does the opposite: it keeps the runner's own environment, and so fails where a probed tool is
 * not installed.
 */
#include "services/command_runner.h"
#include "services/tools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestTools : public QObject
{
    Q_OBJECT
private slots:
    void packsChecked_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QString>("message");
        const QString all = "Для работы нужны следующие пакеты: ";
        QTest::newRow("all present")
            << QStringList{"ffmpeg", "mp3gain", "mid3v2", "mediainfo", "zip"} << QStringList{}
            << QString();
        QTest::newRow("zip is not probed")
            << QStringList{"ffmpeg", "mp3gain", "mid3v2", "mediainfo"} << QStringList{}
            << QString();
        QTest::newRow("only mediainfo missing")
            << QStringList{"ffmpeg", "mp3gain", "mid3v2"} << QStringList{} << all + "  mediainfo  ";
        // Each name carries two blanks on both sides, so two neighbours stand four blanks apart.
        QTest::newRow("ffmpeg and mid3v2 missing")
            << QStringList{"mp3gain", "mediainfo"} << QStringList{} << all + "  ffmpeg    mid3v2  ";
        // The mp3gain stub exists here but exits with 1: being found on PATH is not enough.
        QTest::newRow("failing -h counts as missing")
            << QStringList{"ffmpeg", "mid3v2", "mediainfo"} << QStringList{"mp3gain"}
            << all + "  mp3gain  ";
    }
    void packsChecked()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, failing);
        QFETCH(QString, message);
        QTemporaryDir bin;
        const auto stub = [&bin](const QString& name, const QByteArray& body) {
            QFile file(bin.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + body + "\n");
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // The stub succeeds only when its first argument is -h and exits with 3 otherwise, so a
        // probe that passed something else would report the tool as missing.
        for (const QString& name : present)
            stub(name, "[ \"$1\" = -h ] && exit 0; exit 3");
        for (const QString& name : failing)
            stub(name, "exit 1");
        // This starts empty instead of copying the system's environment, so an installed tool
        // cannot stand in for an absent stub.
        QProcessEnvironment environment;
        environment.insert("PATH", bin.path());
        ToolRunner runner;
        runner.setEnvironment(environment);
        const QString missing = PacksChecked(runner);
        QCOMPARE(missing.isEmpty() ? QString() : missingPackagesMessage(missing), message);
    }

    void realToolsAreInstalled()
    {
        ToolRunner runner;
        QCOMPARE(PacksChecked(runner), QString());
    }
};

QTEST_GUILESS_MAIN(TestTools)
#include "tst_tools.moc"
