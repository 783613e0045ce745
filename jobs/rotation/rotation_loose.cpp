/*
 * Moves a finished rotation of loose files into the staging folder of a RotationReplacement, and
 * reads a play position back out of a numbered file name. Placing only stages the files; the
 * caller commits the replacement afterwards, and only if every file was placed.
 */
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace tarvo
{

// "00012_a.mp3" gives 12, while "1234_a.mp3" has too few digits and gives -1. Six digits or more
// are accepted as well.
qint64 rotationPositionOf(const QString& name)
{
    static const QRegularExpression numbered(QStringLiteral("^([0-9]{5,})_"));
    const QRegularExpressionMatch match = numbered.match(name);
    bool number = false;
    const qint64 position = match.hasMatch() ? match.captured(1).toLongLong(&number) : -1;
    // `number` stays false both when the name does not match and when its digits overflow qint64,
    // so either case ends as -1.
    return number ? position : -1;
}

bool placeLoose(RotationReplacement& replacement, const RotationBuildOptions& options,
                const QStringList& plan, const QList<RotationEntry>& entries,
                const QString& numbered, const QString& temp, JobContext& context,
                JobReport& report)
{
    QStringList files;
    for (int position = 0; position < plan.size(); ++position) {
        // A position that was not made is skipped without renumbering the rest, so names keep the
        // plan's positions and may have gaps.
        if (entries.at(position).placed)
            files << numbered + rotationFileName(position, plan.at(position));
    }
    // The playlist and the airplay report are written before the first file is placed, so a
    // failure in either stages nothing.
    const QString playlist = writeRotationPlaylist(options, plan, entries, temp, report);
    if (playlist.isEmpty())
        return false;
    const QStringList airplay = writeAirplayReport(options, plan, entries, temp, report);
    if (airplay.isEmpty())
        return false;
    // The playlist and the report last, as the player finds them in name order.
    for (const QString& file : files + QStringList{playlist} + airplay) {
        QString error;
        if (!replacement.place(file, QFileInfo(file).fileName(), context, &error)) {
            // A cancelled job also returns false, but is not reported as a failure.
            if (!context.cancelled())
                addFailure(report, file, step::Deliver, -1, error);
            return false;
        }
    }
    return true;
}

} // namespace tarvo
