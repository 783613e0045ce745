#pragma once

#include "jobs/engine/job_definition.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

// tarvo-cli's command line, read but not yet acted on.
struct CliArguments {
    const JobDefinition* job = nullptr; // the command's job
    bool help = false;
    bool version = false;
    int workers = 0;      // --jobs N; 0 leaves it to the engine
    bool noCache = false; // --no-cache: prepare every input afresh, keep nothing
    JobRequest request;
    QString error; // a usage error in Russian, empty when the line is well formed
};

// Parses the arguments after the program name: the command first, then long options
// "--name value" or "--name=value" and files in any order; "--" ends the options.
// Options and checks come from the job table.
CliArguments parseCliArguments(const QStringList& arguments);

// The --help text: every command of the job table with its options.
QString cliUsage();

} // namespace tarvo
