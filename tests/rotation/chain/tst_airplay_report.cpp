#include "jobs/rotation/chain/airplay_report.h"

#include <QTest>

using namespace tarvo;

namespace
{

// "R1:30 M1:200": a loop of entries, each its source's short name and its length in
// seconds ("?" for a length not known); "R…" are commercials.
QList<PlayedEntry> loopOf(const QString& text)
{
    QList<PlayedEntry> loop;
    for (const QString& item : text.split(' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(':', 0, 0);
        const QString length = item.section(':', 1);
        loop << PlayedEntry{"/in/" + name + ".mp3", name.left(1),
                            length == "?" ? -1.0 : length.toDouble()};
    }
    return loop;
}

// The player's day, step by step: the loop from opening time, round and round, each
// commercial counted when it starts before closing.
int playsOverTheDay(const QList<PlayedEntry>& loop, const QString& source, int openSeconds)
{
    int plays = 0;
    double clock = 0;
    while (true) {
        for (const PlayedEntry& entry : loop) {
            if (clock >= openSeconds)
                return plays;
            if (entry.source == source && entry.type == "R")
                ++plays;
            clock += entry.seconds;
        }
    }
}

} // namespace

class TestAirplayReport : public QObject
{
    Q_OBJECT
private slots:
    void openingHours_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds"); // open time; -1 when refused
        QTest::newRow("default") << "09:00-21:00" << 12 * 3600;
        QTest::newRow("spaces, one-digit hour") << " 9:30 - 18:15 " << 8 * 3600 + 45 * 60;
        QTest::newRow("night shop, past midnight") << "22:00-02:00" << 4 * 3600;
        QTest::newRow("round the clock") << "00:00-24:00" << 24 * 3600;
        QTest::newRow("never open") << "09:00-09:00" << -1;
        QTest::newRow("minutes past 59") << "09:60-21:00" << -1;
        QTest::newRow("hour 25") << "09:00-25:00" << -1;
        QTest::newRow("opens at 24:00") << "24:00-06:00" << -1;
        QTest::newRow("one time only") << "09:00" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void openingHours()
    {
        QFETCH(QString, text);
        QFETCH(int, seconds);
        OpeningHours hours;
        QString problem;
        QCOMPARE(parseOpeningHours(text, hours, &problem), seconds >= 0);
        if (seconds >= 0)
            QCOMPARE(hours.seconds(), seconds);
        else
            QVERIFY2(problem.contains("09:00-21:00"), qPrintable(problem));
        QCOMPARE(openingHoursProblem(text).isEmpty(), seconds >= 0);
    }

    // Plays per day are what the looped playlist plays while the shop is open; plays per
    // hour are those over the open hours.
    void figuresAreThePlayedLoops_data()
    {
        QTest::addColumn<QString>("loop");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QStringList>("listed"); // commercials as listed for the build
        QTest::addColumn<double>("loopSeconds");
        QTest::addColumn<QStringList>("rows"); // "name plays-per-loop first-offset per-day"

        QTest::newRow("whole loops") << "R1:30 M1:270 R2:30 M2:270"
                                     << "09:00-21:00" << QStringList{"R1", "R2"} << 600.0
                                     << QStringList{"R1 1 0 72", "R2 1 300 72"};
        // 12 h = 86 loops of 500 s and 200 s more: R1 at 0 plays, R2 at 200 s does not.
        QTest::newRow("the day ends within a loop, at a play's start")
            << "R1:20 M1:180 R2:20 M2:280"
            << "09:00-21:00" << QStringList{"R1", "R2"} << 500.0
            << QStringList{"R1 1 0 87", "R2 1 200 86"};
        QTest::newRow("a commercial twice in the loop, another never")
            << "R1:30 M1:200 M2:190 R2:30 M3:210 R1:30 M4:250"
            << "10:00-11:00" << QStringList{"R1", "R2", "R3"} << 940.0
            << QStringList{"R1 2 0 8", "R2 1 420 4", "R3 0 -1 0"};
        QTest::newRow("a loop longer than the day")
            << "M1:3000 R1:30 M2:3000 R2:30"
            << "09:00-10:00" << QStringList{"R1", "R2"} << 6060.0
            << QStringList{"R1 1 3000 1", "R2 1 6030 0"};
        QTest::newRow("night shop")
            << "R1:60 M1:240"
            << "22:00-02:00" << QStringList{"R1"} << 300.0 << QStringList{"R1 1 0 48"};
        QTest::newRow("a commercial of the loop not listed (the window's edits)")
            << "M1:100 R7:20 M2:100"
            << "09:00-10:00" << QStringList{} << 220.0 << QStringList{"R7 1 100 16"};
    }
    void figuresAreThePlayedLoops()
    {
        QFETCH(QString, loop);
        QFETCH(QString, hours);
        QFETCH(QStringList, listed);
        QFETCH(double, loopSeconds);
        QFETCH(QStringList, rows);
        const QList<PlayedEntry> played = loopOf(loop);
        OpeningHours open;
        QVERIFY(parseOpeningHours(hours, open));
        QList<AirplayCommercial> commercials;
        for (const QString& name : listed)
            commercials << AirplayCommercial{"/in/" + name + ".mp3", Campaign{}};

        const AirplayReport report = airplayReport(played, commercials, open);
        QCOMPARE(report.loopSeconds, loopSeconds);
        QCOMPARE(report.rows.size(), rows.size());
        for (int k = 0; k < rows.size(); ++k) {
            const QStringList expected = rows.at(k).split(' ');
            const AirplayRow& row = report.rows.at(k);
            QCOMPARE(row.source, "/in/" + expected.at(0) + ".mp3");
            QCOMPARE(row.playsPerLoop, expected.at(1).toInt());
            QCOMPARE(row.firstOffset, expected.at(2).toDouble());
            QCOMPARE(row.playsPerDay, expected.at(3).toInt());
            const int counted = playsOverTheDay(played, row.source, open.seconds());
            QCOMPARE(row.playsPerDay, counted);
            QVERIFY(qAbs(row.playsPerHour * open.seconds() / 3600 - counted) < 1e-9);
        }
    }

    // One length not known and the loop's timing is not known: plays per loop only.
    void unknownLengthLeavesTimingOpen()
    {
        const AirplayReport report =
            airplayReport(loopOf("R1:30 M1:? R2:30"), {{"/in/R1.mp3", {}}}, OpeningHours{});
        QCOMPARE(report.loopSeconds, -1.0);
        QCOMPARE(report.rows.size(), 2);
        for (const AirplayRow& row : report.rows) {
            QCOMPARE(row.playsPerLoop, 1);
            QCOMPARE(row.playsPerDay, -1);
            QCOMPARE(row.playsPerHour, -1.0);
        }
        const QList<QByteArray> lines = airplayCsv(report).split('\n');
        QCOMPARE(lines.at(1), QByteArray("R1.mp3;;;1;;;;\r"));
    }

    void names_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("html");
        QTest::newRow("base name") << "efir"
                                   << "efir.airplay.csv"
                                   << "efir.airplay.html";
        QTest::newRow("empty") << ""
                               << "airplay.csv"
                               << "airplay.html";
    }
    void names()
    {
        QFETCH(QString, base);
        QFETCH(QString, csv);
        QFETCH(QString, html);
        QCOMPARE(airplayCsvName(base), csv);
        QCOMPARE(airplayHtmlName(base), html);
    }

    // What a spreadsheet opens: the mark, the header, the cells quoted where they must
    // be, campaign dates, decimal commas, formulas kept as text; and the page shows every
    // name as text.
    void csvAndPage()
    {
        Campaign campaign;
        QVERIFY(parseCampaign("2026-12-01", "2026-12-31", "1-5", campaign));
        const QList<PlayedEntry> loop{{"/in/Скидки; \"зима\".mp3", "R", 30.25},
                                      {"/in/M1.mp3", "M", 569.75},
                                      {"/in/<b>&amp.mp3", "R", 20},
                                      {"/in/=HYPERLINK(\"x\").mp3", "R", 0}};
        const AirplayReport report =
            airplayReport(loop, {{"/in/Скидки; \"зима\".mp3", campaign}}, OpeningHours{});
        const QByteArray csv = airplayCsv(report);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), QString("Файл;Показ с;Показ по;Выходов за цикл;Длина цикла, с;"
                                      "Первый выход, с;Выходов в час;Выходов в день"));
        QCOMPARE(lines.at(1),
                 QString("\"Скидки; \"\"зима\"\".mp3\";2026-12-01;2026-12-31;1;620,0;0,0;"
                         "5,83;70"));
        QCOMPARE(lines.at(2), QString("<b>&amp.mp3;;;1;620,0;600,0;5,75;69"));
        // A name that starts like a formula is marked as text, never run.
        QVERIFY2(lines.at(3).startsWith("\"'=HYPERLINK(\"\"x\"\").mp3\";;;1;"),
                 qPrintable(lines.at(3)));
        QCOMPARE(lines.at(4), QString());

        const QString page = QString::fromUtf8(airplayHtml(report, {"Магазин <№1>", {}}));
        QVERIFY(page.contains("Магазин &lt;№1&gt;"));
        QVERIFY(!page.contains("<№1>"));
        QVERIFY(page.contains("<td>&lt;b&gt;&amp;amp.mp3</td>"));
        QVERIFY(page.contains("<td>Скидки; &quot;зима&quot;.mp3</td>"));
        QVERIFY(page.contains("<td class=\"number\">5,83</td>"));
        QVERIFY(page.contains("09:00–21:00"));
        // Lengths as people read them, minutes and seconds; the CSV keeps seconds.
        QVERIFY2(page.contains("Длина цикла: 10:20</p>"), qPrintable(page));
        QVERIFY(page.contains("<th>Длина цикла, мин:с</th><th>Первый выход, мин:с</th>"));
        QVERIFY(page.contains("<td class=\"number\">10:20</td><td class=\"number\">0:00</td>"));
        QVERIFY(page.contains("<td class=\"number\">10:20</td><td class=\"number\">10:00</td>"));
        QVERIFY(!page.contains("620,0"));
    }
};

QTEST_GUILESS_MAIN(TestAirplayReport)
#include "tst_airplay_report.moc"
