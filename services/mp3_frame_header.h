#pragma once

#include <QtGlobal>

namespace tarvo
{

// One MPEG audio frame's four header bytes, and what they make of the frame.
struct Mp3FrameHeader {
    int version = 0; // 1: MPEG-1, 2: MPEG-2, 25: MPEG-2.5
    int layer = 0;
    int bitRate = 0; // kb/s
    int sampleRate = 0;
    int channels = 0;
    qsizetype bytes = 0; // the whole frame, header included
    int samples = 0;     // a channel's samples the frame plays
    int sideInfo = 0;    // bytes of side information after the header and its CRC (layer 3)
    bool crc = false;    // a CRC-16 follows the header

    // Where the side information starts in the frame.
    int sideInfoStart() const { return crc ? 6 : 4; }
};

// The header at `h` (its four bytes must be there); false when they are no header: free
// format and reserved values are refused.
bool parseMp3FrameHeader(const unsigned char* h, Mp3FrameHeader& frame);

// The same stream: version, layer and sample rate agree.
bool sameMp3Stream(const Mp3FrameHeader& a, const Mp3FrameHeader& b);

// What a layer 3 frame's side information says of its sound data, as far as the decoder
// relies on it.
struct Layer3SideInfo {
    int mainDataBegin = 0; // bytes of the sound data that lie in earlier frames
    int codedBits = 0;     // of the granules' sound data (part2_3_length summed)
    // Per granule: whether any channel holds big values coded by a table other than the
    // one of zeros (a decoder that gives no sound for it failed); silence has none.
    bool codedValues[2] = {false, false};
    int granules = 0;
    // The values break the format's rules: more big values than a granule holds, a switched
    // window of the normal block type.
    bool broken = false;
};

// The side information of the layer 3 frame of `frame`'s header at `bytes` (the whole
// frame must be there).
Layer3SideInfo readLayer3SideInfo(const unsigned char* bytes, const Mp3FrameHeader& frame);

// Whether a layer 3 frame's CRC-16 holds over its header and side information; true for a
// frame without one.
bool mp3FrameCrcHolds(const unsigned char* bytes, const Mp3FrameHeader& frame);

// Bytes of sound data the frame itself carries (after header, CRC and side information).
qsizetype layer3MainDataBytes(const Mp3FrameHeader& frame);

} // namespace tarvo
