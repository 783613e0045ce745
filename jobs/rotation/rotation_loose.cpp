#include "jobs/engine/delivery.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"
#include "services/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarvo
{

qint64 rotationPositionOf(const QString& name)
{
    static const QRegularExpression numbered(QStringLiteral("^([0-9]{5,})_"));
    const QRegularExpressionMatch match = numbered.match(name);
    bool number = false;
    const qint64 position = match.hasMatch() ? match.captured(1).toLongLong(&number) : -1;
    return number ? position : -1;
}

int numberedFilesInTheWay(const QString& folder, int entries)
{
    int inTheWay = 0;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (const qint64 position = rotationPositionOf(name); position >= 0 && position < entries)
            ++inTheWay;
    }
    return inTheWay;
}

void deliverLoose(const RotationBuildOptions& options, const QStringList& plan,
                  QList<RotationEntry> entries, const QString& numbered, const QString& temp,
                  JobContext& context, JobReport& report)
{
    const InputIdentities inputs(plan);
    for (int position = 0; position < plan.size(); ++position) {
        RotationEntry& entry = entries[position];
        if (!entry.placed)
            continue;
        if (context.cancelled())
            return;
        const QString name = rotationFileName(position, plan.at(position));
        const QString target = QFileInfo(joinPath(options.outputDir, name)).absoluteFilePath();
        QString error;
        // Each complete before it takes its name, and never over a file: one that appeared
        // since the job was checked (a second run into the same folder) stays as it is.
        if (deliverFile(numbered + name, target, Claim::NoReplace, inputs, &context, &error)
                .isEmpty()) {
            entry.placed = false; // not in the playlist: it is not there to play
            if (!context.cancelled())
                addFailure(report, plan.at(position), step::Deliver, -1, error);
            continue;
        }
        report.files << target;
        report.outputs << madeEntry(target, options.types.value(position), entry);
        ++report.done;
    }
    if (report.done == 0 || context.cancelled())
        return;
    const QString playlist = writeRotationPlaylist(options, plan, entries, temp, report);
    if (playlist.isEmpty())
        return;
    // A stamp-less name may be taken by an earlier build's playlist: the next free one.
    QString error;
    const QString delivered = deliverFile(
        playlist,
        QFileInfo(joinPath(options.outputDir, QFileInfo(playlist).fileName())).absoluteFilePath(),
        Claim::NextFree, inputs, &context, &error);
    if (!delivered.isEmpty())
        report.files << delivered;
    else if (!context.cancelled())
        addFailure(report, playlist, RotationPlaylistStep, -1, error);
    if (!context.cancelled())
        deliverBeside(writeAirplayReport(options, plan, entries, temp, report), options, inputs,
                      context, report);
}

} // namespace tarvo
