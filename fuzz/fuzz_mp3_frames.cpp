// The in-process MP3 frame reader on any bytes: a stream or nothing, never a crash, and
// what it finds is a form that exists.
#include "services/mp3_stream.h"
#include "support/input_file.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::optional<tarvo::Mp3Stream> stream =
        tarvo::readMp3Stream(tarvo::fuzz::writeInputFile(data, size, QStringLiteral("input.mp3")));
    if (!stream)
        return 0;
    if (stream->layer < 1 || stream->layer > 3 || stream->channels < 1 || stream->channels > 2 ||
        stream->sampleRate < 8000 || stream->sampleRate > 48000 || stream->bitRate <= 0 ||
        !std::isfinite(stream->seconds) || stream->seconds < 0)
        std::abort();
    return 0;
}
