/*
 * Works out how often each commercial plays during a shop's opening hours and writes the result as
 * a CSV table and as an HTML page. The hours are parsed into seconds, the loop's entries are laid
 * end to end to find where each play starts, and the opening time is filled with whole loops plus
 * the start of one more. Both writers take their numbers from the same helper, so they show the
 * same counts. A negative figure means unknown and becomes an empty cell. Titles and cells are
 * matched by position alone, so a column must be added to both in the same place.
 */
#include "jobs/rotation/chain/airplay_report.h"

#include "jobs/engine/made_summary.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace tarvo
{

namespace
{

constexpr int Day = 24 * 3600;

// A caller that does not need the reason may pass null.
void say(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

QString decimal(double value, int decimals)
{
    return airplayDecimal(value, decimals);
}

// Takes seconds from midnight and drops what is left below a minute: 32400 gives "09:00". A
// closing time of 86400 gives "24:00", not "00:00".
QString clock(int seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds % 3600 / 60, 2, 10, QLatin1Char('0'));
}

QString hoursText(const OpeningHours& hours)
{
    return clock(hours.opens) + QStringLiteral("–") + clock(hours.closes);
}

// The figures of a commercial's row, as both reports show them: plays per loop, loop
// length, first play, plays per hour and per day.
QStringList figures(const AirplayRow& row, double loopSeconds)
{
    // Without a loop length the offsets mean nothing, so both cells are left empty. An unknown
    // figure still takes its place in the list: the callers append more cells after these five,
    // and a dropped one would shift them under the wrong titles.
    const bool timed = loopSeconds >= 0;
    return {QString::number(row.playsPerLoop), timed ? decimal(loopSeconds, 1) : QString(),
            timed && row.firstOffset >= 0 ? decimal(row.firstOffset, 1) : QString(),
            row.playsPerHour >= 0 ? decimal(row.playsPerHour, 2) : QString(),
            row.playsPerDay >= 0 ? QString::number(row.playsPerDay) : QString()};
}

// "закончится 2026-12-31" (`date` gives the form), the changes of a row joined.
QString changesText(const QList<CampaignChange>& changes, QString (*date)(const QDate&))
{
    // The caller's date function lets the same wording carry ISO dates in the CSV and readable
    // ones on the page.
    QStringList texts;
    for (const CampaignChange& change : changes)
        texts << (change.kind == CampaignChange::Starts ? QStringLiteral("начнётся %1")
                                                        : QStringLiteral("закончится %1"))
                     .arg(date(change.day));
    return texts.join(QStringLiteral("; "));
}

// An invalid date, as in a campaign open at that end, gives an empty string and so an empty cell.
QString isoDate(const QDate& date)
{
    return date.toString(Qt::ISODate);
}

// The first eight columns are the report's first form; later ones go after them, so a
// spreadsheet built on those columns keeps working.
const QStringList Header = {QStringLiteral("Файл"),
                            QStringLiteral("Показ с"),
                            QStringLiteral("Показ по"),
                            QStringLiteral("Выходов за цикл"),
                            QStringLiteral("Длина цикла, с"),
                            QStringLiteral("Первый выход, с"),
                            QStringLiteral("Выходов в час"),
                            QStringLiteral("Выходов в день"),
                            QStringLiteral("День ротации"),
                            QStringLiteral("Дни недели"),
                            QStringLiteral("Изменение кампании"),
                            QStringLiteral("Путь")};

// The page's own order, with the weekdays next to the dates and neither rotation day nor path.
// airplayHtml retitles two of these columns by index and aligns cells by index, so moving a column
// means changing those numbers too.
const QStringList PageHeader = {QStringLiteral("Файл"),
                                QStringLiteral("Показ с"),
                                QStringLiteral("Показ по"),
                                QStringLiteral("Дни недели"),
                                QStringLiteral("Выходов за цикл"),
                                QStringLiteral("Длина цикла, с"),
                                QStringLiteral("Первый выход, с"),
                                QStringLiteral("Выходов в час"),
                                QStringLiteral("Выходов в день"),
                                QStringLiteral("Изменение кампании")};

QString csvCell(QString text)
{
    // A spreadsheet runs a cell that starts like a formula: a file named "=HYPERLINK(…)"
    // must stay a name, so it gets the apostrophe that marks text. A name that starts with
    // the apostrophe gets one more, so a program reading the file back takes one off.
    static const QString MarkedStarts = QStringLiteral("=+-@\t\r'");
    // Done before the quoting, so the apostrophe lands inside the quotes and is the first
    // character again once a reader has unquoted the cell: =a;b is written as "'=a;b".
    if (!text.isEmpty() && MarkedStarts.contains(text.front()))
        text.prepend(QLatin1Char('\''));
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

int OpeningHours::seconds() const
{
    // The remainder of a negative number is negative in C++, so a day is added before the second
    // one. For 22:00-06:00, 21600 - 79200 is -57600, which becomes 28800, or 8 hours over
    // midnight. The result is never 0, which airplayReport relies on when it divides by it.
    const int span = ((closes - opens) % Day + Day) % Day;
    return span == 0 ? Day : span; // "00:00-24:00"
}

// Writes to `hours` only on success, so a refused text leaves the caller's value as it was. A
// closing time earlier than the opening one is accepted and means closing after midnight. Equal
// times are refused, because seconds() would count them as a whole day.
bool parseOpeningHours(const QString& text, OpeningHours& hours, QString* problem)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2})\\s*-\\s*([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    // Takes the group of the hour; the minutes are the group after it. A time out of range gives
    // -1.
    const auto time = [&](int hourGroup, bool closing) {
        const int hour = match.captured(hourGroup).toInt();
        const int minute = match.captured(hourGroup + 1).toInt();
        // 24:00 is accepted as a closing time only; 24:30, or opening at 24:00, is not.
        if (minute > 59 || hour > 24 || (hour == 24 && (minute != 0 || !closing)))
            return -1;
        return hour * 3600 + minute * 60;
    };
    const int opens = match.hasMatch() ? time(1, false) : -1;
    const int closes = match.hasMatch() ? time(3, true) : -1;
    if (opens < 0 || closes < 0 || opens == closes) {
        say(problem,
            QStringLiteral("неверные часы работы: %1 (нужно ЧЧ:ММ-ЧЧ:ММ от 00:00 до 24:00, "
                           "например 09:00-21:00)")
                .arg(text));
        return false;
    }
    hours.opens = opens;
    hours.closes = closes;
    return true;
}

// Runs the real parse and discards the hours, so this check cannot disagree with
// parseOpeningHours. An empty result means the text is accepted.
QString openingHoursProblem(const QString& text)
{
    OpeningHours hours;
    QString problem;
    return parseOpeningHours(text, hours, &problem) ? QString() : problem;
}

// Lists the days soon after `day` on which a rotation built for `day` stops matching the campaign.
// A date that is not valid leaves that end open and is never reported. A short campaign can give
// both changes, the start first.
QList<CampaignChange> campaignChanges(const Campaign& campaign, const QDate& day)
{
    QList<CampaignChange> changes;
    if (!day.isValid())
        return changes;
    // Suppose the rotation is for the 10th and the last day is the 17th. A start from the 11th to
    // the 17th is reported; one on the 10th is already in the rotation. An end from the 10th to
    // the 16th is reported, since the campaign still plays on its final day and is gone the day
    // after.
    const QDate lastDay = day.addDays(DaysAfterRotation);
    if (campaign.from.isValid() && campaign.from > day && campaign.from <= lastDay)
        changes << CampaignChange{CampaignChange::Starts, campaign.from};
    // Ending on the week's last day changes nothing within it.
    if (campaign.until.isValid() && campaign.until >= day && campaign.until < lastDay)
        changes << CampaignChange{CampaignChange::Ends, campaign.until};
    return changes;
}

// Accepts a full path and shows only the file name. Both values go through one arg() call, so a
// "%2" inside a file name is not taken for the place of the date.
QString campaignChangeText(const QString& commercial, const CampaignChange& change)
{
    return (change.kind == CampaignChange::Starts
                ? QStringLiteral("кампания «%1» начнётся %2: ротация изменится")
                : QStringLiteral("кампания «%1» закончится %2: ротация изменится"))
        .arg(QFileInfo(commercial).fileName(), readableDate(change.day));
}

// QString::number ignores the locale and writes a point, so this replacement works the same on
// every machine. The number of decimals is fixed: 7.5 with two gives "7,50".
QString airplayDecimal(double value, int decimals)
{
    // A point would make a spreadsheet set to Russian read a date.
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// An empty list of days means that the campaign runs every day, so all seven are passed on in its
// place.
QString airplayWeekdays(const Campaign& campaign)
{
    return campaignDaysText(campaign.days.isEmpty() ? QList<int>{1, 2, 3, 4, 5, 6, 7}
                                                    : campaign.days);
}

// Each row ends with CR LF, the last one included. Line ends inside a cell stay as they are, since
// csvCell has put that cell in quotes.
QByteArray airplayCsvText(const QList<QStringList>& rows)
{
    QStringList lines;
    for (const QStringList& row : rows) {
        QStringList line;
        for (const QString& cell : row)
            line << csvCell(cell);
        lines << line.join(QLatin1Char(';'));
    }
    // Spreadsheets take the file for UTF-8 only with the mark; lines end as they expect.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

// A row's index links three containers: `rowOf` finds it by path, `report.rows` holds its figures
// and `starts` its plays, so the containers must grow together. The listed commercials come first,
// in their given order, and keep their rows even when the loop never plays them.
AirplayReport airplayReport(const QList<PlayedEntry>& loop,
                            const QList<AirplayCommercial>& commercials, const OpeningHours& hours,
                            const QDate& date)
{
    AirplayReport report;
    report.hours = hours;
    report.date = date;
    QHash<QString, int> rowOf;
    for (const AirplayCommercial& commercial : commercials) {
        // For a path listed twice the first campaign counts; a second row would have no plays of
        // its own.
        if (rowOf.contains(commercial.path))
            continue;
        rowOf.insert(commercial.path, int(report.rows.size()));
        AirplayRow row{commercial.path, commercial.campaign};
        row.changes = campaignChanges(commercial.campaign, date);
        report.rows << row;
    }

    // Where each play starts within the loop.
    QList<QList<double>> starts(report.rows.size());
    double offset = 0;
    bool timed = true;
    for (const PlayedEntry& entry : loop) {
        // Only these entries are counted as commercials; the others just move the offset on.
        if (entry.type == QLatin1String("R")) {
            // A commercial that plays without being listed still gets a row, with an empty
            // campaign, after the listed ones. `starts` gets its list at the same moment, or the
            // index below would run past its end.
            if (!rowOf.contains(entry.source)) {
                rowOf.insert(entry.source, int(report.rows.size()));
                report.rows << AirplayRow{entry.source, Campaign{}};
                starts.append(QList<double>());
            }
            const int row = rowOf.value(entry.source);
            ++report.rows[row].playsPerLoop;
            starts[row] << offset;
        }
        // Written as a negation so that NaN counts as unknown too, which `entry.seconds < 0` would
        // miss. The walk goes on after an unknown length, because the plays per loop can still be
        // counted.
        if (!(entry.seconds >= 0))
            timed = false;
        else
            offset += entry.seconds;
    }
    // A loop of no length would play every commercial endlessly often: no figure at all.
    if (!timed || !(offset > 0) || !std::isfinite(offset))
        return report;
    // Set only once the length is known, positive and finite. The return above leaves the counts
    // per loop filled in and the timed figures unset.
    report.loopSeconds = offset;

    // The loop is taken to start at opening time and to run without gaps. Open for 36000 s with a
    // loop of 420 s, the shop hears 85 whole loops, and 300 s remain for the beginning of another.
    const int open = hours.seconds();
    const double wholeLoops = std::floor(open / offset);
    const double rest = open - wholeLoops * offset;
    for (int row = 0; row < report.rows.size(); ++row) {
        AirplayRow& figures = report.rows[row];
        figures.firstOffset = starts.at(row).isEmpty() ? -1 : starts.at(row).first();
        // Continuing that example, a commercial starting at 0 and 310 s gets 85 × 2 = 170 plays,
        // plus one for the start at 0, which falls before 300: 171 a day and 17.1 an hour. A play
        // that starts before closing counts even if closing cuts it short; one starting exactly at
        // closing does not. The sum is a double, so a very short loop cannot overflow an int here.
        double plays = wholeLoops * figures.playsPerLoop;
        for (const double start : starts.at(row))
            plays += start < rest ? 1 : 0;
        // Too many plays to fit an int: the day and hour figures stay unset, while the first
        // play's offset is kept.
        if (plays > std::numeric_limits<int>::max())
            continue;
        figures.playsPerDay = int(plays);
        figures.playsPerHour = plays * 3600 / open;
    }
    return report;
}

// Drops any folder but keeps an extension: "out/shop.m3u" gives "shop.m3u.airplay.csv". A name
// that is empty or ends in a slash leaves nothing to build on and gets the plain name.
QString airplayCsvName(const QString& baseName)
{
    const QString base = QFileInfo(baseName).fileName();
    return base.isEmpty() ? QStringLiteral("airplay.csv") : base + QStringLiteral(".airplay.csv");
}

// Follows the same rule as airplayCsvName, so both reports made from one base name differ only in
// their ending.
QString airplayHtmlName(const QString& baseName)
{
    const QString base = QFileInfo(baseName).fileName();
    return base.isEmpty() ? QStringLiteral("airplay.html") : base + QStringLiteral(".airplay.html");
}

QStringList airplayCsvHeader()
{
    return Header;
}

QByteArray airplayCsv(const AirplayReport& report)
{
    QList<QStringList> rows{Header};
    // Three cells, the five figures and four more fill the twelve titles in order. The full path
    // goes last, which tells apart two commercials with the same file name in different folders.
    for (const AirplayRow& row : report.rows)
        rows << QStringList{QFileInfo(row.source).fileName(), isoDate(row.campaign.from),
                            isoDate(row.campaign.until)} +
                    figures(row, report.loopSeconds) +
                    QStringList{isoDate(report.date), airplayWeekdays(row.campaign),
                                changesText(row.changes, isoDate), row.source};
    return airplayCsvText(rows);
}

QByteArray airplayHtml(const AirplayReport& report, const AirplayHeading& heading)
{
    // People read lengths here in minutes and seconds ("7:00"); the CSV keeps seconds for
    // the spreadsheet to count with.
    const auto length = [](double seconds) { return playTimeText(seconds); };
    // Indexes from 0 into PageHeader. The cells of a row are built in the same order, so they
    // serve both for the titles here and for the values below.
    constexpr int LoopColumn = 5;
    constexpr int FirstPlayColumn = 6;
    QStringList header = PageHeader;
    header[LoopColumn] = QStringLiteral("Длина цикла, мин:с");
    header[FirstPlayColumn] = QStringLiteral("Первый выход, мин:с");
    // Escaped once here, as it goes into both the title and the body. Other text from outside is
    // escaped where it is inserted.
    const QString shop = heading.shop.toHtmlEscaped();
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Эфирная справка — %1</title>\n<style>\n"
                       "body { font-family: sans-serif; margin: 2em; }\n"
                       "table { border-collapse: collapse; }\n"
                       "th, td { border: 1px solid #444; padding: 0.3em 0.6em; }\n"
                       "td.number { text-align: right; }\n"
                       "@media print { body { margin: 0; } }\n"
                       "</style>\n</head>\n<body>\n<h1>Эфирная справка</h1>\n"
                       "<p>Магазин: <b>%1</b><br>\n")
            .arg(shop);
    if (heading.date.isValid())
        html += QStringLiteral("Дата: %1<br>\n").arg(readableDate(heading.date));
    html += QStringLiteral("Часы работы: %1<br>\n").arg(hoursText(report.hours));
    html += report.loopSeconds >= 0
                ? QStringLiteral("Длина цикла: %1</p>\n").arg(length(report.loopSeconds))
                : QStringLiteral("Длина цикла: неизвестна</p>\n");
    html += QStringLiteral("<table>\n<tr>");
    for (const QString& title : header)
        html += QStringLiteral("<th>%1</th>").arg(title.toHtmlEscaped());
    html += QStringLiteral("</tr>\n");
    QStringList changes;
    for (const AirplayRow& row : report.rows) {
        // Four cells, the five figures and the changes make ten, one for each title of the page.
        QStringList texts =
            QStringList{QFileInfo(row.source).fileName(), readableDate(row.campaign.from),
                        readableDate(row.campaign.until), airplayWeekdays(row.campaign)} +
            figures(row, report.loopSeconds) + QStringList{changesText(row.changes, readableDate)};
        // An empty cell marks an unknown value and stays empty; only a known one is rewritten from
        // seconds, so a negative length is never formatted.
        if (!texts.at(LoopColumn).isEmpty())
            texts[LoopColumn] = length(report.loopSeconds);
        if (!texts.at(FirstPlayColumn).isEmpty())
            texts[FirstPlayColumn] = length(row.firstOffset);
        html += QStringLiteral("<tr>");
        // The first four columns and the last hold text; the figures between them are aligned
        // right.
        for (int column = 0; column < texts.size(); ++column)
            html += (column < 4 || column == texts.size() - 1
                         ? QStringLiteral("<td>%1</td>")
                         : QStringLiteral("<td class=\"number\">%1</td>"))
                        .arg(texts.at(column).toHtmlEscaped());
        html += QStringLiteral("</tr>\n");
        // The same changes are gathered as full sentences for the list under the table, which is
        // left out when no campaign changes.
        for (const CampaignChange& change : row.changes)
            changes << campaignChangeText(row.source, change);
    }
    html += QStringLiteral("</table>\n");
    if (!changes.isEmpty()) {
        html += QStringLiteral("<p>Ротация собрана на один день; в ближайшие дни:</p>\n<ul>\n");
        // Escaped here because campaignChangeText returns plain text with the file name in it.
        for (const QString& change : changes)
            html += QStringLiteral("<li>%1</li>\n").arg(change.toHtmlEscaped());
        html += QStringLiteral("</ul>\n");
    }
    if (!heading.deadAir.isEmpty()) {
        html += QStringLiteral("<p>Тишина внутри треков:</p>\n<ul>\n");
        // These lines come ready-made from the heading and are only escaped, not checked against
        // the rows.
        for (const QString& line : heading.deadAir)
            html += QStringLiteral("<li>%1</li>\n").arg(line.toHtmlEscaped());
        html += QStringLiteral("</ul>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    // Must stay UTF-8, the charset that the page's head declares.
    return html.toUtf8();
}

} // namespace tarvo
