#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

// Step names as the report shows them.
namespace step
{
inline const QString Copy = QStringLiteral("копирование");
inline const QString Convert = QStringLiteral("перевод в MP3");
inline const QString Level = QStringLiteral("выравнивание громкости");
inline const QString Pause = QStringLiteral("создание паузы");
inline const QString Join = QStringLiteral("склейка");
inline const QString Tag = QStringLiteral("запись тега");
inline const QString Deliver = QStringLiteral("запись в папку выгрузки");
} // namespace step

// The argument lists the MP3 jobs share, in one place.
// Any input to the common MP3 form (192 kb/s, one channel, 44100 Hz).
QStringList commonMp3Arguments(const QString& input, const QString& output);
// Level one MP3 in place; gain "6" is the 95 dB target.
QStringList mp3gainArguments(const QString& file, const QString& gain = QStringLiteral("6"));
// Join the files of a concat list without re-encoding.
QStringList concatJoinArguments(const QString& listFile, const QString& output);

// One concat list line: file '<path>', an apostrophe inside the path written as '\''.
QString concatLine(const QString& path);
// The list text: one line per file, each ending in LF, UTF-8 without BOM.
QByteArray concatList(const QStringList& files);
bool writeConcatList(const QString& listFile, const QStringList& files, QString* error = nullptr);

// Full paths of a job's inputs, so that a name beginning with "-" is never an option.
QStringList absolutePaths(const QStringList& paths);

// The run's temporary folder; empty, with the failure in the report, when it cannot be made.
QString jobTempFolder(JobContext& context, JobReport& report);

// Whether a tool run did its work, by each tool's own way of failing: mid3v2 ends with
// status 0 even when it cannot open the file and only says so on stderr.
bool toolSucceeded(const ToolRun& run);

bool isNonEmptyFile(const QString& path);

// Runs one tool step and checks it (exit status, and for a step that makes a file, that
// the file exists and is not empty). A failure is added to the report under `input`;
// a stopped job adds nothing. True when the step did its work.
bool runStep(JobContext& context, JobReport& report, const QString& input, const QString& stepName,
             const QString& program, const QStringList& arguments,
             const QString& makesFile = QString(), ToolRun* result = nullptr);

// A file copy as a checked step; the target is replaced.
bool copyStep(JobContext& context, JobReport& report, const QString& source, const QString& target);

void addFailure(JobReport& report, const QString& input, const QString& stepName, int exitCode,
                const QString& words);

} // namespace tarvo
