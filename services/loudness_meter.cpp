#include "services/loudness_meter.h"

#include <cmath>
#include <limits>

namespace tarvo
{

namespace
{

constexpr unsigned long GatingBlockMilliseconds = 400;

double decibels(double linear)
{
    return linear > 0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

} // namespace

void LoudnessMeter::Closer::operator()(ebur128_state* state) const
{
    ebur128_destroy(&state);
}

LoudnessMeter::LoudnessMeter(int channels, long rate)
    : m_state(ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                           EBUR128_MODE_I)),
      m_rate(rate), m_truePeak(channels)
{
}

LoudnessMeter::~LoudnessMeter() = default;

bool LoudnessMeter::add(const float* frames, std::size_t count)
{
    if (count == 0)
        return true;
    if (ebur128_add_frames_float(m_state.get(), frames, count) != EBUR128_SUCCESS)
        return false;
    m_frames += count;
    // The library's own true peak interpolates every sample, doubling the cost of the
    // measurement; this one skips what cannot reach the peak.
    m_truePeak.add(frames, count);
    return true;
}

std::optional<Loudness> LoudnessMeter::result() const
{
    Loudness loudness;
    if (ebur128_loudness_global(m_state.get(), &loudness.integrated) != EBUR128_SUCCESS)
        return std::nullopt;
    loudness.truePeak = decibels(m_truePeak.peak());
    // No gating block was filled: the meter's window (the last 400 ms, zeros before the
    // start) holds the whole item, measured over its own length.
    const unsigned long milliseconds = (unsigned long)(m_frames * 1000 / std::size_t(m_rate));
    if (milliseconds < GatingBlockMilliseconds && milliseconds > 0 && m_truePeak.peak() > 0) {
        double whole = 0;
        if (ebur128_loudness_window(m_state.get(), milliseconds, &whole) != EBUR128_SUCCESS)
            return std::nullopt;
        loudness.integrated = whole;
        loudness.wholeLength = true;
    }
    return loudness;
}

} // namespace tarvo
