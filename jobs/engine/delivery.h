#pragma once

// The one delivery path into the user's folder: who the inputs are, the staged output and
// its name claims, the job's own copies, the sweep of what stopped runs left, and the two
// ways a job hands over what it made.
#include "jobs/engine/file_copy.h"
#include "jobs/engine/input_identities.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/staged_output.h"
#include "jobs/engine/staging_names.h"

#include <QString>
#include <optional>

namespace tarvo
{

// The one way a file reaches the user's folder: `file` (in the run's temporary folder,
// where the tools wrote it; moved when it can be, so no longer there) becomes a staging
// file there and is renamed to `finalPath` as `claim` says, never over any of `inputs`. Returns the
// path it took, or empty with the reason (the system's own words) in `error`; empty with no error
// when the job was stopped.
QString deliverFile(const QString& file, const QString& finalPath, Claim claim,
                    const InputIdentities& inputs, const JobContext* context = nullptr,
                    QString* error = nullptr);

// The end of a job with one stamped output: when its steps all ran (`made`) and nothing
// was stopped, `file` is delivered under its final name (the next free one when taken)
// and the report says so, with `note` as the tool's last words for the status line and
// `output` (named by the path delivered) among what was made; otherwise the report says
// why not.
JobReport deliverOnlyOutput(JobContext& context, JobReport& report, const QString& file,
                            const QString& finalPath, const InputIdentities& inputs, bool made,
                            const QString& note = QString(),
                            std::optional<MadeOutput> output = std::nullopt);

} // namespace tarvo
