/*
 * Joins a jingle to commercials with Jingle_Convert and checks the files made, the report and the
 * tool runs behind them. The sources are made once for the whole class; the job tests fill
 * JingleOptions and go through runJingle, which hands the job to runJob with a recording runner.
 * Assertions then read the output folder, the JobReport with the message describeReport makes of
 * it, and the arguments and time bounds the runner kept. Most job tests share m_out, so it is
 * emptied after each test. The last two tests call checkJingleInputs and jingleOutputFile
 * directly, without a job.
 */
#include "jobs/common/mp3_form.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/jingle/jingle.h"
#include "services/media_probe.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tarvo;

class TestJingle : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Shared sources, read by the tests and not changed after initTestCase. A test that needs
    // other names copies them to a folder of its own.
    QString m_src;
    QString m_out;

    // Runs one job to its end with a temporary folder under m_root and returns its report. The
    // runner belongs to the caller, so its recorded runs can be read afterwards. `workers` goes to
    // runJob unchanged.
    JobReport runJingle(const JingleOptions& options, test::RecordingRunner& runner,
                        QString* temp = nullptr, int workers = 0)
    {
        AppTemp appTemp(test::environmentWithTemp(m_root.path()));
        // The AppTemp object is gone once this method returns, yet buildsOneFilePerCommercial
        // still reads concat.txt under this path, so the folder has to outlive it.
        if (temp)
            *temp = appTemp.GetAppTemp();
        test::RecordingProgress progress;
        return runJob([&](JobContext& context) { return Jingle_Convert(options, context); }, runner,
                      progress, appTemp, workers);
    }

    QString src(const QString& name) const { return QDir(m_src).filePath(name); }

private slots:
    // Runs once, before the tests. A source that cannot be made fails here, so later failures
    // point at the job and not at its inputs.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir("src") && root.mkdir("out"));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        QVERIFY(!test::makeTone(src("jingle.wav"), 1, 44100, 2).isEmpty());
        QVERIFY(!test::makeTone(src("ad.wav"), 1, 44100, 1).isEmpty());
        // Differs from the other tones in rate (48000) and is stereo, so an output at 44100 with
        // one channel shows that the commercial was really converted.
        QVERIFY(!test::makeTone(src("promo.mp3"), 2, 48000, 2).isEmpty());
        // Text under an .mp3 name: it is a regular file, so it passes the check step and fails
        // only when ffmpeg converts it.
        QVERIFY(!test::makeText(src("broken.mp3")).isEmpty());
        QVERIFY(QDir(m_src).mkpath("one") && QDir(m_src).mkpath("two"));
        // The two files called ad.wav last 1 s and 2 s, so the length of the joined file tells
        // which of them it was made from.
        QVERIFY(!test::makeTone(src("one/ad.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(src("two/ad.wav"), 2, 44100, 1).isEmpty());
        QCOMPARE(::mkfifo(QFile::encodeName(src("pipe.mp3")).constData(), 0600), 0);
        QVERIFY(QDir(m_src).mkdir("folder.mp3"));
        // QFile::link makes dangling.mp3 point at nowhere.mp3, which is never created, so the link
        // exists but leads to no file.
        QVERIFY(QFile::link(src("nowhere.mp3"), src("dangling.mp3")));
    }

    // Qt Test calls this after each test function and after each data row. The tests compare the
    // whole listing of m_out, so a file left by one row would fail the next.
    void cleanup()
    {
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
    }

    // The broken commercial comes right after a good one, whose copy is still in the
    // temporary folder: it must not be joined under the broken one's name.
    void buildsOneFilePerCommercial()
    {
        JingleOptions options;
        options.jingleFile = src("jingle.wav");
        options.outputDir = m_out;
        // The order matters: the broken file stands between two good ones, at position 1 counted
        // from zero, so the job has to carry on past it and still number promo.mp3 as 2.
        options.commercials = QStringList{src("ad.wav"), src("broken.mp3"), src("promo.mp3")};
        test::RecordingRunner runner;
        QString temp;
        const JobReport report = runJingle(options, runner, &temp);

        QCOMPARE(report.title, QStringLiteral("Джингл"));
        // The journal lists the commercials as given, the broken one included, while report.files
        // names only what was made.
        QCOMPARE(report.journalLines, options.commercials);
        // The source's extension stays inside the output name: ad.wav gives jingle_ad.wav_.mp3.
        QCOMPARE(report.files, QStringList({QDir(m_out).filePath("jingle_ad.wav_.mp3"),
                                            QDir(m_out).filePath("jingle_promo.mp3_.mp3")}));
        QCOMPARE(test::entries(m_out),
                 QStringList({"jingle_ad.wav_.mp3", "jingle_promo.mp3_.mp3"}));
        // jingle + commercial, each piece with up to ~60 ms of encoder padding
        const double first = test::duration(report.files.at(0));
        // 1 s of jingle and 2 s of promo.mp3 make 3 s; the window leaves 50 ms below that and 150
        // ms above it for the padding.
        const double second = test::duration(report.files.at(1));
        QVERIFY2(first > 1.95 && first < 2.15, qPrintable(QString::number(first)));
        QVERIFY2(second > 2.95 && second < 3.15, qPrintable(QString::number(second)));
        QCOMPARE(test::probe(report.files.at(1), "stream=channels", "a:0"), QString("1"));
        QCOMPARE(test::probe(report.files.at(1), "stream=sample_rate", "a:0"), QString("44100"));

        QCOMPARE(report.failures.size(), 1);
        // A failure names the user's own source path, not the copy in the temporary folder.
        QCOMPARE(report.failures.first().input, src("broken.mp3"));
        QCOMPARE(report.failures.first().step, step::Convert);
        QCOMPARE(report.failures.first().exitCode, 1);
        const JobMessage message = describeReport(report);
        QVERIFY(message.failure);
        QVERIFY(message.text.contains("broken.mp3"));
        QCOMPARE(message.status, QStringLiteral("Готово: 2 из 3"));

        // The sources are probed (their facts are what the copies are checked against), no
        // made file is: its frames are read in this process. Every step is bounded by the
        // few seconds it works on, the broken source's conversion by an unknown length.
        for (const ToolRun& run : runner.runsOf("mediainfo"))
            for (const QString& argument : run.arguments)
                QVERIFY2(!argument.startsWith(temp), qPrintable(argument));
        // Only runs that begin with -i are looked at, since their second argument is then the
        // input. The sources last 2 s at most, so their bounds must fall below the one for 10 s.
        for (const ToolRun& run : runner.runsOf("ffmpeg"))
            if (run.arguments.first() == "-i")
                QVERIFY2(run.arguments.at(1) == src("broken.mp3")
                             ? run.timeoutMs == toolTimeBoundMs(-1)
                             : run.timeoutMs < toolTimeBoundMs(10),
                         qPrintable(run.arguments.at(1)));
        // A bound above the one for 0 s shows that the real length reached this step instead of
        // being lost on the way.
        for (const ToolRun& run : runner.runsOf("mp3gain"))
            QVERIFY2(run.timeoutMs > toolTimeBoundMs(0) && run.timeoutMs < toolTimeBoundMs(10),
                     qPrintable(QString::number(run.timeoutMs)));

        // The jingle is converted and levelled once, first; each commercial's list names
        // it first, then that commercial's own copy.
        QCOMPARE(runner.runsOf("ffmpeg").first().arguments,
                 commonMp3Step(src("jingle.wav"), temp + "jingle.mp3").arguments);
        // The file to level is the last argument. The path is joined without a slash, so `temp`
        // must already end in one.
        QCOMPARE(runner.runsOf("mp3gain").first().arguments.last(), temp + "jingle.mp3");
        // Folder 2 belongs to promo.mp3, the third in the list: the failed commercial keeps its
        // number 1, and later ones do not move up.
        QCOMPARE(test::readAll(temp + "2/concat.txt"),
                 ("file '" + temp + "jingle.mp3'\nfile '" + temp + "2/commercial.mp3'\n").toUtf8());
    }

    // Without a usable jingle no commercial can be joined, so the job must stop at the first
    // conversion. The failure names the jingle, while the status still counts commercials: 0 of 1.
    void brokenJingleMakesNothing()
    {
        JingleOptions options;
        options.jingleFile = src("broken.mp3");
        options.outputDir = m_out;
        options.commercials = QStringList{src("ad.wav")};
        test::RecordingRunner runner;
        const JobReport report = runJingle(options, runner);
        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().input, src("broken.mp3"));
        // The single run is the jingle's failed conversion: ad.wav was never converted.
        QCOMPARE(runner.runsOf("ffmpeg").size(), 1);
        QVERIFY(runner.runsOf("mp3gain").isEmpty());
        QCOMPARE(test::entries(m_out), QStringList());
        QCOMPARE(describeReport(report).status, QStringLiteral("Готово: 0 из 1"));
    }

    // A named pipe would hold the probe and ffmpeg forever: such inputs are refused
    // before any tool opens them, and the other commercials go on.
    void inputsThatAreNotFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("named pipe") << "pipe.mp3";
        QTest::newRow("folder") << "folder.mp3";
        QTest::newRow("dangling link") << "dangling.mp3";
    }
    void inputsThatAreNotFilesAreRefused()
    {
        QFETCH(QString, name);
        JingleOptions options;
        options.jingleFile = src("jingle.wav");
        options.outputDir = m_out;
        // The refused input comes first, so the output made from ad.wav proves that the job went
        // on after the refusal.
        options.commercials = QStringList{src(name), src("ad.wav")};
        test::RecordingRunner runner;
        const JobReport report = runJingle(options, runner);
        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().input, src(name));
        QCOMPARE(report.failures.first().step, step::Check);
        QVERIFY(!report.failures.first().words.isEmpty());
        QVERIFY(describeReport(report).text.contains(name));
        // The runner's whole record is searched, whatever the program, because a probe opening the
        // pipe would hang just as ffmpeg would.
        for (const ToolRun& run : runner.runs())
            QVERIFY(!run.arguments.contains(src(name)));
        QCOMPARE(test::entries(m_out), QStringList{"jingle_ad.wav_.mp3"});
    }

    // Two commercials of one name from different folders work side by side in folders of
    // their own; the later one in the list gives the output, as one after another.
    void sameNameCommercials_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("one after another") << 1;
        QTest::newRow("side by side") << 4;
    }
    // Both commercials lead to jingle_ad.wav_.mp3. The result must not depend on which worker ends
    // first, so the same expectations hold for 1 and 4 workers.
    void sameNameCommercials()
    {
        QFETCH(int, workers);
        JingleOptions options;
        options.jingleFile = src("jingle.wav");
        options.outputDir = m_out;
        options.commercials = QStringList{src("one/ad.wav"), src("two/ad.wav")};
        test::RecordingRunner runner;
        const JobReport report = runJingle(options, runner, nullptr, workers);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).details));
        // Two commercials went in, but they share one output name, so one file is counted and the
        // job still succeeds.
        QCOMPARE(report.done, 1); // files there at the end
        QCOMPARE(report.files, QStringList{QDir(m_out).filePath("jingle_ad.wav_.mp3")});
        // Had one/ad.wav won, the file would last about 2 s and fall outside the window.
        const double seconds = test::duration(report.files.first()); // jingle 1 s + 2 s
        QVERIFY2(seconds > 2.95 && seconds < 3.15, qPrintable(QString::number(seconds)));
        // The replaced commercial is not lost silently: a notice names its full path, which is
        // needed because both file names are the same.
        QCOMPARE(report.notices.size(), 1);
        QVERIFY(report.notices.first().contains(src("one/ad.wav")));
        QVERIFY(describeReport(report).note.contains(src("two/ad.wav")));
    }

    // The job never writes over one of its own inputs: the jingle, or a commercial named
    // as another's output, standing at an output name is refused before any tool runs.
    void neverWritesOverItsInputs_data()
    {
        QTest::addColumn<QString>("jingleName");
        QTest::addColumn<QStringList>("commercials");
        QTest::addColumn<QString>("refused");
        QTest::newRow("jingle at the output name")
            << "jingle_ad.wav_.mp3" << QStringList{"ad.wav"} << "ad.wav";
        // The output for ad.wav would be jingle_ad.wav_.mp3, which is the second commercial
        // itself. So ad.wav is refused, and the second one is still free to give
        // jingle_jingle_ad.wav_.mp3_.mp3.
        QTest::newRow("commercial at another's output name")
            << "jingle.wav" << QStringList{"ad.wav", "jingle_ad.wav_.mp3"} << "ad.wav";
    }
    void neverWritesOverItsInputs()
    {
        QFETCH(QString, jingleName);
        QFETCH(QStringList, commercials);
        QFETCH(QString, refused);
        // Inputs and outputs in one folder, as a user who keeps everything together has it.
        QTemporaryDir folder;
        const auto at = [&folder](const QString& name) { return folder.filePath(name); };
        QVERIFY(QFile::copy(src("jingle.wav"), at(jingleName)));
        JingleOptions options;
        options.jingleFile = at(jingleName);
        options.outputDir = folder.path();
        for (const QString& name : commercials) {
            // QFile::copy fails when the target exists, so a name already in the folder is left as
            // it is.
            if (!QFileInfo::exists(at(name)))
                QVERIFY(QFile::copy(src("ad.wav"), at(name)));
            options.commercials << at(name);
        }
        // The bytes of each file present before the job, by name. Files the job adds are not in
        // it, so a legitimate output does not disturb the comparison afterwards.
        QHash<QString, QByteArray> before;
        for (const QString& name : test::entries(folder.path()))
            before.insert(name, test::readAll(at(name)));
        test::RecordingRunner runner;
        const JobReport report = runJingle(options, runner);

        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().input, at(refused));
        QCOMPARE(report.failures.first().step, step::Check);
        // The words must say that the job would replace a source file, so this refusal can be told
        // from other failures of the check step.
        QVERIFY2(report.failures.first().words.contains("заменил бы исходный файл"),
                 qPrintable(report.failures.first().words));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(test::readAll(at(it.key())), it.value());
        for (const ToolRun& run : runner.runs())
            QVERIFY(!run.arguments.contains(at(refused)));
    }

    // The paths carry the marks @out and @src, which inputChecks replaces with the real folders.
    // An empty message means the inputs are accepted.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("outputDir");
        QTest::addColumn<QString>("jingle");
        QTest::addColumn<QString>("message");
        const QString noFolder = QStringLiteral("Укажите существующую директорию выгрузки");
        const QString noJingle = QStringLiteral("Файл джингла не найден");
        QTest::newRow("both good") << "@out"
                                   << "@src/jingle.wav" << QString();
        QTest::newRow("no jingle") << "@out"
                                   << "@src/none.wav" << noJingle;
        QTest::newRow("jingle is a folder") << "@out"
                                            << "@src" << noJingle;
        QTest::newRow("no folder") << "@out/none"
                                   << "@src/jingle.wav" << noFolder;
        // One message is given at a time, and the folder is judged before the jingle.
        QTest::newRow("both wrong: folder first") << "@out/none"
                                                  << "@src/none.wav" << noFolder;
    }
    void inputChecks()
    {
        QFETCH(QString, outputDir);
        QFETCH(QString, jingle);
        QFETCH(QString, message);
        JingleOptions options;
        options.outputDir = outputDir.replace("@out", m_out);
        options.jingleFile = jingle.replace("@src", m_src);
        QCOMPARE(checkJingleInputs(options), message);
    }

    // The name is built from the commercial's file name alone; its folder /x is dropped and the
    // output folder takes its place.
    void outputName()
    {
        QCOMPARE(jingleOutputFile("/home/u/out", "/x/ad.mp3"),
                 QStringLiteral("/home/u/out/jingle_ad.mp3_.mp3"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestJingle)
#include "tst_jingle.moc"
