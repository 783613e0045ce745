#pragma once

#include "jobs/common/level_targets.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/tool_steps.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

inline const QString ConverterCaption = QStringLiteral("Конвертор");

// The "Конвертор" tab's controls, read when "Конвертировать" is pressed.
struct ConvertOptions {
    QString type;                               // ConvertType: "mp3" or "mp4"
    QString outputDir;                          // LabeledDirectoryConvert
    QString imageSeconds = QStringLiteral("5"); // TimeFrameImageConvertor
    int rotation = 0;                           // RotateSelectorConvertor's index ("mp4" only)
    QStringList sources;                        // checked rows, top to bottom
    bool loudness = false;                      // measure each MP3's loudness and true peak
    bool keepExisting = false; // a file already there is kept: the output takes a numbered name
    LevelTargets level;        // "mp3": mp3gain, or the commercials' target
};

// The message that refuses the job (the type first, then the output folder), or empty.
QString checkConvertInputs(const ConvertOptions& options);

// <outputDir>/<source's file name without its last extension>.<type>, absolute.
QString convertOutputFile(const QString& outputDir, const QString& source, const QString& type);

// Where the converter would write each source's output (a picture in "mp3" mode gets none).
QStringList convertOutputFiles(const ConvertOptions& options);

// The "mp4" mode's one form: H.264 high 4.0, 1920x1080, 16:9 (the frame fitted, not
// stretched), mono sound at 44.1 kHz.
ToolStep convertFormStep(const QString& input, const QString& output);

// Converts each source on its own, side by side: to a levelled MP3 of its sound, or to an
// MP4 of the one form, turned when asked; a picture first becomes a clip. A source whose
// output would be written over a source, a picture in "mp3" mode and a source without
// video in "mp4" mode are reported and left. Two sources of one output name: the later
// one in the list wins.
JobReport Lister_ConvertFiles(const ConvertOptions& options, JobContext& context);

// tarvo-cli's "convert" and the "Конвертор" tab.
JobDefinition convertJob();

} // namespace tarvo
