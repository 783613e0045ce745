#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace tarvo
{

// The highest absolute value of a signal between its samples as well as at them: 4 times
// oversampled by a 12-tap windowed-sinc interpolator per phase (ITU-R BS.1770 Annex 2).
// Only stretches whose samples could reach above the peak found so far are interpolated:
// music spends most of its time far below its peak, so most of the work is skipped.
class TruePeakMeter
{
public:
    explicit TruePeakMeter(int channels);

    // Interleaved frames, in order, as decoded.
    void add(const float* frames, std::size_t count);
    // Linear: 1.0 is full scale.
    double peak() const;

private:
    static constexpr int Taps = 12;  // per phase: the samples around each new point
    static constexpr int Before = 5; // of them, the ones before the sample the point follows
    static constexpr int Block = 64; // frames judged together against the peak so far

    void addChannel(int channel, const float* frames, std::size_t count);

    int m_channels;
    std::array<std::array<float, Taps>, 3> m_phases{}; // points 1/4, 2/4, 3/4 after a sample
    float m_gain = 1;                                  // the most any phase can amplify
    std::vector<std::vector<float>> m_history;         // each channel's last samples
    std::vector<float> m_line;                         // history + new samples of one channel
    float m_peak = 0;
};

} // namespace tarvo
