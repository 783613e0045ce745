// The in-process MP3 frame walk on any bytes: a stream or nothing, never a read outside
// the bytes, and what it finds is a form that exists and a length its frames hold.
#include "services/media_facts.h"
#include "services/mp3_frames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so a read past its end is the sanitizer's to see.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
    std::copy(data, data + size, bytes.get());
    const std::optional<tarvo::Mp3Frames> frames =
        tarvo::scanMp3Frames(bytes.get(), qsizetype(size));
    if (!frames)
        return 0;
    if (frames->layer < 1 || frames->layer > 3 || frames->channels < 1 || frames->channels > 2 ||
        frames->sampleRate < 8000 || frames->sampleRate > 48000 || frames->bitRate < 0 ||
        frames->frames < 0 || !std::isfinite(frames->seconds) || frames->seconds < 0 ||
        frames->skippedBytes < 0 || frames->skippedBytes > qint64(size) ||
        !(frames->claimedSeconds == -1 ||
          (std::isfinite(frames->claimedSeconds) && frames->claimedSeconds >= 0)))
        std::abort();
    // Each sound frame is at least a header's four bytes long.
    if (frames->frames > qint64(size) / 4)
        std::abort();
    // Where the frames lie is within the bytes, in order; what is damaged lies in the sound.
    if (frames->streamBegin < 0 || frames->streamBegin > frames->streamEnd ||
        frames->streamEnd > qint64(size) || frames->soundEnd > frames->streamEnd ||
        frames->zeroBytes < 0 || frames->zeroBytes > frames->skippedBytes ||
        !(frames->hiddenSeconds >= 0 && frames->hiddenSeconds <= frames->seconds + 1e-9) ||
        qint64(frames->brokenFrames.size()) > frames->frames)
        std::abort();
    double last = -1;
    for (const tarvo::Mp3Damage& stretch : frames->damage) {
        if (!(stretch.from >= last && stretch.to >= stretch.from) || !std::isfinite(stretch.to) ||
            stretch.atByte < 0 || stretch.atByte > qint64(size))
            std::abort();
        last = stretch.to;
    }
    const tarvo::MediaFacts facts = tarvo::factsFromFrames(*frames);
    if (!(facts.length.seconds >= 0) || !std::isfinite(facts.length.seconds))
        std::abort();
    return 0;
}
