#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "services/tools.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

// Step names as the report shows them.
namespace step
{
inline const QString Check = QStringLiteral("проверка файла");
inline const QString Copy = QStringLiteral("копирование");
inline const QString Convert = QStringLiteral("перевод в MP3");
inline const QString Level = QStringLiteral("выравнивание громкости");
inline const QString Measure = QStringLiteral("измерение громкости");
inline const QString Pause = QStringLiteral("создание паузы");
inline const QString Join = QStringLiteral("склейка");
inline const QString Tag = QStringLiteral("запись тега");
inline const QString Deliver = QStringLiteral("запись в папку выгрузки");
} // namespace step

// One tool run of a job: which tool, its arguments, the step it belongs to and how it is
// run. A step run in a terminal window ends with the terminal's status, not the tool's:
// only the file it made, checked, tells whether it worked.
struct ToolStep {
    Tool tool;
    QStringList arguments;
    QString name;
    RunOptions runOptions = NoRunOptions;
};

// Full paths of a job's inputs, so that a name beginning with "-" is never an option.
QStringList absolutePaths(const QStringList& paths);

// The run's temporary folder; empty, with the failure in the report, when it cannot be made.
QString jobTempFolder(JobContext& context, JobReport& report);

// Runs one tool step within the context's time bound and checks it by the tool's own way
// of failing (what it made is checked by the job's output check). A failure is added to
// the report under `input`; a stopped job adds nothing. True when the step did its work.
bool runStep(JobContext& context, JobReport& report, const QString& input, const ToolStep& step,
             ToolRun* result = nullptr);

// A file copy as a checked step; the target is replaced. The copy is the job's own and
// stays writable (a read-only source must not make the next tool fail on it).
bool copyStep(JobContext& context, JobReport& report, const QString& source, const QString& target);

// A source that is not a regular readable file is refused before any tool opens it (a
// named pipe would hold the tool forever). True when the source may be used.
bool checkInputStep(JobReport& report, const QString& source);

void addFailure(JobReport& report, const QString& input, const QString& stepName, int exitCode,
                const QString& words);

} // namespace tarvo
