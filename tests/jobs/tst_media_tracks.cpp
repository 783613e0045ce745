/*
 * Puts one text value into every numeric field of a small mediainfo report, parses it with
 * parseMediaTracks and compares the resulting figures with the data row's expectations.
 */
#include "jobs/common/media_tracks.h"

#include <QTest>

using namespace tarvo;

class TestMediaTracks : public QObject
{
    Q_OBJECT

private slots:
    // mediainfo's JSON holds numbers as text: whatever it says, a length is a real one or
    // unknown (-1), and a count fits its int. "1e300" as a width was an int overflow found
    // by fuzz_media_report.
    void numbersOfTheReport_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("width");
        // Also the expected sample rate and bit rate: these three give 0 when unknown, while width
        // and height give -1.
        QTest::addColumn<int>("channels");
        QTest::newRow("plain") << "2" << 2.0 << 2 << 2;
        // The length keeps its fraction, but whole-number fields drop it: 2.5 gives 2.
        QTest::newRow("a fraction") << "2.5" << 2.5 << 2 << 2;
        QTest::newRow("missing") << "" << -1.0 << -1 << 0;
        QTest::newRow("not a number") << "nan" << -1.0 << -1 << 0;
        QTest::newRow("negative") << "-3" << -1.0 << -1 << 0;
        // 1e300 is still a finite double, so rejecting only nan and infinity would let it through
        // as a length.
        QTest::newRow("past an int") << "1e300" << -1.0 << -1 << 0;
        QTest::newRow("infinite") << "inf" << -1.0 << -1 << 0;
    }
    void numbersOfTheReport()
    {
        QFETCH(QString, value);
        QFETCH(double, seconds);
        QFETCH(int, width);
        QFETCH(int, channels);
        // The single arg() call fills every %1; the quotes keep the JSON valid even for nan, inf
        // or empty text.
        const QString report =
            QStringLiteral(R"({"media":{"track":[{"@type":"General","Duration":"%1"},)"
                           R"({"@type":"Video","Duration":"%1","Width":"%1","Height":"%1"},)"
                           R"({"@type":"Audio","Channels":"%1","SamplingRate":"%1",)"
                           R"("BitRate":"%1"}]}})")
                .arg(value);
        const MediaTracks tracks = parseMediaTracks(report.toUtf8());
        // Unusable numbers must not make a track count as absent.
        QVERIFY(tracks.video && tracks.audio);
        QCOMPARE(tracks.seconds, seconds);
        QCOMPARE(tracks.videoSeconds, seconds);
        QCOMPARE(tracks.width, width);
        QCOMPARE(tracks.height, width);
        QCOMPARE(tracks.channels, channels);
        QCOMPARE(tracks.sampleRate, channels);
        QCOMPARE(tracks.bitRate, channels);
    }
};

QTEST_GUILESS_MAIN(TestMediaTracks)
#include "tst_media_tracks.moc"
