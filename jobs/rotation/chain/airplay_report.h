#pragma once

#include "jobs/rotation/chain/campaign.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// When the shop is open: seconds from midnight. A closing time before the opening one is
// past midnight (a night shop); "24:00" closes at midnight.
struct OpeningHours {
    int opens = 9 * 3600;
    int closes = 21 * 3600;

    int seconds() const;
};

inline const QString DefaultOpeningHours = QStringLiteral("09:00-21:00");

// "09:00-21:00" → the hours; false with a Russian usage error in `problem` for anything
// else, and for a day without open time ("09:00-09:00").
bool parseOpeningHours(const QString& text, OpeningHours& hours, QString* problem = nullptr);

// The usage error of a --hours value, or empty.
QString openingHoursProblem(const QString& text);

// A commercial as listed for the build, with its campaign: a row of the report even when
// the plan never plays it.
struct AirplayCommercial {
    QString path;
    Campaign campaign;
};

// What the shop's player plays over and over: the files that were built, in play order,
// each with its source, its mark and its length as checked.
struct PlayedEntry {
    QString source;
    QString type;   // "R" commercial, "M" music
    double seconds; // negative when not known
};

// One commercial's airtime.
struct AirplayRow {
    QString source;
    Campaign campaign;
    int playsPerLoop = 0;
    double firstOffset = -1;  // seconds from the loop's start to its first play; -1: none
    int playsPerDay = -1;     // plays that start while the shop is open; -1: not known
    double playsPerHour = -1; // playsPerDay over the open hours; -1: not known
};

struct AirplayReport {
    double loopSeconds = -1; // -1 when a file's length is not known
    OpeningHours hours;
    QList<AirplayRow> rows;
};

// The player starts the loop when the shop opens and plays it round until it closes:
// a play counts for the day when it starts before closing. Rows: the listed commercials
// in their order, then any other commercial of the loop in order of its first play.
AirplayReport airplayReport(const QList<PlayedEntry>& loop,
                            const QList<AirplayCommercial>& commercials, const OpeningHours& hours);

// "<base>.airplay.csv" / ".airplay.html" ("airplay.csv" for an empty base name).
QString airplayCsvName(const QString& baseName);
QString airplayHtmlName(const QString& baseName);

// What the report's heading says besides the table.
struct AirplayHeading {
    QString shop; // the shop's name, or the archive's base name
    QDate date;   // the day the rotation is built for
};

// UTF-8 with a byte-order mark, ";"-separated, a header row, one row per commercial: file,
// from, until, plays per loop, loop length, first play offset (seconds), plays per hour,
// plays per day. Decimal commas, as a spreadsheet set to Russian reads them.
QByteArray airplayCsv(const AirplayReport& report);

// A printable page with the same table, the shop and the day in its heading.
QByteArray airplayHtml(const AirplayReport& report, const AirplayHeading& heading);

} // namespace tarvo
