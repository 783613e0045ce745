/*
 * Checks the parts that jobs share: staged delivery, ffmpeg concat lists, the message made from a
 * JobReport, and running and cancelling a job. The first tests call these parts directly, with
 * reports built by hand. The last three run Convert on two copies of one short tone, through
 * JobController on its worker thread or through runJob, which returns the report itself. The
 * runner's record, its beforeRun hook and the folder listings then show how far a cancelled job
 * got and that it left nothing behind.
 */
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

// Replaces the file's content and returns true only if it opened and took all the bytes; a short
// or failed write gives false. The file is closed when `file` goes out of scope.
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
    // The output folder of the delivery and job tests. It must be empty when a test starts,
    // because several of them compare its whole listing.
    QString m_out;
    QString m_tone;

    // Options for a small join: the same tone twice with a pause between. The pause is text, in
    // seconds, and is what the tests vary: "0.5" for a quick job, "3600" for one long enough to
    // cancel.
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
        // An empty path means the tone could not be made, and the join tests would then have no
        // source.
        QVERIFY(!m_tone.isEmpty());
    }

    // Runs after each test and each data row, so that files delivered by one do not show up in the
    // listings of the next.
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
            // Opened and filled but never delivered: leaving the block destroys the object, and
            // that alone must remove the staging file.
            StagedOutput abandoned(final);
            QVERIFY(abandoned.open());
            // The name keeps the final name's base and extension around a varying middle part and
            // ".part". The leading dot hides it in ordinary Unix listings, and the .mp3 ending
            // still shows the format.
            QVERIFY(
                QRegularExpression("^\\.result\\.[0-9a-f]{8}-[0-9]+-[0-9]+\\.\\w{6}\\.part\\.mp3$")
                    .match(QFileInfo(abandoned.path()).fileName())
                    .hasMatch());
            // The staging file lies in the output folder itself, so that giving it the final name
            // needs no move to another disk.
            QCOMPARE(QFileInfo(abandoned.path()).absolutePath(), m_out);
            QVERIFY(abandoned.fill(made));
        }
        // Neither the staging file nor result.mp3 may be there: filling alone delivers nothing.
        QCOMPARE(test::entries(m_out), QStringList());
        {
            // The failing case: the file to copy from does not exist. fill must return false with
            // an error naming it, and the staging file already opened must go all the same.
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
        // Nothing can be escaped inside single quotes, so each apostrophe closes the quote, adds
        // an escaped apostrophe and opens the quote again: it's becomes it'\''s. The backslashes
        // are doubled here only for C++.
        QTest::newRow("apostrophes") << "/tmp/it's/a'b.mp3"
                                     << "file '/tmp/it'\\''s/a'\\''b.mp3'";
    }
    void concatLines()
    {
        QFETCH(QString, path);
        QFETCH(QString, line);
        QCOMPARE(concatLine(path), line);
        // The same path twice gives two lines, since a track or a pause may be repeated in a join.
        // The last line ends with LF too.
        QCOMPARE(concatList({path, path}), (line + "\n" + line + "\n").toUtf8());
    }

    // ffmpeg ends a list line at LF, CR or NUL: a name holding one would add a file of
    // the list's own choosing, so no list is written.
    void concatListRefusesLineBreaks_data()
    {
        QTest::addColumn<QString>("path");
        // Written as it stands, this name would end its line after /tmp/a and begin a second one
        // with a file entry of its own.
        QTest::newRow("LF") << "/tmp/a\nfile '/etc/passwd'.mp3";
        QTest::newRow("CR") << "/tmp/a\r.mp3";
        // Built from parts because a NUL inside a plain string literal would end the text there.
        QTest::newRow("NUL") << QString("/tmp/a") + QChar(0) + ".mp3";
    }
    void concatListRefusesLineBreaks()
    {
        QFETCH(QString, path);
        const QString list = QDir(m_root.path()).filePath("concat.txt");
        QString error;
        // The good path comes first, so a writer that checked names while writing would leave a
        // list with one line behind. The whole list must be refused before the file is created.
        QVERIFY(!writeConcatList(list, {"/tmp/plain.mp3", path}, &error));
        // The error must hold the path, so the user can find the file to rename.
        QVERIFY2(error.contains(path), qPrintable(error));
        QVERIFY(!QFile::exists(list));
    }

    // Each row gives the counts and flags of a report, then the expected failure flag, text and
    // status. An empty status goes with a job where all was made.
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
        QTest::newRow("one failed")
            << 3 << 2 << true << false << true
            << "Не все файлы обработаны. Готово: 2 из 3.\nОшибки:\n"
               "ad.wav — перевод в MP3: ffmpeg завершилась с ошибкой (её слова — в подробностях)"
            << "Готово: 2 из 3";
        // Stopping a job is the user's choice and not an error, so the failure flag stays false
        // while the text and status still tell how much was made.
        QTest::newRow("stopped") << 3 << 1 << false << true << false
                                 << "Задание остановлено. Готово: 1 из 3."
                                 << "Остановлено. Готово: 1 из 3";
        // When both happen the failure leads: the flag is set, the status is the one for failures,
        // and the stop is only added as the last line of the text.
        QTest::newRow("failed, then stopped")
            << 3 << 0 << true << true << true
            << "Не все файлы обработаны. Готово: 0 из 3.\nОшибки:\n"
               "ad.wav — перевод в MP3: ffmpeg завершилась с ошибкой (её слова — в подробностях)\n"
               "Задание остановлено."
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
        // The text shows only the file name ad.wav and a Russian reason. The full path, the exit
        // code and the tool's own words must be found in the details.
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

    // After the job's own first line: what was made, where, how long, how loud.
    void madeSummaries_data()
    {
        // A whole JobReport is one column, so the type must be known to Qt's meta-type system; the
        // finished signal's argument is read back as a QVariant in the same way.
        QTest::addColumn<JobReport>("report");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("loudness");
        // Shown with one decimal and a comma: -16.04 becomes -16,0 and -2.26 becomes -2,3.
        const Loudness quiet{-16.04, -2.26};
        // The peak is above 0 dBTP, so this one must bring the warning about distortion. A
        // positive value is shown with its plus sign: 0.84 becomes +0,8.
        const Loudness loud{-9.5, 0.84};

        JobReport one;
        one.total = one.done = 1;
        one.files = {"/air/morning_20261215.mp3"};
        // 3725.4 s is one hour, two minutes and five seconds, shown as 1:02:05 with the fraction
        // dropped.
        one.outputs = {{"/air/morning_20261215.mp3", 3725.4, {}, quiet}};
        QTest::newRow("one output")
            << one
            << "Процесс завершен!\n\nСделан файл: /air/morning_20261215.mp3\n"
               "Длительность: 1:02:05\nГромкость -16,0 LUFS, пик -2,3 dBTP"
            << "/air" << QStringList{"-16,0 LUFS  -2,3 dBTP  /air/morning_20261215.mp3"};

        JobReport many;
        many.total = many.done = 2;
        // The job's own success text takes the place of the usual first line.
        many.successText = "Готово!";
        many.files = {"/air/a.mp3", "/air/b.mp4"};
        // The lengths add up to 75 s, shown as 1:15. The second output has no measured loudness,
        // so it is left out of the loudness list but still counted as a file.
        many.outputs = {{"/air/a.mp3", 65, {}, loud}, {"/air/b.mp4", 10, {}, std::nullopt}};
        QTest::newRow("many outputs, one may clip")
            << many
            << "Готово!\n\nСделано: 2 файла в папке /air\nОбщая длительность: 1:15\n"
               "Громкость -9,5 LUFS, возможны искажения: пик +0,8 dBTP"
            << "/air"
            << QStringList{"-9,5 LUFS  +0,8 dBTP  /air/a.mp3  — возможны искажения: пик +0,8 dBTP"};

        // Here files and outputs differ: the user gets one archive, while the outputs are the two
        // entries inside it. The length, 30 s and 180 s making 3:30, and the loudness come from
        // the entries.
        JobReport rotation;
        rotation.total = 3;
        rotation.done = 2;
        rotation.plannedEntries = 3;
        rotation.files = {"/air/efir_20261215.zip"};
        // Entries marked R are compared with those marked M by their median loudness: -13.0
        // against -16.04 is 3.04 LU, shown as +3,0.
        rotation.outputs = {{"00000_ad.wav.mp3", 30, "R", Loudness{-13.0, -1.5}},
                            {"00002_song.mp3.mp3", 180, "M", quiet}};
        // The position is part of the step's text, so the message can tell which entry of the plan
        // is absent.
        rotation.failures << JobFailure{"/m/b.mp3", step::Convert + " (позиция 00001)", 1,
                                        "b.mp3: Invalid data"};
        QTest::newRow("partial rotation")
            << rotation
            << "Не все файлы обработаны. Готово: 2 из 3.\nОшибки:\n"
               "b.mp3 — перевод в MP3 (позиция 00001): программа обработки сообщила об ошибке (её "
               "слова — в подробностях)\n\n"
               "Сделан файл: /air/efir_20261215.zip\nДлительность: 3:30\n"
               "Вошло записей плана: 2 из 3\n"
               "Громкость измерена у 2 файлов, наибольший пик -1,5 dBTP\n"
               "Ролики громче музыки на +3,0 LU (медианы: ролики -13,0 LUFS, музыка -16,0 LUFS)"
            << "/air"
            << QStringList{"-13,0 LUFS  -1,5 dBTP  00000_ad.wav.mp3",
                           "-16,0 LUFS  -2,3 dBTP  00002_song.mp3.mp3"};

        // Levelled to a loudness target under a lower ceiling: that ceiling is the warning's.
        JobReport ceiling = rotation;
        ceiling.failures.clear();
        // All planned entries are now in, so the line that counts them against the plan
        // disappears.
        ceiling.total = ceiling.done = ceiling.plannedEntries = 2;
        // -1.5 lies above this ceiling and is warned about, while -2.26 lies below it. The same
        // peaks brought no warning in the row before, where no ceiling was set.
        ceiling.peakCeiling = -2.0;
        QTest::newRow("own ceiling")
            << ceiling
            << "Процесс завершен!\n\nСделан файл: /air/efir_20261215.zip\nДлительность: 3:30\n"
               "Возможны искажения: пик выше -2,0 dBTP у 1 из 2 файлов, наибольший пик -1,5 dBTP\n"
               "Ролики громче музыки на +3,0 LU (медианы: ролики -13,0 LUFS, музыка -16,0 LUFS)"
            << "/air"
            << QStringList{"-13,0 LUFS  -1,5 dBTP  00000_ad.wav.mp3  — возможны искажения: пик "
                           "-1,5 dBTP",
                           "-16,0 LUFS  -2,3 dBTP  00002_song.mp3.mp3"};

        // The archive is what the shop plays: the report beside it is named, not counted.
        JobReport archive;
        archive.total = archive.done = archive.plannedEntries = 2;
        archive.files = {"/air/efir_20261215.zip", "/air/efir.airplay.csv",
                         "/air/efir.airplay.html"};
        // With no loudness measured there is no loudness line in the text, and the list stays
        // empty.
        archive.outputs = {{"00000_ad.wav.mp3", 30, "R", std::nullopt},
                           {"00001_song.mp3.mp3", 180, "M", std::nullopt}};
        QTest::newRow("archive and its report")
            << archive
            << "Процесс завершен!\n\nСделан файл: /air/efir_20261215.zip\nДлительность: 3:30\n"
               "Рядом: эфирная справка efir.airplay.csv и efir.airplay.html"
            << "/air" << QStringList{};

        JobReport loose = archive;
        // Five files are delivered but only the two tracks are counted. The playlist and the two
        // report files are named on the line beneath.
        loose.files = {"/air/00000_ad.wav.mp3", "/air/00001_song.mp3.mp3", "/air/efir.m3u8",
                       "/air/efir.airplay.csv", "/air/efir.airplay.html"};
        QTest::newRow("loose files, playlist and report")
            << loose
            << "Процесс завершен!\n\nСделано: 2 файла в папке /air\nОбщая длительность: 3:30\n"
               "Рядом: список воспроизведения efir.m3u8, эфирная справка efir.airplay.csv и "
               "efir.airplay.html"
            << "/air" << QStringList{};

        // Three commercials with one jingle: four sources came from the cache, and are
        // called sources.
        JobReport jingled;
        jingled.total = jingled.done = 3;
        jingled.files = {"/air/jingle_a.mp3_.mp3", "/air/jingle_b.mp3_.mp3",
                         "/air/jingle_c.mp3_.mp3"};
        // The jingle is a source as well, so three commercials make four prepared inputs. No
        // outputs are filled in here, so the text has no length line.
        jingled.preparedInputs = jingled.cachedInputs = 4;
        QTest::newRow("jingle from the cache")
            << jingled
            << "Процесс завершен!\n\nСделано: 3 файла в папке /air\n"
               "Подготовлено заранее, из кэша: 4 из 4 исходных файлов"
            << "/air" << QStringList{};

        // With no file made the message ends after the errors, and the folder is empty because
        // there is none to show.
        JobReport failed;
        failed.total = 1;
        failed.failures << JobFailure{"/m/a.mp3", step::Convert, 1, "a.mp3: Invalid data"};
        QTest::newRow("nothing made")
            << failed
            << "Не все файлы обработаны. Готово: 0 из 1.\nОшибки:\n"
               "a.mp3 — перевод в MP3: программа обработки сообщила об ошибке (её слова — в "
               "подробностях)"
            << "" << QStringList{};
    }
    void madeSummaries()
    {
        QFETCH(JobReport, report);
        QFETCH(QString, text);
        QFETCH(QString, folder);
        QFETCH(QStringList, loudness);
        const JobMessage message = describeReport(report);
        QCOMPARE(message.text, text);
        QCOMPARE(message.folder, folder);
        QCOMPARE(message.loudness, loudness);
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
        // Timer events are handled only while this thread's event loop runs, so a tick counted
        // during the job shows that the job does not block it.
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const JoinMp3Options options = joinOptions("0.5");
        // The options are captured by value, so the pipeline running on the worker thread holds a
        // copy of its own.
        const JobPipeline pipeline = [options](JobContext& context) {
            return Convert(options, context);
        };
        QVERIFY(controller.start(pipeline));
        QVERIFY(controller.isRunning());
        // Tried while the first job is still running. The refusal must leave that job alone, which
        // the single report with one file checks below.
        QVERIFY(!controller.start(pipeline)); // one job at a time
        QVERIFY(finished.wait(30000));
        QVERIFY(ticks > 0);
        QVERIFY(!controller.isRunning());
        // Progress is sent from the worker thread and reaches the spy as this thread's loop turns
        // inside wait.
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
        // A size above zero proves that ffmpeg is running and writing. A cancel sent earlier could
        // stop the job before the tool started, and the kill would go untested.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(silent).size() > 0, 20000);
        QElapsedTimer clock;
        clock.start();
        controller.cancel();
        QVERIFY(finished.wait(20000));
        // Letting the tool finish would take several seconds, so an end within 2 s means it was
        // killed.
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

        const JobReport report = finished.first().at(0).value<JobReport>();
        QVERIFY(report.cancelled);
        // The killed tool did not end normally, but a run stopped by the user must not be reported
        // as a failure.
        QVERIFY(report.failures.isEmpty());
        // The pause is made beside the tracks, so a track's run may be recorded after it.
        const QList<ToolRun> runs = runner.runs();
        // The run is found by the file it writes and not by its place in the record. The check
        // against cend has to come before the iterator is used.
        const auto pause = std::find_if(runs.cbegin(), runs.cend(), [&silent](const ToolRun& run) {
            return run.arguments.contains(silent);
        });
        QVERIFY(pause != runs.cend());
        QCOMPARE(pause->program, QStringLiteral("ffmpeg"));
        QVERIFY(pause->started && pause->cancelled);
        // The folder must already be gone when finished arrives, although the AppTemp object is
        // still alive here.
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
        // The hook runs before a tool starts. The join is recognised by its "concat" argument; at
        // that moment the output folder is listed and the job cancelled, when the tracks are ready
        // but nothing is joined.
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
        // The job is cancelled only inside the hook, so this also proves that the join was reached
        // and that the empty `during` is a real listing, not just its starting value.
        QVERIFY(report.cancelled);
        QCOMPARE(test::entries(m_out), QStringList());
    }
};

// The QCoreApplication made here gives the event loop that the timer and the waiting spies depend
// on.
QTEST_GUILESS_MAIN(TestJobEngine)
#include "tst_job_engine.moc"
