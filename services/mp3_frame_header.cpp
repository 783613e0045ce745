/*
 * Decodes the four header bytes of an MPEG audio frame into its size, sample count and layout, and
 * for layer 3 unpacks the side information behind them and checks its CRC. parseMp3FrameHeader has
 * to succeed first: the functions that read or measure a frame rely on the offsets and sizes it
 * filled in. They do not check bounds, so the caller must hold the whole frame in memory. Nothing
 * is kept between calls; following a stream from frame to frame is the caller's work.
 */
#include "services/mp3_frame_header.h"

#include <array>

namespace tarvo
{

namespace
{

// kb/s by [MPEG-1 or not][layer - 1][index]; index 0 (free format) and 15 are refused.
constexpr std::array<std::array<std::array<int, 15>, 3>, 2> BitRates{{
    {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}},
    {{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}},
}};

// Reads bits from the front of a byte string the caller has checked is long enough.
class BitReader
{
public:
    explicit BitReader(const unsigned char* bytes) : m_bytes(bytes) {}
    // Bits come high bit first and may cross bytes: 9 bits from 0xFF 0x80 give 511. A call whose
    // result is dropped just skips a field.
    int take(int bits)
    {
        int value = 0;
        for (int k = 0; k < bits; ++k, ++m_at)
            value = (value << 1) | ((m_bytes[m_at / 8] >> (7 - m_at % 8)) & 1);
        return value;
    }

private:
    const unsigned char* m_bytes;
    int m_at = 0;
};

// CRC-16 of the MPEG audio standard: polynomial 0x8005, started at 0xffff, high bit first.
quint16 crcOver(quint16 crc, const unsigned char* bytes, int count)
{
    // The running value is passed in, so a CRC can continue over ranges that do not adjoin.
    for (int k = 0; k < count; ++k) {
        crc ^= quint16(bytes[k] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

} // namespace

bool parseMp3FrameHeader(const unsigned char* h, Mp3FrameHeader& frame)
{
    // The sync pattern is eleven set bits: the first byte and the top three of the second.
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int rateIndex = h[2] >> 4;
    const int sampleIndex = (h[2] >> 2) & 3;
    // These must go before the lookups below: a rate index of 15 or a sample index of 3 would read
    // past its table, and layer bits of 0 would make a layer 4.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return false;
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    frame.layer = 4 - layerBits;
    frame.crc = (h[1] & 1) == 0;
    const bool mpeg1 = frame.version == 1;
    frame.bitRate = BitRates[mpeg1 ? 0 : 1][frame.layer - 1][rateIndex];
    constexpr std::array<int, 3> Mpeg1Rates{44100, 48000, 32000};
    // MPEG-2 halves the MPEG-1 rate and MPEG-2.5 quarters it: 44100, 22050, 11025.
    frame.sampleRate = Mpeg1Rates[sampleIndex] / (frame.version == 1   ? 1
                                                  : frame.version == 2 ? 2
                                                                       : 4);
    // Only mode 3 is mono; the other three modes all carry two channels.
    frame.channels = (h[3] >> 6) == 3 ? 1 : 2;
    const int padding = (h[2] >> 1) & 1;
    if (frame.layer == 1) {
        frame.samples = 384;
        // Layer 1 counts in slots of four bytes, so its padding adds four bytes rather than one.
        frame.bytes = (12 * frame.bitRate * 1000 / frame.sampleRate + padding) * 4;
    } else {
        frame.samples = frame.layer == 3 && !mpeg1 ? 576 : 1152;
        // The division drops the fraction: layer 3 of MPEG-1 at 128 kb/s and 44100 Hz gives 417
        // bytes, or 418 with padding.
        frame.bytes = frame.samples / 8 * frame.bitRate * 1000 / frame.sampleRate + padding;
    }
    frame.sideInfo = 0;
    if (frame.layer == 3)
        frame.sideInfo = mpeg1 ? (frame.channels == 1 ? 17 : 32) : (frame.channels == 1 ? 9 : 17);
    // Refuses a frame with no room for sound data. `frame` is already filled by then, so its
    // contents count only when the result is true.
    return frame.bytes > frame.sideInfoStart() + frame.sideInfo;
}

bool sameMp3Stream(const Mp3FrameHeader& a, const Mp3FrameHeader& b)
{
    // Bit rate and channels may differ, as they can change from frame to frame within one stream.
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

Layer3SideInfo readLayer3SideInfo(const unsigned char* bytes, const Mp3FrameHeader& frame)
{
    Layer3SideInfo info;
    if (frame.layer != 3)
        return info;
    const bool mpeg1 = frame.version == 1;
    const int channels = frame.channels;
    BitReader bits(bytes + frame.sideInfoStart());
    // The field reaches back up to 511 bytes in MPEG-1 and 255 in the later versions.
    info.mainDataBegin = bits.take(mpeg1 ? 9 : 8);
    bits.take(mpeg1 ? (channels == 1 ? 5 : 3) : channels); // private bits
    if (mpeg1)
        bits.take(4 * channels); // which scale factors the second granule shares
    info.granules = mpeg1 ? 2 : 1;
    // The widths must add up to frame.sideInfo: for MPEG-1 mono, 18 bits and two granules of 59
    // make 136 bits, or 17 bytes.
    for (int granule = 0; granule < info.granules; ++granule) {
        for (int channel = 0; channel < channels; ++channel) {
            info.codedBits += bits.take(12); // part2_3_length
            const int bigValues = bits.take(9);
            // 576 lines a granule, two to each big value.
            if (bigValues > 288)
                info.broken = true;
            bits.take(8);             // global gain
            bits.take(mpeg1 ? 4 : 9); // scale factor sizes
            // Table 0 codes its region as zeros: values come only from the others.
            int tables = 0;
            // Both branches take 22 bits after this flag, so the fields behind them stay aligned.
            if (bits.take(1) != 0) {    // a switched window
                if (bits.take(2) == 0)  // block type
                    info.broken = true; // the normal block needs no switch
                bits.take(1);
                for (int region = 0; region < 2; ++region)
                    tables |= bits.take(5);
                bits.take(3 * 3);
            } else {
                for (int region = 0; region < 3; ++region)
                    tables |= bits.take(5);
                bits.take(4 + 3);
            }
            if (bigValues > 0 && tables != 0)
                info.codedValues[granule] = true;
            bits.take(mpeg1 ? 3 : 2);
        }
    }
    return info;
}

bool mp3FrameCrcHolds(const unsigned char* bytes, const Mp3FrameHeader& frame)
{
    if (!frame.crc || frame.layer != 3)
        return true;
    const quint16 stored = quint16(bytes[4] << 8 | bytes[5]);
    // The CRC covers the last two header bytes, skips its own two at offset 4, and goes on over
    // the side information.
    const quint16 crc = crcOver(crcOver(0xffff, bytes + 2, 2), bytes + 6, frame.sideInfo);
    return crc == stored;
}

qsizetype layer3MainDataBytes(const Mp3FrameHeader& frame)
{
    // Always positive for a header that parsed: a 417-byte MPEG-1 stereo frame without CRC leaves
    // 417 - 4 - 32 = 381.
    return frame.bytes - frame.sideInfoStart() - frame.sideInfo;
}

} // namespace tarvo
