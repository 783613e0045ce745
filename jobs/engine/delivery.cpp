/*
 * Brings a finished file from the temporary folder to its final path and records the outcome.
 * deliverFile fills a staging file, then claims the name; deliverOnlyOutput calls it for a job
 * with one output and completes the report. A stop yields an empty path without an error text, so
 * the context has to be asked before an empty path is taken for a failure.
 */
#include "jobs/engine/delivery.h"

#include "jobs/engine/tool_steps.h"

namespace tarvo
{

QString deliverFile(const QString& file, const QString& finalPath, Claim claim,
                    const InputIdentities& inputs, const JobContext* context, QString* error)
{
    StagedOutput output(finalPath);
    if (!output.open(error) || !output.take(file, context, error))
        return {};
    if (context && context->cancelled())
        return {};
    // Checked as late as can be: a taken name of NoReplace and NextFree is never replaced.
    if (claim == Claim::Replace) {
        if (const QString reason = replacesInput(output.finalPath(), inputs); !reason.isEmpty()) {
            if (error)
                *error = reason;
            return {};
        }
    }
    if (!output.commit(claim, error))
        return {};
    return output.finalPath();
}

JobReport deliverOnlyOutput(JobContext& context, JobReport& report, const QString& file,
                            const QString& finalPath, const InputIdentities& inputs, bool made,
                            const QString& note, std::optional<MadeOutput> output)
{
    // Asked before made, so that a run cut short ends as stopped whatever made says.
    if (context.cancelled())
        return stopped(report);
    if (!made)
        return report;
    QString error;
    const QString delivered =
        deliverFile(file, finalPath, Claim::NextFree, inputs, &context, &error);
    if (context.cancelled())
        return stopped(report);
    if (delivered.isEmpty()) {
        addFailure(report, finalPath, step::Deliver, -1, error);
        return report;
    }
    // NextFree may have changed the name, so the path really taken is recorded, not finalPath.
    report.files << delivered;
    report.done = 1;
    if (output) {
        output->name = delivered;
        report.outputs << *output;
    }
    report.note = note.trimmed();
    context.Status(report.note, 0, 0);
    return report;
}

} // namespace tarvo
