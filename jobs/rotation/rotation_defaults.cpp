#include "jobs/rotation/rotation_defaults.h"

namespace tarvo
{

QString rotationStepDefault(const AppSettings& settings)
{
    return settings.rotationStep.isEmpty() ? QStringLiteral("5") : settings.rotationStep;
}

QString rotationMinutesDefault(const AppSettings& settings)
{
    // The window shows one rule at a time; the other rule's step waits unused.
    if (settings.rotationRule != QLatin1String("minutes"))
        return {};
    return settings.rotationMinutes.isEmpty() ? QStringLiteral("15") : settings.rotationMinutes;
}

QString artistGapDefault(const AppSettings& settings)
{
    // The window's spin box takes the number or, for anything else, stays at 0.
    bool number = false;
    const int gap = settings.rotationArtistGap.toInt(&number);
    return number && gap > 0 ? QString::number(gap) : QStringLiteral("0");
}

QString rotationStartDefault(const AppSettings& settings)
{
    return settings.rotationStart == QLatin1String("music") ? QStringLiteral("music")
                                                            : QStringLiteral("ad");
}

} // namespace tarvo
