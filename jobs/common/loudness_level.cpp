#include "jobs/common/loudness_level.h"

#include "jobs/common/mp3_form.h"
#include "jobs/engine/tool_steps.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tarvo
{

namespace
{

// libmp3lame's overshoot of the source's true peak, allowed for in the first gain so that
// a source near its ceiling is mostly encoded once.
constexpr double EncoderOvershoot = 0.3;
// Taken off again below the ceiling when a result still passed it, doubled on each try:
// the encoder's overshoot moves with the gain, more on noise than on tones.
constexpr double PeakMargin = 0.1;
// How near the target an encode must land before it is kept; a second encode corrects
// what the encoder's low-pass took off.
constexpr double AimTolerance = 0.3;
// mp3gain's steps are taken only this near the wanted gain: a few tenths leave room for
// the tolerance.
constexpr double StepTolerance = 0.3;
constexpr int MostEncodes = 5;

bool isMpegAudio(const MediaFacts& facts)
{
    return facts.container == QLatin1String("MPEG Audio") &&
           facts.audio.format.startsWith(QLatin1String("MPEG Audio Layer")) &&
           facts.audio.channels >= 1 && facts.audio.channels <= 2 && !facts.video.present;
}

QString figures(const Loudness& loudness)
{
    return QStringLiteral("%1 LUFS, пик %2 dBTP")
        .arg(loudnessFigure(loudness.integrated), loudnessFigure(loudness.truePeak, true));
}

std::optional<Loudness> measure(JobContext& context, JobReport& report, const QString& input,
                                const std::function<std::optional<Loudness>(QString*)>& meter)
{
    QString error;
    const std::optional<Loudness> loudness = meter(&error);
    if (!loudness && !context.cancelled())
        addFailure(report, input, step::Measure, -1, error);
    return loudness;
}

// The source as the common form's encoder hears it: one channel, unchanged level.
std::optional<Loudness> measureSource(JobContext& context, JobReport& report, const QString& source,
                                      const MediaFacts& facts, const QString& scratch)
{
    const auto stop = [&context] { return context.cancelled(); };
    if (isMpegAudio(facts))
        return measure(context, report, source, [&](QString* error) {
            return measureLoudness(source, error, stop, MeasuredChannels::Mono);
        });
    if (!runStep(context, report, source, measuredFormStep(source, scratch)))
        return std::nullopt;
    const std::optional<Loudness> loudness = measure(context, report, source, [&](QString* error) {
        return measureRawMonoLoudness(scratch, 44100, error, stop);
    });
    QFile::remove(scratch);
    return loudness;
}

std::optional<Loudness> measureMade(JobContext& context, JobReport& report, const QString& input,
                                    const QString& file)
{
    return measure(context, report, input, [&](QString* error) {
        return measureLoudness(file, error, [&context] { return context.cancelled(); });
    });
}

// The gain that reaches the target and the one the ceiling allows, from what a file made
// with `gain` measured (loudness and peak follow a linear gain).
struct GainRoom {
    double reach;
    double allowed;
};
GainRoom roomAfter(const Loudness& made, double gain, double target, double ceiling)
{
    return {gain + target - made.integrated, gain + ceiling - made.truePeak};
}

} // namespace

QString loweredNotice(const QString& input, const PreparedFacts::Level& level)
{
    const double quieter = level.target - level.made.integrated;
    if (level.lowered <= 0 || std::round(quieter * 10) <= 0)
        return {};
    return QStringLiteral("%1: тише цели на %2 LU: ограничено пиком")
        .arg(QFileInfo(input).fileName(), loudnessFigure(quieter));
}

std::optional<LoudnessMade> makeAtLoudness(JobContext& context, JobReport& report,
                                           const QString& source, const MediaFacts& facts,
                                           const QString& output, double target, double ceiling,
                                           const QString& scratch)
{
    const std::optional<Loudness> heard = measureSource(context, report, source, facts, scratch);
    if (!heard)
        return std::nullopt;
    LoudnessMade made;
    made.level.target = target;
    // Silence has no loudness to level: made as it is, and said so.
    if (!std::isfinite(heard->integrated)) {
        const bool copied = facts.isCommonMp3();
        if (!(copied ? copyStep(context, report, source, output)
                     : runStep(context, report, source, commonMp3Step(source, output))))
            return std::nullopt;
        report.notices << QStringLiteral("%1: тишина, громкость не выровнена")
                              .arg(QFileInfo(source).fileName());
        made.level.made = *heard;
        made.encoded = !copied;
        return made;
    }

    GainRoom room{target - heard->integrated, ceiling - heard->truePeak};
    std::optional<Loudness> result;
    double gain = 0;
    if (facts.isCommonMp3()) {
        // Global gain scales the decoded samples exactly: what the source measured, moved
        // by the steps, is what the copy will measure.
        const int steps = int(std::lround(std::min(room.reach, room.allowed) / GainStepDecibels));
        const double stepped = steps * GainStepDecibels;
        if (std::abs(stepped - std::min(room.reach, room.allowed)) <= StepTolerance &&
            stepped <= room.allowed) {
            if (!copyStep(context, report, source, output) ||
                (steps != 0 && !runStep(context, report, source, gainStepsStep(output, steps))))
                return std::nullopt;
            result = measureMade(context, report, source, output);
            if (!result)
                return std::nullopt;
            gain = stepped;
            made.encoded = false;
            if (result->truePeak > ceiling ||
                std::abs(result->integrated - std::min(target, heard->integrated + room.allowed)) >
                    AimTolerance)
                result.reset(); // encoded after all, from what it taught
        }
    }
    if (!result) {
        made.encoded = true;
        // Room for the encoder's overshoot when the ceiling binds.
        gain = std::min(room.reach, room.allowed - EncoderOvershoot);
        for (int encode = 0; encode < MostEncodes; ++encode) {
            if (!runStep(context, report, source, commonMp3Step(source, output, gain)))
                return std::nullopt;
            result = measureMade(context, report, source, output);
            if (!result)
                return std::nullopt;
            room = roomAfter(*result, gain, target, ceiling);
            double next = gain;
            if (result->truePeak > ceiling)
                next = room.allowed - PeakMargin * (1 << encode);
            else if (std::abs(result->integrated - target) > AimTolerance &&
                     room.reach <= room.allowed - PeakMargin)
                next = room.reach; // the low-pass took some off, and the peak has room
            if (std::abs(next - gain) < 0.05)
                break;
            gain = next;
        }
    } else {
        room = roomAfter(*result, gain, target, ceiling);
    }
    made.level.made = *result;
    // Bound by its peak: the gain that reaches the target would pass the ceiling. Such a
    // file may be quieter than its target, by as much as it says; never louder.
    const bool peakBound = room.reach > room.allowed;
    made.level.lowered = peakBound ? std::max(0.0, target - result->integrated) : 0.0;
    QStringList wrong;
    if (peakBound ? result->integrated > target + LoudnessTolerance
                  : std::abs(result->integrated - target) > LoudnessTolerance)
        wrong << QStringLiteral("громкость %1 LUFS вместо %2 LUFS")
                     .arg(loudnessFigure(result->integrated), loudnessFigure(target));
    if (result->truePeak > ceiling)
        wrong << QStringLiteral("пик %1 dBTP выше потолка %2 dBTP")
                     .arg(loudnessFigure(result->truePeak, true), loudnessFigure(ceiling));
    if (!wrong.isEmpty()) {
        addFailure(report, source, step::Level, -1,
                   wrong.join(QStringLiteral("; ")) +
                       QStringLiteral(" (источник: %1, усиление %2 дБ)")
                           .arg(figures(*heard), loudnessFigure(gain, true)));
        return std::nullopt;
    }
    return made;
}

std::pair<double, double> levelRange(const QList<double>& levels)
{
    double quietest = std::nan("");
    double loudest = std::nan("");
    for (const double level : levels) {
        if (!std::isfinite(level))
            continue;
        quietest = std::isnan(quietest) ? level : std::min(quietest, level);
        loudest = std::isnan(loudest) ? level : std::max(loudest, level);
    }
    return {quietest, loudest};
}

bool checkJoinedLoudness(JobContext& context, JobReport& report, const QString& input,
                         const QString& file, double quietest, double loudest, double ceiling,
                         std::optional<Loudness>* measured)
{
    const std::optional<Loudness> loudness = measureMade(context, report, input, file);
    if (measured)
        *measured = loudness;
    if (!loudness)
        return false;
    QStringList wrong;
    // Gated integrated loudness of parts played one after another lies between theirs.
    if (std::isfinite(quietest) && std::isfinite(loudest) &&
        (loudness->integrated < quietest - LoudnessTolerance ||
         loudness->integrated > loudest + LoudnessTolerance))
        wrong << QStringLiteral("громкость %1 LUFS вне %2…%3 LUFS")
                     .arg(loudnessFigure(loudness->integrated), loudnessFigure(quietest),
                          loudnessFigure(loudest));
    if (loudness->truePeak > ceiling)
        wrong << QStringLiteral("пик %1 dBTP выше потолка %2 dBTP")
                     .arg(loudnessFigure(loudness->truePeak, true), loudnessFigure(ceiling));
    if (wrong.isEmpty())
        return true;
    addFailure(report, input, step::Level, -1, wrong.join(QStringLiteral("; ")));
    return false;
}

} // namespace tarvo
