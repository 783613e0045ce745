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

// What a job that needs files says when it is given none (every row unticked).
inline const QString NoInputsGiven = QStringLiteral("Не отмечено ни одного файла");

// The first option value of the request its option's check refuses (the usage error), or
// empty; empty values are left to the job.
QString optionValueProblem(const JobDefinition& job, const JobRequest& request);

// The request checked and turned into work, for the window and tarvo-cli alike: its option
// values, the job's own checks, then the rule every job shares, that a job with no input is
// refused (a run over nothing would end as a success with nothing made, and be recorded as
// one).
PreparedJob prepareJob(const JobDefinition& job, const JobRequest& request);

} // namespace tarvo
