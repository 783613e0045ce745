#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"

#include <QString>
#include <functional>

namespace tarvo
{

// The recipe of the common MP3 form levelled by `gain`: the argument lists of its steps,
// the paths left out. Part of the key of a cached prepared form. `copiesCommonForm`: a
// source already in the form is copied rather than converted (the bytes differ).
QString levelledMp3Recipe(const QString& gain, bool copiesCommonForm = true);

// `output` as `make` would make it from `source` by `recipe`: taken from the run's cache
// when it holds that source prepared that way, otherwise made and then kept there.
// `seconds` is what the steps found of the output's length (kept with it). Without a
// cache, just `make`.
bool preparedOrMade(JobContext& context, JobReport& report, const QString& source,
                    const QString& recipe, const QString& output, double& seconds,
                    const std::function<bool()>& make);

} // namespace tarvo
