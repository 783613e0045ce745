#pragma once

#include "jobs/engine/job_definition.h"

#include <QList>
#include <QString>

namespace tarvo
{

// tarvo-cli's bash completion: the template with its table parts filled in from the jobs,
// so the completion offers exactly the commands and options tarvo-cli takes.
// @COMMANDS@ becomes the command names, @COMMAND_OPTIONS@ one case arm per command setting
// "options", @OPTION_VALUES@ one arm per option with a value setting "value" (see the
// template). Empty with *error set when a name would not be a plain shell word.
QString bashCompletion(const QString& templateText, const QList<JobDefinition>& jobs,
                       QString* error);

} // namespace tarvo
