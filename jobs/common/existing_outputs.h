#pragma once

#include "jobs/engine/job_definition.h"

#include <QString>
#include <QStringList>

namespace tarvo
{

// The flag that keeps existing files: a taken output name gives way to the next free one
// ("song_2.mp3") instead of the file being replaced.
inline const QString KeepExistingOption = QStringLiteral("keep-existing");
JobOption keepExistingOption();

// The files among `outputs` that already exist and are none of `inputs` (a job never
// writes over those, it refuses them on its own): what a job that replaces its outputs
// would write over. Each once, in the order given.
QStringList existingOutputs(const QStringList& outputs, const QStringList& inputs);

} // namespace tarvo
