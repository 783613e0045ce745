/*
 * Runs the single steps a job is built from (a tool run, a file copy, an input check) and turns
 * each failure into an entry of the job's report. Every step answers with a bool, so callers chain
 * steps with && and stop at the first false. A tool run or copy cut short by a stopped job also
 * returns false but adds no entry, so a caller has to ask context.cancelled() to tell a stop from
 * a failure.
 */
#include "jobs/engine/tool_steps.h"

#include "jobs/engine/delivery.h"
#include "services/input_check.h"

#include <QFile>
#include <QFileInfo>

namespace tarvo
{

QStringList absolutePaths(const QStringList& paths)
{
    QStringList absolute;
    for (const QString& path : paths)
        absolute << QFileInfo(path).absoluteFilePath();
    return absolute;
}

QString jobTempFolder(JobContext& context, JobReport& report)
{
    const QString temp = context.temp().GetAppTemp();
    if (temp.isEmpty())
        addFailure(report, context.temp().path(), QStringLiteral("временная папка"), -1,
                   QStringLiteral("не удалось создать временную папку"));
    return temp;
}

void addFailure(JobReport& report, const QString& input, const QString& stepName, int exitCode,
                const QString& words)
{
    report.failures << JobFailure{input, stepName, exitCode, words};
}

// `result` is filled as soon as the tool returns, before the run is judged, so a caller can read
// the output of a failed run too. It stays untouched when the job was stopped before the tool
// started.
bool runStep(JobContext& context, JobReport& report, const QString& input, const ToolStep& step,
             ToolRun* result)
{
    if (context.cancelled())
        return false;
    const ToolRun run = context.runner().run(programName(step.tool), step.arguments,
                                             step.runOptions, context.timeBoundMs());
    if (result)
        *result = run;
    if (context.cancelled())
        return false;
    // A time-out has its own marker and goes first; a tool that never started or crashed has no
    // exit code worth showing and gets -1.
    const int exitCode = run.timedOut                  ? JobFailure::StoppedByTimeBound
                         : run.started && !run.crashed ? run.exitCode
                                                       : -1;
    // In a terminal window the status is the terminal's; without a terminal the runner
    // ran the tool directly, and the status is the tool's again.
    const bool inTerminal = (step.runOptions & TerminalWindow) && run.started && !run.crashed &&
                            !findTerminal(context.runner().environment()).isEmpty();
    if (!inTerminal && !toolSucceeded(step.tool, run)) {
        addFailure(report, input, step.name, exitCode, run.diagnostics());
        return false;
    }
    return true;
}

bool copyStep(JobContext& context, JobReport& report, const QString& source, const QString& target)
{
    if (context.cancelled())
        return false;
    QFile::remove(target);
    QString error;
    if (copyFile(source, target, &context, &error))
        return true;
    // The copy gets the context and can end early because of a stop, which is not a failure of
    // this source.
    if (!context.cancelled())
        addFailure(report, source, step::Copy, -1, error);
    return false;
}

bool checkInputStep(JobReport& report, const QString& source)
{
    const QString reason = unusableInput(source);
    if (reason.isEmpty())
        return true;
    addFailure(report, source, step::Check, -1, reason);
    return false;
}

} // namespace tarvo
