#pragma once

#include "jobs/engine/job_context.h"

#include <QString>

namespace tarvo
{

// Copies `file` into the new file `target` (never an existing one, never through a link),
// readable and writable by the owner only: the job's own copy inside its temporary
// folder, which the tools may change. Stops (false, no error) when the job is stopped.
bool copyFile(const QString& file, const QString& target, const JobContext* context = nullptr,
              QString* error = nullptr);

// Copies the bytes of `file` to the open descriptor `out` (the file `target`, for the
// messages), flushed to the drive when `sync`. An empty `file` is a failure. Stops (false,
// no error) when the job is stopped.
bool copyFileInto(const QString& file, int out, const QString& target, bool sync,
                  const JobContext* context, QString* error);

} // namespace tarvo
