#pragma once

#include "jobs/common/level_targets.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

// How long each side of a joint plays when the user listens to it.
inline constexpr int JointSeconds = 5;

// The plan positions of the joint after `row`: it and the next, the first again after the
// last (the store's player plays the numbered files in a loop). Empty for no such row.
QList<int> jointPositions(int row, int entries);

// The last `seconds` of `pair`'s first entry running into the first `seconds` of its
// second, as the store's player will play them: both made as the build makes them (the
// common MP3 form, levelled by their marks `types` as `level` says, from the cache when it
// holds them), one right after the other, written to `output` as WAV. Failures are in the
// report.
JobReport renderRotationJoint(const QStringList& pair, const QStringList& types, int seconds,
                              const QString& output, JobContext& context,
                              const LevelTargets& level = {});

} // namespace tarvo
