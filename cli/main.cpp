// tarvo-cli: the jobs of the window without it, for scripts and scheduled runs.
#include "build_config.h"
#include "cli/cli_arguments.h"
#include "cli/cli_grammar.h"
#include "cli/interrupts.h"
#include "cli/terminal_progress.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/job_table.h"
#include "services/session.h"
#include "services/tools.h"
#include "settings/app_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <cstdio>

using namespace tarvo;

namespace
{

// BadUsage also covers a run that could not start: no work folder, a missing tool, a refused job.
// 130 is the shell's 128 + 2 for SIGINT, and is returned for any cancelled report, whichever
// signal stopped it.
enum ExitStatus { AllMade = 0, SomeFailed = 1, BadUsage = 2, Interrupted = 130 };

// The text is passed as an argument to "%s", never as the format, so a percent sign in a file name
// prints as it is.
void say(std::FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}

int usageError(const QString& text)
{
    say(stderr, QStringLiteral("tarvo-cli: ") + text);
    say(stderr, QStringLiteral("Подробнее: tarvo-cli --help"));
    return BadUsage;
}

// Both values go into one arg() call, which fills the places in a single pass: a "%2" inside
// `message` stays text.
int refuse(const QString& message, const QString& value)
{
    say(stderr, value.isEmpty() ? QStringLiteral("tarvo-cli: %1").arg(message)
                                : QStringLiteral("tarvo-cli: %1 (%2)").arg(message, value));
    return BadUsage;
}

} // namespace

// tarvo-cli cache --size | --clear
int cacheCommand(const QStringList& arguments)
{
    // Found from the environment alone, with no Session, so asking for the cache's size creates no
    // work folder. QDir::homePath() steps in only when HOME is unset; a HOME set to nothing is
    // passed on empty.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString folder =
        PreparedCache::defaultFolder(environment.value(QStringLiteral("XDG_CACHE_HOME")),
                                     environment.value(QStringLiteral("HOME"), QDir::homePath()));
    QString option;
    QStringList spellings;
    // The grammar decides which options exist, and `spellings` collects them for the error text at
    // the end.
    for (const CliCommand& command : cliGrammar().commands) {
        if (command.name != CliGrammar::Cache)
            continue;
        for (const CliOption& known : command.options) {
            spellings << QStringLiteral("--") + known.name;
            // The whole list must equal this one spelling. No option, an unknown one or "--size
            // --clear" together leave `option` empty and end in the usage error.
            if (arguments == QStringList{spellings.last()})
                option = known.name;
        }
    }
    if (option == CliGrammar::Size) {
        const PreparedCache::Size size = PreparedCache::sizeOf(folder);
        // In units of 1024 * 1024 with one decimal: 1572864 bytes give "1.5".
        const auto megabytes = [](qint64 bytes) {
            return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
        };
        // The folder is filled in last: chained arg() calls search the text already filled in, so
        // a "%3" in a path put in earlier would be taken for a place.
        say(stdout, QStringLiteral("%1 МБ, файлов: %2, %3")
                        .arg(megabytes(size.bytes))
                        .arg(size.entries)
                        .arg(folder));
        // Each packed file is kept once, as its stream: what keeping it beside would cost.
        say(stdout, QStringLiteral("в виде потока zip: %1; с распакованными рядом было бы %2 МБ, "
                                   "экономия %3 МБ")
                        .arg(size.packedEntries)
                        .arg(megabytes(size.bytes + size.packedFileBytes),
                             megabytes(size.packedFileBytes)));
        return AllMade;
    }
    if (option == CliGrammar::Clear) {
        QString error;
        if (!PreparedCache::clear(folder, &error)) {
            say(stderr, QStringLiteral("tarvo-cli: ") + error);
            return SomeFailed;
        }
        return AllMade;
    }
    return usageError(QStringLiteral("команде cache нужен один параметр: %1")
                          .arg(spellings.join(QStringLiteral(" или "))));
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-cli"));
    // Handled before parseCliArguments and the session, neither of which this command needs.
    // value(1) gives an empty string when there are no arguments, where at(1) would be out of
    // range.
    if (app.arguments().value(1) == CliGrammar::Cache)
        return cacheCommand(app.arguments().mid(2));
    const CliArguments arguments = parseCliArguments(app.arguments().mid(1));
    // An unknown command is an error even with --help: it must not look like it exists.
    if (!arguments.error.isEmpty() && (!arguments.job || !(arguments.help || arguments.version)))
        return usageError(arguments.error);
    // With a known job, help or the version is printed even if the rest of the line has an error.
    // Help wins when both are asked for.
    if (arguments.help) {
        std::fputs(cliUsage().toUtf8().constData(), stdout);
        return AllMade;
    }
    if (arguments.version) {
        say(stdout, QStringLiteral("tarvo-cli %1").arg(QString::fromUtf8(build::Version)));
        return AllMade;
    }
    if (!arguments.error.isEmpty())
        return usageError(arguments.error);

    // Must stay declared before the cleanup guard below: locals are destroyed in reverse order, so
    // the session is still alive when the guard clears its temporary folder.
    Session session;
    if (!session.prepare()) {
        say(stderr, QStringLiteral("tarvo-cli: не удалось создать рабочую папку %1")
                        .arg(session.WorkDir()));
        return BadUsage;
    }
    // The temporary folder goes away however the run ends, as when the window closes.
    const auto removeTemp = qScopeGuard([&session] { session.temp().ClearAppTemp(); });
    const AppSettings settings = loadAppSettings(session.ConfigFile(), session.homeDir());
    const JobDefinition& job = *arguments.job;
    // The request is completed from the settings first, then checked. A refusal ends the run here,
    // before the tools are looked for or a signal handler is set.
    const PreparedJob prepared = prepareJob(job, withDefaults(job, arguments.request, settings));
    if (!prepared.refusal.isEmpty())
        return refuse(prepared.refusal, prepared.subject);
    // Replaced as described, but not unannounced (--keep-existing keeps them).
    for (const QString& file : prepared.existing)
        say(stderr, QStringLiteral("tarvo-cli: файл уже есть и будет заменён: ") + file);
    for (const QString& notice : prepared.notices)
        say(stderr, notice);
    // A listing takes the place of the run: it goes to stdout and the status is 0, with no tool
    // check, cache or journal.
    if (!prepared.listing.isEmpty()) {
        for (const QString& line : prepared.listing)
            say(stdout, line);
        return AllMade;
    }

    ToolRunner runner;
    const QString missing = missingStartTools(runner);
    if (!missing.isEmpty()) {
        say(stderr, QStringLiteral("tarvo-cli: ") + missingPackagesMessage(missing));
        return BadUsage;
    }
    // Only the tools this job asked for, after those missingStartTools looks for. The first one
    // with a problem ends the run, so later ones go unreported.
    for (const Tool tool : prepared.tools) {
        if (const QString message = checkJobTool(tool, runner); !message.isEmpty()) {
            say(stderr, QStringLiteral("tarvo-cli: ") + message);
            return BadUsage;
        }
    }

    // The signal handler keeps a plain pointer to `runner` from here until stopWatching(). A
    // return added in between would leave it pointing at a destroyed object.
    stopOnSignals(runner);

    TerminalProgress progress = TerminalProgress::forStream(stderr);
    // runJob gets a raw pointer, so this shared_ptr has to live until it returns. Null stands for
    // a run without the cache.
    const std::shared_ptr<PreparedCache> cache =
        arguments.noCache ? nullptr
                          : openPreparedCache(settings.cacheMegabytes, session.environment());
    const JobReport report =
        runJob(prepared.pipeline, runner, progress, session.temp(), arguments.workers, cache.get());
    // The bar has to go before anything else is printed, or the first message would be written
    // onto its line.
    progress.finish();
    stopWatching();

    // Only paths go to stdout here, one per line, so a script can read them. They are listed after
    // a failure or a cancel too, if the report has any.
    for (const QString& file : report.files)
        say(stdout, file);
    // When stdout is a pipe or a file it is buffered in blocks; flushing keeps the paths ahead of
    // the stderr messages if both go to the same place.
    std::fflush(stdout);

    const JobMessage message = describeReport(report);
    if (!message.note.isEmpty())
        say(stderr, message.note);
    // Success is asked first, so a report that succeeded gives 0 even if it is also marked
    // cancelled.
    int status = report.succeeded() ? AllMade : report.cancelled ? Interrupted : SomeFailed;
    // The failure's text already carries what was made.
    if (status != AllMade)
        say(stderr, QStringLiteral("tarvo-cli: ") + message.text);
    else
        for (const QString& line : message.summary)
            say(stderr, line);
    for (const QString& line : message.loudness)
        say(stderr, line);
    if (status != AllMade && !message.details.isEmpty())
        say(stderr, QStringLiteral("\n") + message.details);
    QString error;
    // Cancelled and failed runs are recorded as well. A journal that cannot be written turns 0
    // into 1, but leaves 1 and 130 as they were, since they say more.
    if (!saveJobJournal(session.journalFile(), report, &error)) {
        say(stderr, QStringLiteral("tarvo-cli: журнал не записан: ") + error);
        if (status == AllMade)
            status = SomeFailed;
    }
    return status;
}
