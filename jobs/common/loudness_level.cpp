#include "jobs/common/loudness_level.h"

#include "jobs/common/common_form.h"
#include "jobs/common/mp3_form.h"
#include "jobs/engine/tool_steps.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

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
// How near the target an encode must land before it is kept; another encode corrects what
// the encoder's low-pass and the resampling took off.
constexpr double AimTolerance = 0.1;
// mp3gain's steps are taken only this near the wanted gain: a few tenths leave room for
// the tolerance.
constexpr double StepTolerance = 0.3;
constexpr int MostEncodes = 5;
// The encoder's loss is learnt from a stretch of this many seconds in the middle of a source
// at least this long (a shorter one is encoded again when the first encode misses), and
// believed up to this much.
constexpr double StretchSeconds = 6;
constexpr double StretchFrom = 30;
constexpr double MostPredictedLoss = 2;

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
                                      MediaFacts& facts, const QString& scratch,
                                      MeasuredStretch* stretch)
{
    bool decoded = true;
    QString error;
    const std::optional<Loudness> heard = measureHeard(
        source, facts, scratch,
        [&](const ToolStep& step) { return decoded = runStep(context, report, source, step); },
        &error, [&context] { return context.cancelled(); }, stretch);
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

// What the encoder takes off the loudness at `gain`, learnt from the stretch of the source
// measured beside the whole, encoded alone first: a few seconds cost a small share of the
// whole's encode, where a second encode of the whole would cost all of it. 0 when it
// cannot be told (the stretch silent, the step failed: the encodes correct it then).
double encoderLoss(JobContext& context, const QString& source, const MeasuredStretch& stretch,
                   double gain, const QString& excerpt)
{
    if (!stretch.loudness || !std::isfinite(stretch.loudness->integrated) ||
        stretch.loudness->integrated < -60)
        return 0;
    JobReport ignored; // a stretch that fails says nothing of the whole
    const bool made =
        runStep(context, ignored, source,
                commonMp3ExcerptStep(source, stretch.start, stretch.seconds, excerpt, gain));
    double encoded = -std::numeric_limits<double>::infinity();
    if (made) {
        if (const std::optional<Loudness> measured =
                measureLoudness(excerpt, nullptr, [&context] { return context.cancelled(); }))
            encoded = measured->integrated;
    }
    QFile::remove(excerpt);
    if (!std::isfinite(encoded))
        return 0;
    const double loss = stretch.loudness->integrated + gain - encoded;
    return std::abs(loss) <= MostPredictedLoss ? loss : 0;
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

// The ceiling, not the target, decides the gain: reaching the target would leave less than
// the margin under it. One rule for the encodes and for the verdict on their result.
bool peakHeld(const GainRoom& room)
{
    return room.reach > room.allowed - PeakMargin;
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

QString levelNotice(const QString& input, const PreparedFacts::Level& level)
{
    if (!std::isfinite(level.made.integrated))
        return QStringLiteral("%1: тишина, громкость не выровнена")
            .arg(QFileInfo(input).fileName());
    QStringList said;
    // No gated loudness exists for it: what the figures rest on is said.
    if (level.made.wholeLength)
        said << QStringLiteral("короче 0,4 с, громкость измерена по всей длине, приблизительно");
    const double quieter = level.target - level.made.integrated;
    if (level.lowered > 0 && std::round(quieter * 10) > 0)
        said << QStringLiteral("тише цели на %1 LU: ограничено пиком").arg(loudnessFigure(quieter));
    if (said.isEmpty())
        return {};
    return QFileInfo(input).fileName() + QStringLiteral(": ") + said.join(QStringLiteral("; "));
}

bool findSoundBounds(JobContext& context, JobReport& report, const QString& source,
                     MediaFacts& facts, const QString& scratch)
{
    return measureSource(context, report, source, facts, scratch, nullptr).has_value();
}

std::optional<LoudnessMade> makeAtLoudness(JobContext& context, JobReport& report,
                                           const QString& source, MediaFacts& facts,
                                           const QString& output, double target, double ceiling,
                                           const QString& scratch, const SilenceTrim& trim)
{
    // A whole file's stretch: what the encoder will take off is learnt from it before the
    // whole is encoded. What this process decodes of a damaged file is fed whole.
    MeasuredStretch stretch;
    const double length = facts.soundLength().seconds;
    const bool learnLoss = length >= StretchFrom && !(facts.isMpegAudio() && facts.damage.any());
    if (learnLoss) {
        stretch.start = length / 2 - StretchSeconds / 2;
        stretch.seconds = StretchSeconds;
    }
    const std::optional<Loudness> heard =
        measureSource(context, report, source, facts, scratch, learnLoss ? &stretch : nullptr);
    if (!heard)
        return std::nullopt;
    LoudnessMade made;
    made.level.target = target;
    const std::optional<SoundCut> wanted = trimmedStretch(facts.sound, trim);
    // Each make starts from the stretch wanted; a copy may keep a little more.
    const auto makeForm = [&](std::optional<double> gain, PartMaking& making) {
        made.cut = wanted;
        return makeCommonForm(context, report, source, facts, output, gain, making, &made.cut);
    };
    const bool copies = copiesAsItIs(facts);
    const PlannedGain plan = plannedGain(*heard, copies, target, ceiling);
    PartMaking making = PartMaking::Encoded;
    // Silence has no loudness to level: made as it is, and said so.
    if (plan.silent) {
        if (!makeForm(std::nullopt, making))
            return std::nullopt;
        made.level.made = *heard;
        made.encoded = making == PartMaking::Encoded;
        return made;
    }

    GainRoom room{target - heard->integrated, ceiling - heard->truePeak};
    std::optional<Loudness> result;
    double gain = 0;
    if (plan.steps) {
        const int steps = *plan.steps;
        if (!makeForm(std::nullopt, making) ||
            (steps != 0 && !runStep(context, report, source, gainStepsStep(output, steps))))
            return std::nullopt;
        result = measureMade(context, report, source, output);
        if (!result)
            return std::nullopt;
        gain = plan.gain();
        made.encoded = false;
        if (result->truePeak > ceiling ||
            std::abs(result->integrated - std::min(target, heard->integrated + room.allowed)) >
                StepTolerance)
            result.reset(); // encoded after all, from what it taught
    }
    if (!result) {
        made.encoded = true;
        gain = plan.encoded;
        // Aimed past the target by what the encoder will take off, the peak's room kept.
        if (!plan.peakBound && stretch.seconds > 0 && !facts.damage.any())
            gain = std::min(gain + encoderLoss(context, source, stretch, gain,
                                               output + QStringLiteral(".stretch.mp3")),
                            room.allowed - EncoderOvershoot);
        double applied = gain; // the gain of the file last measured
        // The least gain that passed the ceiling: the encoder's overshoot moves a little from
        // one encode to the next, so nothing near it is tried again.
        double tooLoud = std::numeric_limits<double>::infinity();
        // The last encode under the ceiling, kept aside while another is tried: the file made
        // is never one over the ceiling when one under it was made.
        const QString underCeiling = output + QStringLiteral(".under-ceiling");
        struct Kept {
            Loudness result;
            double gain;
            GainRoom room;
        };
        std::optional<Kept> kept;
        for (int encode = 0; encode < MostEncodes; ++encode) {
            if (result && result->truePeak <= ceiling) {
                QFile::remove(underCeiling);
                if (QFile::rename(output, underCeiling))
                    kept = Kept{*result, applied, room};
            }
            if (!makeForm(gain, making))
                return std::nullopt;
            result = measureMade(context, report, source, output);
            if (!result)
                return std::nullopt;
            applied = gain;
            room = roomAfter(*result, gain, target, ceiling);
            double next = gain;
            if (result->truePeak > ceiling) {
                tooLoud = std::min(tooLoud, gain);
                next = room.allowed - PeakMargin * (1 << encode);
            } else if (!peakHeld(room)) {
                // The encoder took some off (its low-pass, its quantising), or the peak
                // allowed more: aimed again at the target from what this one measured.
                if (std::abs(result->integrated - target) > AimTolerance)
                    next = std::min(room.reach, tooLoud - EncoderOvershoot);
            } else if (result->integrated < target - AimTolerance) {
                // Under its target with the peak's leave to go higher: as high as it allows.
                next =
                    std::max(gain, std::min(room.allowed - PeakMargin, tooLoud - EncoderOvershoot));
            }
            if (std::abs(next - gain) < 0.05)
                break;
            gain = next;
        }
        if (result->truePeak > ceiling && kept && QFile::remove(output) &&
            QFile::rename(underCeiling, output)) {
            result = kept->result;
            applied = kept->gain;
            room = kept->room;
        }
        QFile::remove(underCeiling);
        gain = applied; // what the report may name: the last try's, not the next one's
    } else {
        room = roomAfter(*result, gain, target, ceiling);
    }
    made.level.made = *result;
    // Held by its peak: the gain that reaches the target (with the margin the encoder's
    // overshoot needs) would pass the ceiling. Such a file may be quieter than its target, by
    // as much as it says; never louder. The same rule the encodes above follow.
    const bool held = peakHeld(room);
    made.level.lowered = held ? std::max(0.0, target - result->integrated) : 0.0;
    QStringList wrong;
    if (held ? result->integrated > target + LoudnessTolerance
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
