#include "services/command_runner.h"

#include "services/ffmpeg_progress.h"
#include "services/tool_time_bound.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tarvo
{

QString ToolRun::diagnostics(int maxLines) const
{
    if (!started) {
        if (resolved.isEmpty())
            return QStringLiteral("программа %1 не найдена").arg(program);
        return QStringLiteral("программа %1 не запустилась").arg(program);
    }
    if (cancelled)
        return QStringLiteral("остановлено пользователем");
    // Tools redraw progress with CR; ffmpeg opens with a banner that says nothing about
    // the failure. Neither belongs in a report.
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]"));
    static const QRegularExpression banner(QStringLiteral(
        "^(ffmpeg version |built with |configuration: |lib(av|sw|postproc)\\w*\\s+\\d)"));
    const auto meaningfulLines = [](const QString& text) {
        QStringList lines;
        for (const QString& line : text.split(lineEnd)) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty() && !banner.match(trimmed).hasMatch())
                lines << trimmed;
        }
        return lines;
    };
    QStringList lines = meaningfulLines(errorOutput);
    if (lines.isEmpty())
        lines = meaningfulLines(output);
    if (lines.size() > maxLines)
        lines = lines.mid(lines.size() - maxLines);
    QString text = lines.join(QLatin1Char('\n'));
    if (timedOut) {
        // Whole seconds as a rule; a bound with a fraction shows its tenths.
        const QString bound = timeoutMs % 1000 == 0
                                  ? QString::number(timeoutMs / 1000)
                                  : QString::number(timeoutMs / 1000.0, 'f', 1)
                                        .replace(QLatin1Char('.'), QLatin1Char(','));
        text.prepend((stalled ? QStringLiteral("%1 не продвигалась %2 с и остановлена\n")
                              : QStringLiteral("%1 не завершилась за %2 с и остановлена\n"))
                         .arg(program, bound));
    } else if (crashed) {
        text.prepend(QStringLiteral("%1 аварийно завершилась\n").arg(program));
    } else if (exitCode != 0) {
        text.prepend(QStringLiteral("%1: код завершения %2\n").arg(program).arg(exitCode));
    }
    return text.trimmed();
}

QString findProgram(const QString& name, const QProcessEnvironment& environment)
{
    if (name.contains(QLatin1Char('/'))) {
        QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    const QStringList dirs =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& dir : dirs) {
        QFileInfo info(QDir(dir).absoluteFilePath(name));
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return {};
}

QString findTerminal(const QProcessEnvironment& environment)
{
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty() &&
        environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return {};
    for (const char* candidate : {"x-terminal-emulator", "xterm"}) {
        const QString path = findProgram(QString::fromLatin1(candidate), environment);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

namespace
{

// The terminal window's title, for the program it shows.
const QString TerminalTitle =
    QStringLiteral("Обработка файлов mp3: работает %1, окно закроется само");

// True when the locale is installed and its character set is UTF-8. "C", "POSIX" and
// their like are ASCII: mediainfo then cannot open a file with a Cyrillic name.
bool isUtf8Locale(const QString& name)
{
    const locale_t locale = ::newlocale(LC_ALL_MASK, name.toLocal8Bit().constData(), locale_t(0));
    if (locale == locale_t(0))
        return false;
    const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
    ::freelocale(locale);
    return utf8;
}

} // namespace

QProcessEnvironment toolEnvironment(const QProcessEnvironment& environment)
{
    QString name;
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        name = environment.value(QString::fromLatin1(variable));
        if (!name.isEmpty())
            break;
    }
    // No locale at all is "C" to a tool.
    if (name.isEmpty())
        name = QStringLiteral("C");
    static const QString fallback = QStringLiteral("C.UTF-8");
    if (isUtf8Locale(name) || !isUtf8Locale(fallback))
        return environment;
    QProcessEnvironment adjusted = environment;
    adjusted.insert(QStringLiteral("LC_ALL"), fallback);
    return adjusted;
}

ToolRunner::ToolRunner() : m_environment(toolEnvironment(QProcessEnvironment::systemEnvironment()))
{
}

void ToolRunner::setClock(std::function<qint64(const QElapsedTimer& started)> sinceStart)
{
    m_sinceStart = std::move(sinceStart);
}

void ToolRunner::setEnvironment(const QProcessEnvironment& environment)
{
    m_environment = toolEnvironment(environment);
}

ToolRunner::~ToolRunner() = default;

ToolRun ToolRunner::run(const QString& program, const QStringList& arguments, RunOptions options,
                        int timeoutMs)
{
    ToolRun result;
    result.program = program;
    result.arguments = arguments;
    result.timeoutMs = std::max(timeoutMs, 0);
    result.resolved = findProgram(program, m_environment);
    if (result.resolved.isEmpty() || m_cancelled) {
        result.cancelled = m_cancelled;
        return result;
    }

    QString executable = result.resolved;
    QStringList argv = arguments;
    if (options & TerminalWindow) {
        // Without a terminal or a display the tool runs directly rather than not at all.
        const QString terminal = findTerminal(m_environment);
        if (!terminal.isEmpty()) {
            executable = terminal;
            // "-T" and "-e" are what every Debian x-terminal-emulator takes; the title
            // tells a user who meets the window over the program what it is.
            argv = QStringList{QStringLiteral("-T"), TerminalTitle.arg(program),
                               QStringLiteral("-e"), result.resolved} +
                   arguments;
        }
    }

    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.setProgram(executable);
    process.setArguments(argv);
    process.setStandardInputFile(QProcess::nullDevice());
    // The tool dies with the program that started it (kill -9, a crash): nothing is left
    // running, writing into a folder no one will clean. The signal follows the thread that
    // forks, which is this one, and it waits below until the tool has ended. A parent gone
    // before the signal was set is seen at once.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
    process.start();
    if (!process.waitForStarted(-1))
        return result;
    result.started = true;
    QElapsedTimer clock;
    clock.start();
    const auto sinceStart = [this, &clock] {
        return m_sinceStart ? m_sinceStart(clock) : clock.elapsed();
    };
    ToolTimeBound bound(result.timeoutMs);

    QByteArray out;
    QByteArray err;
    const ToolTimeListener* listener = ToolTimeListener::current();
    // Poll so that a cancel from another thread is seen within a fraction of a second.
    while (!process.waitForFinished(100)) {
        out += process.readAllStandardOutput();
        const QByteArray heard = process.readAllStandardError();
        err += heard;
        // ffmpeg's statistics line is rewritten in place; its last reading is enough.
        if (!heard.isEmpty()) {
            if (const double seconds = lastReportedSeconds(
                    QByteArrayView(err).last(std::min<qsizetype>(err.size(), heard.size() + 128)));
                seconds >= 0) {
                bound.heard(seconds, sinceStart());
                if (listener)
                    listener->hear(seconds);
            }
        }
        if (process.state() == QProcess::NotRunning)
            break;
        if (m_cancelled) {
            process.kill();
            process.waitForFinished(-1);
            result.cancelled = true;
            break;
        }
        const qint64 now = sinceStart();
        if (const ToolTimeBound::Verdict verdict = bound.verdict(now);
            verdict != ToolTimeBound::Verdict::Running) {
            process.kill();
            process.waitForFinished(-1);
            result.timedOut = true;
            result.stalled = verdict == ToolTimeBound::Verdict::Stalled;
            result.timeoutMs = int(std::min<qint64>(bound.stoppedByMs(now), INT_MAX));
            break;
        }
    }
    out += process.readAllStandardOutput();
    err += process.readAllStandardError();
    result.output = QString::fromUtf8(out);
    result.errorOutput = QString::fromUtf8(err);
    result.crashed =
        !result.cancelled && !result.timedOut && process.exitStatus() == QProcess::CrashExit;
    result.exitCode = process.exitCode();
    return result;
}

bool CommandExecute(const QString& ExeName, const QStringList& Commands, QString& OutputString,
                    RunOptions Options)
{
    ToolRunner runner;
    const ToolRun run = runner.run(ExeName, Commands, Options);
    OutputString = run.output;
    return run.ok();
}

} // namespace tarvo
