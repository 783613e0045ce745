/*
 * Checks that an output folder exists and builds the time-stamped path of a result inside it.
 */
#include "jobs/common/output_names.h"

#include "services/folders.h"

#include <QFileInfo>

namespace tarvo
{

QString outputDirProblem(const QString& outputDir)
{
    if (outputDir.isEmpty() || !QFileInfo(outputDir).isDir())
        return QStringLiteral("Укажите существующую директорию выгрузки");
    return {};
}

QString stampedOutputFile(const QString& outputDir, const QString& baseName, const QDateTime& stamp,
                          const QString& extension)
{
    const QString name = baseName + QLatin1Char('_') +
                         stamp.toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('.') +
                         extension;
    // The stamp counts whole seconds, so equal names stamped within one second give the same path.
    return QFileInfo(joinPath(outputDir, name)).absoluteFilePath();
}

} // namespace tarvo
