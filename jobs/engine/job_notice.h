#pragma once

#include "jobs/engine/job_report.h"

namespace tarvo
{

// A desktop notice about a finished job, for a user who is busy in another window.
struct JobNotice {
    QString summary; // the notice's title: the tab and how it went
    QString body;    // what was made and what failed, by file name
};

JobNotice describeNotice(const JobReport& report);

} // namespace tarvo
