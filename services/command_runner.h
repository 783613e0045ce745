#pragma once

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

namespace tarvo
{

// Options of one tool run. TerminalWindow shows the tool in a terminal emulator.
enum RunOption { NoRunOptions = 0, TerminalWindow = 1 };
using RunOptions = int;

// Everything known about one finished (or failed-to-start) tool run.
struct ToolRun {
    QString program;  // the name asked for, e.g. "ffmpeg"
    QString resolved; // absolute path that was started; empty when not found
    QStringList arguments;
    bool started = false;
    bool crashed = false;
    bool cancelled = false;
    bool timedOut = false; // killed when its time bound ran out
    bool stalled = false;  // of timedOut: its reported progress stood still for its bound
    int timeoutMs = 0;     // the bound it ran with (its ceiling, when stopped there); 0 = none
    int exitCode = -1;
    QString output;      // standard output
    QString errorOutput; // standard error

    // Started, ran to its end, exit status 0.
    bool ok() const { return started && !crashed && !cancelled && !timedOut && exitCode == 0; }
    // The tool's own words for a report: the last non-empty lines of stderr,
    // or a sentence of ours when it never ran.
    QString diagnostics(int maxLines = 6) const;
};

// Runs external tools, never through a shell. run() may be called from several threads
// at once; cancel() may be called from any thread and kills every running tool.
class ToolRunner
{
public:
    ToolRunner();
    virtual ~ToolRunner();
    ToolRunner(const ToolRunner&) = delete;
    ToolRunner& operator=(const ToolRunner&) = delete;

    // timeoutMs > 0 bounds the run as ToolTimeBound says: past it the tool is killed and
    // the run is timedOut.
    virtual ToolRun run(const QString& program, const QStringList& arguments,
                        RunOptions options = NoRunOptions, int timeoutMs = 0);

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    void resetCancel() { m_cancelled = false; }

    // PATH and display variables used for lookup; defaults to the process environment.
    // The tools run with toolEnvironment() of it.
    void setEnvironment(const QProcessEnvironment& environment);
    const QProcessEnvironment& environment() const { return m_environment; }

    // The milliseconds since a run started, as its time bound reads them; tests give their
    // own clock. Set before any run.
    void setClock(std::function<qint64(const QElapsedTimer& started)> sinceStart);

private:
    QProcessEnvironment m_environment;
    std::function<qint64(const QElapsedTimer&)> m_sinceStart;
    std::atomic_bool m_cancelled{false};
};

// The environment the tools run with. Unless the effective locale (LC_ALL, else LC_CTYPE,
// else LANG) is an installed UTF-8 one, a tool works in plain ASCII and mediainfo cannot
// open a file with a Cyrillic name: that is so with none at all, "C" or "POSIX" (cron,
// systemd timers), a locale the machine lacks, or one with an 8-bit character set. Such a
// locale gives way to C.UTF-8 (LC_ALL); an installed UTF-8 locale is left as it is.
QProcessEnvironment toolEnvironment(const QProcessEnvironment& environment);

// Absolute path of a program found on PATH of the given environment, or empty.
QString findProgram(const QString& name, const QProcessEnvironment& environment);

// The terminal emulator used for TerminalWindow runs, or empty when there is none
// or no display to show it on (the tool then runs directly).
QString findTerminal(const QProcessEnvironment& environment);

// Classic entry point: success flag plus standard output.
bool CommandExecute(const QString& ExeName, const QStringList& Commands, QString& OutputString,
                    RunOptions Options = NoRunOptions);

} // namespace tarvo
