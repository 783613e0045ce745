#pragma once

#include "jobs/rotation/chain/airplay_reading.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// The commercials of one shop in the chain's report.
struct ChainShopAirplay {
    QString shop;
    QList<ShopAirplayRow> rows;
};

// The chain's airplay report: the figures of every shop whose rotation is in place.
struct ChainAirplay {
    QString shopsFile; // its file name, for the heading
    QDate date;        // the day the run built for
    QList<ChainShopAirplay> shops;
    QStringList without; // "«Север»: why", shops whose figures are not in it
};

// Adds a shop: its figures from `airplayCsv` (the report of its rotation in place), or,
// without one, its name and `why` among those left out. False when the report is there
// but cannot be read (it is then left out with what is wrong with it).
bool addShopAirplay(ChainAirplay& chain, const QString& shop, const QString& airplayCsv,
                    const QString& why);

// The CSV of the rotation's files delivered (its airplay report), or empty.
QString deliveredAirplayCsv(const QStringList& files);

// One row per commercial and shop (commercial, shop, campaign, weekdays, the day, plays per
// loop and per day, the commercial's path), each commercial's rows followed by its total
// over the chain ("Итого по сети"; its plays per day left empty when a shop's are not
// known). The conventions of a shop's report.
QByteArray chainAirplayCsv(const ChainAirplay& chain);

// The same table as a printable page, with the shops left out named under it.
QByteArray chainAirplayHtml(const ChainAirplay& chain);

// "/chain/сеть.ini" → "/chain/сеть.airplay.csv" and "/chain/сеть.airplay.html".
QString chainAirplayCsvPath(const QString& shopsFile);
QString chainAirplayHtmlPath(const QString& shopsFile);

// Writes both beside the shops file, each whole (a temporary name, then a rename): their
// paths, or none with `problem` when one could not be written.
QStringList writeChainAirplay(const ChainAirplay& chain, const QString& shopsFile,
                              QString* problem);

} // namespace tarvo
