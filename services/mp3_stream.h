#pragma once

#include <QString>
#include <optional>

namespace tarvo
{

// An MPEG audio stream's form and length as its frame headers give them.
struct Mp3Stream {
    int layer = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitRate = 0;     // bits a second
    double seconds = -1; // its frames' samples, as mediainfo counts them
};

// Reads the frame headers of a constant-bit-rate MPEG audio file in this process, without
// decoding it: what the output check needs of a made MP3 at a fraction of a mediainfo run.
// Empty when the file is not such a stream (or varies its bit rate): ask mediainfo then.
std::optional<Mp3Stream> readMp3Stream(const QString& file);

} // namespace tarvo
