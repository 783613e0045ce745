/*
 * Runs whole conversions on small generated media and checks both the files left in the output
 * folder and what the report, statuses and captions say. The sources are made once before the
 * first test, and each test builds its options, runs the job through a recording runner and then
 * probes the results. Tests share one output folder, which is emptied after each test and each
 * data row, because many checks compare its complete listing. The last test only asks for the
 * input check's message and starts no job.
 */
#include "jobs/common/output_check.h"
#include "jobs/common/video_clip.h"
#include "jobs/converter/converter.h"
#include "jobs/engine/job_controller.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace tarvo;

class TestConverter : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Both paths are empty until initTestCase() sets them, so src() and out() give usable paths
    // only after it.
    QString m_src;
    QString m_out;

    // What is left of a job once convert() has returned. The temp path is kept as text to compare
    // with recorded arguments, since the AppTemp it came from is destroyed by then.
    struct Run {
        JobReport report;
        QString temp;
        QStringList statuses;
        QStringList captions;
    };

    // Runs the job to its end and gathers what it reported. The runner belongs to the caller, who
    // can set a fake before the run and read the recorded tool runs after it. The temporary folder
    // is placed under the test's own root, which lets mp3Mode() recognise working files by their
    // path.
    Run convert(const ConvertOptions& options, test::RecordingRunner& runner, int workers = 0)
    {
        AppTemp appTemp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        Run run;
        run.report =
            runJob([&](JobContext& context) { return Lister_ConvertFiles(options, context); },
                   runner, progress, appTemp, workers);
        // Tests append "0/rotate.mp4" straight to this path, so they depend on the form in which
        // it is returned.
        run.temp = appTemp.GetAppTemp();
        run.statuses = progress.texts();
        run.captions = progress.captions();
        return run;
    }

    // Names are looked up in the source folder. A test whose source lies elsewhere passes an empty
    // list and sets the sources itself. Pictures get one second, the length mp4Mode() expects of
    // its output.
    ConvertOptions optionsFor(const QString& type, const QStringList& names, int rotation = 0)
    {
        ConvertOptions options;
        options.type = type;
        options.outputDir = m_out;
        options.imageSeconds = "1";
        options.rotation = rotation;
        for (const QString& name : names)
            options.sources << src(name);
        return options;
    }

    QString src(const QString& name) const { return QDir(m_src).filePath(name); }
    QString out(const QString& name) const { return QDir(m_out).filePath(name); }

    // Tells whether a file's content changed, which a folder listing cannot show.
    static QByteArray hashOf(const QString& path)
    {
        return QCryptographicHash::hash(test::readAll(path), QCryptographicHash::Sha1);
    }

private slots:
    // A failed check here makes Qt Test skip all the tests, so they may count on these sources
    // being there.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir("src") && root.mkdir("out"));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        QVERIFY(!test::makeTone(src("song.wav"), 1, 48000, 2).isEmpty());
        // Two dots in the name show whether only the last extension is cut off: the output has to
        // be "clip.final", not "clip".
        QVERIFY(!test::makeFlatVideo(src("clip.final.mov"), 1).isEmpty());
        // Without an extension ffmpeg cannot tell the format from the name, so it is given
        // outright.
        QVERIFY(!test::makeTone(src("noext"), 1, 44100, 1, {"-f", "wav"}).isEmpty());
        // This file and a.flac both convert to a.mp3. Their lengths, 1 s and 2 s, are what later
        // shows which of them was kept, so they have to stay different.
        QVERIFY(!test::makeTone(src("a.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(src("a.flac"), 2, 44100, 1).isEmpty());
        QVERIFY(!test::makeRedOverBluePicture(src("photo.png")).isEmpty());
        QVERIFY(!test::makeTone(src("song.mp3"), 1, 44100, 1).isEmpty());
        // Red frames of three shapes; the picture's name is one ffmpeg would read as a
        // numbered sequence.
        QVERIFY(!test::makeFlatPicture(src("100%d.png"), "320x240").isEmpty());
        // 108x192 is 9:16, and 192x108 below is 16:9, the shape of the output frame.
        QVERIFY(!test::makeFlatVideo(src("upright.mp4"), 1, true, "108x192", "red").isEmpty());
        QVERIFY(!test::makeFlatVideo(src("wide.mp4"), 1, true, "192x108", "red").isEmpty());
    }

    // Qt Test calls this after each test function and each data row. Only the output folder is
    // emptied, so a source added by a test stays for the later ones.
    void cleanup()
    {
        for (const QString& name : test::entries(m_out))
            QFile::remove(out(name));
    }

    // Sound only, in the common form, levelled; only the last extension is replaced.
    void mp3Mode()
    {
        const ConvertOptions options = optionsFor("mp3", {"song.wav", "clip.final.mov", "noext"});
        test::RecordingRunner runner;
        const Run run = convert(options, runner);

        QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
        QCOMPARE(describeReport(run.report).text.section('\n', 0, 0), QString("Готово!"));
        QCOMPARE(run.report.title, QString("Конвертор"));
        QCOMPARE(run.report.journalLines, options.sources);
        const QStringList names{"song.mp3", "clip.final.mp3", "noext.mp3"};
        // The folder is listed by name, while the report below keeps the order of the sources,
        // hence two different orders for the same three files.
        QCOMPARE(test::entries(m_out), QStringList({"clip.final.mp3", "noext.mp3", "song.mp3"}));
        QCOMPARE(run.report.files, QStringList({out(names[0]), out(names[1]), out(names[2])}));
        for (const QString& name : names) {
            // No stream is chosen here, so a single "audio" means that the file has no other
            // stream, even though one source was a video.
            QCOMPARE(test::probe(out(name), "stream=codec_type"), QString("audio"));
            QCOMPARE(test::probe(out(name), "stream=codec_name", "a:0"), QString("mp3"));
            // song.wav comes in as 48000 Hz stereo, so mono and 44100 Hz show that it was really
            // converted.
            QCOMPARE(test::probe(out(name), "stream=channels", "a:0"), QString("1"));
            QCOMPARE(test::probe(out(name), "stream=sample_rate", "a:0"), QString("44100"));
            QCOMPARE(test::probe(out(name), "stream=bit_rate", "a:0"), QString("192000"));
        }
        // Each output levelled where the tools work, never in the output folder.
        const QList<ToolRun> levels = runner.runsOf("mp3gain");
        QCOMPARE(levels.size(), 3);
        for (const ToolRun& level : levels) {
            // Only the fixed options are compared. The file to level comes last and is checked by
            // its path.
            QCOMPARE(level.arguments.mid(0, 5), QStringList({"-k", "-p", "-r", "-d", "6"}));
            // The output folder lies under the same root, so it is the "tarvo-tool-" part that
            // tells a working file from a delivered one.
            QVERIFY(level.arguments.last().startsWith(m_root.path() + "/tarvo-tool-"));
        }
        // value() gives an empty string for an index out of range, so a run without captions fails
        // the comparison instead of crashing.
        QCOMPARE(run.captions.value(run.captions.size() - 1), src("noext"));
    }

    // An ffmpeg that writes a third of the MP3 and says it succeeded: the file's header
    // still claims the whole length, its frames play a third of it. Nothing is delivered.
    void cutMp3IsNotMade()
    {
        const QString source = test::makeTone(src("six.wav"), 6, 44100, 1);
        QVERIFY(!source.isEmpty());
        test::RecordingRunner runner;
        // Returning false says that the fake did not handle the run. It takes on ffmpeg alone, and
        // reports a result only when the cut file is ready.
        runner.fake = [](const QString& program, const QStringList& arguments, ToolRun& result) {
            if (program != "ffmpeg")
                return false;
            QProcess real;
            // The real encoder does the work first, so the file is a proper MP3 up to the point
            // where it is cut.
            real.start("ffmpeg", QStringList{"-v", "error"} + arguments);
            if (!real.waitForFinished(60000) || real.exitCode() != 0)
                return false;
            // Takes the last argument but one as the output path, so a change in the order of the
            // converter's ffmpeg arguments has to be followed here.
            QFile made(arguments.at(arguments.size() - 2));
            // ReadWrite keeps the content, where WriteOnly alone would empty the file on opening.
            // At a constant bit rate bytes stand for time, so a third of 6 s leaves about 2 s, the
            // length the failure words name.
            if (!made.open(QIODevice::ReadWrite) || !made.resize(made.size() / 3))
                return false;
            // The run looks successful to the job, so only its check of the finished file can find
            // the cut.
            result.started = true;
            result.exitCode = 0;
            return true;
        };
        ConvertOptions options = optionsFor("mp3", {});
        options.sources = {source};
        const Run run = convert(options, runner);

        QCOMPARE(run.report.failures.size(), 1);
        QCOMPARE(run.report.failures.first().input, source);
        QCOMPARE(run.report.failures.first().step, step::CheckOutput);
        // The lengths are written with a decimal comma. Only the beginning is compared, so more
        // words may follow.
        QVERIFY2(run.report.failures.first().words.startsWith("длина 2,0 с вместо 6,0 с"),
                 qPrintable(run.report.failures.first().words));
        QVERIFY(describeReport(run.report).failure);
        QVERIFY(run.report.files.isEmpty());
        QCOMPARE(test::entries(m_out), QStringList());
    }

    // One fixed form, turned when asked; a picture first becomes a clip; every input
    // has its own "rotate.mp4".
    void mp4Mode_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<bool>("sound");
        // Rotation 1 turns the frame by 90 degrees, so the 1920x1080 form comes out as 1080x1920.
        QTest::newRow("video at 90") << QStringList{"clip.final.mov"} << 1 << "1080"
                                     << "1920" << true;
        // A picture has no sound, and the probe of the audio stream is then expected to return an
        // empty string.
        QTest::newRow("picture") << QStringList{"photo.png"} << 0 << "1920"
                                 << "1080" << false;
    }
    void mp4Mode()
    {
        QFETCH(QStringList, names);
        QFETCH(int, rotation);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(bool, sound);
        const ConvertOptions options = optionsFor("mp4", names, rotation);
        test::RecordingRunner runner;
        const Run run = convert(options, runner);

        QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
        const QString made = out(nameWithoutExtension(names.first()) + ".mp4");
        QCOMPARE(run.report.files, QStringList{made});
        QCOMPARE(test::entries(m_out), QStringList{QFileInfo(made).fileName()});
        QCOMPARE(test::probe(made, "stream=width", "v:0"), width);
        QCOMPARE(test::probe(made, "stream=height", "v:0"), height);
        QCOMPARE(test::probe(made, "stream=channels", "a:0"), QString(sound ? "1" : ""));
        // Both rows give one second: the video was made that long and the picture is shown for
        // imageSeconds, "1". The tolerance allows for lengths that are not exact.
        QVERIFY2(qAbs(test::duration(made) - 1.0) < 0.1, qPrintable(made));
        QCOMPARE(test::decodeErrors(made), QString());
        const QList<ToolRun> runs = runner.runsOf("ffmpeg");
        // The "0" folder belongs to the first input. The picture row has rotation 0 and still
        // needs this file and the status below, so the turning step is passed through even when no
        // turn is asked for.
        QVERIFY(std::any_of(runs.cbegin(), runs.cend(), [&run](const ToolRun& ffmpeg) {
            return ffmpeg.arguments.contains(run.temp + "0/rotate.mp4");
        }));
        QVERIFY(run.statuses.contains("Поворачиваю видео"));
        // The caption names the file converted: a picture's clip, or the source.
        if (isPicture(names.first()))
            QVERIFY(run.captions.value(0).startsWith(run.temp + "0/imgtovideo_"));
        else
            QCOMPARE(run.captions.value(0), src(names.first()));
    }

    // The frame is fitted into 1920x1080, not stretched over it: black bars beside a 4:3
    // picture and an upright phone video, none for a 16:9 video.
    void mp4KeepsProportions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("colours");
        // In the expected string r is the red picture and k a black bar. Fitted to a height of
        // 1080, a 4:3 picture is 1440 wide, which leaves 240 on each side of 1920.
        QTest::newRow("4:3 picture") << "100%d.png"
                                     << "krrrk rr";
        // 108x192 fitted to a height of 1080 is about 608 wide, so the bars take some 656 on each
        // side and cover more of the sampled points than those of the 4:3 picture.
        QTest::newRow("upright video") << "upright.mp4"
                                       << "kkrkk rr";
        QTest::newRow("16:9 video") << "wide.mp4"
                                    << "rrrrr rr";
    }
    void mp4KeepsProportions()
    {
        QFETCH(QString, name);
        QFETCH(QString, colours);
        test::RecordingRunner runner;
        const Run run = convert(optionsFor("mp4", {name}), runner);

        QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
        const QString made = out(nameWithoutExtension(name) + ".mp4");
        QCOMPARE(run.report.files, QStringList{made});
        QCOMPARE(test::probe(made, "stream=width", "v:0"), QString("1920"));
        QCOMPARE(test::probe(made, "stream=height", "v:0"), QString("1080"));
        // Pixels must be square as well, because a 1920x1080 frame with another pixel shape would
        // be shown stretched.
        QCOMPARE(test::probe(made, "stream=sample_aspect_ratio", "v:0"), QString("1:1"));
        // Half a second is the middle of a one-second output, away from both its ends.
        QCOMPARE(test::frameColours(made, 0.5), colours);
    }

    // What the converter leaves alone, and says so: nothing runs for it and nothing in
    // the output folder changes.
    void leavesAndReports_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("source"); // "@out/" names a file in the output folder
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("words");
        // own.mp3 converted to MP3 in this folder would get its own path as the output, so the job
        // has to refuse before writing.
        QTest::newRow("mp3 source in the output folder") << "mp3"
                                                         << "@out/own.mp3"
                                                         << "1"
                                                         << "заменил бы исходный файл";
        QTest::newRow("mp4 source in the output folder") << "mp4"
                                                         << "@out/own.mp4"
                                                         << "1"
                                                         << "заменил бы исходный файл";
        QTest::newRow("picture in mp3 mode") << "mp3"
                                             << "photo.png"
                                             << "1"
                                             << "нет звука";
        // The expected word is cut before its ending, so it matches in any grammatical case.
        QTest::newRow("picture without seconds") << "mp4"
                                                 << "photo.png"
                                                 << ""
                                                 << "длительност";
        QTest::newRow("sound only in mp4 mode") << "mp4"
                                                << "song.mp3"
                                                << "1"
                                                << "в файле нет видео";
        // No test makes gone.wav, and it must stay that way for this row to mean anything.
        QTest::newRow("missing source") << "mp3"
                                        << "gone.wav"
                                        << "1"
                                        << "не найден";
    }
    void leavesAndReports()
    {
        QFETCH(QString, type);
        QFETCH(QString, source);
        QFETCH(QString, seconds);
        QFETCH(QString, words);
        if (source.startsWith("@out/")) {
            // mid(5) drops the five characters of "@out/".
            source = out(source.mid(5));
            // The bytes remain WAV or MOV under the new extension; the refusal is about the path,
            // so that does not matter. QFile::copy() does not overwrite, so this needs the folder
            // emptied after the row before.
            QVERIFY(QFile::copy(src(type == "mp3" ? "a.wav" : "clip.final.mov"), source));
        } else {
            source = src(source);
        }
        // Listed after the copy above, so that the source placed in the output folder counts as
        // already there.
        const QStringList before = test::entries(m_out);
        const QByteArray hash = hashOf(source);
        ConvertOptions options = optionsFor(type, {});
        options.sources = {source};
        options.imageSeconds = seconds;
        test::RecordingRunner runner;
        const Run run = convert(options, runner);

        QCOMPARE(run.report.failures.size(), 1);
        QCOMPARE(run.report.failures.first().input, source);
        QVERIFY2(run.report.failures.first().words.contains(words),
                 qPrintable(run.report.failures.first().words));
        const JobMessage message = describeReport(run.report);
        QVERIFY(message.failure);
        QVERIFY(!message.text.contains("Готово!"));
        // Only ffmpeg is looked for, so this holds even if another tool is run to examine the
        // source.
        QVERIFY(runner.runsOf("ffmpeg").isEmpty());
        QCOMPARE(test::entries(m_out), before);
        // The listing compares names alone; the hash is what shows that a source was not
        // overwritten under its own name.
        QCOMPARE(hashOf(source), hash);
    }

    // Side by side or one after another, the same files; of two sources of one name the
    // later in the list wins, and the report says which output was replaced.
    void sameFilesWithAnyWorkers()
    {
        // Three sources for two outputs: a.flac and a.wav both aim at a.mp3, with another file
        // between them so that the order of the results can be seen.
        const ConvertOptions options = optionsFor("mp3", {"a.flac", "song.wav", "a.wav"});
        QHash<QString, QByteArray> first;
        for (const int workers : {1, 3}) {
            // Qt Test cleans up only after the whole function, so without this call the second
            // round would start with the files of the first.
            cleanup();
            test::RecordingRunner runner;
            const Run run = convert(options, runner, workers);
            QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
            // a.mp3 stands where its winning source is in the list, after song.wav, and not where
            // a.flac was.
            QCOMPARE(run.report.files, QStringList({out("song.mp3"), out("a.mp3")}));
            QCOMPARE(run.report.done, 2); // files there at the end
            // One replacement gives one notice, and it has to name both the source that won and
            // the one that lost.
            QCOMPARE(run.report.notices.size(), 1);
            QVERIFY(run.report.notices.first().contains(src("a.wav")));
            QVERIFY(run.report.notices.first().contains(src("a.flac")));
            // 1.5 s lies between the 1 s of a.wav and the 2 s of a.flac.
            QVERIFY2(test::duration(out("a.mp3")) < 1.5, "a.wav, the later one, wins");
            QCOMPARE(run.captions.value(run.captions.size() - 1), src("a.wav"));
            for (const QString& name : test::entries(m_out)) {
                // The round with one worker stores the bytes and the round with three compares
                // with them, so the order of the loop's values matters. A name missing from the
                // first round gives an empty array, so an extra file fails too.
                if (workers == 1)
                    first.insert(name, test::readAll(out(name)));
                else
                    QVERIFY2(test::readAll(out(name)) == first.value(name), qPrintable(name));
            }
        }
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("no type") << ""
                                 << "@out"
                                 << "Некорректный выбор типа!";
        QTest::newRow("other type") << "ogg"
                                    << "@out"
                                    << "Некорректный выбор типа!";
        // This folder is never created, so it stands for a path that does not exist.
        QTest::newRow("no output folder") << "mp3"
                                          << "@out/none"
                                          << "Укажите существующую директорию выгрузки";
        // An empty message means that the inputs are accepted.
        QTest::newRow("ready") << "mp4"
                               << "@out"
                               << "";
    }
    void inputChecks()
    {
        QFETCH(QString, type);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        ConvertOptions options = optionsFor(type, {"song.wav"});
        // The placeholder is replaced within the path, so "@out/none" becomes a folder name inside
        // the real output folder.
        options.outputDir = folder.replace("@out", m_out);
        QCOMPARE(checkConvertInputs(options), message);
    }
};

// No window system is needed, as the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(TestConverter)
#include "tst_converter.moc"
