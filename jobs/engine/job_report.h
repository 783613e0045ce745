#pragma once

#include "services/loudness.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tarvo
{

// One input that could not be turned into its output.
struct JobFailure {
    QString input; // the failed input's full path (or what the step was making)
    QString step; // the step that failed, in Russian ("перевод в MP3", "склейка", ...)
    int exitCode = -1; // the tool's exit status; -1 when no tool ran or it never ended
    QString words;     // the tool's own words: the last lines of its stderr

    // exitCode of a tool killed when its time bound ran out: it has no status of its own.
    static constexpr int StoppedByTimeBound = -2;
};

// One file made, as the result names it: how long it plays and, when measured, how loud.
struct MadeOutput {
    QString name;        // the final path; an entry of an archive: its name there
    double seconds = -1; // from the output check; -1 when not known
    QString kind;        // a rotation's entry: "R" commercial, "M" music; empty elsewhere
    std::optional<Loudness> loudness;
};

// One of the jobs a job runs one after another (a shop of the shops run): how it went, for
// the window's table of them.
struct JobPart {
    QString name;
    QString folder;      // where its output lies
    int entries = 0;     // files made
    double seconds = -1; // their play time; -1 when not known
    QStringList remarks; // what it left out or could not meet, though made
    QString result;      // "собрано", or why not
    bool done = false;
};

// What a job hands back to the window or the command line.
struct JobReport {
    QString title;            // journal record title: the tab caption
    QStringList journalLines; // the job's inputs as the journal lists them
    int total = 0;            // outputs the job set out to make
    int done = 0;             // of those, made and checked
    QStringList files;        // outputs made, final paths, each once
    QList<JobFailure> failures;
    bool cancelled = false;
    QString note; // tool output the user is shown besides the result (mid3v2's stdout)
    // What the user should know that is no failure: an output replaced by a later input
    // of the same name, an existing file left untouched.
    QStringList notices;
    // The message of a job that succeeded, when the job has its own ("Готово!").
    QString successText;
    // What was made, in order: the files, or a rotation's entries (each once per position).
    QList<MadeOutput> outputs;
    int plannedEntries = 0; // a rotation's plan length; 0 for the other jobs
    int preparedInputs = 0; // inputs whose prepared form the cache was asked for
    int cachedInputs = 0;   // of those, taken from the cache
    // The highest true peak the summary lets pass without a warning: levelling to a
    // loudness target brings its own ceiling.
    double peakCeiling = TruePeakLimit;
    // A job made of jobs: each one's outcome, in the order they ran; empty for the others.
    QList<JobPart> parts;

    bool succeeded() const { return failures.isEmpty() && !cancelled; }
};

// The report of a job the user stopped, as it stands.
inline JobReport stopped(JobReport& report)
{
    report.cancelled = true;
    return report;
}

// What the user is told about a finished job; the window and tarvo-cli show the same.
struct JobMessage {
    bool failure = false; // show as a warning with expandable details
    QString text;         // the job's own first line, then `summary`
    QString details;      // the tools' own words on each failure
    // What was made, where, how long it plays, how loud (tarvo-cli prints it on stderr).
    QStringList summary;
    QStringList loudness; // one line per measured file: loudness, true peak, name
    QString folder;       // where the files made lie; empty when none was made
    QString status;       // the status line after the job
    QString note;         // shown before the message when not empty
};

// "Процесс завершен!" (or the job's own success text) only when nothing failed and nothing
// was stopped.
JobMessage describeReport(const JobReport& report);

// Appends the job's journal record (title and inputs) to the journal file.
bool saveJobJournal(const QString& journalFile, const JobReport& report, QString* error = nullptr);

} // namespace tarvo

Q_DECLARE_METATYPE(tarvo::JobReport)
