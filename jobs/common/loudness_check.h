#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_definition.h"
#include "jobs/engine/job_report.h"
#include "services/loudness.h"

#include <QString>
#include <optional>

namespace tarvo
{

// tarvo-cli's --loudness and the window's request: measure every audio output's loudness
// and true peak. Left out, the settings file's [loudness] all decides.
inline const QString LoudnessOption = QStringLiteral("loudness");
JobOption loudnessOption();

// Measures a made MP3 before it is delivered. One that cannot be measured was still made
// and checked: a notice says so and the job goes on. `status`: say so in the status line
// (not while another step's words stand there).
std::optional<Loudness> measureOutputLoudness(JobContext& context, JobReport& report,
                                              const QString& input, const QString& file,
                                              bool status = true);

} // namespace tarvo
