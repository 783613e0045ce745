#pragma once

#include "jobs/common/heard_loudness.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/prepared_facts.h"
#include "jobs/engine/tool_steps.h"
#include "services/media_facts.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace tarvo
{

// A file levelled to a loudness target: within this of its target (or of the lower target
// its peak left it), as measured after encoding.
inline constexpr double LoudnessTolerance = 0.5;

// What levelling one source to a loudness target did.
struct LoudnessMade {
    PreparedFacts::Level level;
    bool encoded = true;         // false: copied, then levelled by mp3gain's lossless steps
    std::optional<SoundCut> cut; // the stretch of the source's sound it plays, when trimmed
};

// How a source that measured `heard` is brought to its target: the gain of its first encode,
// or mp3gain's steps on a copy when it is already in the common form and whole steps land
// near enough. The job may correct an encode after measuring it; the window shows this.
struct PlannedGain {
    double encoded = 0;       // dB of the first encode (also when steps are tried first)
    std::optional<int> steps; // global-gain steps on a copy instead of an encode
    bool peakBound = false;   // the ceiling, not the target, decides it: the file ends quieter
    bool silent = false;      // nothing to level
    double gain() const;      // dB, either way
};
PlannedGain plannedGain(const Loudness& heard, bool commonForm, double target, double ceiling);
// "+3,2 дБ", "-1,5 дБ (пик)" for one held back by its ceiling, "тишина".
QString plannedGainText(const PlannedGain& plan);

// Makes `output`, the common MP3 form of `source` (whose `facts` the probe found), at
// `target` LUFS with a true peak at or under `ceiling` dBTP: the source is measured (in
// this process; a source that is not MPEG audio is first decoded by ffmpeg to the form the
// encoder is fed), and a linear gain is applied in the one encode. The encoded result is
// measured: a true peak above the ceiling lowers the gain and encodes again, never a
// limiter. A source already in the common form whose gain mp3gain's 1.5 dB steps meet
// within a few tenths, under the ceiling, is copied and stepped instead: lossless and
// cheaper than an encode. A result off its target, or above the ceiling, fails `input`
// with the figures. `scratch` names a file the measuring may use. Its silence is cut as
// `trim` says (trimmedStretch), where the measuring found the sound.
std::optional<LoudnessMade> makeAtLoudness(JobContext& context, JobReport& report,
                                           const QString& source, MediaFacts& facts,
                                           const QString& output, double target, double ceiling,
                                           const QString& scratch, const SilenceTrim& trim = {});

// Decodes `source` as measureHeard does, for where its sound lies (into `facts`); a
// failure of `source` in the report when it cannot be decoded.
bool findSoundBounds(JobContext& context, JobReport& report, const QString& source,
                     MediaFacts& facts, const QString& scratch);

// What a file's level says beyond its figures: "name: тише цели на 2,3 LU: ограничено
// пиком" for one its ceiling left quieter than its target, "name: тишина, громкость не
// выровнена" for silence, that a file shorter than the gating block was measured over its
// whole length; empty for one that reached its target. The same whether the file
// was made now or taken from the cache.
QString levelNotice(const QString& input, const PreparedFacts::Level& level);

// Checks a file joined from levelled parts without re-encoding (a join, a jingle before a
// commercial): its true peak at or under `ceiling`, its loudness between the quietest and
// the loudest part's, within the tolerance. A failure of `input` with the figures
// otherwise. `measured` gets the figures.
// The quietest and the loudest of the parts' measured loudness, silent or unmeasured parts
// (not finite) left out; NaN both when none is left.
std::pair<double, double> levelRange(const QList<double>& levels);

bool checkJoinedLoudness(JobContext& context, JobReport& report, const QString& input,
                         const QString& file, double quietest, double loudest, double ceiling,
                         std::optional<Loudness>* measured = nullptr);

} // namespace tarvo
