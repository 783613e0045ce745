#include "jobs/rotation/chain/shops_run.h"

#include "jobs/engine/made_summary.h"
#include "jobs/job_table.h"
#include "jobs/rotation/rotation_build.h"

namespace tarvo
{

namespace
{

const QString Built = QStringLiteral("собрано");

// The first failure in a line, and how many more there were.
QString failureText(const JobReport& report)
{
    if (report.failures.isEmpty())
        return report.cancelled ? QStringLiteral("остановлено") : QString();
    const JobFailure& failure = report.failures.first();
    const QString words = failure.words.trimmed().section(QLatin1Char('\n'), -1);
    QString text = failure.step + (words.isEmpty() ? QString() : QStringLiteral(": ") + words);
    if (report.failures.size() > 1)
        text += QStringLiteral(" (и ещё ошибок: %1)").arg(report.failures.size() - 1);
    return text;
}

} // namespace

JobRequest shopRequest(const Shop& shop, const QString& date, QString* problem)
{
    JobRequest request;
    request.set(QStringLiteral("out-dir"), shop.outputDir);
    request.set(QStringLiteral("name"), shop.baseName.isEmpty() ? shop.name : shop.baseName);
    if (shop.loose)
        request.set(QStringLiteral("loose"), QStringLiteral("1"));
    for (const QString& music : shop.music) {
        const QStringList files = shopFiles(music, problem);
        if (files.isEmpty())
            return {};
        request.values[QStringLiteral("music")] << files;
    }
    for (const ShopCommercial& commercial : shop.commercials) {
        const QStringList files = shopFiles(commercial.path, problem);
        if (files.isEmpty())
            return {};
        for (const QString& file : files) {
            request.values[QStringLiteral("ad")] << file;
            request.values[QStringLiteral("ad-campaign")] << campaignField(commercial.campaign);
        }
    }
    const QList<std::pair<QString, QString>> rule{
        {QStringLiteral("every"), shop.every},
        {QStringLiteral("every-minutes"), shop.everyMinutes},
        {QStringLiteral("artist-gap"), shop.artistGap},
        {QStringLiteral("hours"), shop.hours},
        {QStringLiteral("date"), date}};
    for (const auto& [key, value] : rule) {
        if (!value.isEmpty())
            request.set(key, value);
    }
    request.set(RotationShop, shop.name);
    // Fixed names, the previous rotation replaced, nothing written when nothing changed.
    request.set(RotationReplace, QStringLiteral("1"));
    return request;
}

JobReport runShops(const QList<Shop>& shops, const QString& date, const AppSettings& settings,
                   JobContext& context, QList<ShopResult>* results)
{
    JobReport report;
    report.title = RotationCaption;
    report.total = int(shops.size());
    QList<ShopResult> made;
    const JobDefinition rotation = rotationJob();
    for (const Shop& shop : shops) {
        ShopResult result;
        result.shop = shop.name;
        result.result = shop.problem;
        JobReport built;
        if (context.cancelled()) {
            result.result = QStringLiteral("остановлено");
        } else if (result.result.isEmpty()) {
            context.Status(QStringLiteral("Магазин «%1»").arg(shop.name), -1, -1);
            const JobRequest request = shopRequest(shop, date, &result.result);
            const PreparedJob prepared =
                result.result.isEmpty()
                    ? prepareJob(rotation, withDefaults(rotation, request, settings))
                    : PreparedJob{};
            if (result.result.isEmpty())
                result.result = prepared.refusal;
            if (result.result.isEmpty()) {
                // Each shop in an empty temporary folder, as each job starts in one.
                context.temp().ClearAppTemp();
                built = prepared.pipeline(context);
                result.built = built.succeeded();
                result.unchanged = result.built && built.successText == RotationUnchanged;
                result.result = result.unchanged ? RotationUnchanged
                                : result.built   ? Built
                                                 : failureText(built);
            }
        }
        double seconds = 0;
        for (const MadeOutput& output : built.outputs) {
            if (output.kind.isEmpty())
                continue;
            ++result.entries;
            seconds = seconds >= 0 && output.seconds >= 0 ? seconds + output.seconds : -1;
        }
        result.loopSeconds = result.entries > 0 ? seconds : -1;

        report.journalLines << built.journalLines;
        report.files << built.files;
        // One run says what happened in every shop: each notice names its shop.
        for (const QString& notice : built.notices)
            report.notices << QStringLiteral("%1: %2").arg(shop.name, notice);
        report.preparedInputs += built.preparedInputs;
        report.cachedInputs += built.cachedInputs;
        if (result.built)
            ++report.done;
        else if (built.cancelled || result.result == QLatin1String("остановлено"))
            report.cancelled = true;
        else
            report.failures << JobFailure{shop.name, QStringLiteral("ротация магазина"), -1,
                                          result.result};
        made << result;
    }
    report.note = shopsTable(made).join(QLatin1Char('\n'));
    report.successText = QStringLiteral("Собраны ротации всех магазинов: %1").arg(made.size());
    if (results)
        *results = made;
    return report;
}

JobDefinition rotationsJob()
{
    JobDefinition job;
    job.command = RotationsCommand;
    job.caption = RotationCaption;
    job.summary = QStringLiteral("ротации всех магазинов файла одна за другой, со сводкой "
                                 "(формат файла — в man tarvo-cli)");
    job.filesName = QStringLiteral("ФАЙЛ_МАГАЗИНОВ");
    job.options = {*rotationJob().option(QStringLiteral("date"))};
    job.prepare = [](const JobRequest& request) {
        PreparedJob prepared;
        if (request.files.size() > 1) {
            prepared.refusal = QStringLiteral("нужен один файл магазинов");
            prepared.subject = request.files.join(QStringLiteral(", "));
            return prepared;
        }
        if (request.files.isEmpty())
            return prepared; // the job table's rule for a job given no files
        const ShopsFile shops = readShopsFile(request.files.first());
        if (!shops.problem.isEmpty()) {
            prepared.refusal = shops.problem;
            prepared.subject = request.files.first();
            return prepared;
        }
        for (const Shop& shop : shops.shops) {
            if (!shop.loose && shop.problem.isEmpty()) {
                prepared.tools = {Tool::Zip};
                break;
            }
        }
        prepared.pipeline = [shops = shops.shops, date = request.value(QStringLiteral("date")),
                             settings = request.settings](JobContext& context) {
            return runShops(shops, date, settings, context);
        };
        return prepared;
    };
    return job;
}

QStringList shopsTable(const QList<ShopResult>& results)
{
    QList<QStringList> rows{{QStringLiteral("Магазин"), QStringLiteral("Записей"),
                             QStringLiteral("Цикл"), QStringLiteral("Итог")}};
    for (const ShopResult& result : results)
        rows << QStringList{result.shop, QString::number(result.entries),
                            result.loopSeconds >= 0 ? playTimeText(result.loopSeconds)
                                                    : QStringLiteral("—"),
                            result.result};
    QList<qsizetype> widths(3, 0);
    for (const QStringList& row : rows)
        for (int column = 0; column < 3; ++column)
            widths[column] = std::max(widths[column], row.at(column).size());
    QStringList lines;
    for (const QStringList& row : rows) {
        lines << row.at(0).leftJustified(widths[0]) + QStringLiteral("  ") +
                     row.at(1).rightJustified(widths[1]) + QStringLiteral("  ") +
                     row.at(2).rightJustified(widths[2]) + QStringLiteral("  ") + row.at(3);
    }
    return lines;
}

} // namespace tarvo
