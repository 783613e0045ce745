#pragma once

#include "jobs/common/level_targets.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/tool_steps.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvo
{

inline const QString JoinMp3Caption = QStringLiteral("Склейка");

// The "Склейка" tab's controls, read when "Собрать" is pressed.
struct JoinMp3Options {
    QString outputDir;                              // LabeledExport
    QString baseName;                               // LabeledExportFile
    QString pause = QStringLiteral("1.5");          // SplitSEdit; handed to ffmpeg unchanged
    QStringList sources;                            // checked rows, top to bottom
    QDateTime stamp = QDateTime::currentDateTime(); // when the output was named
    bool loudness = false;                          // measure the result's loudness and true peak
    LevelTargets level;                             // mp3gain, or the commercials' target
};

// The pause between tracks the join takes, in seconds: a typo such as 15 for 1.5 is
// still allowed, a pause longer than an hour is not.
inline constexpr double ShortestJoinPause = 0.1;
inline constexpr double LongestJoinPause = 3600;
// Why `text` is no pause the join takes ("" when it is one): a number of seconds written
// with a full stop, within the range above.
QString joinPauseProblem(const QString& text);

// The message that refuses the job, or empty when it may run.
QString checkJoinInputs(const JoinMp3Options& options);

// <outputDir>/<baseName>_<yyyyMMddHHmmss>.mp3, absolute.
QString joinOutputFile(const JoinMp3Options& options);

// The longest single argument a program can be started with, in bytes without its closing
// NUL: the kernel's MAX_ARG_STRLEN (32 pages of 4 KiB) counts the NUL.
inline constexpr qsizetype MaxToolArgumentBytes = 32 * 4096 - 1;

// Each source's file name followed by CR LF: the result's lyrics tag. mid3v2 gets the tag
// as one argument: when its escaped text (escapedTagText) would not fit one, the list keeps
// the first names that fit and ends with a line saying how many were left out, and a
// notice saying so is added to *notices.
QString joinTags(const QStringList& sources, QStringList* notices = nullptr);

// The lyrics tag text as mid3v2 must be given it with "-e": its ":" separates a
// description from the text, so backslashes and colons are escaped.
QString escapedTagText(const QString& text);

// Brings every source to the common MP3 form in the temporary folder, levels it, and
// joins them with pauses of silence into the output, which is levelled and tagged. A
// source that fails stops the job before the join: no output is made.
JobReport Convert(const JoinMp3Options& options, JobContext& context);

// The pause file's ffmpeg run.
ToolStep silenceStep(const QString& seconds, const QString& output);
// Writes the lyrics tag.
ToolStep tagStep(const QString& tags, const QString& file);

// tarvo-cli's "join" and the "Склейка" tab.
JobDefinition joinMp3Job();

} // namespace tarvo
