#include "jobs/common/concat_list.h"
#include "jobs/engine/delivery.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/join_mp3/join_mp3.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>

using namespace tarvo;

namespace
{

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestJobEngine : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_out;
    QString m_tone;

    JoinMp3Options joinOptions(const QString& pause) const
    {
        JoinMp3Options options;
        options.outputDir = m_out;
        options.baseName = QStringLiteral("joined");
        options.pause = pause;
        options.sources = QStringList{m_tone, m_tone};
        return options;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkdir("out"));
        m_out = QDir(m_root.path()).filePath("out");
        m_tone = test::makeTone(QDir(m_root.path()).filePath("tone.wav"), 1, 44100, 1);
        QVERIFY(!m_tone.isEmpty());
    }

    void cleanup()
    {
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
    }

    // A staging file never outlives its delivery: taken over by the final name, or gone.
    void stagingFileNeverStays()
    {
        const QString made = QDir(m_root.path()).filePath("made.mp3");
        QVERIFY(writeFile(made, "new"));
        const QString final = QDir(m_out).filePath("result.mp3");
        {
            StagedOutput abandoned(final);
            QVERIFY(abandoned.open());
            QVERIFY(QRegularExpression("^\\.result\\.[0-9]+\\.\\w{6}\\.part\\.mp3$")
                        .match(QFileInfo(abandoned.path()).fileName())
                        .hasMatch());
            QCOMPARE(QFileInfo(abandoned.path()).absolutePath(), m_out);
            QVERIFY(abandoned.fill(made));
        }
        QCOMPARE(test::entries(m_out), QStringList());
        {
            StagedOutput empty(final);
            QVERIFY(empty.open());
            QString error;
            QVERIFY(!empty.fill(QDir(m_root.path()).filePath("missing.mp3"), nullptr, &error));
            QVERIFY2(error.contains("missing.mp3"), qPrintable(error));
        }
        QCOMPARE(test::entries(m_out), QStringList());
    }

    void concatLines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "/tmp/t/track0.mp3"
                               << "file '/tmp/t/track0.mp3'";
        QTest::newRow("spaces") << "/tmp/a b/x.mp3"
                                << "file '/tmp/a b/x.mp3'";
        QTest::newRow("apostrophes") << "/tmp/it's/a'b.mp3"
                                     << "file '/tmp/it'\\''s/a'\\''b.mp3'";
    }
    void concatLines()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QCOMPARE(concatLine(path), line);
        QCOMPARE(concatList({path, path}), (line + "\n" + line + "\n").toUtf8());
    }

    void messages_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("done");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("cancelled");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::newRow("all made") << 3 << 3 << false << false << false << "Процесс завершен!"
                                  << "";
        QTest::newRow("one failed") << 3 << 2 << true << false << true
                                    << "Не все файлы обработаны. Готово: 2 из 3.\nОшибки:\n"
                                       "ad.wav — перевод в MP3: ad.wav: Invalid argument"
                                    << "Готово: 2 из 3";
        QTest::newRow("stopped") << 3 << 1 << false << true << false
                                 << "Задание остановлено. Готово: 1 из 3."
                                 << "Остановлено. Готово: 1 из 3";
        QTest::newRow("failed, then stopped")
            << 3 << 0 << true << true << true
            << "Не все файлы обработаны. Готово: 0 из 3.\nОшибки:\n"
               "ad.wav — перевод в MP3: ad.wav: Invalid argument\nЗадание остановлено."
            << "Готово: 0 из 3";
    }
    void messages()
    {
        QFETCH(int, total);
        QFETCH(int, done);
        QFETCH(bool, failed);
        QFETCH(bool, cancelled);
        QFETCH(bool, failure);
        QFETCH(QString, text);
        QFETCH(QString, status);
        JobReport report;
        report.total = total;
        report.done = done;
        report.cancelled = cancelled;
        report.note = "note";
        if (failed)
            report.failures << JobFailure{"/m/ad.wav", step::Convert, 1,
                                          "ffmpeg: код завершения 1\nad.wav: Invalid argument"};
        const JobMessage message = describeReport(report);
        QCOMPARE(message.failure, failure);
        QCOMPARE(message.text, text);
        QCOMPARE(message.status, status);
        QCOMPARE(message.note, QStringLiteral("note"));
        if (failed)
            QCOMPARE(message.details, QStringLiteral("/m/ad.wav\nШаг: перевод в MP3\nКод "
                                                     "завершения: 1\nffmpeg: код завершения 1\n"
                                                     "ad.wav: Invalid argument"));
    }

    // The job runs on a worker thread: progress arrives and timers fire meanwhile.
    void jobRunsWhileTheLoopTurns()
    {
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        JobController controller(temp);
        QSignalSpy progress(&controller, &JobController::progress);
        QSignalSpy finished(&controller, &JobController::finished);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const JoinMp3Options options = joinOptions("0.5");
        const JobPipeline pipeline = [options](JobContext& context) {
            return Convert(options, context);
        };
        QVERIFY(controller.start(pipeline));
        QVERIFY(controller.isRunning());
        QVERIFY(!controller.start(pipeline)); // one job at a time
        QVERIFY(finished.wait(30000));
        QVERIFY(ticks > 0);
        QVERIFY(!controller.isRunning());
        QVERIFY(progress.size() >= 5);
        QCOMPARE(progress.first().at(0).toString(), "Работаю с файлом: " + m_tone);
        const JobReport report = finished.first().at(0).value<JobReport>();
        QVERIFY(report.succeeded());
        QCOMPARE(report.files.size(), 1);
        QVERIFY(QFileInfo(report.files.first()).size() > 0);
    }

    // Cancel while ffmpeg runs: the tool is killed at once, nothing is left behind.
    void cancelKillsTheRunningTool()
    {
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        QVERIFY(temp.claim()); // as the session does at start-up, so the path is known here
        test::RecordingRunner runner;
        JobController controller(temp, runner);
        QSignalSpy finished(&controller, &JobController::finished);
        const JoinMp3Options options = joinOptions("3600"); // an hour of silence: ~6 s of work
        QVERIFY(
            controller.start([options](JobContext& context) { return Convert(options, context); }));
        const QString silent = temp.path() + "silent.mp3";
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(silent).size() > 0, 20000);
        QElapsedTimer clock;
        clock.start();
        controller.cancel();
        QVERIFY(finished.wait(20000));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

        const JobReport report = finished.first().at(0).value<JobReport>();
        QVERIFY(report.cancelled);
        QVERIFY(report.failures.isEmpty());
        // The pause is made beside the tracks, so a track's run may be recorded after it.
        const QList<ToolRun> runs = runner.runs();
        const auto pause = std::find_if(runs.cbegin(), runs.cend(), [&silent](const ToolRun& run) {
            return run.arguments.contains(silent);
        });
        QVERIFY(pause != runs.cend());
        QCOMPARE(pause->program, QStringLiteral("ffmpeg"));
        QVERIFY(pause->started && pause->cancelled);
        QVERIFY(!QFileInfo::exists(temp.path()));
        QCOMPARE(test::entries(m_out), QStringList());
        QVERIFY(describeReport(report).status.startsWith("Остановлено"));
    }

    // Cancel at the last tool: the tools never wrote in the user's folder, and nothing is
    // delivered there.
    void cancelAtTheOutputLeavesNoFile()
    {
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingRunner runner;
        QStringList during;
        runner.beforeRun = [&](const QString&, const QStringList& arguments) {
            if (arguments.contains("concat")) {
                during = test::entries(m_out);
                runner.cancel();
            }
        };
        test::RecordingProgress progress;
        const JoinMp3Options options = joinOptions("0.5");
        const JobReport report = runJob(
            [&](JobContext& context) { return Convert(options, context); }, runner, progress, temp);
        QCOMPARE(during, QStringList());
        QVERIFY(report.cancelled);
        QCOMPARE(test::entries(m_out), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestJobEngine)
#include "tst_job_engine.moc"
