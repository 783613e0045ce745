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

// A campaign that starts or ends within the days after the rotation's day: a rotation
// built for that day and carried for a week (a stick taken to the shop) is not right on
// every day it plays.
struct CampaignChange {
    enum Kind { Starts, Ends };
    Kind kind = Starts;
    QDate day; // the campaign's first day, or its last
};

// How many days after its day a rotation may still be playing: a week's.
inline constexpr int DaysAfterRotation = 6;

// The changes of `campaign` that fall in the days after `day`: it starts on one of them, or
// its last day is `day` or one of them but the last (after that day it stops).
QList<CampaignChange> campaignChanges(const Campaign& campaign, const QDate& day);

// "кампания «зима.mp3» закончится 31.12.2026: ротация изменится"
QString campaignChangeText(const QString& commercial, const CampaignChange& change);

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
    double firstOffset = -1;            // seconds from the loop's start to its first play; -1: none
    int playsPerDay = -1;               // plays that start while the shop is open; -1: not known
    double playsPerHour = -1;           // playsPerDay over the open hours; -1: not known
    QList<CampaignChange> changes = {}; // within the days after the report's day
};

struct AirplayReport {
    double loopSeconds = -1; // -1 when a file's length is not known
    OpeningHours hours;
    QDate date; // the day the rotation is for; invalid: not known
    QList<AirplayRow> rows;
};

// The player starts the loop when the shop opens and plays it round until it closes:
// a play counts for the day when it starts before closing. Rows: the listed commercials
// in their order, then any other commercial of the loop in order of its first play. With
// `date`, each row names its campaign's changes in the days after it.
AirplayReport airplayReport(const QList<PlayedEntry>& loop,
                            const QList<AirplayCommercial>& commercials, const OpeningHours& hours,
                            const QDate& date = {});

// "<base>.airplay.csv" / ".airplay.html" ("airplay.csv" for an empty base name).
QString airplayCsvName(const QString& baseName);
QString airplayHtmlName(const QString& baseName);

// What the report's heading says besides the table.
struct AirplayHeading {
    QString shop; // the shop's name, or the archive's base name
    QDate date;   // the day the rotation is built for
    // Dead air inside the loop's files, one line each ("«Трек 9.mp3»: тишина 1:12 с 3:41").
    QStringList deadAir = {};
};

// UTF-8 with a byte-order mark, ";"-separated, a header row, one row per commercial: file,
// from, until, plays per loop, loop length, first play offset (seconds), plays per hour,
// plays per day, then (added later, so after them) the rotation's day, the weekdays, the
// campaign's change in the days after, the file's full path. Decimal commas, as a
// spreadsheet set to Russian reads them; ISO dates.
QByteArray airplayCsv(const AirplayReport& report);

// The CSV's column titles, as airplayCsv writes them.
QStringList airplayCsvHeader();

// A printable page with the same table, the shop and the day in its heading, dates as a
// person reads them, each campaign's change said under the table, then the dead air.
QByteArray airplayHtml(const AirplayReport& report, const AirplayHeading& heading);

// The CSV conventions of the reports, for every one of them: the byte-order mark, cells
// separated by ";" and quoted where they must be, a cell that starts like a formula kept
// as text, CR LF line ends.
QByteArray airplayCsvText(const QList<QStringList>& rows);

// "12,5": a figure as a spreadsheet set to Russian reads it.
QString airplayDecimal(double value, int decimals);

// "пн–пт"; "пн–вс" for a campaign without weekdays.
QString airplayWeekdays(const Campaign& campaign);

} // namespace tarvo
