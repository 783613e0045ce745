/*
 * Measures where the sound in a run of samples begins, ends and pauses, and works out what a
 * silence trim keeps. SoundBoundsFinder gathers positions as sample counts and turns them into
 * seconds in result(); trimmedStretch() makes a cut from such bounds, and boundsAfterCut() maps
 * the bounds onto the shortened timeline. Cuts are given in seconds of the uncut file throughout.
 */
#include "services/sound_bounds.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{

namespace
{

constexpr double NegligibleCut = 0.001;

} // namespace

double SoundCut::seconds() const
{
    double kept = to - from;
    for (const auto& [begin, end] : removed)
        kept -= end - begin;
    return kept;
}

std::optional<SoundCut> trimmedStretch(const SoundBounds& bounds, const SilenceTrim& trim)
{
    if (!bounds.known() || bounds.silent() || !trim.any())
        return std::nullopt;
    SoundCut cut{0, bounds.length, {}, -1};
    // With sound from 1.0 to 9.0 in a 10-second file and a gap of 0.2, the cut keeps 0.8 to 9.2;
    // the clamps hold it inside the file.
    if (trim.gap >= 0)
        cut = {std::max(0.0, bounds.start - trim.gap),
               std::min(bounds.length, bounds.end + trim.gap),
               {},
               -1};
    if (trim.inner) {
        // A gap of 0.2 keeps 0.4 seconds, so a 6-second silence at 20 loses 20.2 to 25.8. The
        // floor also covers the negative gap of an inner-only trim.
        const double kept = std::max(InnerSilenceKept, 2 * trim.gap);
        for (const auto& [from, seconds] : bounds.innerSilences) {
            if (seconds > kept)
                cut.removed.append({from + kept / 2, from + seconds - kept / 2});
        }
    }
    // A millisecond either side is nothing worth a cut (a tone starts at a zero).
    if (cut.from < NegligibleCut && cut.to > bounds.length - NegligibleCut && cut.removed.isEmpty())
        return std::nullopt;
    return cut;
}

SoundBounds boundsAfterCut(const SoundBounds& bounds, const SoundCut& cut)
{
    SoundBounds after;
    after.length = cut.seconds();
    if (bounds.silent())
        return after;
    // What was removed inside before a moment plays no more.
    const auto removedBefore = [&cut](double at) {
        double removed = 0;
        for (const auto& [begin, end] : cut.removed)
            removed += std::clamp(at - begin, 0.0, end - begin);
        return removed;
    };
    after.start = std::max(0.0, bounds.start - cut.from - removedBefore(bounds.start));
    after.end = std::min(after.length, bounds.end - cut.from - removedBefore(bounds.end));
    for (const auto& [from, seconds] : bounds.innerSilences) {
        // A 6-second silence that lost 5.6 has 0.4 left, under InnerSilenceSeconds, so it is not
        // listed again.
        const double left = seconds - (removedBefore(from + seconds) - removedBefore(from));
        if (left >= InnerSilenceSeconds)
            after.innerSilences.append({from - cut.from - removedBefore(from), left});
    }
    return after;
}

SoundBoundsFinder::SoundBoundsFinder(long rate)
    : m_rate(rate), m_threshold(float(std::pow(10.0, SilenceDecibels / 20)))
{
}

void SoundBoundsFinder::add(const float* samples, std::size_t count)
{
    const qint64 innerSamples = qint64(InnerSilenceSeconds * double(m_rate));
    for (std::size_t k = 0; k < count; ++k) {
        if (std::abs(samples[k]) <= m_threshold)
            continue;
        // Positions count from the first add(), so a silence spanning two chunks is measured
        // whole.
        const qint64 at = m_at + qint64(k);
        if (m_first < 0)
            m_first = at;
        else if (at - m_lastEnd >= innerSamples)
            m_inner.append({m_lastEnd, at - m_lastEnd});
        m_lastEnd = at + 1;
    }
    m_at += qint64(count);
}

SoundBounds SoundBoundsFinder::result() const
{
    SoundBounds bounds;
    const double rate = double(std::max(1L, m_rate));
    bounds.length = double(m_at) / rate;
    // With no loud sample, start and end stay -1 beside a known length, which is what silent()
    // tests for.
    if (m_first < 0)
        return bounds;
    bounds.start = double(m_first) / rate;
    bounds.end = double(m_lastEnd) / rate;
    for (const auto& [from, samples] : m_inner)
        bounds.innerSilences.append({double(from) / rate, double(samples) / rate});
    return bounds;
}

} // namespace tarvo
