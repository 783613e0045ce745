#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "services/tools.h"
#include "settings/app_settings.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo
{

using JobPipeline = std::function<JobReport(JobContext&)>;

// An option that qualifies the last value of a repeatable one (--from after an --ad): the
// request keeps one entry per value of that option in a list of its own.
struct OptionQualifier {
    QString of;    // "ad": the option qualified
    QString key;   // "ad-campaign": the request's list, parallel to the option's values
    QString blank; // the entry of a value given without qualifiers
    // Changes the last value's entry; a usage error, or empty.
    std::function<QString(QString& entry, const QString& value)> apply = {};
};

// One option of a job, as tarvo-cli takes it and the window fills it from a control.
struct JobOption {
    QString name;      // "out-dir"
    QString valueName; // "ПАПКА"; empty for a flag that takes no value
    QString help;      // one line for --help
    bool repeatable = false;
    // The value when the option is left out: the settings file's, as in the window.
    std::function<QString(const AppSettings&)> fallback = {};
    // tarvo-cli's check of a given value: a usage error, or empty.
    std::function<QString(const QString&)> check = {};
    // Another option that may not be given with this one (--every, --every-minutes).
    QString excludes = {};
    OptionQualifier qualifier = {};
    bool optional = false; // may be left out though nothing fills it in (--date: today)
    // Given alone it is a flag ("on"); its value follows "=" (--trim-silence=0.5).
    bool valueOptional = false;
};

// What a front hands a job: option values (a flag as "1"), in the order given, and the
// input files.
struct JobRequest {
    QHash<QString, QStringList> values;
    QStringList files;
    QDateTime stamp = QDateTime::currentDateTime(); // when the output is named
    // The settings file the left-out options were filled from (withDefaults): a job that
    // makes requests of another job (the shops' rotations) fills those from it too.
    AppSettings settings = {};

    QString value(const QString& name) const
    {
        const QStringList given = values.value(name);
        return given.isEmpty() ? QString() : given.last();
    }
    QStringList all(const QString& name) const { return values.value(name); }
    bool flag(const QString& name) const { return !value(name).isEmpty(); }
    void set(const QString& name, const QString& value) { values[name] = QStringList{value}; }
};

// A request checked and turned into work.
struct PreparedJob {
    QString refusal; // the message that refuses the job; empty when it may run
    QString subject; // what the refusal is about (tarvo-cli names it)
    JobPipeline pipeline;
    QList<Tool> tools;   // tools needed beyond those checked at start (zip)
    QStringList listing; // printed instead of running (tarvo-cli rotation --plan)
    // Files that exist and that the job would write over (none of its inputs); the window
    // asks before it replaces them.
    QStringList existing;
    // With a refusal: a question the window may ask instead; a yes sets the flag
    // `offerFlag` and the request is prepared again.
    QString offer;
    QString offerFlag;
    QStringList notices; // what the user should know before it runs (on stderr)
};

// One job as the window and tarvo-cli both see it.
struct JobDefinition {
    QString command; // tarvo-cli's command
    QString caption; // the tab's caption, the journal record's title
    QString summary; // one line for --help
    QList<JobOption> options;
    bool needsFiles = true;                        // tarvo-cli refuses a call without input files
    QString filesName = QStringLiteral("ФАЙЛ..."); // what --help calls the input files
    std::function<PreparedJob(const JobRequest&)> prepare;

    // "join [--pause СЕКУНДЫ] --out-dir ПАПКА [--name ИМЯ] ФАЙЛ..." from the options.
    QString usage() const;
    const JobOption* option(const QString& name) const;
};

// Options left out take their settings-file values, except one whose partner (`excludes`,
// either way round) was given.
JobRequest withDefaults(const JobDefinition& job, JobRequest request, const AppSettings& settings);

} // namespace tarvo
