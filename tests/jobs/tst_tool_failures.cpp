// How each tool fails, with the real tools: the jobs' checks rest on these behaviours.
#include "jobs/engine/tool_steps.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestToolFailures : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // The sound file that the succeeding rows work on. mp3gain and mid3v2 change it in place, so
    // later rows get it as the earlier ones left it.
    QString m_good;
    // Plain text under an .mp3 name: a tool can reject it only by its content, not by its
    // extension.
    QString m_text;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_good = test::makeTone(m_dir.filePath("good.mp3"), 1, 44100, 1,
                                {QStringLiteral("-b:a"), QStringLiteral("192k")});
        QVERIFY(!m_good.isEmpty());
        m_text = m_dir.filePath("notes.mp3");
        QFile text(m_text);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a sound\n");
        text.close();
        // A folder with an .mp3 name, for the row where mid3v2 is given something that exists but
        // cannot be opened as a file.
        QVERIFY(QDir(m_dir.path()).mkdir("folder.mp3"));
    }

    void failureBehaviour_data()
    {
        QTest::addColumn<QString>("program");
        // The rows hold placeholders, and failureBehaviour puts the real paths in their place just
        // before the run.
        QTest::addColumn<QStringList>("arguments"); // "@good", "@text", "@missing", "@dir", "@out"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<QString>("said"); // a fragment of stderr

        // The -y lets ffmpeg replace an existing output without asking, so no run waits for an
        // answer.
        const QStringList convert{"-i",   "@in",  "-vn", "-ar", "44100", "-ac", "1",
                                  "-b:a", "192k", "-f",  "mp3", "@out",  "-y"};
        // Takes the list by value, so the shared template keeps its "@in". The result still holds
        // a placeholder: "@in" becomes "@good" here and a path only in failureBehaviour.
        auto with = [](QStringList args, const QString& in) {
            args.replaceInStrings("@in", in);
            return args;
        };
        QTest::newRow("ffmpeg: good") << "ffmpeg" << with(convert, "@good") << 0 << true << "";
        QTest::newRow("ffmpeg: not media")
            << "ffmpeg" << with(convert, "@text") << 1 << false << "Invalid argument";
        QTest::newRow("ffmpeg: missing")
            << "ffmpeg" << with(convert, "@missing") << 1 << false << "No such file";
        const QStringList gain{"-k", "-p", "-r", "-d", "6"};
        QTest::newRow("mp3gain: good")
            << "mp3gain" << gain + QStringList{"@good"} << 0 << true << "";
        QTest::newRow("mp3gain: not mp3")
            << "mp3gain" << gain + QStringList{"@text"} << 1 << false << "valid MP3 frames";
        QTest::newRow("mp3gain: missing")
            << "mp3gain" << gain + QStringList{"@missing"} << 1 << false << "Can't open";
        QTest::newRow("mid3v2: good")
            << "mid3v2" << QStringList{"--USLT", "a\r\n", "@good"} << 0 << true << "";
        // mid3v2 ends with status 0 although it did nothing; only stderr tells.
        QTest::newRow("mid3v2: missing, status 0")
            << "mid3v2" << QStringList{"--USLT", "a", "@missing"} << 0 << false << "No such file";
        QTest::newRow("mid3v2: folder, status 0")
            << "mid3v2" << QStringList{"--USLT", "a", "@dir"} << 0 << false << "Is a directory";
        // The -1 is no exit code: it marks a program that could not be started at all.
        QTest::newRow("tool not installed")
            << "tarvo-no-such-tool" << QStringList{"-h"} << -1 << false << "";
    }
    void failureBehaviour()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(bool, succeeded);
        QFETCH(QString, said);
        // Replacement works inside each string of the list, and arguments without a placeholder
        // pass through unchanged.
        arguments.replaceInStrings("@good", m_good);
        arguments.replaceInStrings("@text", m_text);
        arguments.replaceInStrings("@missing", m_dir.filePath("missing.mp3"));
        arguments.replaceInStrings("@dir", m_dir.filePath("folder.mp3"));
        arguments.replaceInStrings("@out", m_dir.filePath("out.mp3"));

        ToolRunner runner;
        const ToolRun run = runner.run(program, arguments);
        // A tool that started must give the exact status of its row; for one that never started
        // there is no status to compare, only the started flag.
        if (exitCode >= 0) {
            QVERIFY(run.started);
            QCOMPARE(run.exitCode, exitCode);
        } else {
            QVERIFY(!run.started);
        }
        Tool tool = Tool::Ffmpeg; // a program we do not declare: judged by its status
        for (const ToolDeclaration& declared : allTools())
            if (declared.program == program)
                tool = declared.tool;
        // The verdict needs the tool as well as the run: the missing-file row of mid3v2 has status
        // 0 and must still be judged a failure.
        QCOMPARE(toolSucceeded(tool, run), succeeded);
        QVERIFY2(run.errorOutput.contains(said), qPrintable(run.errorOutput));
        // Each failed run must leave something to show the user, even when the program never
        // started and so wrote no stderr of its own.
        if (!succeeded)
            QVERIFY(!run.diagnostics().isEmpty());
    }

    // A tool stopped by its time bound has no exit status: the report says it was stopped
    // and why, and never shows the kill's signal as a code.
    void timeBoundInReport()
    {
        ToolRunner runner;
        test::RecordingProgress progress;
        AppTemp temp(test::environmentWithTemp(m_dir.path()));
        JobContext context(runner, progress, temp);
        // 300 ms against a step that needs about 60 s, so the bound ends it long before ffmpeg
        // could finish.
        context.setTimeBoundMs(300);
        JobReport report;
        // Real time: a minute of sound takes a minute; without its statistics it says
        // nothing of its progress, which would hold the bound off while it advances.
        const ToolStep slow{
            Tool::Ffmpeg,
            {"-nostats", "-re", "-f", "lavfi", "-i", "sine=duration=60", "-f", "null", "-"},
            step::Convert,
            {}};
        ToolRun run;
        // The step fails, and the last argument hands back the run itself, so that the timeout can
        // be told from an ordinary failure.
        QVERIFY(!runStep(context, report, m_dir.filePath("a.wav"), slow, &run));
        QVERIFY(run.timedOut);
        // One stopped tool makes one failure, not one for the timeout and another for the missing
        // status.
        QCOMPARE(report.failures.size(), 1);

        const JobMessage message = describeReport(report);
        QVERIFY(message.failure);
        // The bound of 300 ms appears in seconds with a decimal comma: 0,3.
        QVERIFY2(message.text.contains("a.wav — перевод в MP3: ffmpeg не завершилась за 0,3 с и "
                                       "остановлена"),
                 qPrintable(message.text));
        QVERIFY2(message.details.contains(
                     "Код завершения: нет (остановлена по истечении отведённого времени)\n"
                     "ffmpeg не завершилась за 0,3 с и остановлена"),
                 qPrintable(message.details));
        // Matches any digit after the label, so a signal number shown as a status, such as 9 for
        // SIGKILL, would fail here, while the word expected above passes.
        QVERIFY2(!message.details.contains(QRegularExpression("Код завершения: \\d")),
                 qPrintable(message.details));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed; the tools themselves must be
// installed for the rows that start them.
QTEST_GUILESS_MAIN(TestToolFailures)
#include "tst_tool_failures.moc"
