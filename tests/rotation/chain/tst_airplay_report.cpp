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
        QCOMPARE(lines.at(1), QByteArray("R1.mp3;;;1;;;;;;пн–вс;;/in/R1.mp3\r"));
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

    // What a spreadsheet opens: the mark, the header (the first form's columns first), the
    // cells quoted where they must be, ISO dates, decimal commas, formulas kept as text;
    // and the page shows every name as text, its dates as a person reads them.
    void csvAndPage()
    {
        Campaign campaign;
        QVERIFY(parseCampaign("2026-12-01", "2026-12-31", "1-5", campaign));
        const QList<PlayedEntry> loop{{"/in/Скидки; \"зима\".mp3", "R", 30.25},
                                      {"/in/M1.mp3", "M", 569.75},
                                      {"/in/<b>&amp.mp3", "R", 20},
                                      {"/in/=HYPERLINK(\"x\").mp3", "R", 0}};
        const AirplayReport report = airplayReport(loop, {{"/in/Скидки; \"зима\".mp3", campaign}},
                                                   OpeningHours{}, QDate(2026, 12, 28));
        const QByteArray csv = airplayCsv(report);
        QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines.at(0), QString("Файл;Показ с;Показ по;Выходов за цикл;Длина цикла, с;"
                                      "Первый выход, с;Выходов в час;Выходов в день;"
                                      "День ротации;Дни недели;Изменение кампании;Путь"));
        QCOMPARE(lines.at(0).split(';'), airplayCsvHeader());
        QCOMPARE(lines.at(1),
                 QString("\"Скидки; \"\"зима\"\".mp3\";2026-12-01;2026-12-31;1;620,0;0,0;"
                         "5,83;70;2026-12-28;пн–пт;закончится 2026-12-31;"
                         "\"/in/Скидки; \"\"зима\"\".mp3\""));
        QCOMPARE(lines.at(2),
                 QString("<b>&amp.mp3;;;1;620,0;600,0;5,75;69;2026-12-28;пн–вс;;/in/<b>&amp.mp3"));
        // A name that starts like a formula is marked as text, never run.
        QVERIFY2(lines.at(3).startsWith("\"'=HYPERLINK(\"\"x\"\").mp3\";;;1;"),
                 qPrintable(lines.at(3)));
        QCOMPARE(lines.at(4), QString());

        const QString page =
            QString::fromUtf8(airplayHtml(report, {"Магазин <№1>", QDate(2026, 12, 28)}));
        QVERIFY(page.contains("Магазин &lt;№1&gt;"));
        QVERIFY(!page.contains("<№1>"));
        QVERIFY(page.contains("<td>&lt;b&gt;&amp;amp.mp3</td>"));
        QVERIFY2(page.contains("<tr><td>Скидки; &quot;зима&quot;.mp3</td><td>01.12.2026</td>"
                               "<td>31.12.2026</td><td>пн–пт</td>"),
                 qPrintable(page));
        QVERIFY(page.contains("<td>закончится 31.12.2026</td>"));
        QVERIFY(page.contains("<li>кампания «Скидки; &quot;зима&quot;.mp3» закончится "
                              "31.12.2026: ротация изменится</li>"));
        QVERIFY(page.contains("<td class=\"number\">5,83</td>"));
        QVERIFY(page.contains("Дата: 28.12.2026"));
        QVERIFY(!page.contains("2026-12"));
        QVERIFY(page.contains("09:00–21:00"));
        // Lengths as people read them, minutes and seconds; the CSV keeps seconds.
        QVERIFY2(page.contains("Длина цикла: 10:20</p>"), qPrintable(page));
        QVERIFY(page.contains("<th>Длина цикла, мин:с</th><th>Первый выход, мин:с</th>"));
        QVERIFY(page.contains("<td class=\"number\">10:20</td><td class=\"number\">0:00</td>"));
        QVERIFY(page.contains("<td class=\"number\">10:20</td><td class=\"number\">10:00</td>"));
        QVERIFY(!page.contains("620,0"));
    }

    // The week a rotation may be carried: the days after its own. A campaign that starts on
    // one of them, or whose last day is its day or one of them but the last, changes what
    // should play; one that ends on the week's last day or is over does not.
    void campaignChangesInTheWeek_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("until");
        QTest::addColumn<QStringList>("changes");
        // The rotation is for Wednesday 2026-12-16; its week ends on Tuesday 2026-12-22.
        QTest::newRow("always") << ""
                                << "" << QStringList{};
        QTest::newRow("ends that day") << ""
                                       << "2026-12-16" << QStringList{"Ends 2026-12-16"};
        QTest::newRow("ends on the week's last day but one")
            << ""
            << "2026-12-21" << QStringList{"Ends 2026-12-21"};
        QTest::newRow("ends on the week's last day") << ""
                                                     << "2026-12-22" << QStringList{};
        QTest::newRow("over") << ""
                              << "2026-12-15" << QStringList{};
        QTest::newRow("started that day") << "2026-12-16"
                                          << "" << QStringList{};
        QTest::newRow("starts the next day") << "2026-12-17"
                                             << "" << QStringList{"Starts 2026-12-17"};
        QTest::newRow("starts on the week's last day") << "2026-12-22"
                                                       << "" << QStringList{"Starts 2026-12-22"};
        QTest::newRow("starts after the week") << "2026-12-23"
                                               << "" << QStringList{};
        QTest::newRow("a weekend campaign within the week")
            << "2026-12-19"
            << "2026-12-20" << QStringList{"Starts 2026-12-19", "Ends 2026-12-20"};
    }
    void campaignChangesInTheWeek()
    {
        QFETCH(QString, from);
        QFETCH(QString, until);
        QFETCH(QStringList, changes);
        Campaign campaign;
        QVERIFY(parseCampaign(from, until, "", campaign));
        QStringList found;
        for (const CampaignChange& change : campaignChanges(campaign, QDate(2026, 12, 16)))
            found << QString("%1 %2").arg(change.kind == CampaignChange::Starts ? "Starts" : "Ends",
                                          change.day.toString(Qt::ISODate));
        QCOMPARE(found, changes);
        QVERIFY(campaignChanges(campaign, {}).isEmpty());
    }

    // Over every campaign of a few weeks round the day: a change is named exactly where the
    // campaign is on one day of the rotation's week and off the next.
    void campaignChangesAreTheWeeksTransitions()
    {
        const QDate day(2026, 12, 16);
        QList<QDate> ends{QDate()};
        for (int offset = -3; offset <= DaysAfterRotation + 3; ++offset)
            ends << day.addDays(offset);
        for (const QDate& from : ends) {
            for (const QDate& until : ends) {
                if (from.isValid() && until.isValid() && from > until)
                    continue;
                const Campaign campaign{from, until, {}};
                const auto on = [&](const QDate& date) {
                    return (!from.isValid() || from <= date) && (!until.isValid() || date <= until);
                };
                QStringList transitions;
                for (int offset = 0; offset < DaysAfterRotation; ++offset) {
                    const QDate date = day.addDays(offset);
                    if (!on(date) && on(date.addDays(1)))
                        transitions << "Starts " + date.addDays(1).toString(Qt::ISODate);
                    if (on(date) && !on(date.addDays(1)))
                        transitions << "Ends " + date.toString(Qt::ISODate);
                }
                QStringList found;
                for (const CampaignChange& change : campaignChanges(campaign, day))
                    found << QString("%1 %2").arg(change.kind == CampaignChange::Starts ? "Starts"
                                                                                        : "Ends",
                                                  change.day.toString(Qt::ISODate));
                QCOMPARE(found, transitions);
            }
        }
        Campaign winter;
        QVERIFY(parseCampaign("2026-12-01", "2026-12-31", "1-5", winter));
        QCOMPARE(
            campaignChangeText("/ads/зима.mp3", campaignChanges(winter, {2026, 12, 28}).first()),
            QString("кампания «зима.mp3» закончится 31.12.2026: ротация изменится"));
    }
};

QTEST_GUILESS_MAIN(TestAirplayReport)
#include "tst_airplay_report.moc"
