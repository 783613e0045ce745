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

void say(QString* problem, const QString& text)
{
    if (problem)
        *problem = text;
}

// "12,5": figures as a spreadsheet set to Russian reads them (a point would make a date).
QString decimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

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

// The eight cells of a commercial's row, as both reports show them.
QStringList cells(const AirplayRow& row, double loopSeconds)
{
    const bool timed = loopSeconds >= 0;
    return {QFileInfo(row.source).fileName(),
            row.campaign.from.toString(Qt::ISODate),
            row.campaign.until.toString(Qt::ISODate),
            QString::number(row.playsPerLoop),
            timed ? decimal(loopSeconds, 1) : QString(),
            timed && row.firstOffset >= 0 ? decimal(row.firstOffset, 1) : QString(),
            row.playsPerHour >= 0 ? decimal(row.playsPerHour, 2) : QString(),
            row.playsPerDay >= 0 ? QString::number(row.playsPerDay) : QString()};
}

const QStringList Header = {QStringLiteral("Файл"),           QStringLiteral("Показ с"),
                            QStringLiteral("Показ по"),       QStringLiteral("Выходов за цикл"),
                            QStringLiteral("Длина цикла, с"), QStringLiteral("Первый выход, с"),
                            QStringLiteral("Выходов в час"),  QStringLiteral("Выходов в день")};

QString csvCell(QString text)
{
    // A spreadsheet runs a cell that starts like a formula: a file named "=HYPERLINK(…)"
    // must stay a name, so it gets the apostrophe that marks text.
    static const QString FormulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && FormulaStarts.contains(text.front()))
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
    const int span = ((closes - opens) % Day + Day) % Day;
    return span == 0 ? Day : span; // "00:00-24:00"
}

bool parseOpeningHours(const QString& text, OpeningHours& hours, QString* problem)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,2}):([0-9]{2})\\s*-\\s*([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    const auto time = [&](int hourGroup, bool closing) {
        const int hour = match.captured(hourGroup).toInt();
        const int minute = match.captured(hourGroup + 1).toInt();
        if (minute > 59 || hour > 24 || (hour == 24 && (minute != 0 || !closing)))
            return -1;
        return hour * 3600 + minute * 60;
    };
    const int opens = match.hasMatch() ? time(1, false) : -1;
    const int closes = match.hasMatch() ? time(3, true) : -1;
    if (opens < 0 || closes < 0 || opens == closes) {
        say(problem,
            QStringLiteral("неверные часы работы: %1 (нужно, например, 09:00-21:00)").arg(text));
        return false;
    }
    hours.opens = opens;
    hours.closes = closes;
    return true;
}

QString openingHoursProblem(const QString& text)
{
    OpeningHours hours;
    QString problem;
    return parseOpeningHours(text, hours, &problem) ? QString() : problem;
}

AirplayReport airplayReport(const QList<PlayedEntry>& loop,
                            const QList<AirplayCommercial>& commercials, const OpeningHours& hours)
{
    AirplayReport report;
    report.hours = hours;
    QHash<QString, int> rowOf;
    for (const AirplayCommercial& commercial : commercials) {
        if (rowOf.contains(commercial.path))
            continue;
        rowOf.insert(commercial.path, int(report.rows.size()));
        report.rows << AirplayRow{commercial.path, commercial.campaign};
    }

    // Where each play starts within the loop.
    QList<QList<double>> starts(report.rows.size());
    double offset = 0;
    bool timed = true;
    for (const PlayedEntry& entry : loop) {
        if (entry.type == QLatin1String("R")) {
            if (!rowOf.contains(entry.source)) {
                rowOf.insert(entry.source, int(report.rows.size()));
                report.rows << AirplayRow{entry.source, Campaign{}};
                starts.append(QList<double>());
            }
            const int row = rowOf.value(entry.source);
            ++report.rows[row].playsPerLoop;
            starts[row] << offset;
        }
        if (!(entry.seconds >= 0))
            timed = false;
        else
            offset += entry.seconds;
    }
    // A loop of no length would play every commercial endlessly often: no figure at all.
    if (!timed || !(offset > 0) || !std::isfinite(offset))
        return report;
    report.loopSeconds = offset;

    const int open = hours.seconds();
    const double wholeLoops = std::floor(open / offset);
    const double rest = open - wholeLoops * offset;
    for (int row = 0; row < report.rows.size(); ++row) {
        AirplayRow& figures = report.rows[row];
        figures.firstOffset = starts.at(row).isEmpty() ? -1 : starts.at(row).first();
        double plays = wholeLoops * figures.playsPerLoop;
        for (const double start : starts.at(row))
            plays += start < rest ? 1 : 0;
        if (plays > std::numeric_limits<int>::max())
            continue;
        figures.playsPerDay = int(plays);
        figures.playsPerHour = plays * 3600 / open;
    }
    return report;
}

QString airplayCsvName(const QString& baseName)
{
    const QString base = QFileInfo(baseName).fileName();
    return base.isEmpty() ? QStringLiteral("airplay.csv") : base + QStringLiteral(".airplay.csv");
}

QString airplayHtmlName(const QString& baseName)
{
    const QString base = QFileInfo(baseName).fileName();
    return base.isEmpty() ? QStringLiteral("airplay.html") : base + QStringLiteral(".airplay.html");
}

QByteArray airplayCsv(const AirplayReport& report)
{
    QStringList lines{Header.join(QLatin1Char(';'))};
    for (const AirplayRow& row : report.rows) {
        QStringList line;
        for (const QString& cell : cells(row, report.loopSeconds))
            line << csvCell(cell);
        lines << line.join(QLatin1Char(';'));
    }
    // Spreadsheets take the file for UTF-8 only with the mark; lines end as they expect.
    return QByteArray("\xEF\xBB\xBF") + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QByteArray airplayHtml(const AirplayReport& report, const AirplayHeading& heading)
{
    // People read lengths here in minutes and seconds ("7:00"); the CSV keeps seconds for
    // the spreadsheet to count with.
    const auto length = [](double seconds) { return playTimeText(seconds); };
    constexpr int LoopColumn = 4;
    constexpr int FirstPlayColumn = 5;
    QStringList header = Header;
    header[LoopColumn] = QStringLiteral("Длина цикла, мин:с");
    header[FirstPlayColumn] = QStringLiteral("Первый выход, мин:с");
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
        html += QStringLiteral("Дата: %1<br>\n").arg(heading.date.toString(Qt::ISODate));
    html += QStringLiteral("Часы работы: %1<br>\n").arg(hoursText(report.hours));
    html += report.loopSeconds >= 0
                ? QStringLiteral("Длина цикла: %1</p>\n").arg(length(report.loopSeconds))
                : QStringLiteral("Длина цикла: неизвестна</p>\n");
    html += QStringLiteral("<table>\n<tr>");
    for (const QString& title : header)
        html += QStringLiteral("<th>%1</th>").arg(title.toHtmlEscaped());
    html += QStringLiteral("</tr>\n");
    for (const AirplayRow& row : report.rows) {
        QStringList texts = cells(row, report.loopSeconds);
        if (!texts.at(LoopColumn).isEmpty())
            texts[LoopColumn] = length(report.loopSeconds);
        if (!texts.at(FirstPlayColumn).isEmpty())
            texts[FirstPlayColumn] = length(row.firstOffset);
        html += QStringLiteral("<tr>");
        for (int column = 0; column < texts.size(); ++column)
            html += (column < 3 ? QStringLiteral("<td>%1</td>")
                                : QStringLiteral("<td class=\"number\">%1</td>"))
                        .arg(texts.at(column).toHtmlEscaped());
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html.toUtf8();
}

} // namespace tarvo
