/*
 * Measures the true peak of a levelled file, reads from the levelling tool's printed output how
 * far the gain was held back, and turns both figures into user notices. The first function needs
 * the file already levelled; the second works from the figures alone, so it serves stored ones
 * too.
 */
#include "jobs/common/peak_check.h"

#include "jobs/common/mp3_form.h"
#include "services/loudness.h"

#include <QFileInfo>
#include <cmath>

namespace tarvo
{

namespace
{

// A true peak above full scale clips once decoded to whole numbers or played.
constexpr double FullScale = 0.0;

} // namespace

std::optional<PreparedFacts::Mp3gain> checkMp3gainLevel(JobContext& context, JobReport& report,
                                                        const QString& input, const QString& file,
                                                        const QString& levelOutput)
{
    if (context.cancelled())
        return std::nullopt;
    QString error;
    const std::optional<double> peak =
        measureTruePeak(file, &error, [&context] { return context.cancelled(); });
    if (!peak) {
        // A cancelled measurement also comes back empty, but gets no notice: the user stopped it,
        // nothing failed.
        if (!context.cancelled())
            report.notices
                << QStringLiteral("Пик не измерен: %1: %2").arg(QFileInfo(input).fileName(), error);
        return std::nullopt;
    }
    return PreparedFacts::Mp3gain{*peak, heldBackDecibels(levelOutput)};
}

QStringList mp3gainNotices(const QString& input, const PreparedFacts::Mp3gain& level)
{
    QStringList notices;
    const QString name = QFileInfo(input).fileName();
    // Compared in tenths, so a shortfall too small for one decimal is not reported: 0.04 dB rounds
    // to 0, 0.06 dB to 1.
    if (std::round(level.heldBack * 10) > 0)
        notices << QStringLiteral("«%1»: тише цели на %2 дБ: mp3gain ограничил усиление, чтобы "
                                  "не было перегрузки")
                       .arg(name, loudnessFigure(level.heldBack));
    if (level.truePeak > FullScale)
        notices << QStringLiteral("«%1»: истинный пик %2 dBTP, выше 0 dBTP: при воспроизведении "
                                  "звук может исказиться")
                       .arg(name, loudnessFigure(level.truePeak, true));
    return notices;
}

} // namespace tarvo
