#pragma once

#include "jobs/engine/job_report.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

// Whole seconds as "m:ss", from an hour on as "h:mm:ss".
QString playTimeText(double seconds);

// The folder of the files made (the first one's); empty when nothing was made.
QString madeFolder(const JobReport& report);

// What was made and where, how long it plays, how much of a rotation's plan it holds,
// and what the loudness check found, one line each.
QStringList madeSummary(const JobReport& report);

// One line per measured file: "-14,0 LUFS  -1,2 dBTP  name", with a warning when its
// true peak may clip.
QStringList loudnessLines(const JobReport& report);

} // namespace tarvo
