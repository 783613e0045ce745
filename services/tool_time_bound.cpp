/*
 * Judges from the elapsed time and the media position heard so far whether a run may go on; the
 * caller supplies the times.
 */
#include "services/tool_time_bound.h"

namespace tarvo
{

void ToolTimeBound::heard(double seconds, qint64 nowMs)
{
    // Only an advance counts: ffmpeg repeats its last reading while it is stuck.
    if (seconds > m_reached) {
        m_reached = seconds;
        m_advancedAtMs = nowMs;
    }
}

ToolTimeBound::Verdict ToolTimeBound::verdict(qint64 nowMs) const
{
    if (m_boundMs <= 0)
        return Verdict::Running;
    if (m_advancedAtMs < 0)
        return nowMs >= m_boundMs ? Verdict::TimedOut : Verdict::Running;
    // The ceiling is tested before the stall: with a 60000 ms bound, a run still advancing at
    // 600000 ms is TimedOut, not Running.
    if (nowMs >= AdvancingBounds * m_boundMs)
        return Verdict::TimedOut;
    return nowMs - m_advancedAtMs >= m_boundMs ? Verdict::Stalled : Verdict::Running;
}

qint64 ToolTimeBound::stoppedByMs(qint64 nowMs) const
{
    return m_advancedAtMs >= 0 && nowMs >= AdvancingBounds * m_boundMs ? AdvancingBounds * m_boundMs
                                                                       : m_boundMs;
}

} // namespace tarvo
