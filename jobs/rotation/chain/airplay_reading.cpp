/*
 * Turns the bytes of an airplay CSV back into rows in two passes. The text is first split into
 * lines of unquoted cells, then the first line is searched for the column titles and each later
 * line is read by the positions found. The order of the columns therefore does not matter, and a
 * report lacking the optional ones still reads. The caller's rows are cleared only after the
 * header is accepted, so a refused text leaves them untouched.
 */
#include "jobs/rotation/chain/airplay_reading.h"

#include <QStringList>

namespace tarvo
{

namespace
{

// The cells of each line; a quoted cell may hold ";", quotes doubled and line ends.
QList<QStringList> csvLines(const QString& text)
{
    QList<QStringList> lines;
    QStringList line;
    QString cell;
    bool quoted = false;
    const auto endCell = [&] {
        // airplayCsv marks a cell that starts like a formula, or with the mark itself,
        // with an apostrophe.
        static const QString MarkedStarts = QStringLiteral("=+-@\t\r'");
        // A lone apostrophe stays, and so does one before an ordinary character: "'=A1" gives
        // "=A1", while "'abc" is kept whole.
        if (cell.size() > 1 && cell.front() == QLatin1Char('\'') &&
            MarkedStarts.contains(cell.at(1)))
            cell.remove(0, 1);
        line << cell;
        cell.clear();
    };
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        // Inside quotes only a quote is special. Of a doubled one, the second is taken and skipped
        // over, so "a""b;c" in quotes gives one cell, a"b;c.
        if (quoted) {
            if (c != QLatin1Char('"'))
                cell += c;
            else if (at + 1 < text.size() && text.at(at + 1) == QLatin1Char('"'))
                cell += text.at(++at);
            else
                quoted = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(';')) {
            endCell();
        } else if (c == QLatin1Char('\n')) {
            endCell();
            lines << line;
            line.clear();
        } else if (c != QLatin1Char('\r')) {
            cell += c;
        }
    }
    // Keeps a last line that has no line end. After a final line end both are empty, so no extra
    // line appears.
    if (!cell.isEmpty() || !line.isEmpty()) {
        endCell();
        lines << line;
    }
    return lines;
}

// A count as written; -1 for an empty cell or anything else.
int countIn(const QString& cell)
{
    // toInt also fails on an empty cell, which keeps an unknown count apart from a written 0.
    bool number = false;
    const int count = cell.toInt(&number);
    return number && count >= 0 ? count : -1;
}

} // namespace

bool readAirplayCsv(const QByteArray& bytes, QList<ShopAirplayRow>& rows, QString* problem)
{
    QByteArray text = bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const QList<QStringList> lines = csvLines(QString::fromUtf8(text));
    const QStringList header = lines.value(0);
    const auto column = [&header](const char* title) {
        return header.indexOf(QString::fromUtf8(title));
    };
    const qsizetype name = column("Файл");
    const qsizetype perLoop = column("Выходов за цикл");
    const qsizetype perDay = column("Выходов в день");
    if (name < 0 || perLoop < 0 || perDay < 0) {
        if (problem)
            *problem = QStringLiteral("это не эфирная справка: нет столбцов «Файл», «Выходов за "
                                      "цикл» и «Выходов в день»");
        return false;
    }
    const qsizetype path = column("Путь");
    const qsizetype from = column("Показ с");
    const qsizetype until = column("Показ по");
    const qsizetype weekdays = column("Дни недели");
    rows.clear();
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QStringList& line = lines.at(index);
        if (line.size() == 1 && line.first().isEmpty())
            continue; // an empty line
        ShopAirplayRow row;
        row.name = line.value(name);
        row.path = path >= 0 ? line.value(path) : QString();
        row.from = from >= 0 ? line.value(from) : QString();
        row.until = until >= 0 ? line.value(until) : QString();
        row.weekdays = weekdays >= 0 ? line.value(weekdays) : QString();
        // value() gives an empty cell past the end of a short line, so its missing counts become
        // -1 and the row is still kept.
        row.playsPerLoop = countIn(line.value(perLoop));
        row.playsPerDay = countIn(line.value(perDay));
        rows << row;
    }
    return true;
}

} // namespace tarvo
