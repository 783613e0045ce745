/*
 * Checks the one-line campaign field "from|until|days", the question whether a campaign runs on a
 * given day, and the storage of campaigns per path in a settings file. The first two checks are
 * table driven: a field goes through campaignFromField, and the Campaign it yields is compared in
 * its normal form, its shown weekdays or its reason for not running. The storage check builds
 * campaigns with parseCampaign, saves them under awkward paths and compares what loadCampaigns
 * returns.
 */
#include "jobs/rotation/chain/campaign.h"
#include "jobs/rotation/chain/campaign_settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

// Qt Test pairs a slot with the one of the same name plus "_data" and runs it once per row, so the
// two names must change together.
class TestCampaign : public QObject
{
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void runsOn_data();
    void runsOn();
    void keptPerPathInTheSettingsFile();
};

void TestCampaign::fields_data()
{
    QTest::addColumn<QString>("field");
    // The result campaignFromField must return; where it is false, the last two columns stay empty
    // and are not compared.
    QTest::addColumn<bool>("understood");
    QTest::addColumn<QString>("normal"); // campaignField of what was read
    QTest::addColumn<QString>("days");   // as the window shows them

    // An empty field means no limits, and its normal form still carries both separators.
    QTest::newRow("always") << "" << true << "||"
                            << "";
    QTest::newRow("open ends") << "2026-12-01||" << true << "2026-12-01||"
                               << "";
    // The normal form spells a range out day by day, while the shown text joins neighbours again.
    QTest::newRow("weekdays") << "||1-5" << true << "||1,2,3,4,5"
                              << "пн–пт";
    // Days come back sorted and without repeats: 6,1,3,1 becomes 1,3,6.
    QTest::newRow("list unordered, repeats") << "||6,1,3,1" << true << "||1,3,6"
                                             << "пн, ср, сб";
    // Only three or more neighbouring days are shown as a range: 1-3 gives "пн–ср", but 6-7 gives
    // "сб, вс".
    QTest::newRow("two days are not a range") << "||6-7" << true << "||6,7"
                                              << "сб, вс";
    QTest::newRow("spaces") << " 2026-01-01 | 2026-01-31 | 1-3, 5 " << true
                            << "2026-01-01|2026-01-31|1,2,3,5"
                            << "пн–ср, пт";
    // Well formed but not in the calendar, so matching the pattern alone would not be enough.
    QTest::newRow("impossible date") << "2026-02-30||" << false << ""
                                     << "";
    QTest::newRow("not ISO") << "16.12.2026||" << false << ""
                             << "";
    QTest::newRow("reversed dates") << "2026-12-31|2026-12-01|" << false << ""
                                    << "";
    QTest::newRow("day zero") << "||0-5" << false << ""
                              << "";
    QTest::newRow("day eight") << "||8" << false << ""
                               << "";
    QTest::newRow("reversed days") << "||5-1" << false << ""
                                   << "";
    // Three separators make four fields, which is refused even though all of them are empty.
    QTest::newRow("too many fields") << "|||" << false << ""
                                     << "";
}

void TestCampaign::fields()
{
    QFETCH(QString, field);
    QFETCH(bool, understood);
    QFETCH(QString, normal);
    QFETCH(QString, days);
    Campaign campaign;
    QString problem;
    QCOMPARE(campaignFromField(field, campaign, &problem), understood);
    // The problem text must be filled exactly when the field is refused.
    QCOMPARE(problem.isEmpty(), understood);
    if (understood) {
        QCOMPARE(campaignField(campaign), normal);
        QCOMPARE(campaignDaysText(campaign.days), days);
    }
}

void TestCampaign::runsOn_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("reason");

    // 2026-12-14 is a Monday.
    QTest::newRow("always") << "||"
                            << "2026-12-14"
                            << "";
    QTest::newRow("first day counts") << "2026-12-14||"
                                      << "2026-12-14"
                                      << "";
    QTest::newRow("last day counts") << "|2026-12-14|"
                                     << "2026-12-14"
                                     << "";
    // The field takes ISO dates, but the reason shows them as day.month.year.
    QTest::newRow("not yet") << "2026-12-15||"
                             << "2026-12-14"
                             << "кампания начнётся 15.12.2026";
    QTest::newRow("over") << "|2026-12-13|"
                          << "2026-12-14"
                          << "кампания закончилась 13.12.2026";
    QTest::newRow("weekday") << "||1-5"
                             << "2026-12-18"
                             << "";
    // The 19th is a Saturday, day 6, just outside 1-5; the 18th above is a Friday, day 5, and
    // still inside.
    QTest::newRow("weekend") << "||1-5"
                             << "2026-12-19"
                             << "не по этим дням недели: только пн–пт";
    QTest::newRow("sunday is 7") << "||7"
                                 << "2026-12-20"
                                 << "";
}

void TestCampaign::runsOn()
{
    QFETCH(QString, field);
    QFETCH(QString, date);
    QFETCH(QString, reason);
    Campaign campaign;
    QVERIFY(campaignFromField(field, campaign));
    const QDate day = campaignDate(date);
    QCOMPARE(campaign.notRunningReason(day), reason);
    // An empty reason and runsOn() must agree, so the same table checks both.
    QCOMPARE(campaign.runsOn(day), reason.isEmpty());
}

// Each commercial keeps its own campaign, paths that differ only by letter case and paths
// with the key's own characters included, and the rest of the file stays.
void TestCampaign::keptPerPathInTheSettingsFile()
{
    QTemporaryDir dir;
    const QString config = dir.filePath("tarvo-tool.cfg");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[mixer]\nstep=5\n");
    file.close();
    Campaign december, weekdays;
    QVERIFY(parseCampaign("2026-12-01", "2026-12-31", "", december));
    QVERIFY(parseCampaign("", "", "1-5", weekdays));
    QVERIFY(saveCampaign(config, "/ads/Sale.mp3", december));
    QVERIFY(saveCampaign(config, "/ads/sale.mp3", weekdays));
    // The name holds both "=" and a literal "%3D"; decoding that turned the latter into "=" would
    // give back another path.
    QVERIFY(saveCampaign(config, "/ads/a=b%3D.mp3", december));
    // A name may hold a line break or end in a space: it stays one key, never a new line.
    const QString odd = "/ads/\n[mixer]\nstep=1 ";
    QVERIFY(saveCampaign(config, odd, weekdays));
    QHash<QString, Campaign> kept = loadCampaigns(config);
    // Four saves, four entries: keys compared without case would merge Sale.mp3 and sale.mp3 and
    // leave three.
    QCOMPARE(kept.size(), 4);
    QCOMPARE(campaignField(kept.value(odd)), campaignField(weekdays));
    QCOMPARE(campaignField(kept.value("/ads/Sale.mp3")), campaignField(december));
    QCOMPARE(campaignField(kept.value("/ads/sale.mp3")), campaignField(weekdays));
    QCOMPARE(campaignField(kept.value("/ads/a=b%3D.mp3")), campaignField(december));

    // Saving a campaign without limits removes the entry instead of storing an empty one.
    QVERIFY(saveCampaign(config, "/ads/Sale.mp3", Campaign{})); // always runs again
    kept = loadCampaigns(config);
    QCOMPARE(kept.size(), 3);
    QVERIFY(!kept.contains("/ads/Sale.mp3"));
    QVERIFY(kept.contains("/ads/sale.mp3"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.startsWith("[mixer]\nstep=5\n"));
    // Counts whole lines equal to "[mixer]"; a second one would mean that the odd path's line
    // breaks had reached the file unescaped.
    QCOMPARE(written.split('\n').count("[mixer]"), 1);
}

QTEST_APPLESS_MAIN(TestCampaign)
#include "tst_campaign.moc"
