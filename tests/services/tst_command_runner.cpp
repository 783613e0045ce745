/*
 * Runs small real programs such as sh, printf and true to check how outside tools are found,
 * started, bounded in time, cancelled and reported. A typical test builds a ToolRunner, may give
 * it an environment or a clock, calls run() and inspects the returned ToolRun; CommandExecute is
 * checked through its bool result and output argument. The diagnostics tests fill a ToolRun by
 * hand instead, so the wording is checked without starting a process. A slot ending in _data fills
 * the table that its namesake reads, one run per row.
 */
#include "services/command_runner.h"
#include "services/media_probe.h"
#include "support/media_fixtures.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <atomic>

using namespace tarvo;

// There are no fields: each slot builds its own runner, so a cancelled state or a changed
// environment cannot leak into the next test.
class TestCommandRunner : public QObject
{
    Q_OBJECT
private slots:
    void missingProgram()
    {
        // Starts non-empty so that the isEmpty() check proves the failed call cleared it.
        QString out = QStringLiteral("stale");
        QVERIFY(!CommandExecute(QStringLiteral("tarvo-no-such-tool"), {}, out));
        QVERIFY(out.isEmpty());
        ToolRunner runner;
        const ToolRun run = runner.run(QStringLiteral("tarvo-no-such-tool"), {});
        // A false started tells a tool that never launched from one that ran and failed.
        QVERIFY(!run.started);
        QVERIFY(run.diagnostics().contains(QStringLiteral("не найдена")));
    }

    void outcome_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("out");
        // Only ToolRun carries this column; CommandExecute hands back standard output alone.
        QTest::addColumn<QString>("err");
        QTest::newRow("success") << "echo fine" << true << "fine\n"
                                 << "";
        QTest::newRow("exit 1 keeps stdout") << "echo partial; exit 1" << false << "partial\n"
                                             << "";
        // Text on standard error is not a failure by itself: the exit code is 0, so ok stays true,
        // and the text must not mix into the output.
        QTest::newRow("stderr only") << "echo oops >&2" << true << ""
                                     << "oops\n";
        // $$ is the shell's own process id, so sh ends by a signal instead of an exit code, and
        // that must count as failure too.
        QTest::newRow("killed") << "kill -9 $$" << false << ""
                                << "";
    }
    void outcome()
    {
        QFETCH(QString, script);
        QFETCH(bool, ok);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QString output;
        // Each script runs twice, here and through ToolRunner below, so a row's script must give
        // the same result when repeated.
        QCOMPARE(CommandExecute(QStringLiteral("sh"), {QStringLiteral("-c"), script}, output), ok);
        QCOMPARE(output, out);
        ToolRunner runner;
        const ToolRun run = runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        QCOMPARE(run.errorOutput, err);
        // The program was given as the bare name "sh"; resolved holds the absolute path it was
        // found at.
        QVERIFY(run.resolved.startsWith(QLatin1Char('/')));
        // The failing rows write nothing to standard error, so the diagnostics must have words of
        // their own for them.
        if (!ok)
            QVERIFY(!run.diagnostics().isEmpty());
    }

    void diagnosticsKeepTheToolsOwnWords()
    {
        ToolRun run;
        run.program = QStringLiteral("ffmpeg");
        run.resolved = QStringLiteral("/usr/bin/ffmpeg");
        run.started = true;
        run.exitCode = 1;
        // The version banner and the indented build and library lines are to be dropped. A lone \r
        // splits progress into separate lines, \r\n counts as one break and leaves no blank line,
        // and the final newline is trimmed.
        run.errorOutput = QStringLiteral(
            "ffmpeg version 5.1.9 Copyright (c) 2000-2026 the FFmpeg developers\n"
            "  built with gcc 12 (Debian 12.2.0-14)\n  configuration: --prefix=/usr\n"
            "  libavutil      57. 28.100 / 57. 28.100\n  libswscale      6.  7.100 /  6.  7.100\n"
            "size=  1kB time=00:00:01\rsize=  2kB time=00:00:02\r\n"
            "/m/a.wav: Invalid data found when processing input\n");
        QCOMPARE(run.diagnostics(),
                 QStringLiteral("ffmpeg: код завершения 1\nsize=  1kB time=00:00:01\n"
                                "size=  2kB time=00:00:02\n"
                                "/m/a.wav: Invalid data found when processing input"));
    }

    void diagnosticsOfATimedOutRun_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("text");
        // 90000 ms is written as "90" with no decimals, while 1500 ms in the next row becomes
        // "1,5" with a decimal comma.
        QTest::newRow("whole seconds") << 90000
                                       << "ffmpeg не завершилась за 90 с и остановлена\n"
                                          "frame=  10\nframe=  20";
        QTest::newRow("fraction") << 1500
                                  << "ffmpeg не завершилась за 1,5 с и остановлена\n"
                                     "frame=  10\nframe=  20";
    }
    void diagnosticsOfATimedOutRun()
    {
        QFETCH(int, timeoutMs);
        QFETCH(QString, text);
        ToolRun run;
        run.program = QStringLiteral("ffmpeg");
        run.resolved = QStringLiteral("/usr/bin/ffmpeg");
        run.started = true;
        run.timedOut = true;
        run.timeoutMs = timeoutMs;
        // The exit code is set but absent from the expected text: a timeout takes precedence over
        // it in the first line.
        run.exitCode = 9;
        run.errorOutput = QStringLiteral("frame=  10\rframe=  20\r");
        QVERIFY(!run.ok());
        QCOMPARE(run.diagnostics(), text);
    }

    // No shell: every argument reaches the tool as one, byte for byte.
    void argumentsReachToolUnchanged()
    {
        // A shell would split this at the spaces, expand $HOME and *, run `x` and end the command
        // at the semicolon. The Cyrillic word also checks the encoding of arguments.
        const QString tricky =
            QStringLiteral("/tmp/my folder/it's \"quoted\" $HOME `x` ; *.mp3 Песня");
        QString out;
        // printf reuses its format for each remaining argument, so every argument comes back
        // followed by a bar. One split in two would show as an extra bar.
        QVERIFY(CommandExecute(QStringLiteral("printf"),
                               {QStringLiteral("%s|"), tricky, QStringLiteral("-y")}, out));
        QCOMPARE(out, tricky + QStringLiteral("|-y|"));
    }

    // Without a display there is no terminal window, so the tool runs directly.
    void terminalWindowFallsBackWithoutDisplay()
    {
        ToolRunner runner;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Either variable alone can point to a display, so both go; otherwise the result would
        // depend on the desktop the test runs on.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        runner.setEnvironment(environment);
        QVERIFY(findTerminal(environment).isEmpty());
        const ToolRun run =
            runner.run(QStringLiteral("printf"), {QStringLiteral("direct")}, TerminalWindow);
        QVERIFY(run.ok());
        // The text is captured in output, which shows that the tool ran directly although
        // TerminalWindow was asked for.
        QCOMPARE(run.output, QStringLiteral("direct"));
    }

    void programLookupUsesPathOfEnvironment()
    {
        QTemporaryDir dir;
        QFile tool(dir.filePath(QStringLiteral("fake-tool")));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\necho from-fake\n");
        // Closing flushes the script to disk, and Linux refuses to execute a file that is still
        // open for writing.
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment;
        // The missing directory comes first, so the lookup must pass over it and go on to the next
        // entry. The temporary directory is not on the test's own PATH, so a hit proves that the
        // given environment was searched.
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent:") + dir.path());
        QCOMPARE(findProgram(QStringLiteral("fake-tool"), environment), tool.fileName());
        ToolRunner runner;
        runner.setEnvironment(environment);
        QCOMPARE(runner.run(QStringLiteral("fake-tool"), {}).output, QStringLiteral("from-fake\n"));
    }

    // Only an installed UTF-8 locale is left as it is; none, an ASCII one ("C", "POSIX")
    // and one the machine lacks give way to C.UTF-8.
    void toolLocale_data()
    {
        QTest::addColumn<QString>("lcAll");
        QTest::addColumn<QString>("lcCtype");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("toolLcAll"); // "-": LC_ALL stays unset
        // A made-up name that ends in UTF-8 but is not installed, so the suffix alone must not be
        // enough to keep a locale.
        const QString lacking = QStringLiteral("tarvo_XX.UTF-8");
        QTest::newRow("LC_ALL lacking") << lacking << ""
                                        << "C.UTF-8"
                                        << "C.UTF-8";
        QTest::newRow("LC_CTYPE lacking") << "" << lacking << "C.UTF-8"
                                          << "C.UTF-8";
        QTest::newRow("LANG lacking") << ""
                                      << "" << lacking << "C.UTF-8";
        QTest::newRow("LC_ALL POSIX, LANG lacking") << "POSIX"
                                                    << "" << lacking << "C.UTF-8";
        // The installed locale keeps its own spelling, "C.utf8". LC_ALL outranks LANG, so the
        // lacking LANG does not matter.
        QTest::newRow("LC_ALL UTF-8, LANG lacking") << "C.utf8"
                                                    << "" << lacking << "C.utf8";
        // LC_CTYPE outranks LANG for the character encoding, so a usable one here means LC_ALL
        // need not be set.
        QTest::newRow("LC_CTYPE installed, LANG lacking") << ""
                                                          << "C.UTF-8" << lacking << "-";
        // The good LANG is no help, because LC_ALL overrides it; LC_ALL itself has to be replaced.
        QTest::newRow("LC_ALL C over a UTF-8 LANG") << "C"
                                                    << ""
                                                    << "C.UTF-8"
                                                    << "C.UTF-8";
        QTest::newRow("LC_CTYPE C") << ""
                                    << "C"
                                    << ""
                                    << "C.UTF-8";
        QTest::newRow("POSIX") << ""
                               << ""
                               << "POSIX"
                               << "C.UTF-8";
        QTest::newRow("C") << ""
                           << ""
                           << "C"
                           << "C.UTF-8";
        QTest::newRow("ASCII named outright") << ""
                                              << ""
                                              << "C.ANSI_X3.4-1968"
                                              << "C.UTF-8";
        QTest::newRow("no locale at all") << ""
                                          << ""
                                          << ""
                                          << "C.UTF-8";
        QTest::newRow("installed UTF-8") << ""
                                         << ""
                                         << "C.UTF-8"
                                         << "-";
    }
    void toolLocale()
    {
        QFETCH(QString, lcAll);
        QFETCH(QString, lcCtype);
        QFETCH(QString, lang);
        QFETCH(QString, toolLcAll);
        // Starts empty rather than from the system environment, so the machine's own locale
        // variables cannot affect a row.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        const QStringList names{QStringLiteral("LC_ALL"), QStringLiteral("LC_CTYPE"),
                                QStringLiteral("LANG")};
        const QStringList values{lcAll, lcCtype, lang};
        // An empty column means the variable is left unset, not set to an empty string.
        for (int k = 0; k < names.size(); ++k)
            if (!values.at(k).isEmpty())
                environment.insert(names.at(k), values.at(k));
        ToolRunner runner;
        runner.setEnvironment(environment);
        const QProcessEnvironment used = runner.environment();
        // The default "-" stands for an unset LC_ALL, which an empty default could not tell from
        // an empty value.
        QCOMPARE(used.value(QStringLiteral("LC_ALL"), QStringLiteral("-")), toolLcAll);
        // Only LC_ALL is ever set: the rest stays the user's.
        QCOMPARE(used.value(QStringLiteral("LC_CTYPE")), lcCtype);
        QCOMPARE(used.value(QStringLiteral("LANG")), lang);
        QCOMPARE(used.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    }

    // Whatever locale a run starts with (a scheduled one has none, or "C"), mediainfo must
    // read a file with a Cyrillic name. ru_RU.UTF-8 is the user's locale named, installed or
    // not.
    void cyrillicNameUnderAnyLocale_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("locale");
        QTest::newRow("unset") << ""
                               << "";
        QTest::newRow("C") << "LANG"
                           << "C";
        QTest::newRow("POSIX") << "LC_ALL"
                               << "POSIX";
        QTest::newRow("missing") << "LANG"
                                 << "tarvo_XX.UTF-8";
        QTest::newRow("ru_RU.UTF-8") << "LC_ALL"
                                     << "ru_RU.UTF-8";
        QTest::newRow("installed") << "LANG"
                                   << "C.UTF-8";
    }
    void cyrillicNameUnderAnyLocale()
    {
        QFETCH(QString, variable);
        QFETCH(QString, locale);
        QTemporaryDir dir;
        const QString video = test::makeVideo(dir.filePath(QStringLiteral("Видео ролик.mp4")), 1);
        QVERIFY(!video.isEmpty());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Clears the locale variables inherited from the machine, so that only the row's own
        // variable counts.
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE"})
            environment.remove(QString::fromLatin1(name));
        if (!variable.isEmpty())
            environment.insert(variable, locale);
        ToolRunner runner;
        runner.setEnvironment(environment);
        const MediaProbe probe = probeMedia(video, runner);
        // Compares whole lines, so "Video" must stand alone as a heading in the report; the word
        // inside a longer line would not pass.
        QVERIFY2(probe.report.split(QLatin1Char('\n')).contains(QStringLiteral("Video")),
                 qPrintable(probe.report));
        QVERIFY(probe.seconds > 0.5);
    }

    // A tool that outlives its bound is killed and reported; one within it is not.
    void timeBoundKillsAHangingTool()
    {
        ToolRunner runner;
        QElapsedTimer timer;
        timer.start();
        // exec makes sleep take the place of sh, so the process that is killed is the sleeping
        // one. Without it a sleep child could outlive the shell and hold its output pipes open.
        const ToolRun hanging =
            runner.run(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("exec sleep 30")}, NoRunOptions, 200);
        QVERIFY(hanging.started);
        QVERIFY(hanging.timedOut);
        // The kill that enforces the bound must be reported as a timeout only, though the process
        // does die by force.
        QVERIFY(!hanging.cancelled && !hanging.crashed);
        QVERIFY(!hanging.ok());
        QVERIFY(hanging.diagnostics().startsWith(
            QStringLiteral("sh не завершилась за 0,2 с и остановлена")));
        // Far above the 200 ms bound, to allow for a slow machine, yet well below the 30 s that
        // the tool would sleep.
        QVERIFY(timer.elapsed() < 10000);

        const ToolRun quick = runner.run(QStringLiteral("true"), {}, NoRunOptions, 60000);
        QVERIFY(quick.ok());
        QVERIFY(!quick.timedOut);
        QVERIFY(runner.run(QStringLiteral("true"), {}).ok()); // no bound
    }

    // A tool that reports its progress is stopped only when the progress stands still
    // for its bound, and the report says so; a silent one at its bound. The runner's clock
    // is given: each look at it is half a second on.
    void progressHoldsTheBoundOff_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("stalled");
        QTest::addColumn<QString>("said");
        QTest::newRow("silent") << "exec sleep 30" << false
                                << "sh не завершилась за 5 с и остановлена";
        // The one statistics line ends in \r and is followed by silence, so progress was seen and
        // then stood still: stalled is true and the wording differs.
        QTest::newRow("progress, then still") << "printf 'size=       1kB time=00:00:01.00 "
                                                 "bitrate=   8.0kbits/s\r' >&2; exec sleep 30"
                                              << true << "sh не продвигалась 5 с и остановлена";
    }
    void progressHoldsTheBoundOff()
    {
        QFETCH(QString, script);
        QFETCH(bool, stalled);
        QFETCH(QString, said);
        ToolRunner runner;
        std::atomic<qint64> looks{0};
        // Ignores the real timer and returns 0, 500, 1000 and so on, reaching the 5000 ms bound at
        // the eleventh look. The test therefore need not wait five real seconds.
        runner.setClock([&looks](const QElapsedTimer&) { return 500 * looks++; });
        const ToolRun run =
            runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), script}, NoRunOptions, 5000);
        QVERIFY(run.timedOut);
        QCOMPARE(run.stalled, stalled);
        QVERIFY2(run.diagnostics().startsWith(said), qPrintable(run.diagnostics()));
    }

    void cancelKillsRunningTool()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("started"));
        ToolRunner runner;
        QElapsedTimer timer;
        timer.start();
        // run() blocks until the tool ends, so it goes to a pool thread and leaves this one free
        // to cancel. The runner is captured by reference and must outlive the future.
        QFuture<ToolRun> future = QtConcurrent::run([&runner, marker] {
            return runner.run(
                QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("touch \"$0\"; exec sleep 30"), marker});
        });
        // Waits until the script has really begun; cancelling earlier would test a run that never
        // started.
        QTRY_VERIFY(QFile::exists(marker));
        runner.cancel();
        // Blocks until run() returns on the other thread; a cancel that failed to kill the tool
        // would hold this up for the 30 s sleep.
        const ToolRun run = future.result();
        QVERIFY(run.cancelled);
        QVERIFY(!run.ok());
        QVERIFY(timer.elapsed() < 5000);
        // A cancelled runner starts nothing more until reset.
        QVERIFY(!runner.run(QStringLiteral("true"), {}).started);
        // Cancellation stays with the runner, so the same object is usable again only after this
        // call.
        runner.resetCancel();
        QVERIFY(runner.run(QStringLiteral("true"), {}).ok());
    }
};

// Needs no display, since it creates a QCoreApplication. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestCommandRunner)
#include "tst_command_runner.moc"
