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

std::optional<Loudness> measureSource(JobContext& context, JobReport& report, const QString& source,
                                      const MediaFacts& facts, const QString& scratch)
{
    bool decoded = true;
    QString error;
    const std::optional<Loudness> heard = measureHeard(
        source, facts, scratch,
        [&](const ToolStep& step) { return decoded = runStep(context, report, source, step); },
        &error, [&context] { return context.cancelled(); });
    // A failed decode is in the report already.
    if (!heard && decoded && !context.cancelled())
        addFailure(report, source, step::Measure, -1, error);
    return heard;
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

double PlannedGain::gain() const
{
    return steps ? *steps * GainStepDecibels : encoded;
}

PlannedGain plannedGain(const Loudness& heard, bool commonForm, double target, double ceiling)
{
    PlannedGain plan;
    if (!std::isfinite(heard.integrated)) {
        plan.silent = true;
        return plan;
    }
    const double reach = target - heard.integrated;
    const double allowed = ceiling - heard.truePeak;
    // Room for the encoder's overshoot when the ceiling binds.
    plan.encoded = std::min(reach, allowed - EncoderOvershoot);
    plan.peakBound = reach > allowed - EncoderOvershoot;
    if (commonForm) {
        // Global gain scales the decoded samples exactly: what the source measured, moved
        // by the steps, is what the copy will measure.
        const double wanted = std::min(reach, allowed);
        const int steps = int(std::lround(wanted / GainStepDecibels));
        const double stepped = steps * GainStepDecibels;
        if (std::abs(stepped - wanted) <= StepTolerance && stepped <= allowed) {
            plan.steps = steps;
            plan.peakBound = reach > allowed;
        }
    }
    return plan;
}

QString plannedGainText(const PlannedGain& plan)
{
    if (plan.silent)
        return QStringLiteral("тишина");
    const QString gain = loudnessFigure(plan.gain(), true) + QStringLiteral(" дБ");
    return plan.peakBound ? gain + QStringLiteral(" (пик)") : gain;
}

std::optional<Loudness> measureHeard(const QString& source, const MediaFacts& facts,
                                     const QString& scratch, const StepRun& run, QString* error,
                                     const std::function<bool()>& stop)
{
    if (isMpegAudio(facts))
        return measureLoudness(source, error, stop, MeasuredChannels::Mono);
    if (!run(measuredFormStep(source, scratch))) {
        QFile::remove(scratch);
        return std::nullopt;
    }
    const std::optional<Loudness> loudness = measureRawMonoLoudness(scratch, 44100, error, stop);
    QFile::remove(scratch);
    return loudness;
}

std::optional<Loudness> measureSourceLoudness(const QString& source, ToolRunner& runner,
                                              const QString& scratch, QString* error,
                                              const std::function<bool()>& stop)
{
    const MediaFacts facts = probeMediaFacts(source, runner);
    QString decodeError;
    const std::optional<Loudness> heard = measureHeard(
        source, facts, scratch,
        [&](const ToolStep& step) {
            const ToolRun run = runner.run(programName(step.tool), step.arguments);
            if (toolSucceeded(step.tool, run))
                return true;
            decodeError = run.diagnostics();
            return false;
        },
        error, stop);
    if (!heard && error && error->isEmpty())
        *error = decodeError;
    return heard;
}

QString levelNotice(const QString& input, const PreparedFacts::Level& level)
{
    if (!std::isfinite(level.made.integrated))
        return QStringLiteral("%1: тишина, громкость не выровнена")
            .arg(QFileInfo(input).fileName());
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
    const PlannedGain plan = plannedGain(*heard, facts.isCommonMp3(), target, ceiling);
    // Silence has no loudness to level: made as it is, and said so.
    if (plan.silent) {
        const bool copied = facts.isCommonMp3();
        if (!(copied ? copyStep(context, report, source, output)
                     : runStep(context, report, source, commonMp3Step(source, output))))
            return std::nullopt;
        made.level.made = *heard;
        made.encoded = !copied;
        return made;
    }

    GainRoom room{target - heard->integrated, ceiling - heard->truePeak};
    std::optional<Loudness> result;
    double gain = 0;
    if (plan.steps) {
        const int steps = *plan.steps;
        if (!copyStep(context, report, source, output) ||
            (steps != 0 && !runStep(context, report, source, gainStepsStep(output, steps))))
            return std::nullopt;
        result = measureMade(context, report, source, output);
        if (!result)
            return std::nullopt;
        gain = plan.gain();
        made.encoded = false;
        if (result->truePeak > ceiling ||
            std::abs(result->integrated - std::min(target, heard->integrated + room.allowed)) >
                AimTolerance)
            result.reset(); // encoded after all, from what it taught
    }
    if (!result) {
        made.encoded = true;
        gain = plan.encoded;
        double applied = gain; // the gain of the file last measured
        for (int encode = 0; encode < MostEncodes; ++encode) {
            if (!runStep(context, report, source, commonMp3Step(source, output, gain)))
                return std::nullopt;
            result = measureMade(context, report, source, output);
            if (!result)
                return std::nullopt;
            applied = gain;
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
        gain = applied; // what the report may name: the last try's, not the next one's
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
