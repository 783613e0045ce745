// Silence at the ends of prepared files: found where the sound is decoded anyway, cut down to
// a short gap (never into sound), sample-exact when encoded, by whole frames when copied;
// the join's pause is then the typed pause from sound to sound.
#include "jobs/common/level_targets.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/job_report.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/rotation/rotation_build.h"
#include "services/mp3_frames.h"
#include "services/mp3_sound.h"
#include "services/mp3_trim.h"
#include "services/sound_bounds.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <random>
#include <vector>

using namespace tarvo;

namespace
{

constexpr double Gap = 0.2;
// How near a measured silence must be to the one meant: silencedetect's own rounding and
// an MP3 encoder's blur at the sound's edge.
constexpr double Near = 0.05;

LevelTargets trimmed(LevelMode mode, double gap = Gap)
{
    LevelTargets level;
    level.mode = mode;
    level.trimGap = gap;
    return level;
}

// Noise of a shop's music, `seconds` long, between `before` and `after` seconds of digital
// silence; `tail` seconds of a quiet tone at `tailLevel` (linear) right after the noise.
QString noiseExpression(double before, double seconds, double tail = 0, double tailLevel = 0)
{
    const double end = before + seconds;
    return QStringLiteral("0.3*(2*random(0)-1)*between(t\\,%1\\,%2)+%3*sin(2*PI*300*t)*gt(t\\,%2)*"
                          "lt(t\\,%4)")
        .arg(before)
        .arg(end)
        .arg(tailLevel)
        .arg(end + tail);
}

// The decoded sound of an MP3 in this process, one channel.
std::vector<float> decoded(const QString& file)
{
    std::vector<float> samples;
    const std::optional<Mp3Sound> sound = decodeMp3Sound(file, true, [&](const float* s, size_t n) {
        samples.insert(samples.end(), s, s + n);
        return true;
    });
    return sound ? samples : std::vector<float>{};
}

// The bounds a plain reading of the samples gives: what the finder must agree with.
SoundBounds plainBounds(const std::vector<float>& samples, long rate)
{
    const float threshold = float(std::pow(10.0, SilenceDecibels / 20));
    SoundBounds bounds;
    bounds.length = double(samples.size()) / double(rate);
    qint64 last = -1;
    for (qint64 k = 0; k < qint64(samples.size()); ++k) {
        if (std::abs(samples[size_t(k)]) <= threshold)
            continue;
        if (bounds.start < 0)
            bounds.start = double(k) / double(rate);
        else if (k - (last + 1) >= qint64(InnerSilenceSeconds * double(rate)))
            bounds.innerSilences.append(
                {double(last + 1) / double(rate), double(k - last - 1) / double(rate)});
        last = k;
    }
    if (last >= 0)
        bounds.end = double(last + 1) / double(rate);
    return bounds;
}

} // namespace

class TestSilenceTrim : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    JobReport m_rotation;
    test::RecordingRunner m_rotationRunner;
    QStringList m_rotationFiles;

    QString path(const QString& name) const { return QDir(m_root.path()).filePath(name); }

    QString make(const QString& name, double seconds, const QString& expression,
                 const QStringList& output = {})
    {
        test::ffmpeg(QStringList{"-f", "lavfi", "-i",
                                 QStringLiteral("aevalsrc=exprs=%1:s=44100").arg(expression), "-t",
                                 QString::number(seconds)} +
                     output + QStringList{path("src/" + name)});
        return path("src/" + name);
    }

    JobReport run(const JobPipeline& pipeline, test::RecordingRunner& runner)
    {
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        return runJob(pipeline, runner, progress, temp);
    }

    // The fixtures, by name: what they are made of is in initTestCase.
    static QStringList rotationSources()
    {
        return {"lead-0.wav",     "lead-0.5.wav", "lead-3.wav", "tail-under.wav",
                "tail-above.wav", "common.mp3",   "hidden.wav"};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath("src"));
        make("lead-0.wav", 1.8, noiseExpression(0, 1.5), {});
        make("lead-0.5.wav", 2.5, noiseExpression(0.5, 1.5));
        make("lead-3.wav", 5.5, noiseExpression(3, 1.5));
        // A tail of -74 dBFS is silence; one of -46 dBFS is sound, kept whole.
        make("tail-under.wav", 3.5, noiseExpression(0.4, 1.5, 1, 0.0002));
        make("tail-above.wav", 3.0, noiseExpression(0.4, 1.5, 1.1, 0.005));
        // Already in the common form: copied, its frames cut without an encode.
        make("common.mp3", 3.6, noiseExpression(1, 1.5), {"-ac", "1", "-b:a", "192k", "-f", "mp3"});
        // Longer sound for the join levelled to a target: the joined file's gated loudness
        // must lie between its parts', which blocks across a pause pull down on short parts.
        make("long-a.wav", 5.5, noiseExpression(1, 4));
        make("long-common.mp3", 6, noiseExpression(1, 4),
             {"-ac", "1", "-b:a", "192k", "-f", "mp3"});
        // A hidden track after a silence of 6 s: dead air inside, never cut unasked.
        make("hidden.wav", 9.0,
             noiseExpression(0.3, 1, 0, 0) + "+" + noiseExpression(7.3, 0.7, 0, 0));

        const QString out = path("rotation");
        QVERIFY(QDir().mkpath(out));
        RotationBuildOptions options;
        options.outputDir = out;
        options.baseName = "r";
        options.loose = true;
        for (const QString& name : rotationSources()) {
            options.plan << path("src/" + name);
            options.types << "M";
        }
        options.level = trimmed(LevelMode::Mp3gain);
        m_rotation = run([&](JobContext& context) { return buildRotation(options, context); },
                         m_rotationRunner);
        for (const QString& file : m_rotation.files) {
            if (file.endsWith(".mp3"))
                m_rotationFiles << file;
        }
        m_rotationFiles.sort();
    }

    void finderAgreesWithAPlainReading()
    {
        // Every way of cutting small generated signals into pieces: the finder sees them in
        // order, as a decoder hands them on.
        constexpr long Rate = 4; // five seconds of silence are 20 samples
        std::mt19937 random(35);
        for (int round = 0; round < 400; ++round) {
            std::vector<float> samples(random() % 90);
            for (float& sample : samples) {
                const int kind = int(random() % 6);
                sample = kind == 0 ? 0.5f : kind == 1 ? -0.002f : kind == 2 ? 0.0009f : 0.f;
            }
            SoundBoundsFinder finder(Rate);
            for (size_t at = 0; at < samples.size();) {
                const size_t piece = std::min<size_t>(samples.size() - at, random() % 7);
                finder.add(samples.data() + at, piece);
                at += piece;
            }
            const SoundBounds found = finder.result();
            const SoundBounds plain = plainBounds(samples, Rate);
            QCOMPARE(found.length, plain.length);
            QCOMPARE(found.start, plain.start);
            QCOMPARE(found.end, plain.end);
            QCOMPARE(found.innerSilences, plain.innerSilences);
        }
    }

    void trimNeverCutsIntoSound()
    {
        // Every small case: what is kept holds all the sound and at most the gap of silence
        // either side, all of it when there is less.
        for (int length = 1; length <= 12; ++length) {
            for (int start = 0; start < length; ++start) {
                for (int end = start + 1; end <= length; ++end) {
                    for (const double gap : {0.0, 0.5, 2.0, 20.0}) {
                        const SoundBounds bounds{double(start), double(end), double(length), {}};
                        const std::optional<SoundCut> cut =
                            trimmedStretch(bounds, SilenceTrim{gap, false});
                        const double from = cut ? cut->from : 0;
                        const double to = cut ? cut->to : length;
                        QVERIFY(from <= start && to >= end);
                        QCOMPARE(start - from, std::min(gap, double(start)));
                        QCOMPARE(to - end, std::min(gap, double(length - end)));
                        QCOMPARE(bool(cut), from > 0 || to < length);
                    }
                }
            }
        }
        // Silence alone, or nothing known, is kept as it is.
        QVERIFY(!trimmedStretch(SoundBounds{-1, -1, 4, {}}, SilenceTrim{Gap, true}));
        QVERIFY(!trimmedStretch(SoundBounds{}, SilenceTrim{Gap, false}));
        QVERIFY(!trimmedStretch(SoundBounds{1, 2, 3, {}}, SilenceTrim{-1, false}));
    }

    void copiedFramesCutSampleExactly()
    {
        // The frames kept are the source's, byte for byte; the summary frame's delay and
        // padding make a decoder play exactly the stretch asked, the same samples.
        const QString source =
            make("cut-me.mp3", 3, noiseExpression(0, 3), {"-ac", "1", "-b:a", "192k", "-f", "mp3"});
        const QByteArray bytes = test::readAll(source);
        const std::optional<Mp3Frames> frames = readMp3Frames(source);
        QVERIFY(frames);
        const std::vector<float> whole = decoded(source);
        QVERIFY(!whole.empty());
        const double length = double(whole.size()) / 44100;
        const QByteArray sourceFrames =
            bytes.mid(frames->summaryBegin + frames->summaryBytes,
                      frames->soundEnd - frames->summaryBegin - frames->summaryBytes);
        std::mt19937 random(11);
        for (int round = 0; round < 12; ++round) {
            // Near the ends too, where the frames kept before the cut run out.
            const double from = round == 0   ? 0
                                : round == 1 ? 0.01
                                             : std::uniform_real_distribution(0.0, 1.4)(random);
            const double to =
                round == 2 ? length : std::uniform_real_distribution(from + 0.1, length)(random);
            const std::optional<Mp3Trim> trim =
                planMp3Trim(reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size(),
                            *frames, SoundCut{from, to, {}, -1});
            QVERIFY(trim);
            const QString target = path(QStringLiteral("cut-%1.mp3").arg(round));
            QString error;
            QVERIFY2(writeMp3Trim(source, target, *trim, &error), qPrintable(error));

            const std::optional<Mp3Frames> cutFrames = readMp3Frames(target);
            QVERIFY(cutFrames && cutFrames->summaryBegin >= 0 && cutFrames->summaryTruthful());
            const QByteArray kept = test::readAll(target).mid(
                cutFrames->summaryBegin + cutFrames->summaryBytes,
                cutFrames->soundEnd - cutFrames->summaryBegin - cutFrames->summaryBytes);
            QVERIFY(!kept.isEmpty() && sourceFrames.contains(kept));
            QCOMPARE(trim->kept.frameSeconds, cutFrames->seconds);

            const std::vector<float> played = decoded(target);
            const qint64 first = std::llround(from * 44100);
            const qint64 last = std::llround(to * 44100);
            QCOMPARE(qint64(played.size()), last - first);
            float worst = 0;
            for (size_t k = 0; k < played.size(); ++k)
                worst = std::max(worst, std::abs(played[k] - whole[size_t(first) + k]));
            QVERIFY2(worst < 1e-6f, qPrintable(QString::number(worst)));
            // ffmpeg reads the same delay and padding.
            QVERIFY(std::abs(test::decodedSeconds(target) - (to - from)) < 0.0005);
        }
    }

    void rotationFilesKeepTheGapAndAllTheirSound_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("leading");  // silence the result keeps at its start
        QTest::addColumn<double>("trailing"); // and at its end
        QTest::newRow("no leading silence") << 0 << 0.0 << 0.2;
        QTest::newRow("0.5 s of leading silence") << 1 << 0.2 << 0.2;
        QTest::newRow("3 s of leading silence") << 2 << 0.2 << 0.2;
        QTest::newRow("tail under the threshold") << 3 << 0.2 << 0.2;
        QTest::newRow("tail above the threshold, kept whole") << 4 << 0.2 << 0.0;
        QTest::newRow("common form, frames cut") << 5 << 0.2 << 0.2;
        QTest::newRow("hidden track after 6 s of silence") << 6 << 0.2 << 0.2;
    }

    void rotationFilesKeepTheGapAndAllTheirSound()
    {
        QFETCH(int, position);
        QFETCH(double, leading);
        QFETCH(double, trailing);
        QVERIFY2(m_rotation.succeeded(), qPrintable(describeReport(m_rotation).text));
        QCOMPARE(m_rotationFiles.size(), rotationSources().size());
        const QString source = path("src/" + rotationSources().at(position));
        const QString result = m_rotationFiles.at(position);
        const test::SilenceEdges made = test::silenceEdges(result);
        QVERIFY2(std::abs(made.leading - leading) <= Near / 2,
                 qPrintable(QString::number(made.leading)));
        QVERIFY2(std::abs(made.trailing - trailing) <= Near / 2,
                 qPrintable(QString::number(made.trailing)));
        // No sound cut: from its first sound to its last it plays as long as its source.
        const test::SilenceEdges was = test::silenceEdges(source);
        QVERIFY2(std::abs(made.sound() - was.sound()) <= Near / 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(made.sound()).arg(was.sound())));
        QCOMPARE(made.inside.size(), was.inside.size());
    }

    void playlistFollowsTheTrimmedFiles()
    {
        // 3 s of silence, 1.5 s of noise, 1 s of silence play as 1.9 s: the playlist says 2,
        // not the source's 6.
        const QStringList lists = m_rotation.files.filter(".m3u8");
        QCOMPARE(lists.size(), 1);
        const QString playlist = QString::fromUtf8(test::readAll(lists.first()));
        QVERIFY2(playlist.contains(QStringLiteral("#EXTINF:2,lead-3\n00002_lead-3.wav.mp3\n")),
                 qPrintable(playlist));
    }

    void deadAirInsideIsSaidWithItsPlace()
    {
        // Said once for its source, where it plays in the trimmed file; nothing else is.
        const QStringList said = m_rotation.notices.filter(QStringLiteral("тишина"));
        QCOMPARE(said.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^«hidden\\.wav»: тишина 0:0[56] с 0:01$"))
                     .match(said.first())
                     .hasMatch(),
                 qPrintable(said.first()));
        // And on the airplay page, under its table.
        const QStringList pages = m_rotation.files.filter(".airplay.html");
        QCOMPARE(pages.size(), 1);
        const QString page = QString::fromUtf8(test::readAll(pages.first()));
        QVERIFY(page.contains(QStringLiteral("Тишина внутри треков")));
        QVERIFY(page.contains(said.first().toHtmlEscaped()));
    }

    void deadAirInsideIsCutOnlyWhenAsked()
    {
        // Asked, the hidden track's six seconds of silence keep twice the gap (0.4 s); its
        // sound is all there.
        const QString out = path("inner");
        QVERIFY(QDir().mkpath(out));
        RotationBuildOptions options;
        options.outputDir = out;
        options.baseName = "r";
        options.loose = true;
        options.plan = {path("src/hidden.wav"), path("src/common.mp3")};
        options.types = {"M", "M"};
        options.level = trimmed(LevelMode::Mp3gain);
        options.level.cutInner = true;
        test::RecordingRunner runner;
        const JobReport report =
            run([&](JobContext& context) { return buildRotation(options, context); }, runner);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).text));
        QVERIFY(report.notices.filter(QStringLiteral("тишина")).isEmpty());
        QStringList made = report.files.filter(".mp3");
        made.sort();
        QCOMPARE(made.size(), 2);
        const test::SilenceEdges cut = test::silenceEdges(made.first());
        const test::SilenceEdges was = test::silenceEdges(path("src/hidden.wav"));
        QCOMPARE(cut.inside.size(), 1);
        const double inside = cut.inside.first().second - cut.inside.first().first;
        QVERIFY2(std::abs(inside - 2 * Gap) <= Near, qPrintable(QString::number(inside)));
        const double wasInside = was.inside.first().second - was.inside.first().first;
        QVERIFY2(std::abs((cut.sound() - inside) - (was.sound() - wasInside)) <= Near,
                 qPrintable(QStringLiteral("%1 against %2").arg(cut.sound()).arg(was.sound())));
        // A copy whose silence is at its ends only is still cut by frames, not encoded.
        for (const auto& ran : runner.runsOf("ffmpeg"))
            QVERIFY(!ran.arguments.contains(path("src/common.mp3")));
    }

    void copiedSourceIsNeverEncoded()
    {
        const QString common = path("src/common.mp3");
        for (const auto& run : m_rotationRunner.runsOf("ffmpeg"))
            QVERIFY2(!run.arguments.contains(common), qPrintable(run.arguments.join(' ')));
    }

    void everyRotationJointIsTwiceTheGap()
    {
        // Each file ends and starts with the gap: a player going from one to the next plays
        // twice the gap between sound and sound, whatever silence the sources had.
        QVERIFY(m_rotation.succeeded());
        for (qsizetype k = 0; k + 1 < m_rotationFiles.size(); ++k) {
            if (k == 4) // the tail above the threshold ends in sound
                continue;
            const double joint = test::silenceEdges(m_rotationFiles.at(k)).trailing +
                                 test::silenceEdges(m_rotationFiles.at(k + 1)).leading;
            QVERIFY2(std::abs(joint - 2 * Gap) <= Near,
                     qPrintable(QStringLiteral("joint %1: %2 s").arg(k).arg(joint)));
        }
    }

    void joinPlaysTheTypedPauseBetweenSounds_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pause");
        QTest::addColumn<QStringList>("sources");
        QTest::newRow("mp3gain, 1 s")
            << int(LevelMode::Mp3gain) << "1"
            << QStringList{"lead-3.wav", "common.mp3", "tail-under.wav", "lead-0.wav"};
        QTest::newRow("loudness, 0.5 s")
            << int(LevelMode::Loudness) << "0.5"
            << QStringList{"long-a.wav", "long-common.mp3", "long-a.wav"};
    }

    void joinPlaysTheTypedPauseBetweenSounds()
    {
        QFETCH(int, mode);
        QFETCH(QString, pause);
        QFETCH(QStringList, sources);
        const QString out = path("join-" + QString::number(mode));
        QVERIFY(QDir().mkpath(out));
        JoinMp3Options options;
        options.outputDir = out;
        options.baseName = "j";
        options.pause = pause;
        for (const QString& source : sources)
            options.sources << path("src/" + source);
        options.level = trimmed(LevelMode(mode));
        test::RecordingRunner runner;
        const JobReport report =
            run([&](JobContext& context) { return Convert(options, context); }, runner);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).text));
        const test::SilenceEdges joined = test::silenceEdges(report.files.value(0), 0.1);
        QCOMPARE(joined.leading, 0.0);
        QCOMPARE(joined.trailing, 0.0);
        QCOMPARE(joined.inside.size(), options.sources.size() - 1);
        for (const auto& [from, to] : joined.inside)
            QVERIFY2(std::abs(to - from - pause.toDouble()) <= Near,
                     qPrintable(QStringLiteral("%1 s at %2").arg(to - from).arg(from)));
    }
};

QTEST_GUILESS_MAIN(TestSilenceTrim)
#include "tst_silence_trim.moc"
