// Levelling to a loudness target: every result within the tolerance of its target, or
// left under it by its peak and said so; never above the ceiling once encoded.
#include "jobs/common/level_targets.h"
#include "jobs/common/loudness_level.h"
#include "jobs/common/mp3_form.h"
#include "jobs/common/prepared_form.h"
#include "jobs/converter/converter.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/rotation/rotation_build.h"
#include "services/loudness.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace tarvo;

namespace
{

// Three seconds: enough blocks for the gated loudness, short enough to encode at once.
const QString Seconds = QStringLiteral("3");

LevelTargets lufs(double commercial = -12, double music = -15, double ceiling = -1)
{
    LevelTargets targets;
    targets.mode = LevelMode::Loudness;
    targets.commercial = commercial;
    targets.music = music;
    targets.ceiling = ceiling;
    return targets;
}

} // namespace

class TestLoudnessLevel : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    QString path(const QString& name) const { return QDir(m_root.path()).filePath(name); }

    // A lavfi source into `name`, with extra output arguments.
    QString make(const QString& name, const QString& source, const QStringList& output = {})
    {
        test::ffmpeg(QStringList{"-f", "lavfi", "-i", source, "-t", Seconds} + output +
                     QStringList{path("src/" + name)});
        return path("src/" + name);
    }

    JobReport convert(const QStringList& sources, const LevelTargets& level, const QString& out,
                      test::RecordingRunner& runner)
    {
        ConvertOptions options;
        options.type = "mp3";
        options.outputDir = out;
        options.sources = sources;
        options.level = level;
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        return runJob([&](JobContext& context) { return Lister_ConvertFiles(options, context); },
                      runner, progress, temp);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath("src"));
        make("quiet-tone.wav", "sine=f=440:r=44100", {"-af", "volume=-30dB"});
        // Noise with a fixed seed: the same samples every run, so its peak binds or not the
        // same way every run.
        make("loud-noise.wav", "anoisesrc=c=white:a=0.8:r=44100:seed=7", {"-ac", "2"});
        // -35 LUFS of tone, clicks once a second near full scale: its peak, not its
        // loudness, decides.
        make("clicks.wav",
             "aevalsrc=exprs=0.015*sin(2*PI*440*t)+0.95*lt(mod(t\\,1)\\,0.0002):s=44100");
        make("common.mp3", "sine=f=440:r=44100",
             {"-af", "volume=-20dB", "-ac", "1", "-b:a", "192k", "-f", "mp3"});
        // Two different tones, one a side: the mix to one channel decides its loudness, and
        // its peak stays well clear of the ceiling at its target.
        make("stereo.mp3", "aevalsrc=exprs=0.3*sin(2*PI*440*t)|0.2*sin(2*PI*660*t):s=48000",
             {"-b:a", "128k", "-f", "mp3"});
        make("stereo-48k.flac", "sine=f=1000:r=48000", {"-ac", "2", "-af", "volume=-25dB"});
        make("silence.wav", "anullsrc=r=44100:cl=mono");
        // Stingers shorter than the 400 ms gating block, at full scale.
        for (const char* seconds : {"0.3", "0.05"})
            test::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=exprs=0.99*sin(2*PI*1000*t):s=44100", "-t",
                          seconds, path(QStringLiteral("src/short-%1.wav").arg(seconds))});
        // Music as a shop plays it: pink noise, 48 kHz, two channels.
        make("pink-48k.wav", "anoisesrc=c=pink:a=0.3:r=48000:seed=11", {"-ac", "2"});
    }

    void eachResultAtItsTargetOrLoweredAndSaid_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("ceiling");
        QTest::addColumn<bool>("lowered");
        QTest::newRow("quiet tone, mono") << "quiet-tone.wav" << -12.0 << -1.0 << false;
        QTest::newRow("loud noise, stereo") << "loud-noise.wav" << -12.0 << -1.0 << false;
        QTest::newRow("quiet with clicks") << "clicks.wav" << -12.0 << -1.0 << true;
        QTest::newRow("already in the form") << "common.mp3" << -12.0 << -1.0 << false;
        QTest::newRow("stereo MP3, mixed in this process")
            << "stereo.mp3" << -15.0 << -1.0 << false;
        QTest::newRow("stereo FLAC at 48 kHz") << "stereo-48k.flac" << -15.0 << -1.0 << false;
        // Loud noise under a low ceiling: its peak binds before its loudness.
        QTest::newRow("noise, low ceiling") << "loud-noise.wav" << -8.0 << -6.0 << true;
    }

    void eachResultAtItsTargetOrLoweredAndSaid()
    {
        QFETCH(QString, source);
        QFETCH(double, target);
        QFETCH(double, ceiling);
        QFETCH(bool, lowered);
        const QString out = path("out-" + QString::number(qHash(QTest::currentDataTag())));
        QVERIFY(QDir().mkpath(out));
        test::RecordingRunner runner;
        const JobReport report =
            convert({path("src/" + source)}, lufs(target, -15, ceiling), out, runner);
        QVERIFY2(report.succeeded(),
                 qPrintable(report.failures.value(0).step + ": " + report.failures.value(0).words));
        QCOMPARE(report.files.size(), 1);

        QString error;
        const std::optional<Loudness> made = measureLoudness(report.files.first(), &error);
        QVERIFY2(made, qPrintable(error));
        QVERIFY2(made->truePeak <= ceiling, qPrintable(loudnessFigure(made->truePeak)));
        const QStringList said = report.notices.filter("ограничено пиком");
        if (lowered) {
            QVERIFY(made->integrated < target - 0.5);
            QCOMPARE(said.size(), 1);
            QCOMPARE(said.first(), QStringLiteral("%1: тише цели на %2 LU: ограничено пиком")
                                       .arg(source, loudnessFigure(target - made->integrated)));
        } else {
            // Centred on the target: the encoder's loss corrected, not left in. mp3gain's
            // lossless steps on a file in the form land within their own 0.3 dB.
            const double within = source == QLatin1String("common.mp3") ? 0.35 : 0.15;
            QVERIFY2(std::abs(made->integrated - target) <= within,
                     qPrintable(loudnessFigure(made->integrated)));
            QVERIFY(said.isEmpty());
        }
        // What the report shows is what the file measures.
        QVERIFY(report.outputs.first().loudness);
        QCOMPARE(loudnessFigure(report.outputs.first().loudness->integrated),
                 loudnessFigure(made->integrated));
        // Linear gain only: no dynamics filter ever runs.
        for (const ToolRun& run : runner.runsOf("ffmpeg"))
            QVERIFY(!run.arguments.join(' ').contains("loudnorm"));
        for (const ToolRun& run : runner.runsOf("mp3gain"))
            QVERIFY(!run.arguments.contains("-r"));
    }

    // A source in the common form whose gain is whole mp3gain steps is copied and stepped,
    // not encoded again; one half a step off is encoded once with its gain.
    void commonFormStepsOrEncode()
    {
        QString error;
        const std::optional<Loudness> source =
            measureLoudness(path("src/common.mp3"), &error, {}, MeasuredChannels::Mono);
        QVERIFY2(source, qPrintable(error));
        const auto run = [&](double wanted, bool expectSteps) {
            const QString out = path(QStringLiteral("steps%1").arg(wanted));
            QVERIFY(QDir().mkpath(out));
            test::RecordingRunner runner;
            const JobReport report = convert({path("src/common.mp3")}, lufs(wanted), out, runner);
            QVERIFY(report.succeeded());
            const QList<ToolRun> ffmpegRuns = runner.runsOf("ffmpeg");
            const bool encoded =
                std::any_of(ffmpegRuns.cbegin(), ffmpegRuns.cend(),
                            [](const ToolRun& run) { return run.arguments.contains("192k"); });
            QCOMPARE(!encoded, expectSteps);
            QCOMPARE(!runner.runsOf("mp3gain").isEmpty(), expectSteps);
            const std::optional<Loudness> made = measureLoudness(report.files.first());
            QVERIFY(made && std::abs(made->integrated - wanted) <= 0.5);
        };
        // A target a whole number of steps away, and one half a step off.
        const double stepsAway = 7 * GainStepDecibels;
        run(source->integrated + stepsAway, true);
        run(source->integrated + stepsAway + GainStepDecibels / 2, false);
    }

    // Parts levelled to the target are joined as they are: no mp3gain over the whole, the
    // whole under the ceiling, as loud as its parts.
    void joinedPartsKeepTheirLevel_data()
    {
        QTest::addColumn<QString>("job");
        QTest::newRow("join") << "join";
        QTest::newRow("jingle") << "jingle";
    }

    void joinedPartsKeepTheirLevel()
    {
        QFETCH(QString, job);
        const QString out = path("out-" + job);
        QVERIFY(QDir().mkpath(out));
        const QStringList sources{path("src/quiet-tone.wav"), path("src/stereo-48k.flac")};
        test::RecordingRunner runner;
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        const JobReport report = runJob(
            [&](JobContext& context) {
                if (job == "join") {
                    JoinMp3Options options;
                    options.outputDir = out;
                    options.baseName = "j";
                    options.sources = sources;
                    options.level = lufs();
                    return Convert(options, context);
                }
                JingleOptions options;
                options.jingleFile = path("src/loud-noise.wav");
                options.outputDir = out;
                options.commercials = sources;
                options.level = lufs();
                return Jingle_Convert(options, context);
            },
            runner, progress, temp);
        QVERIFY2(report.succeeded(), qPrintable(report.failures.value(0).words));
        QVERIFY(runner.runsOf("mp3gain").isEmpty() ||
                !runner.runsOf("mp3gain").first().arguments.contains("-r"));
        for (const QString& file : report.files) {
            const std::optional<Loudness> made = measureLoudness(file);
            QVERIFY(made);
            QVERIFY(made->truePeak <= -1);
            QVERIFY2(std::abs(made->integrated + 12) <= 0.5,
                     qPrintable(loudnessFigure(made->integrated)));
        }
    }

    // Shorter than the gating block: measured over its whole length, said to be approximate,
    // and kept under the ceiling like any other file, alone or before a commercial.
    void shortItemsUnderTheCeiling_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("0.3 s") << "short-0.3.wav";
        QTest::newRow("0.05 s") << "short-0.05.wav";
    }
    void shortItemsUnderTheCeiling()
    {
        QFETCH(QString, source);
        const QString out = path("out-" + source);
        QVERIFY(QDir().mkpath(out));
        test::RecordingRunner runner;
        const JobReport report = convert({path("src/" + source)}, lufs(), out, runner);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).text));
        const std::optional<double> peak = measureTruePeak(report.files.first());
        QVERIFY(peak && *peak <= -1);
        const QStringList said = report.notices.filter(source).filter("приблизительно");
        QCOMPARE(said.size(), 1);
        QVERIFY(report.outputs.first().loudness);
        QVERIFY(std::isfinite(report.outputs.first().loudness->integrated));

        const QString jingled = path("out-jingled-" + source);
        QVERIFY(QDir().mkpath(jingled));
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        const JobReport jingle = runJob(
            [&](JobContext& context) {
                JingleOptions options;
                options.jingleFile = path("src/" + source);
                options.outputDir = jingled;
                options.commercials = {path("src/quiet-tone.wav")};
                options.level = lufs();
                return Jingle_Convert(options, context);
            },
            runner, progress, temp);
        QVERIFY2(jingle.succeeded(), qPrintable(describeReport(jingle).text));
        const std::optional<double> jingledPeak = measureTruePeak(jingle.files.first());
        QVERIFY(jingledPeak && *jingledPeak <= -1);
    }

    // A source whose gain to its target would leave its peak within the encodes' margin
    // under the ceiling is judged by that margin, as music and as a commercial alike:
    // raised as far as the peak allows and said to be held by it.
    void oneRuleForMusicAndCommercials()
    {
        const QString source = path("src/pink-48k.wav");
        test::RecordingRunner measuring;
        QString error;
        const std::optional<Loudness> heard =
            measureSourceLoudness(source, measuring, path("pink-samples"), &error);
        QVERIFY2(heard, qPrintable(error));
        const double ceiling = -1;
        const double target = heard->integrated + (ceiling - heard->truePeak) - 0.05;

        const QString asCommercial = path("out-rule-commercial");
        QVERIFY(QDir().mkpath(asCommercial));
        test::RecordingRunner runner;
        const JobReport commercial =
            convert({source}, lufs(target, -15, ceiling), asCommercial, runner);

        const QString asMusic = path("out-rule-music");
        QVERIFY(QDir().mkpath(asMusic));
        RotationBuildOptions options;
        options.outputDir = asMusic;
        options.baseName = "r";
        options.loose = true;
        options.plan = {source};
        options.types = {"M"};
        options.level = lufs(-12, target, ceiling);
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        const JobReport music =
            runJob([&](JobContext& context) { return buildRotation(options, context); }, runner,
                   progress, temp);

        QVERIFY2(commercial.succeeded(), qPrintable(describeReport(commercial).text));
        QVERIFY2(music.succeeded(), qPrintable(describeReport(music).text));
        QCOMPARE(music.notices.filter("ограничено пиком").size(),
                 commercial.notices.filter("ограничено пиком").size());
        for (const JobReport* report : {&commercial, &music}) {
            const MadeOutput& made = report->outputs.first();
            QVERIFY(made.loudness);
            QVERIFY(made.loudness->truePeak <= ceiling);
            QVERIFY2(made.loudness->integrated > target - 0.5,
                     qPrintable(loudnessFigure(made.loudness->integrated)));
        }
    }

    void silenceIsMadeAsItIsAndSaid()
    {
        const QString out = path("out-silence");
        QVERIFY(QDir().mkpath(out));
        test::RecordingRunner runner;
        const JobReport report = convert({path("src/silence.wav")}, lufs(), out, runner);
        QVERIFY(report.succeeded());
        QCOMPARE(report.notices.filter("тишина").size(), 1);
    }

    // The rotation's two targets, and its report of the difference as measured.
    void rotationDifferenceIsTheTargets()
    {
        const QString out = path("out-rotation");
        QVERIFY(QDir().mkpath(out));
        RotationBuildOptions options;
        options.outputDir = out;
        options.baseName = "r";
        options.loose = true;
        options.plan = {path("src/quiet-tone.wav"), path("src/loud-noise.wav"),
                        path("src/stereo.mp3")};
        options.types = {"R", "M", "M"};
        options.level = lufs();
        test::RecordingRunner runner;
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        const JobReport report =
            runJob([&](JobContext& context) { return buildRotation(options, context); }, runner,
                   progress, temp);
        QVERIFY2(report.succeeded(), qPrintable(report.failures.value(0).words));
        const QStringList lines = describeReport(report).summary.filter("Ролики громче музыки");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith("Ролики громче музыки на +3,0 LU") ||
                     lines.first().startsWith("Ролики громче музыки на +2,") ||
                     lines.first().startsWith("Ролики громче музыки на +3,"),
                 qPrintable(lines.first()));
        for (const MadeOutput& made : report.outputs) {
            QVERIFY(made.loudness);
            QVERIFY(std::abs(made.loudness->integrated - (made.kind == "R" ? -12 : -15)) <= 0.5);
        }
    }

    // Cache entries of this levelling are keyed by its figures and hand back what they
    // measured, the notice of a lowered file included.
    void cacheKeepsTheFigures()
    {
        QVERIFY(loudnessMp3Recipe(-12, -1) != loudnessMp3Recipe(-15, -1));
        QVERIFY(loudnessMp3Recipe(-12, -1) != loudnessMp3Recipe(-12, -2));
        QVERIFY(loudnessMp3Recipe(-12, -1) != levelledMp3Recipe("6"));

        PreparedCache cache(path("cache"), 1 << 30);
        const auto run = [&](const QString& out) {
            RotationBuildOptions options;
            options.outputDir = out;
            options.baseName = "r";
            options.loose = true;
            options.plan = {path("src/clicks.wav"), path("src/silence.wav")};
            options.types = {"R", "M"};
            options.level = lufs();
            test::RecordingRunner runner;
            AppTemp temp(test::environmentWithTemp(m_root.path()));
            test::RecordingProgress progress;
            QDir().mkpath(out);
            return runJob([&](JobContext& context) { return buildRotation(options, context); },
                          runner, progress, temp, 0, &cache);
        };
        const JobReport first = run(path("out-cache1"));
        const JobReport second = run(path("out-cache2"));
        // What a run said of its files, a run from the cache says again.
        QCOMPARE(second.cachedInputs, 2);
        QCOMPARE(second.notices, first.notices);
        QCOMPARE(second.notices.filter("тишина, громкость не выровнена").size(), 1);
        QCOMPARE(second.notices.filter("ограничено пиком").size(), 1);
        QVERIFY(second.outputs.first().loudness);
        QCOMPARE(second.outputs.first().loudness->truePeak,
                 first.outputs.first().loudness->truePeak);
    }

    void optionsAreChecked_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("ceiling");
        QTest::addColumn<bool>("good");
        QTest::newRow("defaults") << "-12"
                                  << "-1" << true;
        QTest::newRow("decimal comma") << "-14,5"
                                       << "-1,5" << true;
        QTest::newRow("sign left out") << "12"
                                       << "-1" << false;
        QTest::newRow("ceiling above full scale") << "-12"
                                                  << "1" << false;
        QTest::newRow("not a number") << "loud"
                                      << "-1" << false;
    }

    void optionsAreChecked()
    {
        QFETCH(QString, target);
        QFETCH(QString, ceiling);
        QFETCH(bool, good);
        QCOMPARE(targetProblem(target).isEmpty() && ceilingProblem(ceiling).isEmpty(), good);
    }
};

QTEST_GUILESS_MAIN(TestLoudnessLevel)
#include "tst_loudness_level.moc"
