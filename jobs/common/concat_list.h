#pragma once

#include "jobs/engine/tool_steps.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarvo
{

// One concat list line: file '<path>', an apostrophe inside the path written as '\''.
QString concatLine(const QString& path);
// The list text: one line per file, each ending in LF, UTF-8 without BOM.
QByteArray concatList(const QStringList& files);
// Refuses a name holding a line break, which no list line can carry.
bool writeConcatList(const QString& listFile, const QStringList& files, QString* error = nullptr);

// Joins the files of a concat list without re-encoding.
ToolStep concatJoinStep(const QString& listFile, const QString& output);

} // namespace tarvo
