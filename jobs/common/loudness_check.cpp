/*
 * Offers the option to measure finished MP3s and does the measuring for a job. A failed
 * measurement becomes a notice in the report, not a failure, and an empty result tells the caller
 * there are no figures to print.
 */
#include "jobs/common/loudness_check.h"

#include <QFileInfo>

namespace tarvo
{

JobOption loudnessOption()
{
    JobOption option;
    option.name = LoudnessOption;
    option.help = QStringLiteral("измерить громкость (LUFS) и истинный пик (dBTP) каждого MP3 "
                                 "результата и напечатать их");
    // Only "1" in the settings turns it on; an empty text leaves the option off.
    option.fallback = [](const AppSettings& settings) {
        return settings.loudnessEverywhere == QLatin1String("1") ? QStringLiteral("1") : QString();
    };
    return option;
}

std::optional<Loudness> measureOutputLoudness(JobContext& context, JobReport& report,
                                              const QString& input, const QString& file,
                                              bool status)
{
    if (context.cancelled())
        return std::nullopt;
    if (status)
        context.Status(QStringLiteral("Измеряю громкость ") + input, -1, -1);
    QString error;
    const std::optional<Loudness> loudness =
        measureLoudness(file, &error, [&context] { return context.cancelled(); });
    // A cancel during the measuring also ends without a figure, and it must not be reported as a
    // file that could not be measured. The notice names the input, which the user knows, not the
    // made file.
    if (!loudness && !context.cancelled())
        report.notices << QStringLiteral("Громкость не измерена: %1: %2")
                              .arg(QFileInfo(input).fileName(), error);
    return loudness;
}

} // namespace tarvo
