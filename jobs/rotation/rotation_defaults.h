#pragma once

#include "settings/app_settings.h"

#include <QString>

namespace tarvo
{

// The rotation's options left out of tarvo-cli rotation and of a shop's section: the
// settings file's values, read as the window reads them into "Архив"'s controls.

// --every: [mixer] interval ("5" when empty).
QString rotationStepDefault(const AppSettings& settings);
// --every-minutes: [mixer] minutes ("15" when empty), only when [mixer] rule is "minutes";
// empty otherwise.
QString rotationMinutesDefault(const AppSettings& settings);
// --artist-gap: [mixer] artistgap; "0" (off) for what is not a whole number.
QString artistGapDefault(const AppSettings& settings);
// --start: [mixer] start, "music" or else "ad".
QString rotationStartDefault(const AppSettings& settings);

} // namespace tarvo
