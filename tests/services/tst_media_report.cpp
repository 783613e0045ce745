#include "services/media_facts.h"

#include <QTest>
#include <limits>

using namespace tarvo;

class TestMediaReport : public QObject
{
    Q_OBJECT

private slots:
    // A report's figures are text: whatever it says, a length is a real one or unknown
    // (-1) and a count fits its int. An int overflow of a width "1e300" and lengths of
    // "inf" and "nan" were found by fuzzing the report parser.
    void numbersOfTheReport_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("count");
        const int most = std::numeric_limits<int>::max();
        QTest::newRow("plain") << "2" << 2.0 << 2;
        QTest::newRow("a fraction") << "2.5" << 2.5 << 3;
        // Digits grouped by spaces are a figure, never a duration ("1 920 s" names no unit pair).
        QTest::newRow("grouped digits") << "1 920" << -1.0 << 1920;
        QTest::newRow("missing") << "" << -1.0 << 0;
        QTest::newRow("not a number") << "nan" << -1.0 << 0;
        QTest::newRow("negative") << "-3" << -1.0 << 0;
        QTest::newRow("past an int") << "1e300" << 1e300 << most;
        QTest::newRow("past a double") << "1e309" << -1.0 << 0;
        QTest::newRow("infinite") << "inf" << -1.0 << 0;
    }
    void numbersOfTheReport()
    {
        QFETCH(QString, value);
        QFETCH(double, seconds);
        QFETCH(int, count);
        const QString report = QStringLiteral("General\n"
                                              "Complete name : /a.mp4\n"
                                              "Duration : %1 s\n\n"
                                              "Video\n"
                                              "Width : %1 pixels\n"
                                              "Height : %1 pixels\n\n"
                                              "Audio\n"
                                              "Channel(s) : %1 channels\n")
                                   .arg(value);
        const MediaFacts facts = factsFromReport(report);
        QVERIFY(facts.video.present && facts.audio.present);
        QCOMPARE(facts.length.seconds, seconds);
        QCOMPARE(facts.video.width, count);
        QCOMPARE(facts.video.height, count);
        QCOMPARE(facts.audio.channels, count);
    }
};

QTEST_GUILESS_MAIN(TestMediaReport)
#include "tst_media_report.moc"
