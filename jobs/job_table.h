#pragma once

#include "jobs/engine/job_definition.h"

#include <QList>

namespace tarvo
{

// Every job the window and tarvo-cli offer, in the order of the tabs. A new job is a
// folder under jobs/ with its definition, plus one line in jobTable().
const QList<JobDefinition>& jobTable();

// The job of a tarvo-cli command, or nullptr.
const JobDefinition* findJob(const QString& command);

} // namespace tarvo
