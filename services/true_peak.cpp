#include "services/true_peak.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvo
{

TruePeakMeter::TruePeakMeter(int channels)
    : m_channels(std::max(1, channels)),
      m_history(size_t(m_channels), std::vector<float>(Taps - 1, 0.0f))
{
    // Hann-windowed sinc over +-6.5 samples; each phase sums to 1 so a constant stays put.
    constexpr double HalfWidth = 6.5;
    for (int phase = 0; phase < 3; ++phase) {
        const double offset = (phase + 1) / 4.0;
        double sum = 0;
        double absolute = 0;
        std::array<double, Taps> taps{};
        for (int k = 0; k < Taps; ++k) {
            const double t = offset - (k - Before);
            const double x = std::numbers::pi * t;
            const double sinc = std::abs(t) < 1e-9 ? 1.0 : std::sin(x) / x;
            const double window = 0.5 * (1 + std::cos(std::numbers::pi * t / HalfWidth));
            taps[size_t(k)] = sinc * window;
            sum += taps[size_t(k)];
        }
        for (int k = 0; k < Taps; ++k) {
            m_phases[size_t(phase)][size_t(k)] = float(taps[size_t(k)] / sum);
            absolute += std::abs(taps[size_t(k)] / sum);
        }
        m_gain = std::max(m_gain, float(absolute));
    }
}

void TruePeakMeter::add(const float* frames, std::size_t count)
{
    for (int channel = 0; channel < m_channels; ++channel)
        addChannel(channel, frames, count);
}

void TruePeakMeter::addChannel(int channel, const float* frames, std::size_t count)
{
    // The line: the channel's last Taps - 1 samples, then the new ones. A point between
    // line[i] and line[i + 1] reads line[i - Before .. i - Before + Taps - 1].
    std::vector<float>& history = m_history[size_t(channel)];
    m_line.assign(history.begin(), history.end());
    m_line.reserve(history.size() + count);
    float chunkPeak = 0;
    for (std::size_t frame = 0; frame < count; ++frame) {
        const float sample = frames[frame * size_t(m_channels) + size_t(channel)];
        m_line.push_back(sample);
        chunkPeak = std::max(chunkPeak, std::abs(sample));
    }
    // The samples themselves are points too: the peak so far is at least theirs.
    m_peak = std::max(m_peak, chunkPeak);

    // Points are computed between line[i] and line[i + 1] for every i whose whole window
    // is in the line; the last few wait for the next samples.
    const std::size_t first = Before;
    const std::size_t end = m_line.size() >= Taps ? m_line.size() - (Taps - Before) + 1 : first;
    for (std::size_t block = first; block < end; block += Block) {
        const std::size_t blockEnd = std::min(end, block + Block);
        // The last point of the block reads up to line[blockEnd - 1 - Before + Taps - 1].
        const auto window =
            std::minmax_element(m_line.begin() + long(block - Before),
                                m_line.begin() + long(blockEnd - Before + Taps - 1));
        const float reach = std::max(std::abs(*window.first), std::abs(*window.second)) * m_gain;
        if (reach <= m_peak)
            continue; // nothing here can pass the peak already found
        for (std::size_t i = block; i < blockEnd; ++i) {
            const float* around = m_line.data() + (i - Before);
            for (const auto& taps : m_phases) {
                float point = 0;
                for (int k = 0; k < Taps; ++k)
                    point += around[k] * taps[size_t(k)];
                m_peak = std::max(m_peak, std::abs(point));
            }
        }
    }
    // Keep what the next chunk's first points need.
    history.assign(m_line.end() - (Taps - 1), m_line.end());
}

double TruePeakMeter::peak() const
{
    return m_peak;
}

} // namespace tarvo
