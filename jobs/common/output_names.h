#pragma once

#include <QDateTime>
#include <QString>

namespace tarvo
{

// The refusal every job gives for an output folder that does not exist; empty when it does.
QString outputDirProblem(const QString& outputDir);

// <outputDir>/<baseName>_<yyyyMMddHHmmss>.<extension>, absolute: a job's one result.
QString stampedOutputFile(const QString& outputDir, const QString& baseName, const QDateTime& stamp,
                          const QString& extension);

} // namespace tarvo
