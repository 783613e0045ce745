#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/rotation/rotation_build.h"

#include <QJsonObject>

namespace tarvo
{

// What a rotation is built from, as its manifest keeps it for the next run to compare: the
// program's version, the form and name it is delivered in, each plan position's kind,
// source and prepared file's key (the cache's key where a cache is open: the source's
// bytes, the steps' argument lists, the tools' versions; the same parts hashed here
// without one), and what its airplay report is made of besides the plan (the shop, the
// opening hours, the commercials' campaigns). Reads every source once; no tool but the
// version questions runs. Empty when a source cannot be read.
QJsonObject rotationSource(const RotationBuildOptions& options, JobContext& context);

} // namespace tarvo
