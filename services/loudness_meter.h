#pragma once

#include "services/loudness.h"
#include "services/true_peak.h"

#include <cstddef>
#include <ebur128.h>
#include <memory>
#include <optional>

namespace tarvo
{

// Integrated loudness and true peak of interleaved float frames fed in order. One place
// for both measures, whatever decoded the sound. Sound shorter than the gating block has
// no integrated loudness: its whole length is measured instead, and said so.
class LoudnessMeter
{
public:
    LoudnessMeter(int channels, long rate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // False when the meter could not be made.
    bool ready() const { return m_state != nullptr; }
    // False when the loudness meter refused the frames.
    bool add(const float* frames, std::size_t count);
    std::optional<Loudness> result() const;

private:
    struct Closer {
        void operator()(ebur128_state* state) const;
    };
    std::unique_ptr<ebur128_state, Closer> m_state;
    long m_rate;
    std::size_t m_frames = 0;
    TruePeakMeter m_truePeak;
};

} // namespace tarvo
