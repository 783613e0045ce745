/*
 * Builds the rotations of many shops in turn by making each shop into a request for the
 * single-rotation job, running that job's pipeline, and folding the outcomes into one report.
 * rotationsJob reads the shops file while preparing; the pipeline it returns calls runShops and
 * then, unless stopped, addChainAirplay, which needs the results runShops collected. Inside
 * runShops the text `result.result` is the gate: it starts as the section's own problem, and a
 * step towards the build is taken only while it is empty. A shop that fails does not keep the next
 * from being built, while a stop marks the remaining ones as stopped.
 */
#include "jobs/rotation/chain/shops_run.h"

#include "jobs/common/level_targets.h"

#include "jobs/engine/made_summary.h"
#include "jobs/job_table.h"
#include "jobs/rotation/chain/chain_airplay.h"
#include "jobs/rotation/chain/rotation_in_place.h"
#include "jobs/rotation/rotation_build.h"

#include <QFileInfo>

namespace tarvo
{

namespace
{

const QString Built = QStringLiteral("собрано");
// Not just words for the table: runShops compares a shop's result with this text to tell a stop
// from a failure.
const QString Stopped = QStringLiteral("остановлено");

// The first failure in a line, and how many more there were.
QString failureText(const JobReport& report)
{
    // A stop is named only when nothing failed; a build that was stopped and also has failures
    // shows the first failure instead.
    if (report.failures.isEmpty())
        return report.cancelled ? Stopped : QString();
    const JobFailure& failure = report.failures.first();
    // Only the last line of the words is kept, after trimming so that a final line break does not
    // leave it empty: "reading\nno space\n" gives "no space". The full words go to the run's
    // details through failureWords.
    const QString words = failure.words.trimmed().section(QLatin1Char('\n'), -1);
    QString text = failure.step + (words.isEmpty() ? QString() : QStringLiteral(": ") + words);
    if (report.failures.size() > 1)
        text += QStringLiteral(" (и ещё ошибок: %1)").arg(report.failures.size() - 1);
    return text;
}

// The tools' own words on each failure of a shop's build, for the run's details.
QString failureWords(const QString& result, const JobReport& built)
{
    // A shop refused before its build has no failures to list, so its details are the result line
    // alone.
    QStringList words{result};
    for (const JobFailure& failure : built.failures)
        words << QStringLiteral("%1 — %2: %3")
                     .arg(failure.input, failure.step, failure.words.trimmed());
    return words.join(QLatin1Char('\n'));
}

// Every Status of a shop's build says which shop it is: the run's bar moves with the
// shop's files, its line names the shop.
class ShopProgress : public ProgressSink
{
public:
    ShopProgress(const JobContext& run, const QString& shop) : m_run(run), m_shop(shop) {}

    void Status(const QString& Info, int Progress, int Max) override
    {
        m_run.Status(Info.isEmpty() ? m_shop : m_shop + QStringLiteral(" — ") + Info, Progress,
                     Max);
    }
    void Caption(const QString& text) override { m_run.Caption(text); }
    void Within(double position) override { m_run.Within(position); }

private:
    // Held by reference, so the run's context has to outlive this object; in runShops the object
    // lives only for one shop's build.
    const JobContext& m_run;
    QString m_shop;
};

// The run's context with the shop's progress.
JobContext shopContext(const JobContext& run, ProgressSink& progress)
{
    // The shop shares the run's runner, temporary folder, workers, cache and time bound; only the
    // progress differs. A setting later added to the run's context has to be handed over here as
    // well, or shops would be built without it. `progress` must live as long as the context
    // returned.
    JobContext shop(run.runner(), progress, run.temp(), run.workers());
    shop.setCache(run.cache());
    shop.setTimeBoundMs(run.timeBoundMs());
    return shop;
}

// A shop given music whose plan holds none would loop its commercials all day: refused
// before anything is built. Asked of the plan the rotation would build (its --plan).
QString planProblem(const JobDefinition& rotation, const JobRequest& request)
{
    // A shop that lists commercials only passes: the check is for music that was asked for and did
    // not reach the plan.
    if (request.all(QStringLiteral("music")).isEmpty())
        return {};
    // The plan option is set on a copy, so the request that is built afterwards does not carry it.
    JobRequest planned = request;
    planned.set(QStringLiteral("plan"), QStringLiteral("1"));
    const PreparedJob plan = prepareJob(rotation, planned);
    if (!plan.refusal.isEmpty())
        return {}; // the build's own preparation refuses it, in its own words
    for (const QString& line : plan.listing) {
        // The second space-separated field marks a music line: "x M y" counts, "x A y" does not.
        // One such line is enough. Two spaces in a row would make that field empty, so this relies
        // on the listing's exact spacing.
        if (line.section(QLatin1Char(' '), 1, 1) == QLatin1String("M"))
            return {};
    }
    return QStringLiteral("в плане ротации нет музыки (магазин играл бы одни ролики): ротация "
                          "не собрана");
}

// The chain's airplay report beside the shops file, from the report of every shop's rotation
// in place; a failure of its own when it cannot be written.
void addChainAirplay(const QString& shopsFile, const QString& date,
                     const QList<ShopResult>& results, JobReport& report)
{
    ChainAirplay chain;
    chain.shopsFile = QFileInfo(shopsFile).fileName();
    chain.date = date.isEmpty() ? QDate::currentDate() : QDate::fromString(date, Qt::ISODate);
    QStringList unread;
    // A shop that was not built arrives with an empty airplayCsv, and its result text goes along
    // with it. last() relies on addShopAirplay having put the shop into `without` before it
    // answered false.
    for (const ShopResult& result : results) {
        if (!addShopAirplay(chain, result.shop, result.airplayCsv, result.result))
            unread << chain.without.last();
    }
    if (chain.shops.isEmpty())
        return; // nothing of the chain is in place: the previous report stays as it was
    QString problem;
    for (const ShopResult& result : results) {
        // A shop named after the file, its folder beside it: its own report has that name.
        if (!result.airplayCsv.isEmpty() &&
            QFileInfo(result.airplayCsv).absoluteFilePath() == chainAirplayCsvPath(shopsFile))
            problem = QStringLiteral("эфирная справка магазина «%1» лежит под тем же именем: "
                                     "справка сети не записана поверх неё")
                          .arg(result.shop);
    }
    if (!problem.isEmpty()) {
        // Recorded as a failure of the run although the shops' own rotations are already
        // delivered: their count in `done` stays as it was.
        report.failures << JobFailure{chainAirplayCsvPath(shopsFile),
                                      QStringLiteral("эфирная справка сети"), -1, problem};
        return;
    }
    const QStringList written = writeChainAirplay(chain, shopsFile, &problem);
    if (written.isEmpty()) {
        report.failures << JobFailure{chainAirplayCsvPath(shopsFile),
                                      QStringLiteral("эфирная справка сети"), -1, problem};
        return;
    }
    report.files << written;
    // A shop not built says so in the table; one built whose report is not read, here.
    for (const QString& missing : unread)
        report.notices << QStringLiteral("Эфирная справка сети без магазина %1").arg(missing);
}

} // namespace

// `problem` must point to a string. When a path yields no files the request returned is empty and
// the reason is in `problem`, so a caller has to look there before using the request.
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
        // The two lists run in parallel: the campaign at a position belongs to the file at that
        // position. A folder of three files therefore adds its campaign three times, and adding to
        // one list without the other would shift the campaigns of the commercials that follow.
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
        {QStringLiteral("start"), shop.start},
        {TrimSilenceOption, shop.trimSilence},
        {QStringLiteral("date"), date}};
    // A blank setting is left out of the request instead of being set to an empty string, so the
    // request does not hold it as given by the shop.
    for (const auto& [key, value] : rule) {
        if (!value.isEmpty())
            request.set(key, value);
    }
    request.set(RotationShop, shop.name);
    // Fixed names, the previous rotation replaced, nothing written when nothing changed.
    request.set(RotationReplace, QStringLiteral("1"));
    return request;
}

JobRequest shopRotationRequest(const Shop& shop, const QString& date, const AppSettings& settings,
                               QString* problem)
{
    const JobRequest request = shopRequest(shop, date, problem);
    // `problem` has to be empty on entry, since it is what tells success here: a text left from
    // before would return the request without its defaults.
    return problem->isEmpty() ? withDefaults(rotationJob(), request, settings) : request;
}

QString shopProgressText(int index, int count, const QString& shop)
{
    // `index` counts from 0, so index 1 of 5 reads as shop 2 of 5. The name is put in last, so a
    // "%1" inside it is not taken for a place to fill.
    return QStringLiteral("Магазин %1 из %2: %3").arg(index + 1).arg(count).arg(shop);
}

JobReport runShops(const QList<Shop>& shops, const QString& date, const AppSettings& settings,
                   JobContext& context, QList<ShopResult>* results)
{
    JobReport report;
    report.title = RotationCaption;
    report.total = int(shops.size());
    QList<ShopResult> made;
    const JobDefinition rotation = rotationJob();
    for (int index = 0; index < shops.size(); ++index) {
        const Shop& shop = shops.at(index);
        ShopResult result;
        result.shop = shop.name;
        result.folder = shop.outputDir;
        result.result = shop.problem;
        JobReport built;
        // Asked before each shop and ahead of its own problem, so after a stop even a faulty
        // section is shown as stopped and is not counted as a failure.
        if (context.cancelled()) {
            result.result = Stopped;
        } else if (result.result.isEmpty()) {
            const QString named = shopProgressText(index, int(shops.size()), shop.name);
            context.Status(named, -1, -1);
            const JobRequest request = shopRotationRequest(shop, date, settings, &result.result);
            if (result.result.isEmpty())
                result.result = planProblem(rotation, request);
            // The request is prepared only if nothing has refused the shop yet; otherwise an empty
            // PreparedJob stands in and its pipeline is not called, because the check before the
            // build fails too.
            const PreparedJob prepared =
                result.result.isEmpty() ? prepareJob(rotation, request) : PreparedJob{};
            // The refusal and what it is about, unless its text names that already.
            if (result.result.isEmpty() && !prepared.refusal.isEmpty())
                result.result = prepared.refusal.contains(prepared.subject)
                                    ? prepared.refusal
                                    : prepared.refusal + QStringLiteral(" — ") + prepared.subject;
            if (result.result.isEmpty()) {
                // Each shop in an empty temporary folder, as each job starts in one.
                context.temp().ClearAppTemp();
                ShopProgress progress(context, named);
                JobContext shopRun = shopContext(context, progress);
                built = prepared.pipeline(shopRun);
                result.built = built.succeeded();
                // An unchanged rotation is recognised by the text of its success alone, so the
                // rotation job has to answer with exactly RotationUnchanged. It still counts as
                // built.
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
            // One entry of unknown length makes the whole loop unknown, and -1 then stays: lengths
            // 180, -1, 200 give 180, -1, -1. Outputs without a kind are neither counted nor timed.
            seconds = seconds >= 0 && output.seconds >= 0 ? seconds + output.seconds : -1;
        }
        // Without entries the sum would be 0; -1 makes the table show a dash instead of a loop of
        // no length.
        result.loopSeconds = result.entries > 0 ? seconds : -1;
        result.remarks = built.notices;
        // An unchanged shop delivered nothing: its report is the one in place.
        if (result.built)
            result.airplayCsv = deliveredAirplayCsv(
                result.unchanged
                    ? shopRotationInPlace(shop.outputDir, shop.loose,
                                          shop.baseName.isEmpty() ? shop.name : shop.baseName)
                    : built.files);

        report.journalLines << built.journalLines;
        // The journal keeps what the summary said of the shop.
        report.journalLines << QStringLiteral("%1: %2").arg(shop.name, result.result);
        for (const QString& remark : result.remarks)
            report.journalLines << QStringLiteral("%1: %2").arg(shop.name, remark);
        report.files << built.files;
        report.preparedInputs += built.preparedInputs;
        report.cachedInputs += built.cachedInputs;
        // Here a shop ends in one of three ways: done, stopped, or failed. A stop sets the run's
        // flag and adds no failure; a faulty section and a refused request land among the
        // failures.
        if (result.built)
            ++report.done;
        else if (built.cancelled || result.result == Stopped)
            report.cancelled = true;
        else
            report.failures << JobFailure{shop.name, QStringLiteral("ротация магазина"), -1,
                                          failureWords(result.result, built)};
        made << result;
    }
    report.note = (shopsTable(made) << QString() << shopsBuiltText(made)).join(QLatin1Char('\n'));
    report.successText = shopsBuiltText(made);
    report.parts = shopParts(made);
    // `results` may be null when the caller wants only the report.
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
    // The option is taken from the rotation job, so `date` has to go on existing there under that
    // name.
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
        const QString file = QFileInfo(request.files.first()).absoluteFilePath();
        const ShopsFile shops = readShopsFile(file);
        if (!shops.problem.isEmpty()) {
            prepared.refusal = shops.problem;
            prepared.subject = request.files.first();
            return prepared;
        }
        // Zip is required as soon as one shop that can be built wants an archive. Faulty sections
        // do not count, so a file whose sound shops are all loose runs without it.
        for (const Shop& shop : shops.shops) {
            if (!shop.loose && shop.problem.isEmpty()) {
                prepared.tools = {Tool::Zip};
                break;
            }
        }
        // Everything is captured by value because the pipeline runs after this function has
        // returned. The shops are those read during preparation: a later edit of the file does not
        // reach this run.
        prepared.pipeline = [file, shops = shops.shops,
                             date = request.value(QStringLiteral("date")),
                             settings = request.settings](JobContext& context) {
            QList<ShopResult> results;
            JobReport report = runShops(shops, date, settings, context, &results);
            // After a stop the results are partial, so the chain's report is not written and an
            // earlier one is left alone.
            if (!context.cancelled())
                addChainAirplay(file, date, results, report);
            return report;
        };
        return prepared;
    };
    return job;
}

QStringList shopsTable(const QList<ShopResult>& results)
{
    // The headings are the first row, so they take part in the widths: a column of one-digit
    // counts is still as wide as its heading.
    QList<QStringList> rows{{QStringLiteral("Магазин"), QStringLiteral("Записей"),
                             QStringLiteral("Цикл"), QStringLiteral("Замечаний"),
                             QStringLiteral("Итог")}};
    for (const ShopResult& result : results)
        rows << QStringList{result.shop, QString::number(result.entries),
                            result.loopSeconds >= 0 ? playTimeText(result.loopSeconds)
                                                    : QStringLiteral("—"),
                            QString::number(result.remarks.size()), result.result};
    constexpr int Aligned = 4; // the result, last, may be long: it is not padded
    QList<qsizetype> widths(Aligned, 0);
    for (const QStringList& row : rows)
        for (int column = 0; column < Aligned; ++column)
            widths[column] = std::max(widths[column], row.at(column).size());
    QStringList lines;
    for (const QStringList& row : rows) {
        // Names are padded on the right and the numeric columns on the left, so digits line up at
        // their ends; the columns are two spaces apart.
        QString line = row.at(0).leftJustified(widths[0]);
        for (int column = 1; column < Aligned; ++column)
            line += QStringLiteral("  ") + row.at(column).rightJustified(widths[column]);
        lines << line + QStringLiteral("  ") + row.at(Aligned);
    }
    QStringList remarks;
    for (const ShopResult& result : results) {
        for (const QString& remark : result.remarks)
            remarks << QStringLiteral("  %1: %2").arg(result.shop, remark);
    }
    if (!remarks.isEmpty())
        lines << QString() << QStringLiteral("Замечания:") << remarks;
    return lines;
}

QString shopsBuiltText(const QList<ShopResult>& results)
{
    // Unchanged shops are included, as `built` is true for them: three built, one unchanged and
    // one failed read as 4 of 5.
    const auto built = std::count_if(results.begin(), results.end(),
                                     [](const ShopResult& result) { return result.built; });
    return QStringLiteral("Собрано магазинов: %1 из %2").arg(built).arg(results.size());
}

QList<JobPart> shopParts(const QList<ShopResult>& results)
{
    QList<JobPart> parts;
    for (const ShopResult& result : results)
        parts << JobPart{result.shop,    result.folder, result.entries, result.loopSeconds,
                         result.remarks, result.result, result.built};
    return parts;
}

} // namespace tarvo
