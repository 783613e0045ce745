#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tarvo
{

// One commercial of a shop's airplay report, as read back from its CSV.
struct ShopAirplayRow {
    QString name;     // "Файл"
    QString path;     // "Путь"; empty in a report written before it had one
    QString from;     // "Показ с", ISO as written
    QString until;    // "Показ по"
    QString weekdays; // "Дни недели"; empty in an older report
    int playsPerLoop = -1;
    int playsPerDay = -1; // -1: not known
};

// Reads a shop's airplay report as airplayCsv writes it (the byte-order mark, ";" between
// cells, quoted cells, the apostrophe that keeps a formula-like cell text), its columns
// found by their titles. False, with `problem` in Russian, for anything without a file's
// and its plays' columns.
bool readAirplayCsv(const QByteArray& bytes, QList<ShopAirplayRow>& rows, QString* problem);

} // namespace tarvo
