#pragma once

#include <QtGlobal>

namespace tarvo
{

// When a tool run is stopped for time. A tool that says nothing of how far it has come is
// stopped at its bound. One that does (ffmpeg's statistics: the media time it has reached)
// is stopped only when it has not advanced for a whole bound, and, however it advances, at
// AdvancingBounds bounds: a loaded machine's slow encode goes on while it moves, a hung or
// endless one does not.
class ToolTimeBound
{
public:
    enum class Verdict {
        Running,
        TimedOut, // past the bound without a word of progress, or past the bounds' ceiling
        Stalled,  // its progress stood still for a whole bound
    };
    static constexpr int AdvancingBounds = 10;

    // `boundMs` 0 or less: no bound.
    explicit ToolTimeBound(qint64 boundMs) : m_boundMs(boundMs) {}

    // The tool said, `nowMs` after its start, that it has reached `seconds` of media.
    void heard(double seconds, qint64 nowMs);
    Verdict verdict(qint64 nowMs) const;
    // The bound a run stopped at `nowMs` was stopped by, for its report.
    qint64 stoppedByMs(qint64 nowMs) const;

private:
    qint64 m_boundMs;
    double m_reached = -1;
    qint64 m_advancedAtMs = -1;
};

} // namespace tarvo
