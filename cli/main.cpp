// tarvo-cli: the MP3 join and the jingle job without a window, for scripts.
#include "settings/app_settings.h"
#include "build_config.h"
#include "cli/cli_arguments.h"
#include "cli/terminal_progress.h"
#include "jobs/engine/job_controller.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "services/session.h"
#include "services/tools.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <csignal>
#include <cstdio>

using namespace tarvo;

namespace
{

enum ExitStatus { AllMade = 0, SomeFailed = 1, BadUsage = 2, Interrupted = 130 };

ToolRunner* g_runner = nullptr;

void onInterrupt(int)
{
    // Only an atomic store: the job notices it, kills its tool and cleans up.
    if (g_runner)
        g_runner->cancel();
}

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

int refuse(const QString& message, const QString& value)
{
    say(stderr, QStringLiteral("tarvo-cli: %1 (%2)").arg(message, value));
    return BadUsage;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvo-cli"));
    const CliArguments arguments = parseCliArguments(app.arguments().mid(1));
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

    Session session;
    if (!session.prepare()) {
        say(stderr, QStringLiteral("tarvo-cli: не удалось создать рабочую папку %1")
                        .arg(session.WorkDir()));
        return BadUsage;
    }
    // The temporary folder goes away however the run ends, as when the window closes.
    const auto removeTemp = qScopeGuard([&session] { session.temp().ClearAppTemp(); });
    const AppSettings settings = loadAppSettings(session.ConfigFile(), session.homeDir());
    const auto option = [&](const char* name, const QString& fallback) {
        return arguments.options.value(QString::fromLatin1(name), fallback);
    };

    JobPipeline pipeline;
    if (arguments.command == QLatin1String("join")) {
        JoinMp3Options options;
        options.outputDir = option("out-dir", settings.joinOutputDir);
        options.baseName = option("name", settings.joinBaseName);
        options.pause = option("pause", settings.joinPause);
        options.sources = arguments.files;
        if (arguments.options.contains(QStringLiteral("pause")) && !isPauseText(options.pause))
            return usageError(
                QStringLiteral("неверная длина паузы: %1 (нужно число секунд, например 1.5)")
                    .arg(options.pause));
        const QString refusal = checkJoinInputs(options);
        if (!refusal.isEmpty())
            return refuse(refusal, options.outputDir);
        pipeline = [options](JobContext& context) { return Convert(options, context); };
    } else {
        JingleOptions options;
        options.jingleFile = option("jingle", settings.jingleFile);
        options.outputDir = option("out-dir", settings.jingleOutputDir);
        options.commercials = arguments.files;
        const QString refusal = checkJingleInputs(options);
        if (!refusal.isEmpty())
            return refuse(refusal, QFileInfo(options.outputDir).isDir() ? options.jingleFile
                                                                        : options.outputDir);
        pipeline = [options](JobContext& context) { return Jingle_Convert(options, context); };
    }

    ToolRunner runner;
    const QString missing = PacksChecked(runner);
    if (!missing.isEmpty()) {
        say(stderr, QStringLiteral("tarvo-cli: ") + missingPackagesMessage(missing));
        return BadUsage;
    }

    g_runner = &runner;
    struct sigaction action {
    };
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    TerminalProgress progress = TerminalProgress::forStream(stderr);
    const JobReport report = runJob(pipeline, runner, progress, session.temp());
    progress.finish();
    g_runner = nullptr;

    for (const QString& file : report.files)
        say(stdout, file);
    std::fflush(stdout);

    const JobMessage message = describeReport(report);
    if (!message.note.isEmpty())
        say(stderr, message.note);
    int status = report.succeeded() ? AllMade : report.cancelled ? Interrupted : SomeFailed;
    if (status != AllMade) {
        say(stderr, QStringLiteral("tarvo-cli: ") + message.text);
        if (!message.details.isEmpty())
            say(stderr, QStringLiteral("\n") + message.details);
    }
    QString error;
    if (!saveJobJournal(session.journalFile(), report, &error)) {
        say(stderr, QStringLiteral("tarvo-cli: журнал не записан: ") + error);
        if (status == AllMade)
            status = SomeFailed;
    }
    return status;
}
