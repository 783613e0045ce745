#pragma once

#include "services/mp3_frames.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

namespace tarvo
{

// Interleaved float frames as decoded, in order; false stops the decoding.
using SampleSink = std::function<bool(const float* samples, std::size_t frames)>;

// What this process decoded of an MPEG audio file.
struct Mp3Sound {
    // The frames as walked, with what the decoder found added to their damage.
    Mp3Frames frames;
    int rate = 0;
    int channels = 0;        // of what went to the sink
    qint64 cleanSamples = 0; // a channel's samples of the frames that decoded clean

    double readableSeconds() const { return rate > 0 ? double(cleanSamples) / rate : 0; }
};

// Decodes the frames of `file` in this process (libmpg123) and hands the sound of every
// frame that decodes clean to `sink`: frames the walk found broken, and frames the decoder
// gives no sound for though they hold coded values, are damage, and their sound is left
// out. The frames are read where the walk found them: a tag whose size lies hides nothing,
// trailing tags are never taken for frames. The encoder's delay and padding are taken off
// as its summary frame says. Two channels are mixed into one as the common form mixes
// them when `mono`. Empty when `stop` said so or the sink stopped; empty with `error` set
// when the file cannot be decoded.
std::optional<Mp3Sound> decodeMp3Sound(const QString& file, bool mono, const SampleSink& sink,
                                       QString* error = nullptr,
                                       const std::function<bool()>& stop = {});

} // namespace tarvo
