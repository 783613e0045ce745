// The in-process walk of an MP4's boxes on any bytes: a time scale or nothing, never a read
// outside the bytes, and a scale only where the bytes can hold the boxes that carry it.
#include "services/mp4_boxes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A copy of exactly the input's size, so a read past its end is the sanitizer's to see.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
    std::copy(data, data + size, bytes.get());
    const quint32 scale = tarvo::scanVideoTimeScale(bytes.get(), qsizetype(size));
    // moov, trak and mdia headers, hdlr's 12 bytes and mdhd's 16 after their headers.
    if (scale != 0 && size < 3 * 8 + (8 + 12) + (8 + 16))
        std::abort();
    return 0;
}
