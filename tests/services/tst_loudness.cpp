#include "jobs/engine/made_summary.h"
#include "services/loudness.h"
#include "services/true_peak.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <ebur128.h>
#include <vector>

using namespace tarvo;

class TestLoudness : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // A mono MP3 in the common form of the sound `source` (an ffmpeg lavfi source).
    QString mp3Of(const QString& name, const QString& source)
    {
        const QString path = m_dir.filePath(name);
        test::ffmpeg({"-f", "lavfi", "-i", source, "-t", "6", "-ar", "44100", "-ac", "1", "-b:a",
                      "192k", path});
        return path;
    }

    // libebur128's true peak of interleaved samples, every one interpolated; 0 on failure.
    static double libraryTruePeak(const std::vector<float>& samples, int channels, int rate)
    {
        ebur128_state* library =
            ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_TRUE_PEAK);
        if (!library)
            return 0;
        ebur128_add_frames_float(library, samples.data(), samples.size() / size_t(channels));
        double highest = 0;
        for (int channel = 0; channel < channels; ++channel) {
            double peak = 0;
            ebur128_true_peak(library, unsigned(channel), &peak);
            highest = std::max(highest, peak);
        }
        ebur128_destroy(&library);
        return highest;
    }

private slots:
    // BS.1770: a 1 kHz sine at 0 dBFS in one channel reads -3.01 LUFS; so 0.1 of full scale
    // reads -23.0. A full-scale square wave overshoots between its samples once encoded;
    // quiet noise raised 30 dB by mp3gain (clipping not prevented, as the described
    // levelling's "-c" did) peaks above full scale: both are flagged.
    void measures_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("gain"); // mp3gain's -d, or empty for none
        QTest::addColumn<double>("lufs");  // expected, within 0.5 LU; NAN: not compared
        QTest::addColumn<bool>("mayClip");
        QTest::newRow("-20 dBFS sine") << "aevalsrc=0.1*sin(2*PI*1000*t):s=44100"
                                       << "" << -23.0 << false;
        QTest::newRow("-10 dBFS sine") << "aevalsrc=0.316228*sin(2*PI*1000*t):s=44100"
                                       << "" << -13.0 << false;
        QTest::newRow("full-scale square")
            << "aevalsrc=if(lt(mod(t*220\\,1)\\,0.5)\\,0.98\\,-0.98):s=44100"
            << "" << double(NAN) << true;
        QTest::newRow("quiet noise raised by mp3gain") << "anoisesrc=c=pink:a=0.05:r=44100"
                                                       << "6" << double(NAN) << true;
    }
    void measures()
    {
        QFETCH(QString, source);
        QFETCH(QString, gain);
        QFETCH(double, lufs);
        QFETCH(bool, mayClip);
        const QString file = mp3Of(QString("%1.mp3").arg(QTest::currentDataTag()), source);
        if (!gain.isEmpty())
            QCOMPARE(QProcess::execute("mp3gain", {"-c", "-p", "-r", "-d", gain, file}), 0);
        QString error;
        const std::optional<Loudness> loudness = measureLoudness(file, &error);
        QVERIFY2(loudness, qPrintable(error));
        if (!std::isnan(lufs))
            QVERIFY2(std::abs(loudness->integrated - lufs) <= 0.5,
                     qPrintable(QString::number(loudness->integrated)));
        QCOMPARE(loudness->truePeak > TruePeakLimit, mayClip);

        JobReport report;
        report.files = {file};
        report.outputs = {{file, 6, {}, loudness}};
        QCOMPARE(loudnessLines(report).first().contains("возможны искажения: пик +"), mayClip);
    }

    // The meter that skips what cannot reach the peak finds what the library's meter,
    // interpolating every sample, finds: on signals whose peaks fall between samples.
    void truePeakAgreesWithTheLibrary_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("channels");
        QTest::newRow("noise, quiet then one loud stretch") << 0 << 1;
        QTest::newRow("square wave") << 1 << 1;
        QTest::newRow("sines near the top of the band, stereo") << 2 << 2;
    }
    void truePeakAgreesWithTheLibrary()
    {
        QFETCH(int, kind);
        QFETCH(int, channels);
        constexpr int Rate = 44100;
        constexpr int Frames = Rate * 3;
        std::vector<float> samples(size_t(Frames) * size_t(channels));
        quint32 seed = 12345;
        for (int frame = 0; frame < Frames; ++frame) {
            for (int channel = 0; channel < channels; ++channel) {
                const double t = double(frame) / Rate;
                double value = 0;
                if (kind == 0) {
                    seed = seed * 1664525u + 1013904223u;
                    const double noise = (seed >> 8) / double(1 << 24) * 2 - 1;
                    value = noise * (frame > Rate && frame < Rate + 5000 ? 0.9 : 0.1);
                } else if (kind == 1) {
                    value = std::fmod(t * 1234.5, 1.0) < 0.5 ? 0.95 : -0.95;
                } else {
                    value = 0.7 * std::sin(2 * M_PI * (11025.0 + 3 * channel) * t + 0.785) +
                            0.2 * std::sin(2 * M_PI * 17000.0 * t);
                }
                samples[size_t(frame * channels + channel)] = float(value);
            }
        }
        TruePeakMeter ours(channels);
        // In uneven chunks, as a decoder hands them over.
        for (int at = 0, chunk = 1000; at < Frames; at += chunk, chunk = chunk * 7 % 4093 + 100) {
            const int count = std::min(chunk, Frames - at);
            ours.add(samples.data() + size_t(at * channels), size_t(count));
        }
        const double expected = libraryTruePeak(samples, channels, Rate);
        QVERIFY(expected > 0);
        const double difference = 20 * std::log10(ours.peak() / expected);
        QVERIFY2(std::abs(difference) <= 0.2, qPrintable(QString("%1 dB").arg(difference)));
    }

    // However a decoder cuts the sound, the meter reads only the samples it was given and
    // finds the same peak: each chunk is a buffer of its own exact size, so a read past it
    // (or past the meter's own line) stops the sanitizer build.
    void truePeakAcrossChunkEdges_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one frame at a time") << 1;
        QTest::newRow("shorter than the interpolator") << 7;
        QTest::newRow("the interpolator's length") << 12;
        QTest::newRow("one judged block") << 64;
        QTest::newRow("just past a block") << 65;
        QTest::newRow("everything at once") << 3000;
    }
    void truePeakAcrossChunkEdges()
    {
        QFETCH(int, chunk);
        constexpr int Rate = 44100;
        constexpr int Frames = 3000;
        constexpr int Channels = 2;
        // Peaks between the samples, louder in the second half.
        std::vector<float> samples(size_t(Frames * Channels));
        for (int frame = 0; frame < Frames; ++frame)
            for (int channel = 0; channel < Channels; ++channel)
                samples[size_t(frame * Channels + channel)] =
                    float((frame < Frames / 2 ? 0.3 : 0.8) *
                          std::sin(2 * M_PI * 11025.0 * frame / Rate + 0.785 + channel));
        TruePeakMeter ours(Channels);
        for (int at = 0; at < Frames; at += chunk) {
            const int count = std::min(chunk, Frames - at);
            const std::vector<float> piece(samples.begin() + at * Channels,
                                           samples.begin() + (at + count) * Channels);
            ours.add(piece.data(), size_t(count));
        }
        const double expected = libraryTruePeak(samples, Channels, Rate);
        QVERIFY(expected > 0);
        const double difference = 20 * std::log10(ours.peak() / expected);
        QVERIFY2(std::abs(difference) <= 0.2, qPrintable(QString("%1 dB").arg(difference)));
    }

    // Silence has no loudness: it reads -inf, not a number that looks measured.
    void silenceAndUnreadableFiles()
    {
        const QString silence = mp3Of("silence.mp3", "anullsrc=r=44100:cl=mono");
        const std::optional<Loudness> quiet = measureLoudness(silence);
        QVERIFY(quiet);
        QCOMPARE(loudnessFigure(quiet->integrated), QStringLiteral("-inf"));

        const QString text = m_dir.filePath("notes.mp3");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("not sound at all\n") > 0);
        file.close();
        for (const QString& path : {text, m_dir.filePath("missing.mp3")}) {
            QString error;
            QVERIFY(!measureLoudness(path, &error));
            QVERIFY2(!error.isEmpty(), qPrintable(path));
        }
    }

    // A stop asked for ends the measurement at once, with no figures and no error.
    void stops()
    {
        const QString file = mp3Of("long.mp3", "sine=frequency=440:sample_rate=44100");
        QString error;
        QVERIFY(!measureLoudness(file, &error, [] { return true; }));
        QVERIFY(error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLoudness)
#include "tst_loudness.moc"
