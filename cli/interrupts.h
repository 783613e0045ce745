#pragma once

#include "services/command_runner.h"

namespace tarvo
{

// From here on Ctrl+C, SIGTERM and a closed terminal stop `runner`'s job (its tool is
// killed, its temporary folder goes, its record is written), and a closed pipe makes
// writes fail rather than end the run. stopWatching() lets the runner go.
void stopOnSignals(ToolRunner& runner);
void stopWatching();

} // namespace tarvo
