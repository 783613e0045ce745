/*
 * Runs the MP3 join job on small generated sound files and checks what it leaves behind: the
 * joined file, its lyrics tag, the report, the progress calls and the journal. One setup step
 * makes the sources, which the tests then share, while the output folder is emptied after every
 * test function or data row. Most tests build options with a fixed time stamp, run the job through
 * a recording runner and a fresh temp object, then inspect the recorded tool calls and the folders
 * on disk. The tag tests skip the join: they check the text builder directly or write its text
 * with the job's own tag step and read it back.
 */
#include "jobs/engine/job_controller.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/join_mp3/join_mp3.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// With one channel at 44100 Hz this bit rate gives the form that the join copies without
// converting. The joined file is expected to have the same form.
const QStringList K192{QStringLiteral("-b:a"), QStringLiteral("192k")};

// Matches only runs whose first two arguments are "-i" and the path; an input given later in the
// command line is not found. The size check comes first, so runs with fewer than two arguments are
// skipped before they are indexed.
bool hasInput(const QList<ToolRun>& runs, const QString& input)
{
    for (const ToolRun& run : runs)
        if (run.arguments.size() > 1 && run.arguments.at(0) == QLatin1String("-i") &&
            run.arguments.at(1) == input)
            return true;
    return false;
}

// The list's contains() compares whole arguments, so a path such as ".../concat.txt" does not
// count, only a separate "concat" argument.
bool anyJoin(const QList<ToolRun>& runs)
{
    for (const ToolRun& run : runs)
        if (run.arguments.contains(QStringLiteral("concat")))
            return true;
    return false;
}

// Bytes of the lyrics text as mid3v2 gets it: escaped, in UTF-8.
qsizetype argumentBytes(const QString& text)
{
    // Counted after escaping and encoding, because the limit applies to bytes: a Cyrillic letter
    // takes two, and an escaped colon takes more than a plain one.
    return escapedTagText(text).toUtf8().size();
}

// Sources whose lyrics argument takes exactly `bytes`: long Cyrillic names with the
// colons escaping makes longer, and two ASCII names to make up the rest.
QStringList sourcesOfBytes(qsizetype bytes)
{
    QStringList sources;
    qsizetype used = 0;
    // The loop has no condition of its own and ends at the break. The number is padded to five
    // digits, so the names differ but have the same length.
    for (int k = 0;; ++k) {
        const QString name =
            QStringLiteral("%1 Ролик: утро: вечер — рекламная вставка для торгового зала.mp3")
                .arg(k, 5, 10, QLatin1Char('0'));
        const qsizetype size = argumentBytes(name + "\r\n");
        // At least 200 bytes stay free for the two closing names, so the remainder computed below
        // cannot be negative once a long name has been added.
        if (used + size > bytes - 200)
            break;
        sources << "/m/" + name;
        used += size;
    }
    // An ASCII letter takes exactly one byte, so the total can be hit to the byte. An odd
    // remainder goes to the second name: 251 gives 125 "x" and 126 "y". The 4 holds only while
    // escaping leaves a line end at two bytes.
    const qsizetype rest = bytes - used - 4; // two line ends
    sources << "/m/" + QString(rest / 2, QLatin1Char('x'))
            << "/m/" + QString(rest - rest / 2, QLatin1Char('y'));
    return sources;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs each test with the
// "_data" slot of the same name, so the two names must change together.
class TestJoinMp3 : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Set once in initTestCase and only read afterwards. Tests may add files to the source folder,
    // and cleanup does not remove them.
    QString m_src;
    QString m_out;
    QString m_tempBase; // TEMP of the jobs; its apostrophe reaches the concat list

    // Runs one whole join with a temp object of its own. `temp`, if given, receives the job's temp
    // path. Tests read the concat list and the silence there after this returns, so those files
    // have to outlast the AppTemp object.
    JobReport runJoin(const JoinMp3Options& options, test::RecordingRunner& runner,
                      test::RecordingProgress& progress, QString* temp = nullptr)
    {
        AppTemp appTemp(test::environmentWithTemp(m_tempBase));
        if (temp)
            *temp = appTemp.GetAppTemp();
        return runJob([&](JobContext& context) { return Convert(options, context); }, runner,
                      progress, appTemp);
    }

    // Writes `text` as the lyrics tag of a copy of a small MP3 with the job's own step;
    // `stored` gets what the tag then holds, or the step's failure.
    bool writeTag(const QString& text, QString* stored) const
    {
        const QString file = QDir(m_root.path()).filePath("tagged.mp3");
        // QFile::copy refuses to overwrite, so the copy left by an earlier row has to go first.
        QFile::remove(file);
        if (!QFile::copy(QDir(m_src).filePath("common.mp3"), file))
            return false;
        // The copy takes over the permissions of its source, and the tag step needs to write to
        // it.
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        ToolRunner runner;
        NullProgress progress;
        AppTemp temp(test::environmentWithTemp(m_tempBase));
        JobContext context(runner, progress, temp);
        JobReport report;
        // The step's failure text goes into `stored`, so the caller's QVERIFY2 prints the reason.
        // If the copy above fails, `stored` is left untouched.
        if (!runStep(context, report, file, tagStep(text, file))) {
            *stored = describeReport(report).details;
            return false;
        }
        *stored = test::lyrics(file);
        return true;
    }

    // Names are only joined to the source folder and not checked, so a test can also ask for a
    // file that does not exist.
    JoinMp3Options optionsFor(const QStringList& names, const QString& pause = "0.5")
    {
        JoinMp3Options options;
        options.outputDir = m_out;
        options.baseName = QStringLiteral("joined");
        options.pause = pause;
        // A fixed stamp makes the output name predictable: 5 March 2024, 09:07:02 gives
        // joined_20240305090702.mp3.
        options.stamp = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2));
        for (const QString& name : names)
            options.sources << QDir(m_src).filePath(name);
        return options;
    }

private slots:
    // A failed check here makes Qt Test skip all the tests, so they can rely on the folders and
    // sources being there.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir("src") && root.mkdir("out") && root.mkdir("it's tmp"));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        m_tempBase = root.filePath("it's tmp");
        const QDir src(m_src);
        QVERIFY(!test::makeTone(src.filePath("a.wav"), 1, 44100, 2).isEmpty());
        QVERIFY(!test::makeTone(src.filePath("common.mp3"), 1, 44100, 1, K192).isEmpty());
        QVERIFY(!test::makeTone(src.filePath("b'48k stereo.mp3"), 1, 48000, 2).isEmpty());
        // Differs from common.mp3 in the sample rate alone, so a check that looked only at
        // channels and bit rate would wrongly take it for the common form.
        QVERIFY(!test::makeTone(src.filePath("48k mono.mp3"), 1, 48000, 1, K192).isEmpty());
        // Plain text and, below, a folder, both named like an MP3: the join must not judge a
        // source by its extension.
        QVERIFY(!test::makeText(src.filePath("notes.mp3")).isEmpty());
        QVERIFY(src.mkdir("folder.mp3"));
    }

    // Needed because the tests share one stamp: a file left over from one test would push the next
    // output to a name ending in "_2" and break the name checks.
    void cleanup()
    {
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
    }

    void joinsSourcesOfDifferentForms()
    {
        const JoinMp3Options options =
            optionsFor({"a.wav", "common.mp3", "b'48k stereo.mp3", "48k mono.mp3"});
        const QString common = options.sources.at(1);
        test::RecordingRunner runner;
        QString temp;
        QByteArray copied;
        // track1 is the second source, common.mp3, since tracks are numbered from 0. Only its
        // mp3gain call writes to `copied`, even though sources are prepared side by side.
        runner.beforeRun = [&](const QString& program, const QStringList& arguments) {
            // The copy as made, before mp3gain levels it in place.
            if (program == QLatin1String("mp3gain") && arguments.last().endsWith("track1.mp3"))
                copied = test::readAll(arguments.last());
        };
        test::RecordingProgress progress;
        const JobReport report = runJoin(options, runner, progress, &temp);

        const QString output = QDir(m_out).filePath("joined_20240305090702.mp3");
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).details));
        QCOMPARE(report.files, QStringList{output});
        QCOMPARE(test::entries(m_out), QStringList{"joined_20240305090702.mp3"});
        QCOMPARE(describeReport(report).text.section('\n', 0, 0),
                 QStringLiteral("Процесс завершен!"));
        QCOMPARE(describeReport(report).status, QString());

        // Only the file really in the common form is copied, byte for byte.
        QCOMPARE(copied, test::readAll(common));
        QVERIFY(!hasInput(runner.runsOf("ffmpeg"), common));
        // The 48 kHz mono file must go through ffmpeg, although it is an MP3 with the right
        // channel count and bit rate.
        QVERIFY(hasInput(runner.runsOf("ffmpeg"), options.sources.at(3)));

        QVERIFY(temp.contains("it's tmp"));
        // In the concat list an apostrophe inside a quoted path closes the quote, stands escaped
        // and opens the quote again, so it's becomes it'\''s.
        const QString t = QString(temp).replace("'", "'\\''");
        // The pause stands between tracks only, so four tracks take three entries of the same
        // silent.mp3 and none after the last. One arg() call fills all the %1 places.
        const QByteArray list = QStringLiteral("file '%1track0.mp3'\nfile '%1silent.mp3'\n"
                                               "file '%1track1.mp3'\nfile '%1silent.mp3'\n"
                                               "file '%1track2.mp3'\nfile '%1silent.mp3'\n"
                                               "file '%1track3.mp3'\n")
                                    .arg(t)
                                    .toUtf8();
        QCOMPARE(test::readAll(temp + "concat.txt"), list);

        QCOMPARE(test::probe(temp + "silent.mp3", "stream=channels", "a:0"), QString("1"));
        const QStringList channels = test::frameChannels(output);
        // Without this check an empty list would pass the next comparison as 0 == 0. The channels
        // are checked frame by frame because a stream-wide probe could miss a stereo piece in the
        // middle.
        QVERIFY(!channels.isEmpty());
        QCOMPARE(channels.count(QStringLiteral("1")), channels.size());
        QCOMPARE(test::probe(output, "stream=sample_rate", "a:0"), QString("44100"));
        QCOMPARE(test::probe(output, "stream=bit_rate", "a:0"), QString("192000"));
        // 4 tracks + 3 pauses of 0.5 s; each encoded piece carries up to ~60 ms of padding.
        const double seconds = test::duration(output);
        // 4 x 1 s plus 3 x 0.5 s is 5.5 s. Seven encoded pieces with up to 0.06 s of padding each
        // put the upper bound at 5.92 s.
        QVERIFY2(seconds > 5.45 && seconds < 5.5 + 7 * 0.06, qPrintable(QString::number(seconds)));
        QCOMPARE(test::lyrics(output),
                 QStringLiteral("a.wav\r\ncommon.mp3\r\nb'48k stereo.mp3\r\n48k mono.mp3\r\n"));

        // Sources are prepared side by side: each is named while it is worked on, and the
        // bar counts finished sources (then the join), never going back.
        const QList<test::StatusCall> calls = progress.calls();
        for (const QString& source : options.sources) {
            QVERIFY(progress.texts().contains("Работаю с файлом: " + source));
            QVERIFY(progress.texts().contains("Смотрю информацию о формате файла " + source));
        }
        int position = 0;
        // The last call is left out because it resets the bar, with empty text and a maximum of 0;
        // it is checked separately below. Calls with a negative maximum are skipped, as they carry
        // no bar position to compare.
        for (const test::StatusCall& call : calls.mid(0, calls.size() - 1)) {
            if (call.max < 0)
                continue;
            // Four sources plus the join itself make five steps.
            QCOMPARE(call.max, 5);
            QVERIFY(call.progress >= position);
            position = call.progress;
        }
        QVERIFY(progress.texts().contains("Собираю итоговый трек"));
        QCOMPARE(calls.last().text, QString());
        QCOMPARE(calls.last().max, 0);

        const QString journal = QDir(m_root.path()).filePath("journal.log");
        QVERIFY(saveJobJournal(journal, report));
        const QStringList lines = QString::fromUtf8(test::readAll(journal)).split('\n');
        QVERIFY(lines.at(0).startsWith("===========[Склейка]==== "));
        // The two empty strings come from splitting at the line end after the last source and at
        // the blank line that closes the entry.
        QCOMPARE(lines.mid(1), options.sources + QStringList({"", ""}));
    }

    // The rows put the bad source in different places, with good ones beside it, so a single
    // failure must hold back the whole join. An exit code of -1 marks sources refused at the check
    // step, while 1 comes from a step that ran a tool.
    void failureStopsTheJoin_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("pause");
        QTest::addColumn<QString>("failed"); // a source's name, or the pause's description
        QTest::addColumn<QString>("stepName");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("source not media")
            << QStringList{"a.wav", "notes.mp3", "common.mp3"} << "0.5"
            << "notes.mp3" << step::Convert << 1;
        QTest::newRow("source missing") << QStringList{"gone.wav", "a.wav"} << "0.5"
                                        << "gone.wav" << step::Check << -1;
        QTest::newRow("source is a folder") << QStringList{"a.wav", "folder.mp3"} << "0.5"
                                            << "folder.mp3" << step::Check << -1;
        QTest::newRow("pause not a time") << QStringList{"a.wav", "common.mp3"} << "abc"
                                          << "пауза abc с" << step::Pause << 1;
    }
    void failureStopsTheJoin()
    {
        QFETCH(QStringList, sources);
        QFETCH(QString, pause);
        QFETCH(QString, failed);
        QFETCH(QString, stepName);
        QFETCH(int, exitCode);
        test::RecordingRunner runner;
        test::RecordingProgress progress;
        const JobReport report = runJoin(optionsFor(sources, pause), runner, progress);

        QCOMPARE(report.failures.size(), 1);
        const JobFailure failure = report.failures.first();
        // A source is reported by its full path and the pause by its description, so only the end
        // is compared.
        QVERIFY2(failure.input.endsWith(failed), qPrintable(failure.input));
        QCOMPARE(failure.step, stepName);
        QCOMPARE(failure.exitCode, exitCode);
        QVERIFY(!failure.words.isEmpty());
        // The failure must stop the job before the concat run, not merely remove its result
        // afterwards.
        QVERIFY(!anyJoin(runner.runsOf("ffmpeg")));
        QVERIFY(report.files.isEmpty());
        QCOMPARE(test::entries(m_out), QStringList());

        const JobMessage message = describeReport(report);
        QVERIFY(message.failure);
        QVERIFY(!message.text.contains("Процесс завершен!"));
        QVERIFY(message.text.contains(failed));
        QVERIFY(message.details.contains(failure.words));
        // The count is of joined files, not of sources: the row with three sources also gives 0 of
        // 1.
        QCOMPARE(message.status, QStringLiteral("Готово: 0 из 1"));
    }

    // With one source nothing is paused, so the pause text plays no part.
    void oneSourceNeedsNoPause_data()
    {
        QTest::addColumn<QString>("pause");
        QTest::newRow("comma") << "1,5";
        QTest::newRow("empty") << "";
    }
    void oneSourceNeedsNoPause()
    {
        QFETCH(QString, pause);
        test::RecordingRunner runner;
        test::RecordingProgress progress;
        const JobReport report = runJoin(optionsFor({"a.wav"}, pause), runner, progress);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).details));
        QCOMPARE(test::entries(m_out), QStringList{"joined_20240305090702.mp3"});
    }

    // Two runs with the same name in the same second (two scheduled runs, a double click):
    // the second never replaces the first, it takes the next free name and says so.
    void sameSecondTakesTheNextFreeName()
    {
        test::RecordingRunner runner;
        test::RecordingProgress progress;
        const JobReport first = runJoin(optionsFor({"a.wav"}), runner, progress);
        const JobReport second = runJoin(optionsFor({"a.wav"}), runner, progress);
        QVERIFY(first.succeeded() && second.succeeded());
        QCOMPARE(first.files, QStringList{QDir(m_out).filePath("joined_20240305090702.mp3")});
        QCOMPARE(second.files, QStringList{QDir(m_out).filePath("joined_20240305090702_2.mp3")});
        QCOMPARE(test::entries(m_out),
                 QStringList({"joined_20240305090702.mp3", "joined_20240305090702_2.mp3"}));
    }

    // mid3v2 reads ":" as its field separator and backslash escapes: the tag must still
    // hold the names exactly.
    void tagTextSurvivesMid3v2_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("colon") << "Новости: утро.wav\r\n";
        // Two separators would split the text into three fields if they reached mid3v2 unescaped.
        QTest::newRow("two colons across names") << "a:b.mp3\r\nc:d.mp3\r\n";
        // The second name ends in a backslash directly before the line end, where a wrong escape
        // would swallow or change the line break.
        QTest::newRow("backslash") << "back\\slash.mp3\r\nend\\\r\n";
        // The name holds a real backslash followed by "n", which must not come back as a line
        // break.
        QTest::newRow("backslash before colon") << "x\\:y\\n.mp3\r\n";
        QTest::newRow("equals, apostrophe, Cyrillic") << "a=b 'Ролик' №1.mp3\r\n";
    }
    void tagTextSurvivesMid3v2()
    {
        QFETCH(QString, text);
        QString stored;
        QVERIFY2(writeTag(text, &stored), qPrintable(stored));
        QCOMPARE(stored, text);
    }

    // mid3v2 cannot start with an argument past the kernel's limit: a list too long for it
    // keeps the first names that fit and says how many were left out, in the tag and in
    // the report.
    void tagListCut_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<bool>("cut");
        QTest::newRow("short") << QStringList{"/m/a.mp3", "/m/Новости: утро.wav"} << false;
        // This row and the next sit on either side of the limit, so an off-by-one in the
        // comparison fails one of them.
        QTest::newRow("fits to the byte") << sourcesOfBytes(MaxToolArgumentBytes) << false;
        QTest::newRow("one byte over") << sourcesOfBytes(MaxToolArgumentBytes + 1) << true;
        QTest::newRow("far over") << sourcesOfBytes(3 * MaxToolArgumentBytes) << true;
    }
    void tagListCut()
    {
        QFETCH(QStringList, sources);
        QFETCH(bool, cut);
        QString whole;
        for (const QString& source : sources)
            whole += QFileInfo(source).fileName() + "\r\n";
        // Checks the test data first: the uncut list must really fall on the side of the limit
        // that the row claims.
        QCOMPARE(argumentBytes(whole) > MaxToolArgumentBytes, cut);
        QStringList notices;
        const QString tags = joinTags(sources, &notices);
        if (!cut) {
            QCOMPARE(tags, whole);
            QCOMPARE(notices, QStringList());
            return;
        }

        QVERIFY(argumentBytes(tags) <= MaxToolArgumentBytes);
        QVERIFY(tags.endsWith("\r\n"));
        // Dropping the final line end keeps split() from adding an empty last item, so the last
        // line is the closing one and the others are names. With 10 sources and 8 lines, 7 names
        // were kept and 3 left out.
        const QStringList lines = tags.chopped(2).split("\r\n");
        const int kept = int(lines.size()) - 1;
        const int leftOut = int(sources.size()) - kept;
        QCOMPARE(lines.last(), QStringLiteral("… не вошло в список имён: %1").arg(leftOut));
        QVERIFY(kept > 0);
        // The kept names must be the first ones, in order and unshortened.
        QVERIFY(whole.startsWith(QStringList(lines.mid(0, kept)).join("\r\n") + "\r\n"));
        // No name more would have fitted.
        const QString oneMore = QStringList(lines.mid(0, kept)).join("\r\n") + "\r\n" +
                                QFileInfo(sources.at(kept)).fileName() + "\r\n" +
                                QStringLiteral("… не вошло в список имён: %1\r\n").arg(leftOut - 1);
        QVERIFY(argumentBytes(oneMore) > MaxToolArgumentBytes);
        QCOMPARE(notices, QStringList{QStringLiteral("Тег итогового файла вмещает не все имена: "
                                                     "записано %1 из %2, не вошло %3.")
                                          .arg(kept)
                                          .arg(sources.size())
                                          .arg(leftOut)});
    }

    // The longest list and a cut one as one argument: mid3v2 starts, and the tag holds the
    // names (the kept ones and the closing line).
    void longTagReachesTheFile_data()
    {
        QTest::addColumn<qsizetype>("listBytes");
        QTest::newRow("whole list at the limit") << MaxToolArgumentBytes;
        QTest::newRow("cut list") << 3 * MaxToolArgumentBytes;
    }
    void longTagReachesTheFile()
    {
        QFETCH(qsizetype, listBytes);
        const QString tags = joinTags(sourcesOfBytes(listBytes));
        // A cut tag may fall short of the limit by about one name, but no more. This keeps the
        // test working on a really long argument even if the cutting rule changes.
        QVERIFY(argumentBytes(tags) > MaxToolArgumentBytes - 300);
        QString stored;
        QVERIFY2(writeTag(tags, &stored), qPrintable(stored));
        QVERIFY(stored.startsWith("00000 Ролик: утро: вечер"));
        // The closing line must be there exactly when the list was over the limit, so the row at
        // the limit must not have it.
        QCOMPARE(stored.contains(QRegularExpression("\r\n… не вошло в список имён: \\d+\r\n$")),
                 listBytes > MaxToolArgumentBytes);
        QCOMPARE(stored, tags);
    }

    // A source already in the common form is copied; a read-only source must not leave
    // a read-only copy that mp3gain then cannot level.
    void readOnlySourceIsJoined()
    {
        const QString source = QDir(m_src).filePath("read-only.mp3");
        QFile::remove(source);
        QVERIFY(QFile::copy(QDir(m_src).filePath("common.mp3"), source));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup));
        test::RecordingRunner runner;
        // Starts with no flags set, so the write check below also fails if mp3gain is never run on
        // track0.
        QFile::Permissions copyMode;
        runner.beforeRun = [&](const QString& program, const QStringList& arguments) {
            if (program == QLatin1String("mp3gain") && arguments.last().endsWith("track0.mp3"))
                copyMode = QFileInfo(arguments.last()).permissions();
        };
        test::RecordingProgress progress;
        const JobReport report = runJoin(optionsFor({"read-only.mp3"}), runner, progress);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).details));
        // Checked on the mode itself, so that the test means something as root too.
        QVERIFY(copyMode.testFlag(QFile::WriteOwner));
        // The copy must be made writable without changing the user's own file.
        QVERIFY(!(QFileInfo(source).permissions() & QFile::WriteOwner));
    }

    // mid3v2 says on stderr that it could not write and still ends with status 0.
    void tagFailureKeepsTheOutputBack()
    {
        test::RecordingRunner runner;
        // Takes over mid3v2 alone: true means that `run` has been filled in here, and false
        // declines the call for the other programs.
        runner.fake = [](const QString& program, const QStringList& arguments, ToolRun& run) {
            if (program != QLatin1String("mid3v2"))
                return false;
            run.resolved = "/usr/bin/mid3v2";
            run.started = true;
            run.exitCode = 0;
            run.errorOutput = "[Errno 13] Permission denied: '" + arguments.last() + "'\n";
            return true;
        };
        test::RecordingProgress progress;
        const JobReport report = runJoin(optionsFor({"common.mp3"}), runner, progress);
        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().step, step::Tag);
        QCOMPARE(report.failures.first().exitCode, 0);
        QVERIFY(report.failures.first().words.contains("Permission denied"));
        // The output folder must stay empty although the audio itself was joined: a file whose tag
        // failed is not delivered. The step has to see the failure in the error text, as the exit
        // code is 0.
        QCOMPARE(test::entries(m_out), QStringList());
    }

    // An empty list counts as success: no tool is started and nothing is written, yet the message
    // still says that the job is complete.
    void noSourcesMakeNothing()
    {
        test::RecordingRunner runner;
        test::RecordingProgress progress;
        const JobReport report = runJoin(optionsFor({}), runner, progress);
        QVERIFY(runner.runs().isEmpty());
        QVERIFY(report.journalLines.isEmpty());
        QCOMPARE(report.title, QStringLiteral("Склейка"));
        QCOMPARE(describeReport(report).text.section('\n', 0, 0),
                 QStringLiteral("Процесс завершен!"));
        QCOMPARE(test::entries(m_out), QStringList());
    }

    // The "@" words stand for the test folders and are replaced in the test. An empty expected
    // message means that the folder is accepted.
    void inputChecks_data()
    {
        QTest::addColumn<QString>("outputDir");
        QTest::addColumn<QString>("message");
        const QString refuse = QStringLiteral("Укажите существующую директорию выгрузки");
        QTest::newRow("folder") << "@out" << QString();
        QTest::newRow("link to folder") << "@link" << QString();
        QTest::newRow("missing") << "@out/none" << refuse;
        QTest::newRow("a file") << "@src/a.wav" << refuse;
        QTest::newRow("empty") << "" << refuse;
    }
    void inputChecks()
    {
        QFETCH(QString, outputDir);
        QFETCH(QString, message);
        const QString link = QDir(m_root.path()).filePath("link");
        // Later rows find the link already there; the call then fails and the existing link, which
        // has the same target, is used.
        QFile::link(m_out, link);
        JoinMp3Options options;
        options.outputDir =
            outputDir.replace("@out", m_out).replace("@src", m_src).replace("@link", link);
        QCOMPARE(checkJoinInputs(options), message);
    }

    void outputName()
    {
        JoinMp3Options options;
        options.outputDir = "/home/u/out/";
        options.baseName = "output";
        // An evening hour shows that the name uses the 24-hour clock: 21:07:02 becomes 210702. The
        // slash at the end of the folder must not be doubled.
        options.stamp = QDateTime(QDate(2024, 3, 5), QTime(21, 7, 2));
        QCOMPARE(joinOutputFile(options), QStringLiteral("/home/u/out/output_20240305210702.mp3"));
        // A path with backslashes must also be cut down to its file name, on Linux too, where Qt
        // does not treat a backslash as a separator.
        QCOMPARE(joinTags({"/a/x.mp3", "C:\\b\\y.wav"}), QStringLiteral("x.mp3\r\ny.wav\r\n"));
    }
};

// Starts the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestJoinMp3)
#include "tst_join_mp3.moc"
