#pragma once

#include <QString>

namespace tarvo
{

class ToolRunner;

// Probes ffmpeg, mp3gain, mid3v2 and mediainfo with "-h"; returns the missing ones, each
// written as two spaces, its name, two spaces; empty when all are there.
QString PacksChecked(ToolRunner& runner);

// The message shown for a non-empty PacksChecked result.
QString missingPackagesMessage(const QString& missing);

} // namespace tarvo
