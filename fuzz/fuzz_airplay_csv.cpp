// The airplay report read back (the chain's report reads each shop's): any bytes are read
// or refused without harm, and a report written for a commercial of any name reads back
// with that name, its path and its figures.
#include "jobs/rotation/chain/airplay_reading.h"
#include "jobs/rotation/chain/airplay_report.h"
#include "support/input_file.h"

#include <QFileInfo>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QList<tarvo::ShopAirplayRow> rows;
    QString problem;
    if (!tarvo::readAirplayCsv(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                               rows, &problem) &&
        problem.isEmpty())
        std::abort();

    const QString name =
        tarvo::fuzz::inputText(data, size).replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString source = QStringLiteral("/ads/") + name;
    const QList<tarvo::PlayedEntry> loop{
        {source, QStringLiteral("R"), 30},
        {QStringLiteral("/music/a.mp3"), QStringLiteral("M"), 570}};
    tarvo::Campaign campaign;
    campaign.from = QDate(2026, 12, 1);
    campaign.days = {1, 2, 3, 4, 5};
    const tarvo::AirplayReport report = tarvo::airplayReport(
        loop, {{source, campaign}}, tarvo::OpeningHours{}, QDate(2026, 12, 16));
    if (!tarvo::readAirplayCsv(tarvo::airplayCsv(report), rows, &problem) || rows.size() != 1)
        std::abort();
    const tarvo::ShopAirplayRow& row = rows.first();
    if (row.path != source || row.name != QFileInfo(source).fileName() || row.playsPerLoop != 1 ||
        row.playsPerDay != 72 || row.from != QLatin1String("2026-12-01") || !row.until.isEmpty() ||
        row.weekdays != QStringLiteral("пн–пт"))
        std::abort();
    return 0;
}
