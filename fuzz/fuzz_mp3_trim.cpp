// Cutting an MP3's frames by what its summary frame's LAME extension says, on any bytes:
// the figures read are within their twelve bits, the cut never reads outside the bytes, and
// the pieces it would write lie within them in order, the summary frame rewritten whole.
#include "services/mp3_frames.h"
#include "services/mp3_trim.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the stretch asked, in tenths of the sound.
    const double from = (data[0] % 11) / 10.0;
    const double to = (data[1] % 11) / 10.0;
    data += 2;
    size -= 2;
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
    std::copy(data, data + size, bytes.get());
    const qsizetype length = qsizetype(size);

    if (const std::optional<tarvo::Mp3Gapless> gapless =
            tarvo::readMp3Gapless(bytes.get(), length)) {
        if (gapless->delay < 0 || gapless->delay > 4095 || gapless->padding < 0 ||
            gapless->padding > 4095)
            std::abort();
    }
    const std::optional<tarvo::Mp3Frames> frames = tarvo::scanMp3Frames(bytes.get(), length);
    if (!frames)
        return 0;
    const double seconds = frames->seconds;
    const std::optional<tarvo::Mp3Trim> trim = tarvo::planMp3Trim(
        bytes.get(), length, *frames, tarvo::SoundCut{from * seconds, to * seconds, {}, -1});
    if (!trim)
        return 0;
    qint64 last = 0;
    for (const tarvo::Mp3Piece& piece : trim->pieces) {
        if (!piece.bytes.isEmpty()) {
            if (piece.bytes.size() != frames->summaryBytes)
                std::abort();
            continue;
        }
        if (piece.from < last || piece.to < piece.from || piece.to > qint64(size))
            std::abort();
        last = piece.to;
    }
    if (!(trim->kept.from >= 0 && trim->kept.to >= trim->kept.from && trim->kept.frameSeconds >= 0))
        std::abort();
    return 0;
}
