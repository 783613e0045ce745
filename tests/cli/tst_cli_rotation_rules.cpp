// tarvo-cli rotation's rules: campaigns by date and weekday, artist spacing from tags and
// names, commercials every N minutes of music.
#include "support/cli_run.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

// Runs tarvo-cli's rotation command and checks its exit code, the order it gives on stdout and the
// remarks it gives on stderr. Most cases ask only for a plan, which orderOf boils down to a short
// string of base names; the last two tests also build real files and look at the output folder or
// the journal. The tests share a temporary root with a source, an output and a home folder, which
// initTestCase must create before run can be used. Tones stay in the source folder from one test
// to the next, while the output folder is emptied after each data row. Dates are passed explicitly
// where a campaign is expected to run or rest, so those results don't depend on the day the tests
// are run.
class TestCliRotationRules : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Sources are named on the command line relative to this folder, so bare names such as
    // "a1.mp3" resolve here.
    QString m_src;
    QString m_out;
    // Given to the program as its home, which keeps the journal of the test builds out of the
    // user's own; buildSaysWhatThePlanLeavesOut reads it from here.
    QString m_home;

    using Result = test::CliResult;
    // Takes the list by value because replaceInStrings edits it in place: a caller can extend its
    // own list and run it again. "@out" stands for the output folder, whose path isn't known when
    // the data rows are written.
    Result run(QStringList arguments) const
    {
        return test::runCli(arguments.replaceInStrings("@out", m_out),
                            test::cliEnvironment(m_home, m_root.path()), m_src);
    }

    // "R1 M1 ..." from --plan's lines, by the files' base names.
    static QString orderOf(const QString& listing)
    {
        QStringList names;
        // The name starts at the third space-separated field and runs to the end of the line, so
        // "Б - 1.mp3" keeps its inner spaces. completeBaseName then drops just the last suffix,
        // giving "Б - 1". An empty listing gives an empty string, which the refused plans rely on.
        for (const QString& line : listing.split('\n', Qt::SkipEmptyParts))
            names << QFileInfo(line.section(' ', 2)).completeBaseName();
        return names.join(' ');
    }

private slots:
    // A failed check here makes Qt Test skip the test functions, so a missing program or folder is
    // reported once, with the program's path.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY2(QFile::exists(test::cliProgram()), qPrintable(test::cliProgram()));
        QDir root(m_root.path());
        for (const char* name : {"src", "out", "home"})
            QVERIFY(root.mkdir(name));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        m_home = root.filePath("home");
    }

    // Qt Test calls this after each data row, not just after each function, so files built for one
    // row can't be counted in the next. It removes plain files only, and leaves the sources alone
    // so that they can be reused.
    void cleanup()
    {
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
    }

    // R1 runs through December 2026, R2 on weekends only; music M1..M4, every 2 tracks.
    void campaignsByDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("said");
        // With R2 resting, R1 takes both commercial slots: four tracks at a step of 2 still give
        // two blocks, R1 M1 M2 and R1 M3 M4.
        QTest::newRow("a Wednesday in December: R2 rests")
            << "2026-12-16" << 0 << "R1 M1 M2 R1 M3 M4"
            << "Ролик «R2» не в эфире 16.12.2026: не по этим дням недели: только сб, вс\n";
        QTest::newRow("a Saturday in December: both") << "2026-12-19" << 0 << "R1 M1 M2 R2 M3 M4"
                                                      << "";
        // The end date is inclusive: R1 still plays on the 31st. R2 is silent because of the
        // weekday, not the date.
        QTest::newRow("the campaign's last day, a Thursday")
            << "2026-12-31" << 0 << "R1 M1 M2 R1 M3 M4"
            << "Ролик «R2» не в эфире 31.12.2026: не по этим дням недели: только сб, вс\n";
        QTest::newRow("a Saturday after it: R1 has ended")
            << "2027-01-02" << 0 << "R2 M1 M2 R2 M3 M4"
            << "Ролик «R1» не в эфире 02.01.2027: кампания закончилась 31.12.2026\n";
        QTest::newRow("before it, a Sunday") << "2026-11-29" << 0 << "R2 M1 M2 R2 M3 M4"
                                             << "Ролик «R1» не в эфире 29.11.2026: кампания "
                                                "начнётся 01.12.2026\n";
        // The plan is refused with code 2 and an empty stdout, and one message gathers the reason
        // for each commercial.
        QTest::newRow("a Monday after it: none runs, nothing is built")
            << "2027-01-04" << 2 << ""
            << "tarvo-cli: Ни один ролик не выходит в эфир 04.01.2027: собирать нечего (R1: "
               "кампания закончилась 31.12.2026; R2: не по этим дням недели: только сб, вс)\n";
    }
    void campaignsByDate()
    {
        QFETCH(QString, date);
        QFETCH(int, exitCode);
        QFETCH(QString, order);
        QFETCH(QString, said);
        // Campaign options belong to the last --ad before them, even with --music in between:
        // --from and --until go to R1, --days 6-7 (Saturday and Sunday) to R2. Moving an option
        // past the next --ad would change whose campaign it limits.
        const Result result =
            run({"rotation", "--plan",     "--every", "2",  "--date",  date,
                 "--music",  "M1",         "--ad",    "R1", "--from",  "2026-12-01",
                 "--until",  "2026-12-31", "--music", "M2", "--ad",    "R2",
                 "--days",   "6-7",        "--music", "M3", "--music", "M4"});
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(orderOf(result.out), order);
        // Compared whole, so a row with an empty text also proves that nothing needless was said.
        QCOMPARE(result.err, said);
    }

    void campaignUsageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("--from before any --ad")
            << QStringList{"--from", "2026-12-01", "--ad", "R1"}
            << "параметр --from относится к последнему --ad: укажите его после --ad ФАЙЛ";
        QTest::newRow("no such day") << QStringList{"--ad", "R1", "--until", "2026-02-30"}
                                     << "неверная дата: 2026-02-30 (нужно ГГГГ-ММ-ДД)";
        QTest::newRow("weekday 8")
            << QStringList{"--ad", "R1", "--days", "1-8"} << "неверные дни недели: 1-8";
        // --until comes first on purpose: the two dates must be compared whichever order they are
        // given in.
        QTest::newRow("ends before it starts")
            << QStringList{"--ad", "R1", "--until", "2026-12-01", "--from", "2026-12-02"}
            << "начало кампании 2026-12-02 позже её конца 2026-12-01";
        QTest::newRow("a build date that is no date")
            << QStringList{"--ad", "R1", "--date", "16.12.2026"} << "неверная дата: 16.12.2026";
        QTest::newRow("both rules") << QStringList{"--every", "3", "--every-minutes", "15"}
                                    << "параметры --every и --every-minutes не сочетаются";
        QTest::newRow("negative gap")
            << QStringList{"--artist-gap", "-1"} << "неверный интервал исполнителя: -1";
        // Refused as read, before anything grows with them.
        QTest::newRow("a step past its bound")
            << QStringList{"--ad", "R1", "--every", "30000000"}
            << "неверный шаг ротации: 30000000 (нужно целое число от 1 до 999)";
        QTest::newRow("minutes past their bound")
            << QStringList{"--ad", "R1", "--every-minutes", "100000000"}
            << "неверный интервал ротации: 100000000 (нужно целое число минут от 1 до 999)";
        QTest::newRow("a gap past its bound")
            << QStringList{"--artist-gap", "100"}
            << "неверный интервал исполнителя: 100 (нужно целое число от 0 до 99)";
    }
    void campaignUsageErrors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const Result result = run(QStringList{"rotation", "--plan", "--music", "M1"} + arguments);
        QCOMPARE(result.exitCode, 2);
        // Only the start is compared, so a row may leave out the tail of a message, as "weekday 8"
        // does.
        QVERIFY2(result.err.startsWith("tarvo-cli: " + said), qPrintable(result.err));
        QCOMPARE(result.out, QString());
    }

    // Artists from tags (A) and from names ("Б - ..."); unknown ones are not spaced.
    void artistSpacing_data()
    {
        QTest::addColumn<QString>("gap");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("said");
        QTest::newRow("off: as listed") << "0"
                                        << "a1 a2 a3 Б - 1 Б - 2 x"
                                        << "";
        // The gap counts the other tracks between two by the same artist, and the list is treated
        // as a loop: x at the end also separates a3 from a1 when it starts over.
        QTest::newRow("one other track between") << "1"
                                                 << "a1 Б - 1 a2 Б - 2 a3 x"
                                                 << "";
        // Round the loop A can only alternate, and then Б's two are never 2 apart.
        QTest::newRow("two others: neither can have them")
            << "2"
            << "a1 Б - 1 a2 Б - 2 a3 x"
            << "Исполнитель «Ансамбль»: 3 из 6 треков, интервал не меньше 2 недостижим, "
               "получилось 1\n"
               "Исполнитель «Б»: 2 из 6 треков, интервал не меньше 2 недостижим, "
               "получилось 1\n";
    }
    // The tones are made once and reused by the later rows. No --ad is given, so this also shows
    // that a plan of music alone is accepted.
    void artistSpacing()
    {
        QFETCH(QString, gap);
        QFETCH(QString, order);
        QFETCH(QString, said);
        const QDir src(m_src);
        for (const char* name : {"a1", "a2", "a3"})
            if (!QFile::exists(src.filePath(QString(name) + ".mp3")))
                QVERIFY(!test::makeTone(src.filePath(QString(name) + ".mp3"), 1, 8000, 1,
                                        {"-metadata", "artist=Ансамбль"})
                             .isEmpty());
        for (const char* name : {"Б - 1", "Б - 2", "x"})
            if (!QFile::exists(src.filePath(QString(name) + ".mp3")))
                QVERIFY(
                    !test::makeTone(src.filePath(QString(name) + ".mp3"), 1, 8000, 1).isEmpty());
        const Result result = run({"rotation", "--plan", "--artist-gap", gap, "--music", "a1.mp3",
                                   "--music", "a2.mp3", "--music", "a3.mp3", "--music", "Б - 1.mp3",
                                   "--music", "Б - 2.mp3", "--music", "x.mp3"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(orderOf(result.out), order);
        QCOMPARE(result.err, said);
    }

    // 40, 70, 50 and 80 seconds, a block once a minute of music is reached.
    void everyMinutes()
    {
        const QDir src(m_src);
        // With --every-minutes 1, T1 gives 40 s, below 60; T2 brings it to 110 s, so R1 follows.
        // The count then starts from zero: T3 gives 50 s and T4 makes it 130 s, so R2 follows. If
        // the spare 50 s were carried over, R2 would already come after T3.
        const QList<int> lengths{40, 70, 50, 80};
        for (int k = 0; k < lengths.size(); ++k)
            QVERIFY(!test::makeTone(src.filePath(QString("T%1.mp3").arg(k + 1)), lengths.at(k),
                                    8000, 1, {"-b:a", "8k"})
                         .isEmpty());
        // --start music puts the first block after the music that earns it, instead of opening the
        // loop with a commercial.
        QStringList arguments{"rotation", "--plan", "--every-minutes", "1", "--start", "music"};
        for (int k = 1; k <= lengths.size(); ++k)
            arguments << "--music" << QString("T%1.mp3").arg(k);
        // No files named R1 or R2 exist in the source folder: the plan needs the lengths of the
        // music, not those of the commercials.
        arguments << "--ad"
                  << "R1"
                  << "--ad"
                  << "R2";
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(orderOf(result.out), QString("T1 T2 R1 T3 T4 R2"));

        // A track whose length cannot be known: refused, nothing guessed.
        arguments << "--music"
                  << "missing.mp3";
        const Result refused = run(arguments);
        QCOMPARE(refused.exitCode, 2);
        QVERIFY2(refused.err.contains("Не удалось узнать длительность трека"),
                 qPrintable(refused.err));
    }

    // One commercial opening the loop, fewer tracks than the step: the music follows it once
    // (alone, or as the only one running that day), with nothing to say about the music.
    void loneCommercialGetsItsMusic_data()
    {
        QTest::addColumn<QStringList>("ads");
        QTest::addColumn<QString>("said");
        // Four tracks never reach the step of 5, yet all of them must be in the plan and stderr
        // must stay empty.
        QTest::newRow("one commercial") << QStringList{"--ad", "R1"} << "";
        // --until follows the second --ad, so it ends R2's campaign only and R1 is left alone in
        // the loop.
        QTest::newRow("the other one out of its campaign")
            << QStringList{"--ad", "R1", "--ad", "R2", "--until", "2026-12-01"}
            << "Ролик «R2» не в эфире 16.12.2026: кампания закончилась 01.12.2026\n";
    }
    void loneCommercialGetsItsMusic()
    {
        QFETCH(QStringList, ads);
        QFETCH(QString, said);
        const Result result =
            run(QStringList{"rotation", "--plan", "--every", "5", "--date", "2026-12-16", "--music",
                            "M1", "--music", "M2", "--music", "M3", "--music", "M4"} +
                ads);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(orderOf(result.out), QString("R1 M1 M2 M3 M4"));
        QCOMPARE(result.err, said);
    }

    // Tracks after the last commercial are not played: --plan and the build say so, and the
    // journal record keeps it beside the files.
    void buildSaysWhatThePlanLeavesOut()
    {
        const QDir src(m_src);
        QStringList arguments{"--every", "3", "--out-dir", "@out", "--loose"};
        // r1 opens, m1 to m3 fill the step of 3 and r2 closes, so m4 and m5 have no commercial
        // after them and are left out.
        for (const char* name : {"m1", "m2", "m3", "m4", "m5", "r1", "r2"}) {
            const QString file = src.filePath(QString(name) + ".wav");
            if (!QFile::exists(file))
                QVERIFY(!test::makeTone(file, 1, 8000, 1).isEmpty());
            arguments << (name[0] == 'm' ? "--music" : "--ad") << QString(name) + ".wav";
        }
        const QString remark = "Не войдут в ротацию 2 трека: «m4.wav», «m5.wav»";
        const Result planned = run(QStringList{"rotation", "--plan"} + arguments);
        QCOMPARE(planned.exitCode, 0);
        QCOMPARE(orderOf(planned.out), QString("r1 m1 m2 m3 r2"));
        QCOMPARE(planned.err, remark + "\n");

        const QString journal = QDir(m_home).filePath(".config/tarvotools/journal.log");
        QFile::remove(journal);
        const Result built = run(QStringList{"rotation"} + arguments);
        QCOMPARE(built.exitCode, 0);
        QVERIFY2(built.err.contains(remark), qPrintable(built.err));
        QFile record(journal);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(record.readAll()).split('\n');
        QVERIFY2(lines.value(0).startsWith("===========[Архив]===="), qPrintable(lines.value(0)));
        // The record lists full paths in playing order, then the note. The two empty strings at
        // the end come from splitting a text that ends with a blank line.
        QCOMPARE(lines.mid(1),
                 (QStringList{src.filePath("r1.wav"), src.filePath("m1.wav"),
                              src.filePath("m2.wav"), src.filePath("m3.wav"),
                              src.filePath("r2.wav"), "Примечание: " + remark, "", ""}));
    }

    // A build names the commercial its date leaves out, and builds without it.
    void buildNamesTheRestingCommercial()
    {
        const QDir src(m_src);
        QVERIFY(!test::makeTone(src.filePath("song.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(src.filePath("on.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(src.filePath("off.wav"), 1, 44100, 1).isEmpty());
        // The campaign of off.wav ends the day before the build date, so only on.wav is left to go
        // with the song.
        const Result result = run({"rotation", "--loose", "--every", "1", "--out-dir", "@out",
                                   "--date", "2026-12-16", "--music", "song.wav", "--ad", "on.wav",
                                   "--ad", "off.wav", "--until", "2026-12-15"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY2(result.err.contains(
                     "Ролик «off.wav» не в эфире 16.12.2026: кампания закончилась 15.12.2026"),
                 qPrintable(result.err));
        // The filter keeps the numbered tracks and passes over other files a loose build leaves
        // there. Numbers start at 00000 and follow the playing order, with the commercial first.
        const QStringList made = test::entries(m_out).filter(".mp3");
        QCOMPARE(made, (QStringList{"00000_on.wav.mp3", "00001_song.wav.mp3"}));
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because a
// class with Q_OBJECT is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestCliRotationRules)
#include "tst_cli_rotation_rules.moc"
