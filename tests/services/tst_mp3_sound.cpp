// An MP3 decoded in this process: what reads of it and where it is damaged, as ffmpeg's
// own decoding of it shows.
#include "services/mp3_sound.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

using namespace tarvo;

class TestMp3Sound : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_clean;

    QString damaged(const QString& name)
    {
        const QString file = m_dir.filePath(name + ".mp3");
        QFile::remove(file);
        return QFile::copy(m_clean, file) ? file : QString();
    }

    static std::optional<Mp3Sound> decode(const QString& file, qint64* handed = nullptr,
                                          bool mono = true)
    {
        qint64 count = 0;
        const std::optional<Mp3Sound> sound =
            decodeMp3Sound(file, mono, [&count](const float*, size_t frames) {
                count += qint64(frames);
                return true;
            });
        if (handed)
            *handed = count;
        return sound;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_clean = m_dir.filePath("clean.mp3");
        QVERIFY(test::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.2:r=44100:seed=3", "-t",
                              "8", "-ac", "1", "-b:a", "192k", "-f", "mp3", m_clean}));
    }

    // A whole file: nothing damaged, every sample ffmpeg decodes handed on.
    void cleanFile()
    {
        qint64 handed = 0;
        const std::optional<Mp3Sound> sound = decode(m_clean, &handed);
        QVERIFY(sound);
        QVERIFY(sound->frames.damage.isEmpty());
        QCOMPARE(handed, sound->cleanSamples);
        QVERIFY2(std::abs(sound->readableSeconds() - test::decodedSeconds(m_clean)) < 0.002,
                 qPrintable(QString::number(sound->readableSeconds())));
    }

    // Whole files of every kind decode with nothing taken for damage: the decoder's zeros
    // in a frame of coded values are its failure, never silence or a frame at the edges.
    void wholeFilesOfEveryKind_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("codec");
        QTest::newRow("stereo 128k")
            << "sine=f=440:r=44100,aformat=channel_layouts=stereo" << QStringList{"-b:a", "128k"};
        QTest::newRow("VBR") << "anoisesrc=c=pink:a=0.2:r=48000" << QStringList{"-q:a", "4"};
        QTest::newRow("MPEG-2 22.05 kHz") << "sine=f=440:r=22050" << QStringList{"-b:a", "64k"};
        QTest::newRow("MPEG-2.5 8 kHz") << "sine=f=440:r=8000" << QStringList{"-b:a", "16k"};
        QTest::newRow("silence between sounds")
            << "aevalsrc=exprs=lt(mod(t\\,2)\\,1)*0.3*sin(2*PI*440*t):s=44100"
            << QStringList{"-b:a", "192k"};
    }
    void wholeFilesOfEveryKind()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, codec);
        const QString file = m_dir.filePath(QString(QTest::currentDataTag()) + ".mp3");
        QVERIFY(test::ffmpeg(QStringList{"-f", "lavfi", "-i", source, "-t", "5"} + codec +
                             QStringList{"-f", "mp3", file}));
        const std::optional<Mp3Sound> sound = decode(file, nullptr, false);
        QVERIFY(sound);
        QVERIFY(sound->frames.damage.isEmpty());
        QVERIFY2(std::abs(sound->readableSeconds() - 5) < 0.05,
                 qPrintable(QString::number(sound->readableSeconds())));
    }

    // Zeros over a fifth of it: left out, as ffmpeg leaves them, and placed where they are.
    void holeOfZeros()
    {
        const QString file = damaged("zeros");
        QVERIFY(test::zeroRegion(file, 0.4, 0.6));
        const std::optional<Mp3Sound> sound = decode(file);
        QVERIFY(sound);
        QVERIFY(!sound->frames.damage.isEmpty());
        QVERIFY(sound->frames.damage.first().from < 8 * 0.45);
        QVERIFY(sound->frames.damage.first().to > 8 * 0.55);
        QVERIFY2(std::abs(sound->readableSeconds() - test::decodedSeconds(file)) < 0.05,
                 qPrintable(QString::number(sound->readableSeconds())));
    }

    // Flipped bits: the frames the decoder cannot decode are found too, beyond the ones the
    // walk saw, and their sound is left out.
    void flippedBits()
    {
        const QString file = damaged("flips");
        QVERIFY(test::flipBits(file, 200));
        const std::optional<Mp3Sound> sound = decode(file);
        QVERIFY(sound);
        QVERIFY(sound->frames.damage.size() > 0);
        QVERIFY(sound->readableSeconds() < decode(m_clean)->readableSeconds());
    }

    // A tag whose size lies hides nothing from this decoder.
    void soundUnderATag()
    {
        const QString file = damaged("tag");
        QVERIFY(test::growId3Size(file, 40000));
        const std::optional<Mp3Sound> sound = decode(file);
        QVERIFY(sound);
        QVERIFY(sound->frames.hiddenSeconds > 1.5);
        QVERIFY2(std::abs(sound->readableSeconds() - decode(m_clean)->readableSeconds()) < 0.001,
                 qPrintable(QString::number(sound->readableSeconds())));
        // ffmpeg trusts the tag.
        QVERIFY(test::decodedSeconds(file) < sound->readableSeconds() - 1);
    }

    // Two channels mixed into one as the common form mixes them: opposite channels cancel.
    void twoChannelsMixed()
    {
        const QString file = m_dir.filePath("opposite.mp3");
        QVERIFY(test::ffmpeg({"-f", "lavfi", "-i",
                              "aevalsrc=exprs=0.5*sin(2*PI*440*t)|-0.5*sin(2*PI*440*t):s=44100",
                              "-t", "2", "-b:a", "192k", "-f", "mp3", file}));
        float loudest = 0;
        const auto peakOf = [&loudest](const float* samples, size_t frames) {
            for (size_t k = 0; k < frames; ++k)
                loudest = std::max(loudest, std::abs(samples[k]));
            return true;
        };
        const std::optional<Mp3Sound> mixed = decodeMp3Sound(file, true, peakOf);
        QVERIFY(mixed && mixed->channels == 1);
        QVERIFY2(loudest < 0.05, qPrintable(QString::number(loudest)));
        loudest = 0;
        const std::optional<Mp3Sound> apart = decodeMp3Sound(file, false, peakOf);
        QVERIFY(apart && apart->channels == 2);
        QVERIFY(loudest > 0.4);
    }

    // A sink that stops, stops the decoding; a file that is none gives nothing.
    void stopsAndRefusals()
    {
        QVERIFY(!decodeMp3Sound(m_clean, true, [](const float*, size_t) { return false; }));
        const QString text = m_dir.filePath("text.mp3");
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a sound\n");
        file.close();
        QString error;
        QVERIFY(!decodeMp3Sound(
            text, true, [](const float*, size_t) { return true; }, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestMp3Sound)
#include "tst_mp3_sound.moc"
