/*
 * Builds the shops listed in a shops file as one job and turns its report into an exit status. The
 * arguments are parsed into a plain struct, whose error text stops the run; then the shops file is
 * read, the session prepared and the tools checked, all before the job starts. Signals are tied to
 * the tool runner only around the job itself, and must be released before the runner is destroyed.
 * Paths of the made files go to stdout, progress and problems to stderr.
 */
#include "cli/rotations_command.h"

#include "cli/interrupts.h"
#include "cli/terminal_progress.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/rotation/campaign.h"
#include "jobs/rotation/shops_run.h"
#include "services/session.h"
#include "services/tools.h"
#include "settings/app_settings.h"

#include <QScopeGuard>
#include <cstdio>

namespace tarvo
{

namespace
{

// The numbers match those in cli/main.cpp, so scripts can read both alike; a change there has to
// be repeated here.
enum ExitStatus { AllBuilt = 0, SomeFailed = 1, BadUsage = 2, Interrupted = 130 };

void say(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

int usageError(const QString& text)
{
    say(stderr, QStringLiteral("tarvo-cli: ") + text);
    say(stderr, QStringLiteral("Использование: tarvo-cli ") + rotationsUsage());
    return BadUsage;
}

// Empty texts and `workers` 0 mean "not given": the parser accepts only 1 to 256 for --jobs. When
// `error` is set, the other fields may be half filled.
struct RotationsArguments {
    QString shopsFile;
    QString date;
    int workers = 0;
    bool noCache = false;
    bool help = false;
    QString error;
};

// Reads left to right and stops at the first error. So "--help --bogus" still shows help, as the
// caller looks at `help` first, while "--bogus --help" stops before help is seen and is an error.
RotationsArguments parse(const QStringList& arguments)
{
    RotationsArguments parsed;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size() && parsed.error.isEmpty(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as a file name, and so does everything after "--": "-- -shops.ini"
        // names a file that starts with a dash.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            if (!parsed.shopsFile.isEmpty())
                parsed.error = QStringLiteral("файл магазинов указан дважды: %1").arg(argument);
            parsed.shopsFile = argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            parsed.help = true;
            continue;
        }
        if (argument == QLatin1String("--no-cache")) {
            parsed.noCache = true;
            continue;
        }
        QString name = argument;
        QString value;
        // "--jobs=4" is cut at the first "=". For "--jobs 4" the next word is taken and skipped by
        // ++i, whatever it looks like: "--jobs --date" fails as a bad number. Only these two names
        // take a next word, so an unknown option does not swallow one.
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
        } else if (name == QLatin1String("--date") || name == QLatin1String("--jobs")) {
            if (i + 1 >= arguments.size()) {
                parsed.error = QStringLiteral("параметру %1 нужно значение").arg(name);
                break;
            }
            value = arguments.at(++i);
        }
        if (name == QLatin1String("--date")) {
            // The date is only checked here and stays text; runShops gets it as typed, or empty
            // when not given.
            parsed.date = value;
            if (!campaignDate(value).isValid())
                parsed.error = QStringLiteral("неверная дата: %1 (нужно ГГГГ-ММ-ДД)").arg(value);
        } else if (name == QLatin1String("--jobs")) {
            // toInt gives 0 on failure, so `number` tells bad text such as "4x" or an empty
            // "--jobs=" from a real number; the range then refuses 0 and 257.
            bool number = false;
            parsed.workers = value.toInt(&number);
            if (!number || parsed.workers < 1 || parsed.workers > 256)
                parsed.error =
                    QStringLiteral("неверное число потоков: %1 (нужно от 1 до 256)").arg(value);
        } else {
            // Flags are matched whole, so "--no-cache=1" ends up here too, and is shown as typed,
            // with its value.
            parsed.error = QStringLiteral("неизвестный параметр: %1").arg(argument);
        }
    }
    // Checked last, so an earlier and more exact error is not replaced, and --help needs no file.
    if (parsed.error.isEmpty() && !parsed.help && parsed.shopsFile.isEmpty())
        parsed.error = QStringLiteral("не указан файл магазинов");
    return parsed;
}

} // namespace

QString rotationsUsage()
{
    return QStringLiteral("rotations ФАЙЛ_МАГАЗИНОВ [--date ГГГГ-ММ-ДД] [--jobs N] [--no-cache]");
}

int rotationsCommand(const QStringList& arguments)
{
    const RotationsArguments parsed = parse(arguments);
    if (parsed.help) {
        say(stdout, QStringLiteral("Использование: tarvo-cli ") + rotationsUsage());
        say(stdout, QStringLiteral("Собирает ротации всех магазинов файла (формат — в man "
                                   "tarvo-cli) одну за другой; в конце — сводная таблица."));
        return AllBuilt;
    }
    if (!parsed.error.isEmpty())
        return usageError(parsed.error);
    // Read before the session is prepared, so a bad file leaves no work folder behind. `problem`
    // here concerns the whole file; a single shop's own problem does not stop the run.
    const ShopsFile shops = readShopsFile(parsed.shopsFile);
    if (!shops.problem.isEmpty()) {
        say(stderr, QStringLiteral("tarvo-cli: %1 (%2)").arg(shops.problem, parsed.shopsFile));
        return BadUsage;
    }

    Session session;
    if (!session.prepare()) {
        say(stderr, QStringLiteral("tarvo-cli: не удалось создать рабочую папку %1")
                        .arg(session.WorkDir()));
        return BadUsage;
    }
    const auto removeTemp = qScopeGuard([&session] { session.temp().ClearAppTemp(); });
    const AppSettings settings = loadAppSettings(session.ConfigFile(), session.homeDir());

    ToolRunner runner;
    const QString missing = missingStartTools(runner);
    if (!missing.isEmpty()) {
        say(stderr, QStringLiteral("tarvo-cli: ") + missingPackagesMessage(missing));
        return BadUsage;
    }
    // Zip is asked for only if some shop is neither loose nor marked with a problem. One check
    // answers for all of them, hence the break: with a loose, a faulty and a good shop, it happens
    // at the third.
    for (const Shop& shop : shops.shops) {
        if (shop.loose || !shop.problem.isEmpty())
            continue;
        if (const QString message = checkJobTool(Tool::Zip, runner); !message.isEmpty()) {
            say(stderr, QStringLiteral("tarvo-cli: ") + message);
            return BadUsage;
        }
        break;
    }

    stopOnSignals(runner);
    TerminalProgress progress = TerminalProgress::forStream(stderr);
    const std::shared_ptr<PreparedCache> cache =
        parsed.noCache ? nullptr
                       : openPreparedCache(settings.cacheMegabytes, session.environment());
    // The lambda holds references to the shops, arguments and settings; they outlive the call,
    // which returns only with the finished report.
    const JobReport report = runJob(
        [&](JobContext& context) { return runShops(shops.shops, parsed.date, settings, context); },
        runner, progress, session.temp(), parsed.workers, cache.get());
    progress.finish();
    stopWatching();

    for (const QString& file : report.files)
        say(stdout, file);
    std::fflush(stdout);
    say(stderr, report.note);
    int status = report.succeeded() ? AllBuilt : report.cancelled ? Interrupted : SomeFailed;
    // Not shown for a cancelled run. With 5 shops in total and 3 done it says 2 of 5.
    if (status == SomeFailed)
        say(stderr, QStringLiteral("tarvo-cli: не собраны магазины: %1 из %2")
                        .arg(report.total - report.done)
                        .arg(report.total));
    QString error;
    // An unwritten journal spoils only a successful status; a failed or cancelled one is kept.
    if (!saveJobJournal(session.journalFile(), report, &error)) {
        say(stderr, QStringLiteral("tarvo-cli: журнал не записан: ") + error);
        if (status == AllBuilt)
            status = SomeFailed;
    }
    return status;
}

} // namespace tarvo
