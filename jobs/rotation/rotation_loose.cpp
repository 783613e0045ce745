#include "jobs/engine/delivery.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"
#include "services/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarvo
{

int numberedFilesInTheWay(const QString& folder, int entries)
{
    static const QRegularExpression numbered(QStringLiteral("^([0-9]{5,})_"));
    int inTheWay = 0;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = numbered.match(name);
        bool number = false;
        const qint64 position = match.hasMatch() ? match.captured(1).toLongLong(&number) : -1;
        if (number && position < entries)
            ++inTheWay;
    }
    return inTheWay;
}

void deliverLoose(const RotationBuildOptions& options, const QStringList& files,
                  const QStringList& plan, const QList<bool>& placed, JobContext& context,
                  JobReport& report)
{
    const InputIdentities inputs(plan);
    int next = 0;
    for (int position = 0; position < plan.size(); ++position) {
        if (!placed.at(position))
            continue;
        if (context.cancelled())
            return;
        const QString& file = files.at(next++);
        const QString target =
            QFileInfo(joinPath(options.outputDir, QFileInfo(file).fileName())).absoluteFilePath();
        QString error;
        // Each complete before it takes its name, and never over a file: one that appeared
        // since the job was checked (a second run into the same folder) stays as it is.
        if (deliverFile(file, target, Claim::NoReplace, inputs, &context, &error).isEmpty()) {
            if (!context.cancelled())
                addFailure(report, plan.at(position), step::Deliver, -1, error);
            continue;
        }
        report.files << target;
        ++report.done;
    }
}

} // namespace tarvo
