/*
 * Follows airplay reports from single shops to the chain's summary. A loop of played entries
 * becomes a shop's CSV through airplayReport and airplayCsv, readAirplayCsv turns it back into
 * rows, and addShopAirplay gathers such files in a ChainAirplay, which is then rendered as CSV and
 * HTML and written beside the shops file. The cases also cover input that cannot be read, plays
 * that are not known and a folder that refuses writing. Expected numbers rest on the default
 * OpeningHours, 12 hours or 43200 s a day.
 */
#include "jobs/rotation/chain/airplay_report.h"
#include "jobs/rotation/chain/chain_airplay.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// A shop's report as the rotation writes it: "name:plays-per-loop:seconds" per entry of
// its loop (commercials "R…", music "M…"), open 09:00-21:00, the first commercial's
// campaign from 2026-12-01 on weekdays.
QByteArray shopReport(const QString& loop, const QString& folder = "/ads")
{
    QList<PlayedEntry> played;
    QList<AirplayCommercial> commercials;
    for (const QString& item : loop.split(' ', Qt::SkipEmptyParts)) {
        const QString name = item.section(':', 0, 0);
        const bool commercial = name.startsWith('R');
        const QString source = (commercial ? folder : QString("/music")) + "/" + name + ".mp3";
        // "R1:30" becomes R1.mp3 of type "R" lasting 30 s; everything after the first colon is
        // read as the seconds.
        played << PlayedEntry{source, commercial ? "R" : "M", item.section(':', 1).toDouble()};
        // Only the first commercial is listed with a campaign, so a later one such as R2 shows
        // empty dates and the whole week, "пн–вс".
        if (commercial && commercials.isEmpty())
            commercials << AirplayCommercial{source,
                                             Campaign{QDate(2026, 12, 1), {}, {1, 2, 3, 4, 5}}};
    }
    return airplayCsv(airplayReport(played, commercials, OpeningHours{}, QDate(2026, 12, 16)));
}

QStringList csvLines(const QByteArray& csv)
{
    // Skips the three bytes of the UTF-8 byte order mark, which would otherwise stick to the first
    // heading. The text ends in a line break, so the split leaves an empty last item, dropped
    // below.
    QStringList lines = QString::fromUtf8(csv.mid(3)).split("\r\n");
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestChainAirplay : public QObject
{
    Q_OBJECT
private slots:
    // A shop's report reads back as written, whatever the names hold.
    void shopReportReadsBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "sale";
        QTest::newRow("separator and quotes") << "Скидки; \"зима\"";
        QTest::newRow("formula") << "=HYPERLINK(\"x\")";
        // An apostrophe that belongs to the name must survive reading, also in front of "=", where
        // it could be taken for a mark added to disarm a formula.
        QTest::newRow("apostrophe") << "'=not a formula";
        QTest::newRow("a lone apostrophe") << "'";
        // The break falls inside one field, so the reader cannot simply cut the file into lines
        // first.
        QTest::newRow("line break and tab") << "\tдва\r\nстроки";
        QTest::newRow("empty") << "";
    }
    void shopReportReadsBack()
    {
        QFETCH(QString, name);
        const QString source = "/ads/" + name;
        // The loop lasts 30 + 570 = 600 s and plays the commercial once, so a day of 43200 s gives
        // the 72 plays expected below. The date is a Saturday within the campaign's dates and its
        // days 6 and 7.
        const AirplayReport report =
            airplayReport({{source, "R", 30}, {"/music/a.mp3", "M", 570}},
                          {{source, Campaign{QDate(2026, 12, 1), QDate(2026, 12, 31), {6, 7}}}},
                          OpeningHours{}, QDate(2026, 12, 19));
        QList<ShopAirplayRow> rows;
        QString problem;
        QVERIFY2(readAirplayCsv(airplayCsv(report), rows, &problem), qPrintable(problem));
        // Music counts towards the loop's length but gets no row of its own.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().name, name);
        QCOMPARE(rows.first().path, source);
        QCOMPARE(rows.first().from, QString("2026-12-01"));
        QCOMPARE(rows.first().until, QString("2026-12-31"));
        QCOMPARE(rows.first().weekdays, QString("сб, вс"));
        QCOMPARE(rows.first().playsPerLoop, 1);
        QCOMPARE(rows.first().playsPerDay, 72);
    }

    // A report of the first form (eight columns) is read without the later ones; a file
    // that is no report is refused.
    void olderAndForeignFiles()
    {
        QList<ShopAirplayRow> rows;
        QString problem;
        // The last two cells of the data row are empty; the daily plays then read as -1, meaning
        // not known, rather than 0.
        QVERIFY(readAirplayCsv("\xEF\xBB\xBF"
                               "Файл;Показ с;Показ по;Выходов за цикл;Длина цикла, с;Первый "
                               "выход, с;Выходов в час;Выходов в день\r\n"
                               "sale.wav;;;2;4,0;0,0;;\r\n",
                               rows, &problem));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().name, QString("sale.wav"));
        QCOMPARE(rows.first().path, QString());
        QCOMPARE(rows.first().playsPerLoop, 2);
        QCOMPARE(rows.first().playsPerDay, -1);
        // A table with other headings is refused with a message, and so is an empty file further
        // down.
        QVERIFY(!readAirplayCsv("a;b\n1;2\n", rows, &problem));
        QVERIFY2(problem.contains("не эфирная справка"), qPrintable(problem));
        QVERIFY(!readAirplayCsv("", rows, &problem));
    }

    // One row per commercial and shop, then the commercial's total over the chain: its
    // plays per day summed, as each shop's report counts them.
    void totalsOverTheChain()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QStringList reports{root.filePath("center.csv"), root.filePath("north.csv"),
                                  root.filePath("south.csv")};
        // The loops last 600, 600 and 200 s with R1 once in each, hence 72, 72 and 216 plays a
        // day. The third shop takes its commercials from another folder, so its R1 has another
        // path.
        const QList<QByteArray> texts{shopReport("R1:30 M1:270 R2:30 M2:270"),
                                      shopReport("R1:30 M1:570"),
                                      shopReport("R1:30 M1:170", "/other")};
        for (int k = 0; k < reports.size(); ++k) {
            QFile file(reports.at(k));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The file is closed at the end of each pass, which flushes it before addShopAirplay
            // reads it.
            QCOMPARE(file.write(texts.at(k)), texts.at(k).size());
        }
        ChainAirplay chain;
        chain.shopsFile = "сеть.ini";
        chain.date = QDate(2026, 12, 16);
        QVERIFY(addShopAirplay(chain, "Центр", reports.at(0), "собрано"));
        // An empty report path means the shop has none: the call still succeeds, and the shop goes
        // to the list of those without a report, with its outcome as the reason.
        QVERIFY(addShopAirplay(chain, "Сломанный", QString(), "перевод в MP3: нет звука"));
        QVERIFY(addShopAirplay(chain, "Север", reports.at(1), "без изменений"));
        // A report that was named but cannot be read makes the call fail, yet the shop is still
        // listed, with the reading error instead of the given outcome.
        QVERIFY(!addShopAirplay(chain, "Потерянный", root.filePath("gone.csv"), "собрано"));
        QVERIFY(addShopAirplay(chain, "Юг", reports.at(2), "собрано"));
        QCOMPARE(chain.shops.size(), 3);
        QCOMPARE(chain.without.size(), 2);
        QVERIFY(chain.without.at(0).startsWith("«Сломанный»: перевод в MP3"));
        QVERIFY2(chain.without.at(1).startsWith("«Потерянный»: не удалось прочитать"),
                 qPrintable(chain.without.at(1)));

        // 12 h: R1 every 600 s in the centre (72), every 600 s in the north (72); R2 72; the
        // south's R1 is another file of the same name, every 200 s (216).
        const QStringList lines = csvLines(chainAirplayCsv(chain));
        // Rows are grouped by path, not by name, in the order the paths first appear. That is why
        // R1.mp3 gets two totals: 72 + 72 = 144 for /ads and 216 alone for /other. A total leaves
        // the campaign and plays per loop empty.
        QCOMPARE(
            lines,
            QStringList({"Ролик;Магазин;Показ с;Показ по;Дни недели;День ротации;Выходов за цикл;"
                         "Выходов в день;Путь",
                         "R1.mp3;Центр;2026-12-01;;пн–пт;2026-12-16;1;72;/ads/R1.mp3",
                         "R1.mp3;Север;2026-12-01;;пн–пт;2026-12-16;1;72;/ads/R1.mp3",
                         "R1.mp3;Итого по сети;;;;2026-12-16;;144;/ads/R1.mp3",
                         "R2.mp3;Центр;;;пн–вс;2026-12-16;1;72;/ads/R2.mp3",
                         "R2.mp3;Итого по сети;;;;2026-12-16;;72;/ads/R2.mp3",
                         "R1.mp3;Юг;2026-12-01;;пн–пт;2026-12-16;1;216;/other/R1.mp3",
                         "R1.mp3;Итого по сети;;;;2026-12-16;;216;/other/R1.mp3"}));

        const QString page = QString::fromUtf8(chainAirplayHtml(chain));
        QVERIFY(page.contains("Файл магазинов: <b>сеть.ini</b>"));
        QVERIFY(page.contains("Дата: 16.12.2026"));
        QVERIFY(page.contains("<tr class=\"total\"><td>R1.mp3</td><td>Итого по сети</td>"));
        // The page shows day.month.year where the CSV keeps ISO dates.
        QVERIFY(page.contains("<td>01.12.2026</td>"));
        QVERIFY(page.contains("<li>«Сломанный»: перевод в MP3: нет звука</li>"));
    }

    // A total is not summed over a shop whose plays per day are not known.
    void unknownPlaysLeaveTheTotalOpen()
    {
        ChainAirplay chain;
        chain.date = QDate(2026, 12, 16);
        // The second shop's -1 stands for unknown plays. Adding it as a number would give 10 - 1 =
        // 9, and skipping it would pass 10 off as the whole chain's total; the cell must stay
        // empty instead.
        chain.shops << ChainShopAirplay{"А", {{"ad.mp3", "/ads/ad.mp3", {}, {}, {}, 2, 10}}}
                    << ChainShopAirplay{"Б", {{"ad.mp3", "/ads/ad.mp3", {}, {}, {}, 1, -1}}};
        const QStringList lines = csvLines(chainAirplayCsv(chain));
        QCOMPARE(lines.last(), QString("ad.mp3;Итого по сети;;;;2026-12-16;;;/ads/ad.mp3"));
    }

    // Beside the shops file, both written whole; a folder that takes nothing says so and
    // leaves no file.
    void writtenBesideTheShopsFile()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString shops = root.filePath("сеть.ini");
        // The shops file's ".ini" is replaced, not extended, by the report's ending.
        QCOMPARE(chainAirplayCsvPath(shops), root.filePath("сеть.airplay.csv"));
        QCOMPARE(chainAirplayHtmlPath(shops), root.filePath("сеть.airplay.html"));
        ChainAirplay chain;
        chain.date = QDate(2026, 12, 16);
        chain.shops << ChainShopAirplay{"А", {{"ad.mp3", "/ads/ad.mp3", {}, {}, {}, 2, 10}}};
        QString problem;
        // The paths written are returned, the CSV first; an empty list means failure, as checked
        // for the locked folder below.
        QCOMPARE(
            writeChainAirplay(chain, shops, &problem),
            QStringList({root.filePath("сеть.airplay.csv"), root.filePath("сеть.airplay.html")}));
        QFile csv(root.filePath("сеть.airplay.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), chainAirplayCsv(chain));
        // Hidden entries are listed too, so a temporary file left behind by the writing would show
        // up here.
        QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"сеть.airplay.csv", "сеть.airplay.html"}));

        QVERIFY(QDir(root.path()).mkdir("locked"));
        QVERIFY(QFile::setPermissions(root.filePath("locked"),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // Permission bits do not stop root, so a trial write decides whether the refusal can be
        // tested at all.
        if (QFile file(root.filePath("locked/probe")); file.open(QIODevice::WriteOnly))
            QSKIP("the folder stays writable (run as root)");
        QVERIFY(writeChainAirplay(chain, root.filePath("locked/сеть.ini"), &problem).isEmpty());
        QVERIFY2(problem.contains("не удалось записать"), qPrintable(problem));
        QCOMPARE(QDir(root.filePath("locked")).entryList(QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void deliveredReport()
    {
        // The CSV is picked from a mixed delivery even when a number follows "airplay" in its
        // name; the page with the same stem must not be taken for it.
        QCOMPARE(deliveredAirplayCsv({"/o/00000_a.mp3.mp3", "/o/efir.m3u8", "/o/efir.airplay_2.csv",
                                      "/o/efir.airplay_2.html"}),
                 QString("/o/efir.airplay_2.csv"));
        // With only an archive delivered there is no report to name, and the result is an empty
        // string.
        QCOMPARE(deliveredAirplayCsv({"/o/efir_1.zip"}), QString());
    }
};

QTEST_GUILESS_MAIN(TestChainAirplay)
#include "tst_chain_airplay.moc"
