/*
 * Renders a preview of the moment one entry of a looped rotation gives way to the next. One
 * function turns a row into two plan positions. The other takes two paths with their marks, has
 * Lister_Convert make both in the job's temporary folder, then joins the tail of the first to the
 * head of the second in a single ffmpeg run. Each stage needs the files of the one before, so a
 * failure or a cancelled job ends it early.
 */
#include "jobs/rotation/rotation_joint.h"

#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_build.h"

#include <QDir>

namespace tarvo
{

// The last row wraps: row 4 of 5 gives {4, 0}, and a plan of one entry gives {0, 0}. With no
// entries every row is out of range, so the modulo never divides by zero.
QList<int> jointPositions(int row, int entries)
{
    if (row < 0 || row >= entries)
        return {};
    return {row, (row + 1) % entries};
}

JobReport renderRotationJoint(const QStringList& pair, const QStringList& types, int seconds,
                              const QString& output, JobContext& context, const LevelTargets& level)
{
    JobReport report;
    report.title = QStringLiteral("Прослушать стык");
    const QStringList sources = absolutePaths(pair);
    report.total = int(sources.size());
    const QString temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return report;
    const QString folder = temp + QStringLiteral("joint/");
    if (sources.size() != 2 || types.size() != 2 || !QDir().mkpath(folder)) {
        addFailure(report, folder, QStringLiteral("стык"), -1,
                   QStringLiteral("не удалось подготовить стык"));
        return report;
    }
    const QList<RotationEntry> entries =
        Lister_Convert(sources, types, folder, context, report, false, level);
    // value() keeps a list shorter than two from being read out of range.
    if (context.cancelled() || !entries.value(0).placed || !entries.value(1).placed)
        return report;
    // ffmpeg applies an option to the input that follows it: with 5 seconds, "-sseof -5" starts
    // the first file five seconds before its end, while "-t 5", standing after that file, limits
    // the second one. Moving either changes which side is cut.
    const QString length = QString::number(seconds);
    // A side shorter than `seconds` plays whole.
    const ToolStep joint{Tool::Ffmpeg,
                         {QStringLiteral("-sseof"), QLatin1Char('-') + length, QStringLiteral("-i"),
                          folder + rotationFileName(0, sources.at(0)), QStringLiteral("-t"), length,
                          QStringLiteral("-i"), folder + rotationFileName(1, sources.at(1)),
                          QStringLiteral("-filter_complex"),
                          QStringLiteral("[0:a][1:a]concat=n=2:v=0:a=1[joint]"),
                          QStringLiteral("-map"), QStringLiteral("[joint]"), QStringLiteral("-c:a"),
                          QStringLiteral("pcm_s16le"), output, QStringLiteral("-y")},
                         QStringLiteral("стык")};
    if (runStep(context, report, sources.at(0), joint)) {
        report.files << output;
        // Both sources count as done only once the joint itself has been written.
        report.done = 2;
    }
    return report;
}

} // namespace tarvo
