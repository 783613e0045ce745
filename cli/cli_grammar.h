#pragma once

#include <QList>
#include <QString>

namespace tarvo
{

// One option of tarvo-cli's grammar that no job defines.
struct CliOption {
    QString name;           // "jobs" for --jobs
    QString valueName;      // "N"; empty for a flag
    QString help;           // for --help; a line break goes on under the first line
    QString shortName = {}; // "h" for -h; empty when there is none
};

// A command that is not a job: it takes exactly one of its options.
struct CliCommand {
    QString name; // "cache"
    QList<CliOption> options;
};

// Everything tarvo-cli takes besides the job table's commands and options. The argument
// parser, --help and the bash completion all read it, so none of them can know an option
// the others do not.
struct CliGrammar {
    QList<CliOption> programOptions; // before any command
    QList<CliOption> jobOptions;     // after a job's command, besides the job's own
    QList<CliCommand> commands;

    static const QString Help;    // "help"
    static const QString Version; // "version"
    static const QString Jobs;    // "jobs"
    static const QString NoCache; // "no-cache"
    static const QString Cache;   // "cache"
    static const QString Size;    // "size"
    static const QString Clear;   // "clear"
};

const CliGrammar& cliGrammar();

// The option of that name in the list, or nullptr.
const CliOption* findCliOption(const QList<CliOption>& options, const QString& name);

// "--jobs N", "-h, --help": how --help names an option.
QString cliOptionSpelling(const CliOption& option);

} // namespace tarvo
