#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/prepared_facts.h"
#include "services/media_facts.h"

#include <QList>
#include <QString>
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
    bool encoded = true; // false: copied, then levelled by mp3gain's lossless steps
};

// Makes `output`, the common MP3 form of `source` (whose `facts` the probe found), at
// `target` LUFS with a true peak at or under `ceiling` dBTP: the source is measured (in
// this process; a source that is not MPEG audio is first decoded by ffmpeg to the form the
// encoder is fed), and a linear gain is applied in the one encode. The encoded result is
// measured: a true peak above the ceiling lowers the gain and encodes again, never a
// limiter. A source already in the common form whose gain mp3gain's 1.5 dB steps meet
// within a few tenths, under the ceiling, is copied and stepped instead: lossless and
// cheaper than an encode. A result off its target, or above the ceiling, fails `input`
// with the figures. `scratch` names a file the measuring may use.
std::optional<LoudnessMade> makeAtLoudness(JobContext& context, JobReport& report,
                                           const QString& source, const MediaFacts& facts,
                                           const QString& output, double target, double ceiling,
                                           const QString& scratch);

// "name: тише цели на 2,3 LU: ограничено пиком" for a file its ceiling left quieter than
// its target; empty for one that reached it.
QString loweredNotice(const QString& input, const PreparedFacts::Level& level);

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
