#include "jobs/common/video_clip.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/join_mp4/join_mp4.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace tarvo;

namespace
{

// The first video track's decoded frames, a hash each.
QStringList videoFrames(const QString& path)
{
    QProcess process;
    process.start("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-"});
    if (!process.waitForFinished(120000))
        return {};
    QStringList hashes;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (!line.isEmpty() && !line.startsWith('#'))
            hashes << line.section(',', 5).trimmed();
    }
    return hashes;
}

// The clips a concat list names, in order.
QStringList listedClips(const QStringList& lines)
{
    QStringList clips;
    for (const QString& line : lines)
        clips << line.mid(QString("file '").size()).chopped(1);
    return clips;
}

} // namespace

class TestJoinMp4 : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_src;
    QString m_out;
    QString m_bin;

    struct Run {
        JobReport report;
        QString temp;
        QStringList statuses;
    };

    // The job with a display and a terminal at hand; `terminal` is the terminal's script.
    Run join(const JoinMp4Options& options, test::RecordingRunner& runner,
             const QByteArray& terminal = "exit 0\n", bool display = true,
             PreparedCache* cache = nullptr)
    {
        writeTerminal(terminal);
        QProcessEnvironment environment = test::environmentWithTemp(m_root.path());
        environment.insert("PATH", m_bin + ":" + environment.value("PATH"));
        environment.remove("WAYLAND_DISPLAY");
        if (display)
            environment.insert("DISPLAY", ":99");
        else
            environment.remove("DISPLAY");
        runner.setEnvironment(environment);
        AppTemp appTemp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        Run run;
        run.report = runJob([&](JobContext& context) { return ConvertMP4(options, context); },
                            runner, progress, appTemp, 0, cache);
        run.temp = appTemp.GetAppTemp();
        run.statuses = progress.texts();
        return run;
    }

    void writeTerminal(const QByteArray& body)
    {
        QFile script(m_bin + "/x-terminal-emulator");
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // -T title -e tool...: the title is checked where the window runs it.
        script.write("#!/bin/sh\necho \"$3 $4\" >> '" + terminalLog().toUtf8() + "'\n" + body);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(terminalLog());
    }

    QString terminalLog() const { return m_root.filePath("terminal.log"); }
    QString src(const QString& name) const { return QDir(m_src).filePath(name); }

    JoinMp4Options optionsFor(const QStringList& names, int rotation = 0) const
    {
        JoinMp4Options options;
        options.outputDir = m_out;
        options.baseName = "film";
        options.imageSeconds = "1";
        options.rotation = rotation;
        for (const QString& name : names)
            options.sources << src(name);
        return options;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir("src") && root.mkdir("out") && root.mkdir("bin"));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        m_bin = root.filePath("bin");
        QVERIFY(!test::makeRedOverBluePicture(src("picture.png")).isEmpty());
        QVERIFY(!test::makeFlatVideo(src("video.mp4"), 1).isEmpty());
        QVERIFY(!test::makeFlatVideo(src("other.mkv"), 1).isEmpty());
        QVERIFY(!test::makeTone(src("song.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeText(src("notes.mp4")).isEmpty());
        // Red frames of three shapes; the picture's name is one ffmpeg would read as a
        // numbered sequence.
        QVERIFY(!test::makeFlatPicture(src("100%d.png"), "320x240").isEmpty());
        QVERIFY(!test::makeFlatVideo(src("upright.mp4"), 1, true, "108x192", "red").isEmpty());
        QVERIFY(!test::makeFlatVideo(src("wide.mp4"), 1, true, "192x108", "red").isEmpty());
    }

    void cleanup()
    {
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
    }

    // Pictures (1280x720, no sound) and videos (1920x1080, sound) become clips of one form,
    // so the film has sound for its whole length, one size and the clips' total length,
    // in either order and turned or not. The picture is red over blue: its clip shows
    // which way is up. A terminal that makes nothing is at hand in every row: asked for
    // without a display, or not asked for (tarvo-cli), or for pictures only, it is never
    // opened.
    void joinsPicturesAndVideos_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("pictureAt"); // a moment of a picture's clip
        QTest::addColumn<char>("upper");       // its upper colour in the film
        QTest::addColumn<bool>("terminalAsked");
        QTest::addColumn<bool>("display");
        const QStringList pictureFirst{"picture.png", "video.mp4"};
        const QStringList videoFirst{"video.mp4", "picture.png"};
        QTest::newRow("picture, video") << pictureFirst << 0 << 0.5 << 'r' << false << true;
        QTest::newRow("video, picture") << videoFirst << 0 << 1.5 << 'r' << true << false;
        QTest::newRow("picture, video, 180") << pictureFirst << 2 << 0.5 << 'b' << true << false;
        QTest::newRow("video, picture, 180") << videoFirst << 2 << 1.5 << 'b' << false << true;
        QTest::newRow("three pictures") << QStringList{"picture.png", "picture.png", "picture.png"}
                                        << 0 << 2.5 << 'r' << true << true;
    }
    void joinsPicturesAndVideos()
    {
        QFETCH(QStringList, names);
        QFETCH(int, rotation);
        QFETCH(double, pictureAt);
        QFETCH(char, upper);
        QFETCH(bool, terminalAsked);
        QFETCH(bool, display);
        JoinMp4Options options = optionsFor(names, rotation);
        options.terminalWindow = terminalAsked;
        test::RecordingRunner runner;
        const Run run = join(options, runner, "exit 0\n", display);

        QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
        const QString film = joinMp4OutputFile(options);
        QCOMPARE(run.report.files, QStringList{film});
        QCOMPARE(test::entries(m_out), QStringList{QFileInfo(film).fileName()});
        QCOMPARE(run.report.journalLines, options.sources);

        QCOMPARE(test::probe(film, "stream=width", "v:0"), QString("1920"));
        QCOMPARE(test::probe(film, "stream=height", "v:0"), QString("1080"));
        QCOMPARE(test::probe(film, "stream=codec_type", "a:0"), QString("audio"));
        const double length = test::duration(film);
        const double videoLength = test::probe(film, "stream=duration", "v:0").toDouble();
        const double soundLength = test::probe(film, "stream=duration", "a:0").toDouble();
        const QString lengths =
            QString("film %1, picture %2, sound %3").arg(length).arg(videoLength).arg(soundLength);
        QVERIFY2(qAbs(length - names.size()) <= 0.1 * names.size(), qPrintable(lengths));
        QVERIFY2(soundLength >= videoLength - 0.1, qPrintable(lengths));
        QCOMPARE(test::decodeErrors(film), QString());
        QCOMPARE(test::upperColour(film, pictureAt), upper);

        // The clips in list order, each from its own folder.
        const QStringList list = QString::fromUtf8(test::readAll(run.temp + "concat.txt"))
                                     .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(list.size(), names.size());
        for (int k = 0; k < list.size(); ++k)
            QVERIFY2(list.at(k).startsWith(QString("file '%1%2/imgtovideo_-").arg(run.temp).arg(k)),
                     qPrintable(list.at(k)));
        QVERIFY(!QFile::exists(terminalLog()));

        // One run makes each clip, a picture's too, straight in the one form; the clips all
        // have it, so the film's video is theirs, frame for frame, and only turning it
        // encodes it again.
        const QList<ToolRun> ffmpegRuns = runner.runsOf("ffmpeg");
        QCOMPARE(ffmpegRuns.size(), names.size() + (rotation == 0 ? 1 : 2));
        QCOMPARE(int(std::count_if(ffmpegRuns.cbegin(), ffmpegRuns.cend(),
                                   [](const ToolRun& ffmpegRun) {
                                       return ffmpegRun.arguments.contains("-loop");
                                   })),
                 int(names.count("picture.png")));
        for (const ToolRun& ffmpegRun : ffmpegRuns)
            QVERIFY(!ffmpegRun.arguments.contains("hd720"));
        if (rotation == 0) {
            QCOMPARE(
                ffmpegRuns.last().arguments,
                plainJoinStep(run.temp + "concat.txt", run.temp + "joined.mp4", true).arguments);
            QStringList clipFrames;
            for (const QString& clip : listedClips(list))
                clipFrames << videoFrames(clip);
            QCOMPARE(videoFrames(film), clipFrames);
        }

        const int joining = int(run.statuses.indexOf("Собираю итоговый трек"));
        QVERIFY(joining >= 0);
        if (rotation == 0) {
            QVERIFY(run.statuses.filter("Поворачиваю").isEmpty());
        } else {
            QCOMPARE(run.statuses.value(joining + 1), QString("Поворачиваю на 180 градусов"));
            QVERIFY(QFile::exists(run.temp + "rotate.mp4"));
        }
    }

    // The film copies its clips' video only when every clip's facts show the one form: a
    // clip whose report says otherwise (altered here) has the join encode it all, and the
    // film is whole either way.
    void copiesOnlyClipsOfOneForm_data()
    {
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("saidInstead");
        QTest::addColumn<bool>("copied");
        QTest::newRow("every clip of the form") << ""
                                                << "" << true;
        QTest::newRow("a clip of another frame rate") << "25.000 FPS"
                                                      << "30.000 FPS" << false;
    }
    void copiesOnlyClipsOfOneForm()
    {
        QFETCH(QString, said);
        QFETCH(QString, saidInstead);
        QFETCH(bool, copied);
        const JoinMp4Options options = optionsFor({"video.mp4", "picture.png"});
        test::RecordingRunner runner;
        runner.fake = [&](const QString& program, const QStringList& arguments, ToolRun& result) {
            if (said.isEmpty() || program != "mediainfo" ||
                !arguments.constLast().contains("/1/imgtovideo_"))
                return false;
            ToolRunner real;
            result = real.run(program, arguments);
            result.output.replace(said, saidInstead);
            return true;
        };
        const Run run = join(options, runner);

        QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
        QCOMPARE(runner.runsOf("ffmpeg").last().arguments,
                 plainJoinStep(run.temp + "concat.txt", run.temp + "joined.mp4", copied).arguments);
        const QString film = joinMp4OutputFile(options);
        QCOMPARE(test::decodeErrors(film), QString());
        QVERIFY2(qAbs(test::duration(film) - 2) <= 0.2, qPrintable(film));
        QCOMPARE(test::probe(film, "stream=codec_type", "a:0"), QString("audio"));
    }

    // A video's clip kept from an earlier join holds only some of its facts in the cache:
    // its form is read from the clip again, so the next film copies its video too.
    void keptClipIsJoinedByCopy()
    {
        const JoinMp4Options options = optionsFor({"video.mp4", "picture.png"});
        PreparedCache cache(m_root.filePath("cache"), 1 << 30);
        test::RecordingRunner first;
        QVERIFY(join(options, first, "exit 0\n", true, &cache).report.succeeded());
        cleanup();
        test::RecordingRunner second;
        const Run run = join(options, second, "exit 0\n", true, &cache);

        QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
        QCOMPARE(run.report.cachedInputs, 1);
        QCOMPARE(second.runsOf("ffmpeg").size(), 2); // the picture's clip and the join
        QCOMPARE(second.runsOf("ffmpeg").last().arguments,
                 plainJoinStep(run.temp + "concat.txt", run.temp + "joined.mp4", true).arguments);
        QCOMPARE(test::decodeErrors(joinMp4OutputFile(options)), QString());
    }

    // Every clip is fitted into the film's frame, not stretched over it: a 4:3 picture and
    // an upright phone video keep their shape between black bars, a 16:9 video fills it.
    void keepsProportions()
    {
        const JoinMp4Options options = optionsFor({"100%d.png", "upright.mp4", "wide.mp4"});
        test::RecordingRunner runner;
        const Run run = join(options, runner);

        QVERIFY2(run.report.succeeded(), qPrintable(describeReport(run.report).details));
        const QString film = joinMp4OutputFile(options);
        QCOMPARE(test::probe(film, "stream=width", "v:0"), QString("1920"));
        QCOMPARE(test::probe(film, "stream=height", "v:0"), QString("1080"));
        QCOMPARE(test::probe(film, "stream=sample_aspect_ratio", "v:0"), QString("1:1"));
        QCOMPARE(test::frameColours(film, 0.5), QString("krrrk rr"));
        QCOMPARE(test::frameColours(film, 1.5), QString("kkrkk rr"));
        QCOMPARE(test::frameColours(film, 2.5), QString("rrrrr rr"));
    }

    // A source that cannot become a clip stops the job before the join: no film, and the
    // report names it with the reason.
    void sourceThatFails_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("stepName");
        QTest::addColumn<QString>("words");
        QTest::newRow("sound only") << "song.wav"
                                    << "1" << step::Check << "нет видео";
        QTest::newRow("text named .mp4") << "notes.mp4"
                                         << "1" << step::Check << "нет видео";
        QTest::newRow("missing") << "gone.mp4"
                                 << "1" << step::Check << "не найден";
        QTest::newRow("picture, no seconds") << "picture.png"
                                             << "" << step::PictureClip << "длительност";
    }
    void sourceThatFails()
    {
        QFETCH(QString, name);
        QFETCH(QString, seconds);
        QFETCH(QString, stepName);
        QFETCH(QString, words);
        JoinMp4Options options = optionsFor({name});
        options.imageSeconds = seconds;
        test::RecordingRunner runner;
        const Run run = join(options, runner);
        QCOMPARE(run.report.failures.size(), 1);
        QCOMPARE(run.report.failures.first().input, src(name));
        QCOMPARE(run.report.failures.first().step, stepName);
        QVERIFY2(run.report.failures.first().words.contains(words),
                 qPrintable(run.report.failures.first().words));
        QVERIFY(runner.runsOf("ffmpeg").isEmpty());
        QVERIFY(describeReport(run.report).failure);
        QCOMPARE(test::entries(m_out), QStringList());
    }

    // From the window, video clips are re-encoded in a terminal window, one at a time; the
    // terminal's status says nothing, so the clip itself is checked: made, a video, and as
    // long as its source (a run stopped there with Ctrl+C leaves a short, valid clip).
    void terminalWindow_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QByteArray>("terminal");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("words");
        // Its status is a failure although the clips are made.
        QTest::newRow("runs the tool, one window at a time")
            << QStringList{"video.mp4", "other.mkv"}
            << QByteArray("mkdir \"$0.lock\" || echo overlap >> \"$0.lock.log\"\nshift 3\n\"$@\"\n"
                          "rmdir \"$0.lock\"\nexit 1\n")
            << true << "";
        QTest::newRow("never runs the tool")
            << QStringList{"video.mp4"} << QByteArray("exit 0\n") << false << "не создан или пуст";
        QTest::newRow("leaves a broken clip")
            << QStringList{"video.mp4"}
            << QByteArray("for a; do clip=$previous; previous=$a; done\necho broken > \"$clip\"\n")
            << false << "в файле нет видео";
        QTest::newRow("stopped part way")
            << QStringList{"video.mp4"}
            << QByteArray(
                   "shift 3\nfor a; do clip=$previous; previous=$a; done\n\"$@\"\n"
                   "\"$1\" -loglevel error -y -i \"$clip\" -t 0.04 -c copy \"$clip.cut.mp4\" "
                   "&& mv \"$clip.cut.mp4\" \"$clip\"\nexit 0\n")
            << false << "длина 0,";
    }
    void terminalWindow()
    {
        QFETCH(QStringList, names);
        QFETCH(QByteArray, terminal);
        QFETCH(bool, made);
        QFETCH(QString, words);
        JoinMp4Options options = optionsFor(names);
        options.terminalWindow = true;
        test::RecordingRunner runner;
        const Run run = join(options, runner, terminal);

        const QStringList log =
            QString::fromUtf8(test::readAll(terminalLog())).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(log.size(), names.size());
        for (const QString& line : log)
            QVERIFY2(line.startsWith("-e /") && line.endsWith("/ffmpeg"), qPrintable(line));
        QVERIFY(!QFile::exists(m_bin + "/x-terminal-emulator.lock.log"));
        QCOMPARE(run.report.succeeded(), made);
        QCOMPARE(test::entries(m_out).size(), made ? 1 : 0);
        if (!made) {
            QCOMPARE(run.report.failures.size(), 1);
            QCOMPARE(run.report.failures.first().input, src("video.mp4"));
            QCOMPARE(run.report.failures.first().step, QStringLiteral("проверка результата"));
            QVERIFY2(run.report.failures.first().words.contains(words),
                     qPrintable(run.report.failures.first().words));
        }
    }

    void outputFolderIsChecked()
    {
        JoinMp4Options options = optionsFor({"video.mp4"});
        options.outputDir = m_root.filePath("none");
        QCOMPARE(checkJoinMp4Inputs(options),
                 QStringLiteral("Укажите существующую директорию выгрузки"));
        options.outputDir = m_out;
        QCOMPARE(checkJoinMp4Inputs(options), QString());
    }
};

QTEST_GUILESS_MAIN(TestJoinMp4)
#include "tst_join_mp4.moc"
