#include "jobs/common/output_check.h"

#include <QTest>

using namespace tarvo;

namespace
{

constexpr double Frame = 1152.0 / 44100;

MediaFacts madeFile(const ExpectedOutput& expected, double seconds)
{
    MediaFacts facts;
    if (expected.form == ExpectedOutput::Form::Mp3) {
        facts.container = "MPEG Audio";
        facts.audio = {true, "MPEG Audio Layer 3", 1, 44100, 192000, false, {}};
        facts.length = {seconds, LengthOrigin::Frames, 0};
    } else {
        facts.container = "MPEG-4";
        facts.audio.present = true;
        facts.video.present = true;
        facts.video.width = expected.width;
        facts.video.height = expected.height;
        facts.length = {seconds, LengthOrigin::Report, 0.001};
    }
    facts.audio.length = facts.length;
    facts.audioTracks = 1;
    return facts;
}

} // namespace

// The one rule for how long a made file must play: what the formats allow each part.
class TestOutputCheck : public QObject
{
    Q_OBJECT

private slots:
    void lengthRule_data()
    {
        QTest::addColumn<bool>("mp4");
        QTest::addColumn<int>("copied"); // parts copied frame for frame
        QTest::addColumn<double>("copiedSeconds");
        QTest::addColumn<int>("encoded"); // parts encoded anew from a source
        QTest::addColumn<double>("encodedSeconds");
        QTest::addColumn<double>("uncertainty"); // of each encoded part's source length
        QTest::addColumn<double>("madeOff");     // the made file against the parts' sum
        QTest::addColumn<bool>("passes");

        // A join copies its checked tracks and its checked pause: 100 tracks, 99 pauses.
        const double track = 180 + 2 * Frame;
        QTest::newRow("100-track join as meant")
            << false << 199 << 0.0 << 0 << 0.0 << 0.0 << 0.0 << true;
        QTest::newRow("100-track join missing 5 s")
            << false << 199 << 0.0 << 0 << 0.0 << 0.0 << -5.0 << false;
        QTest::newRow("100-track join 5 s too long")
            << false << 199 << 0.0 << 0 << 0.0 << 0.0 << 5.0 << false;
        QTest::newRow("copied parts a frame short each")
            << false << 199 << 0.0 << 0 << 0.0 << 0.0 << -199 * Frame << false;
        QTest::newRow("copied part a frame short")
            << false << 1 << track << 0 << 0.0 << 0.0 << -Frame << false;
        QTest::newRow("copied parts, rounding only")
            << false << 199 << 0.0 << 0 << 0.0 << 0.0 << 0.1 << true;

        // A conversion: libmp3lame's delay, then up to a frame to fill the last one.
        const double padding = 1105.0 / 44100;
        QTest::newRow("encoded, padded as measured")
            << false << 0 << 0.0 << 1 << 30.0 << 0.0 << padding + Frame * 0.9 << true;
        // Fed raw samples, it adds 1152 to 2303 of them.
        QTest::newRow("encoded from raw samples, the most it adds")
            << false << 0 << 0.0 << 1 << 30.0 << 0.0 << 2303.0 / 44100 << true;
        QTest::newRow("encoded, a frame short of the source")
            << false << 0 << 0.0 << 1 << 30.0 << 0.0 << -Frame << true;
        QTest::newRow("encoded, three frames short of the source")
            << false << 0 << 0.0 << 1 << 30.0 << 0.0 << -3 * Frame << false;
        QTest::newRow("encoded, three frames over the source")
            << false << 0 << 0.0 << 1 << 30.0 << 0.0 << 3 * Frame << false;
        QTest::newRow("encoded, a third of it made")
            << false << 0 << 0.0 << 1 << 6.0 << 0.0 << -4.0 << false;
        // A source whose length only mediainfo's report knows, to the second.
        QTest::newRow("encoded from \"3 min 0 s\", within the second")
            << false << 0 << 0.0 << 1 << 180.0 << 1.0 << 0.9 << true;
        QTest::newRow("encoded from \"3 min 0 s\", past the second")
            << false << 0 << 0.0 << 1 << 180.0 << 1.0 << 1.2 << false;
        QTest::newRow("jingle and commercial copied")
            << false << 2 << 0.0 << 0 << 0.0 << 0.0 << -0.5 << false;

        // Re-encoded video keeps its own rule: whole frames, padded sound, rounded figures.
        QTest::newRow("film of three clips, within")
            << true << 0 << 0.0 << 3 << 10.0 << 0.001 << -1.0 << true;
        QTest::newRow("film of three clips, a clip short")
            << true << 0 << 0.0 << 3 << 10.0 << 0.001 << -10.0 << false;
    }
    void lengthRule()
    {
        QFETCH(bool, mp4);
        QFETCH(int, copied);
        QFETCH(double, copiedSeconds);
        QFETCH(int, encoded);
        QFETCH(double, encodedSeconds);
        QFETCH(double, uncertainty);
        QFETCH(double, madeOff);
        QFETCH(bool, passes);
        ExpectedOutput expected = mp4 ? ExpectedOutput::mp4(1920, 1080) : ExpectedOutput::mp3();
        // A join's tracks and pauses alternate; their lengths differ.
        for (int k = 0; k < copied; ++k) {
            const double seconds =
                copiedSeconds > 0 ? copiedSeconds : (k % 2 == 0 ? 180 + 2 * Frame : 1.5 + Frame);
            expected.add(seconds, PartMaking::Copied);
        }
        expected.add(MediaLength{encodedSeconds, LengthOrigin::Report, uncertainty},
                     PartMaking::Encoded, encoded);
        QVERIFY(expected.lengthKnown);
        const QString mismatch =
            outputMismatch(madeFile(expected, expected.seconds + madeOff), expected);
        QVERIFY2(mismatch.isEmpty() == passes, qPrintable(mismatch));
        if (!passes)
            QVERIFY(mismatch.startsWith(QStringLiteral("длина ")));
    }

    // A part of no known length leaves the whole length unknown: it is not compared, and
    // no sum of the others is taken for it.
    void unknownPart()
    {
        ExpectedOutput expected = ExpectedOutput::mp3();
        expected.add(10, PartMaking::Copied).add(MediaLength{}, PartMaking::Encoded);
        expected.add(10, PartMaking::Copied);
        QVERIFY(!expected.lengthKnown);
        QCOMPARE(outputMismatch(madeFile(expected, 3), expected), QString());
    }

    // The form comes first, in the user's words.
    void formMismatch()
    {
        const ExpectedOutput expected = ExpectedOutput::mp3().add(2.0, PartMaking::Encoded);
        MediaFacts made = madeFile(expected, 2.0);
        made.audio.channels = 2;
        made.audio.bitRate = 128000;
        QCOMPARE(outputMismatch(made, expected),
                 QStringLiteral("каналов 2 вместо 1; битрейт 128 кбит/с вместо 192 кбит/с"));
        made.audio.present = false;
        QCOMPARE(outputMismatch(made, expected), QStringLiteral("в файле нет звука"));
    }
};

QTEST_GUILESS_MAIN(TestOutputCheck)
#include "tst_output_check.moc"
