#pragma once

#include "cli/cli_grammar.h"
#include "jobs/engine/job_definition.h"

#include <QList>
#include <QString>

namespace tarvo
{

// tarvo-cli's bash completion: the template with its table parts filled in from the jobs
// and the rest of tarvo-cli's grammar, so the completion offers exactly the commands and
// options tarvo-cli takes. @PROGRAM_OPTIONS@ becomes the options before a command,
// @COMMANDS@ the command names, @COMMAND_OPTIONS@ one case arm per command setting
// "options" and "files" (whether it takes files), @OPTION_VALUES@ one arm per option with a
// value setting "value" (see the template). Empty with *error set when a name would not be
// a plain shell word.
QString bashCompletion(const QString& templateText, const QList<JobDefinition>& jobs,
                       const CliGrammar& grammar, QString* error);

} // namespace tarvo
