#include "jobs/rotation/chain/chain_airplay.h"

#include "jobs/rotation/chain/airplay_report.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tarvo
{

namespace
{

// A shop's report is a few rows per commercial; anything far larger is not one.
constexpr qint64 LargestShopReport = 16 * 1024 * 1024;

const QString ChainTotal = QStringLiteral("Итого по сети");

// A commercial is its file: two files of one name in different folders are two commercials
// (a report written before it named the path: by its name).
QString commercialKey(const ShopAirplayRow& row)
{
    return row.path.isEmpty() ? row.name : row.path;
}

// "2026-12-01" → "01.12.2026"; anything else as written.
QString readable(const QString& isoDate)
{
    const QDate date = QDate::fromString(isoDate, Qt::ISODate);
    return date.isValid() ? readableDate(date) : isoDate;
}

struct TableRow {
    QString commercial;
    QString shop; // ChainTotal for a commercial's total
    QString from;
    QString until;
    QString weekdays;
    QString perLoop;
    QString perDay;
    QString path;
};

// Each commercial, in the order the chain first plays it, its shops in the file's order,
// then its total.
QList<TableRow> tableRows(const ChainAirplay& chain)
{
    QStringList order;
    for (const ChainShopAirplay& shop : chain.shops)
        for (const ShopAirplayRow& row : shop.rows)
            if (!order.contains(commercialKey(row)))
                order << commercialKey(row);
    const auto count = [](int value) { return value >= 0 ? QString::number(value) : QString(); };
    QList<TableRow> table;
    for (const QString& key : order) {
        QString name;
        qint64 perDay = 0;
        bool known = true;
        for (const ChainShopAirplay& shop : chain.shops) {
            for (const ShopAirplayRow& row : shop.rows) {
                if (commercialKey(row) != key)
                    continue;
                name = row.name;
                table << TableRow{row.name,
                                  shop.shop,
                                  row.from,
                                  row.until,
                                  row.weekdays,
                                  count(row.playsPerLoop),
                                  count(row.playsPerDay),
                                  row.path};
                known = known && row.playsPerDay >= 0;
                perDay += std::max(row.playsPerDay, 0);
            }
        }
        table << TableRow{name,
                          ChainTotal,
                          {},
                          {},
                          {},
                          {},
                          known ? QString::number(perDay) : QString(),
                          key == name ? QString() : key};
    }
    return table;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* problem)
{
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *problem = QStringLiteral("не удалось записать %1: %2").arg(path, file.errorString());
    return false;
}

} // namespace

bool addShopAirplay(ChainAirplay& chain, const QString& shop, const QString& airplayCsv,
                    const QString& why)
{
    const auto leaveOut = [&](const QString& reason) {
        chain.without << QStringLiteral("«%1»: %2").arg(shop, reason);
    };
    if (airplayCsv.isEmpty()) {
        leaveOut(why);
        return true;
    }
    QFile file(airplayCsv);
    if (!file.open(QIODevice::ReadOnly)) {
        leaveOut(QStringLiteral("не удалось прочитать %1: %2").arg(airplayCsv, file.errorString()));
        return false;
    }
    if (file.size() > LargestShopReport) {
        leaveOut(QStringLiteral("%1 слишком велик для эфирной справки").arg(airplayCsv));
        return false;
    }
    ChainShopAirplay figures{shop, {}};
    QString problem;
    if (!readAirplayCsv(file.readAll(), figures.rows, &problem)) {
        leaveOut(QStringLiteral("%1: %2").arg(airplayCsv, problem));
        return false;
    }
    chain.shops << figures;
    return true;
}

QString deliveredAirplayCsv(const QStringList& files)
{
    for (const QString& file : files) {
        if (QFileInfo(file).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
            return file;
    }
    return {};
}

QByteArray chainAirplayCsv(const ChainAirplay& chain)
{
    const QString day = chain.date.toString(Qt::ISODate);
    QList<QStringList> rows{{QStringLiteral("Ролик"), QStringLiteral("Магазин"),
                             QStringLiteral("Показ с"), QStringLiteral("Показ по"),
                             QStringLiteral("Дни недели"), QStringLiteral("День ротации"),
                             QStringLiteral("Выходов за цикл"), QStringLiteral("Выходов в день"),
                             QStringLiteral("Путь")}};
    for (const TableRow& row : tableRows(chain))
        rows << QStringList{row.commercial, row.shop,   row.from, row.until, row.weekdays, day,
                            row.perLoop,    row.perDay, row.path};
    return airplayCsvText(rows);
}

QByteArray chainAirplayHtml(const ChainAirplay& chain)
{
    QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\">\n"
                       "<title>Эфирная справка сети — %1</title>\n<style>\n"
                       "body { font-family: sans-serif; margin: 2em; }\n"
                       "table { border-collapse: collapse; }\n"
                       "th, td { border: 1px solid #444; padding: 0.3em 0.6em; }\n"
                       "td.number { text-align: right; }\n"
                       "tr.total td { font-weight: bold; }\n"
                       "@media print { body { margin: 0; } }\n"
                       "</style>\n</head>\n<body>\n<h1>Эфирная справка сети</h1>\n"
                       "<p>Файл магазинов: <b>%1</b><br>\nДата: %2</p>\n<table>\n<tr>")
            .arg(chain.shopsFile.toHtmlEscaped(), readableDate(chain.date));
    for (const char* title : {"Ролик", "Магазин", "Показ с", "Показ по", "Дни недели",
                              "Выходов за цикл", "Выходов в день"})
        html += QStringLiteral("<th>%1</th>").arg(QString::fromUtf8(title));
    html += QStringLiteral("</tr>\n");
    for (const TableRow& row : tableRows(chain)) {
        const QStringList texts{row.commercial,      row.shop,     readable(row.from),
                                readable(row.until), row.weekdays, row.perLoop,
                                row.perDay};
        html += row.shop == ChainTotal ? QStringLiteral("<tr class=\"total\">")
                                       : QStringLiteral("<tr>");
        for (int column = 0; column < texts.size(); ++column)
            html += (column < 5 ? QStringLiteral("<td>%1</td>")
                                : QStringLiteral("<td class=\"number\">%1</td>"))
                        .arg(texts.at(column).toHtmlEscaped());
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n");
    if (!chain.without.isEmpty()) {
        html += QStringLiteral("<p>Магазины не в справке:</p>\n<ul>\n");
        for (const QString& shop : chain.without)
            html += QStringLiteral("<li>%1</li>\n").arg(shop.toHtmlEscaped());
        html += QStringLiteral("</ul>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

QString chainAirplayCsvPath(const QString& shopsFile)
{
    const QFileInfo file(shopsFile);
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
           QStringLiteral(".airplay.csv");
}

QString chainAirplayHtmlPath(const QString& shopsFile)
{
    const QFileInfo file(shopsFile);
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() +
           QStringLiteral(".airplay.html");
}

QStringList writeChainAirplay(const ChainAirplay& chain, const QString& shopsFile, QString* problem)
{
    const QStringList paths{chainAirplayCsvPath(shopsFile), chainAirplayHtmlPath(shopsFile)};
    if (!writeWhole(paths.at(0), chainAirplayCsv(chain), problem) ||
        !writeWhole(paths.at(1), chainAirplayHtml(chain), problem))
        return {};
    return paths;
}

} // namespace tarvo
