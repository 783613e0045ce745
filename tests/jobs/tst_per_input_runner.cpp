#include "jobs/common/mp3_form.h"
#include "jobs/engine/delivery.h"
#include "jobs/engine/per_input_runner.h"
#include "services/media_probe.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <sys/stat.h>

using namespace tarvo;

class TestPerInputRunner : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_src;
    QString m_out;

    // Needs m_src, which initTestCase fills; the result is a full path, the form in which inputs
    // and failures are compared.
    QString src(const QString& name) const { return QDir(m_src).filePath(name); }

    // Each input to the common form in its own folder, delivered as <out>/<index>.mp3.
    static bool convert(InputWork& work, const QString& outputDir)
    {
        // The folder is joined to the name without a separator, so work.folder has to end in a
        // slash.
        const QString made = work.folder + "made.mp3";
        // The order of the chain matters: delivery is reached only after the step succeeded and no
        // cancel came in, so a half-made file is not given its final name. An empty path from
        // deliverFile counts as failure too.
        return runStep(work.context, work.report, work.input, commonMp3Step(work.input, made)) &&
               !work.context.cancelled() &&
               !deliverFile(made, QDir(outputDir).filePath(QString::number(work.index) + ".mp3"),
                            Claim::Replace, {})
                    .isEmpty();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir("src") && root.mkdir("out"));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        // The two tones differ in sample rate and channel count, so both need real conversion. The
        // other two inputs fail at different points: bad.mp3 is text that ffmpeg has to reject,
        // and folder.mp3 is a directory behind a file's extension.
        QVERIFY(!test::makeTone(src("a.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(src("b.wav"), 1, 48000, 2).isEmpty());
        QVERIFY(!test::makeText(src("bad.mp3")).isEmpty());
        QVERIFY(QDir(m_src).mkdir("folder.mp3"));
    }

    void cleanup()
    {
        // Qt Test calls this after each data row, and m_out is shared by the rows. Without it a
        // 0.mp3 left by the one-worker row could satisfy the four-worker row.
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
    }

    void resultsInInputOrder_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one after another") << 1;
        QTest::newRow("four at once") << 4;
    }
    void resultsInInputOrder()
    {
        QFETCH(int, workers);
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingRunner runner;
        test::RecordingProgress progress;
        JobContext context(runner, progress, temp, workers);
        const QStringList inputs{src("a.wav"), src("bad.mp3"), src("b.wav"), src("folder.mp3"),
                                 src("a.wav")};
        JobReport report;
        QStringList folders;
        QMutex lock;
        // Only the append to folders is under the lock. Holding it across convert would make the
        // workers take turns, and the four-worker row would no longer test parallel runs.
        const QList<bool> made = runPerInput(context, report, inputs, [&](InputWork& work) {
            {
                const QMutexLocker locker(&lock);
                folders << work.folder;
            }
            return convert(work, m_out);
        });

        // The results stand at their input's index, whatever order the workers finish in. Indexes
        // 1 and 3 fail, so the failures come as bad.mp3 then folder.mp3, and the outputs keep gaps
        // in their numbers: 0, 2 and 4.
        QCOMPARE(made, QList<bool>({true, false, true, false, true}));
        QCOMPARE(report.failures.size(), 2);
        QCOMPARE(report.failures.at(0).input, src("bad.mp3"));
        QCOMPARE(report.failures.at(0).step, step::Convert);
        QCOMPARE(report.failures.at(1).input, src("folder.mp3"));
        QCOMPARE(report.failures.at(1).step, step::Check);
        QCOMPARE(test::entries(m_out), QStringList({"0.mp3", "2.mp3", "4.mp3"}));
        // The folder was refused before any tool saw it.
        for (const ToolRun& run : runner.runs())
            QVERIFY(!run.arguments.contains(src("folder.mp3")));
        // Every input that ran had a folder of its own.
        folders.removeDuplicates();
        // Five inputs less the refused folder make four. The source a.wav is listed twice, at 0
        // and 4, so a folder derived from the path alone would give three here.
        QCOMPARE(folders.size(), 4);

        // The bar counts finished inputs and never goes back; the text names an input.
        int position = 0;
        for (const test::StatusCall& call : progress.calls()) {
            QCOMPARE(call.max, 5);
            QVERIFY(call.progress >= position);
            position = call.progress;
            QVERIFY(call.text.startsWith("Работаю с файлом: " + m_src));
        }
        // Ending at 5 means the two failed inputs were counted as finished as well, not just the
        // three that were converted.
        QCOMPARE(position, 5);
    }

    // Side by side, the largest inputs start first, so no worker is left alone with a long
    // input at the end; one after another keeps the input order.
    void largestInputsStartFirst_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<QStringList>("started");
        QTest::newRow("two at once") << 2 << QStringList{"big", "middle", "small"};
        QTest::newRow("one after another") << 1 << QStringList{"small", "big", "middle"};
    }
    void largestInputsStartFirst()
    {
        QFETCH(int, workers);
        QFETCH(QStringList, started);
        // Input order is small, big, middle, which is neither ascending nor descending by size, so
        // the two rows cannot pass with the same start order.
        for (const auto& [name, size] :
             {std::pair{"small", 10}, std::pair{"big", 3000}, std::pair{"middle", 200}}) {
            QFile file(src(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size);
        }
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingRunner runner;
        test::RecordingProgress progress;
        JobContext context(runner, progress, temp, workers);
        JobReport report;
        QStringList order;
        QMutex lock;
        // The files hold nothing but the letter x, so length probing is switched off. The pause of
        // 100 ms keeps both first workers busy while the other one starts; otherwise a quick
        // worker could take two inputs before the second recorded anything.
        runPerInput(
            context, report, {src("small"), src("big"), src("middle")},
            [&](InputWork& work) {
                {
                    const QMutexLocker locker(&lock);
                    order << QFileInfo(work.input).fileName();
                }
                QThread::msleep(100);
                return true;
            },
            PerInputOptions{.probeLength = false});
        // Two workers take the two largest at once, in either order; the smallest waits.
        if (workers > 1)
            std::sort(order.begin(), order.begin() + 2,
                      [&started](const QString& a, const QString& b) {
                          return started.indexOf(a) < started.indexOf(b);
                      });
        QCOMPARE(order, started);
    }

    // The inputs' probes come from a few mediainfo runs, each input's report the one a run
    // of its own prints; a pipe is never given to a shared run (it would hold it).
    void inputsProbedTogether_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one after another") << 1;
        QTest::newRow("two at once") << 2;
    }
    void inputsProbedTogether()
    {
        QFETCH(int, workers);
        // The pipe stays in the source folder between rows, and mkfifo fails on an existing name,
        // so it is made only when absent.
        const QString pipe = src("pipe.mp3");
        QVERIFY(QFileInfo::exists(pipe) || mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // With the four tones added below there are nine inputs, a.wav among them twice, which
        // checks that a shared report is matched to both of its places.
        QStringList inputs{src("a.wav"), src("b.wav"), src("bad.mp3"), pipe, src("a.wav")};
        for (int k = 0; k < 4; ++k)
            inputs << test::makeTone(src(QString("tone %1.mp3").arg(k)), 1 + k % 2, 44100, 1);
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingRunner runner;
        test::RecordingProgress progress;
        JobContext context(runner, progress, temp, workers);
        JobReport report;
        // Sized before the run, so each callback writes the slot of its own index and the list
        // does not grow under the workers. That is why no mutex is needed here.
        QList<MediaFacts> probes(inputs.size());
        runPerInput(context, report, inputs, [&](InputWork& work) {
            probes[work.index] = work.facts;
            return true;
        });

        // Taken before the comparison loop, because probeMediaFacts below goes through the same
        // runner and would add its own mediainfo runs to the count.
        const QList<ToolRun> together = runner.runsOf("mediainfo");
        QVERIFY2(together.size() <= 3, qPrintable(QString::number(together.size())));
        for (const ToolRun& run : together)
            QVERIFY(!run.arguments.contains(pipe));
        for (int k = 0; k < inputs.size(); ++k) {
            // The pipe's slot keeps its default facts, as the callback is not reached for a
            // refused input. Opening a pipe with no writer would also block the single probe.
            if (inputs.at(k) == pipe)
                continue;
            const MediaFacts alone = probeMediaFacts(inputs.at(k), runner);
            QCOMPARE(probes.at(k).container, alone.container);
            QCOMPARE(probes.at(k).audio.format, alone.audio.format);
            QCOMPARE(probes.at(k).length.seconds, alone.length.seconds);
            QCOMPARE(probes.at(k).length.origin, alone.length.origin);
        }
        QCOMPARE(report.failures.size(), 1); // the pipe, refused
    }

    // Cancel while every worker runs a tool: all are killed at once, nothing new starts
    // and no output gets its final name.
    void cancelKillsEveryRunningTool()
    {
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingRunner runner;
        // Atomic because the hook counts runs started by the workers while the test thread polls
        // the value.
        std::atomic_int started{0};
        runner.beforeRun = [&](const QString& program, const QStringList&) {
            if (program == QLatin1String("ffmpeg"))
                ++started;
        };
        NullProgress progress;
        JobContext context(runner, progress, temp, 2);
        JobReport report;
        // Four inputs for two workers leave two waiting at the moment of the cancel; those two
        // show that nothing new starts.
        const QStringList inputs(4, src("a.wav"));
        QMutex lock;
        QStringList outputs;
        // runPerInput blocks until its inputs are done, so it runs on another thread while this
        // one waits for the tools and cancels them. The lambda borrows the locals by reference, so
        // it must finish before they go out of scope.
        QFuture<QList<bool>> running = QtConcurrent::run([&] {
            return runPerInput(context, report, inputs, [&](InputWork& work) {
                const QString made = work.folder + "made.mp3";
                {
                    const QMutexLocker locker(&lock);
                    outputs << made;
                }
                // An hour of silence: far longer than the test waits.
                return runStep(work.context, work.report, work.input,
                               {Tool::Ffmpeg,
                                {"-f", "lavfi", "-i", "anullsrc", "-t", "3600", "-f", "mp3", made,
                                 "-y"},
                                step::Convert}) &&
                       !work.context.cancelled() &&
                       !deliverFile(made,
                                    QDir(m_out).filePath(QString::number(work.index) + ".mp3"),
                                    Claim::Replace, {})
                            .isEmpty();
            });
        });
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 2, 20000);
        // A started process may not have written anything yet. Waiting for bytes in both files
        // makes the cancel hit ffmpeg in the middle of its output, when there is a partial file
        // that could wrongly be delivered.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QMutexLocker locker(&lock);
                return outputs.size() == 2 && QFileInfo(outputs.at(0)).size() > 0 &&
                       QFileInfo(outputs.at(1)).size() > 0;
            }(),
            20000);
        runner.cancel();
        running.waitForFinished();

        // A cancelled input gives false but leaves no failure in the report. The start count still
        // at 2 proves that the waiting inputs did not reach ffmpeg.
        QCOMPARE(running.result(), QList<bool>(4, false));
        QVERIFY(report.failures.isEmpty());
        QCOMPARE(started.load(), 2);
        for (const ToolRun& run : runner.runsOf("ffmpeg"))
            QVERIFY(run.cancelled);
        QCOMPARE(test::entries(m_out), QStringList());
    }

    // Each tool run's bound comes from what that input is: a picture from its seconds, a
    // file of unknown length gets the bound of an unknown length, not a picture's.
    void timeBoundFollowsTheInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("duration"); // mediainfo's, empty for none
        QTest::addColumn<int>("bound");
        QTest::newRow("picture") << "p.png"
                                 << "" << toolTimeBoundMs(5);
        // Here mediainfo prints no Duration and knownSeconds gives -1, so the expected bound is
        // the one for -1 rather than the 5-second one.
        QTest::newRow("recording without a length") << "r.webm"
                                                    << "" << toolTimeBoundMs(-1);
        QTest::newRow("known length") << "s.mp3"
                                      << "30 s" << toolTimeBoundMs(30);
    }
    void timeBoundFollowsTheInput()
    {
        QFETCH(QString, name);
        QFETCH(QString, duration);
        QFETCH(int, bound);
        const QString input = src(name);
        // The content is the same tone under each name; only the extension and the faked mediainfo
        // output differ between the rows.
        QVERIFY(QFile::copy(src("a.wav"), input));
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingRunner runner;
        // Fills in success for each run. With a duration in the row, mediainfo also gets a General
        // section to parse, for example "30 s", which should lead to toolTimeBoundMs(30).
        runner.fake = [&](const QString& program, const QStringList&, ToolRun& result) {
            result.started = true;
            result.exitCode = 0;
            if (program == "mediainfo" && !duration.isEmpty())
                result.output =
                    "General\nDuration                                 : " + duration + "\n";
            return true;
        };
        NullProgress progress;
        JobContext context(runner, progress, temp, 1);
        JobReport report;
        PerInputOptions options;
        // Answers 5 seconds for a .png path and -1, meaning not known, for the others, which then
        // have to be probed.
        options.knownSeconds = [](const QString& path) { return path.endsWith(".png") ? 5.0 : -1; };
        runPerInput(
            context, report, {input},
            [](InputWork& work) {
                return runStep(work.context, work.report, work.input,
                               {Tool::Ffmpeg, {"-i", work.input}, step::Convert});
            },
            options);
        // Removed before the checks, since a failed check leaves the function at once and would
        // leave the copy behind in the shared source folder.
        QFile::remove(input);
        const QList<ToolRun> runs = runner.runsOf("ffmpeg");
        QCOMPARE(runs.size(), 1);
        QCOMPARE(runs.first().timeoutMs, bound);
        // Holds both ways: a picture whose seconds are already known costs no mediainfo run, while
        // the other two rows must have at least one.
        QCOMPARE(runner.runsOf("mediainfo").isEmpty(), name.endsWith(".png"));
    }

    void workerCountIsDecidedOnce()
    {
        // A positive count is taken as given. Zero means the machine's ideal thread count, with a
        // floor of one.
        QCOMPARE(workerCount(1), 1);
        QCOMPARE(workerCount(3), 3);
        QCOMPARE(workerCount(0), std::max(1, QThread::idealThreadCount()));
    }
};

// Supplies main with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestPerInputRunner)
#include "tst_per_input_runner.moc"
