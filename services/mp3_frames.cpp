#include "services/mp3_frames.h"

#include <QFile>
#include <array>
#include <cmath>
#include <cstring>

namespace tarvo
{

namespace
{

struct FrameHeader {
    int version = 0; // 1: MPEG-1, 2: MPEG-2, 25: MPEG-2.5
    int layer = 0;
    int bitRate = 0; // kb/s
    int sampleRate = 0;
    int channels = 0;
    qsizetype bytes = 0;
    int samples = 0;
    int sideInfo = 0; // bytes of side information after the header (layer 3)
};

// kb/s by [MPEG-1 or not][layer - 1][index]; index 0 (free format) and 15 are refused.
constexpr std::array<std::array<std::array<int, 15>, 3>, 2> BitRates{{
    {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}}},
    {{{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}},
}};

// The four header bytes at `h` (the caller has checked that they are there).
bool parseHeader(const unsigned char* h, FrameHeader& frame)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int rateIndex = h[2] >> 4;
    const int sampleIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || sampleIndex == 3)
        return false;
    frame.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    frame.layer = 4 - layerBits;
    const bool mpeg1 = frame.version == 1;
    frame.bitRate = BitRates[mpeg1 ? 0 : 1][frame.layer - 1][rateIndex];
    constexpr std::array<int, 3> Mpeg1Rates{44100, 48000, 32000};
    frame.sampleRate = Mpeg1Rates[sampleIndex] / (frame.version == 1   ? 1
                                                  : frame.version == 2 ? 2
                                                                       : 4);
    frame.channels = (h[3] >> 6) == 3 ? 1 : 2;
    const int padding = (h[2] >> 1) & 1;
    if (frame.layer == 1) {
        frame.samples = 384;
        frame.bytes = (12 * frame.bitRate * 1000 / frame.sampleRate + padding) * 4;
    } else {
        frame.samples = frame.layer == 3 && !mpeg1 ? 576 : 1152;
        frame.bytes = frame.samples / 8 * frame.bitRate * 1000 / frame.sampleRate + padding;
    }
    if (frame.layer == 3)
        frame.sideInfo = mpeg1 ? (frame.channels == 1 ? 17 : 32) : (frame.channels == 1 ? 9 : 17);
    return frame.bytes > 4;
}

bool sameStream(const FrameHeader& a, const FrameHeader& b)
{
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

class Bytes
{
public:
    Bytes(const unsigned char* data, qsizetype size) : m_data(data), m_size(size) {}

    bool has(qsizetype at, qsizetype length) const
    {
        return at >= 0 && length >= 0 && at <= m_size && length <= m_size - at;
    }
    bool textAt(qsizetype at, const char* text) const
    {
        const qsizetype length = qsizetype(std::strlen(text));
        return has(at, length) && std::memcmp(m_data + at, text, size_t(length)) == 0;
    }
    quint32 bigEndian32(qsizetype at) const
    {
        return quint32(m_data[at]) << 24 | quint32(m_data[at + 1]) << 16 |
               quint32(m_data[at + 2]) << 8 | quint32(m_data[at + 3]);
    }
    quint32 littleEndian32(qsizetype at) const
    {
        return quint32(m_data[at + 3]) << 24 | quint32(m_data[at + 2]) << 16 |
               quint32(m_data[at + 1]) << 8 | quint32(m_data[at]);
    }
    unsigned char at(qsizetype at) const { return m_data[at]; }
    // A frame header within [begin, end): its four bytes and its whole frame's.
    bool header(qsizetype at, qsizetype end, FrameHeader& frame) const
    {
        return at + 4 <= end && parseHeader(m_data + at, frame);
    }

private:
    const unsigned char* m_data;
    qsizetype m_size;
};

// The ID3v2 tags at the start: where the sound may begin.
qsizetype afterLeadingTags(const Bytes& bytes, qsizetype size)
{
    qsizetype at = 0;
    while (bytes.textAt(at, "ID3") && bytes.has(at, 10)) {
        qsizetype length = 0;
        for (int k = 6; k < 10; ++k) {
            if (bytes.at(at + k) & 0x80)
                return at; // not a synchsafe size: not a tag
            length = (length << 7) | bytes.at(at + k);
        }
        const qsizetype footer = (bytes.at(at + 5) & 0x10) ? 10 : 0;
        if (length + 10 + footer > size - at)
            return size; // a tag running past the end: nothing but the tag
        at += 10 + length + footer;
    }
    return at;
}

// The tags at the end (ID3v1, APE, Lyrics3 v1 and v2, an appended ID3v2 with its footer,
// in any order): where the sound must end.
qsizetype beforeTrailingTags(const Bytes& bytes, qsizetype begin, qsizetype end)
{
    for (bool found = true; found;) {
        found = false;
        const qsizetype room = end - begin;
        if (room >= 128 && bytes.textAt(end - 128, "TAG")) {
            end -= 128;
            // The enhanced tag stands before it.
            if (end - begin >= 227 && bytes.textAt(end - 227, "TAG+"))
                end -= 227;
            found = true;
        } else if (room >= 32 && bytes.textAt(end - 32, "APETAGEX")) {
            // The footer's size counts the items and the footer, not the optional header.
            const qint64 length = bytes.littleEndian32(end - 32 + 12);
            const bool header = (bytes.littleEndian32(end - 32 + 20) & 0x80000000u) != 0;
            const qint64 whole = length + (header ? 32 : 0);
            if (length < 32 || whole > room)
                return end;
            end -= qsizetype(whole);
            found = true;
        } else if (room >= 15 && bytes.textAt(end - 9, "LYRICS200")) {
            // Six digits give the size from "LYRICSBEGIN" to them.
            qint64 length = 0;
            for (qsizetype k = end - 15; k < end - 9; ++k) {
                const unsigned char digit = bytes.at(k);
                if (digit < '0' || digit > '9')
                    return end;
                length = length * 10 + (digit - '0');
            }
            if (length + 15 > room || !bytes.textAt(end - 15 - qsizetype(length), "LYRICSBEGIN"))
                return end;
            end -= qsizetype(length) + 15;
            found = true;
        } else if (room >= 9 && bytes.textAt(end - 9, "LYRICSEND")) {
            // Version 1 has no size: its lyrics are at most 5100 bytes.
            const qsizetype earliest = std::max(begin, end - 9 - 5100 - 11);
            qsizetype start = -1;
            for (qsizetype k = end - 9 - 11; k >= earliest; --k) {
                if (bytes.textAt(k, "LYRICSBEGIN")) {
                    start = k;
                    break;
                }
            }
            if (start < 0)
                return end;
            end = start;
            found = true;
        } else if (room >= 20 && bytes.textAt(end - 10, "3DI")) {
            qint64 length = 0;
            for (qsizetype k = end - 4; k < end; ++k) {
                if (bytes.at(k) & 0x80)
                    return end;
                length = (length << 7) | bytes.at(k);
            }
            if (length + 20 > room)
                return end;
            end -= qsizetype(length) + 20;
            found = true;
        }
    }
    return end;
}

// Whether the first frame holds the encoder's summary (Xing, Info or VBRI) rather than
// sound; its claim of the stream's frames goes to `stream`.
bool isSummaryFrame(const Bytes& bytes, qsizetype at, const FrameHeader& frame, Mp3Frames& stream)
{
    const qsizetype frameEnd = at + frame.bytes;
    const qsizetype xing = at + 4 + frame.sideInfo;
    if (frame.layer == 3 && xing + 8 <= frameEnd &&
        (bytes.textAt(xing, "Xing") || bytes.textAt(xing, "Info"))) {
        stream.variableRate = bytes.textAt(xing, "Xing");
        const quint32 flags = bytes.bigEndian32(xing + 4);
        if ((flags & 1) && xing + 12 <= frameEnd)
            stream.claimedSeconds =
                double(bytes.bigEndian32(xing + 8)) * frame.samples / frame.sampleRate;
        return true;
    }
    const qsizetype vbri = at + 4 + 32;
    if (vbri + 18 <= frameEnd && bytes.textAt(vbri, "VBRI")) {
        stream.variableRate = true;
        stream.claimedSeconds =
            double(bytes.bigEndian32(vbri + 14)) * frame.samples / frame.sampleRate;
        return true;
    }
    return false;
}

// Whether a frame like `first` (any frame when none is known) starts at `at` and is
// followed by another like it or by the end: a lone sync pattern inside a frame's data is
// not taken for a frame.
bool startsStream(const Bytes& bytes, qsizetype at, qsizetype end, const FrameHeader* first)
{
    FrameHeader frame;
    if (!bytes.header(at, end, frame) || (first && !sameStream(frame, *first)) ||
        frame.bytes > end - at)
        return false;
    const qsizetype next = at + frame.bytes;
    FrameHeader following;
    return next == end || (bytes.header(next, end, following) && sameStream(frame, following));
}

// The next place from `at` on where startsStream holds; `end` when there is none.
qsizetype resynchronise(const Bytes& bytes, qsizetype at, qsizetype end, const FrameHeader* first)
{
    for (; at + 4 <= end; ++at) {
        if (startsStream(bytes, at, end, first))
            return at;
    }
    return end;
}

} // namespace

std::optional<Mp3Frames> scanMp3Frames(const unsigned char* data, qsizetype size)
{
    if (!data || size <= 0)
        return std::nullopt;
    const Bytes bytes(data, size);
    const qsizetype begin = afterLeadingTags(bytes, size);
    const qsizetype end = beforeTrailingTags(bytes, begin, size);

    Mp3Frames stream;
    FrameHeader first;
    bool haveFirst = false;
    bool constantRate = true;
    int soundRate = 0; // kb/s of the first sound frame
    qint64 soundBytes = 0;
    qint64 samples = 0; // every frame has the first one's sample rate
    qsizetype at = begin;
    while (at + 4 <= end) {
        FrameHeader frame;
        if (!bytes.header(at, end, frame) || (haveFirst && !sameStream(frame, first))) {
            const qsizetype found = resynchronise(bytes, at, end, haveFirst ? &first : nullptr);
            stream.skippedBytes += found - at;
            at = found;
            continue;
        }
        if (!haveFirst) {
            // Until the stream is certain, a frame must be followed by one like it.
            if (!startsStream(bytes, at, end, nullptr)) {
                const qsizetype found = resynchronise(bytes, at + 1, end, nullptr);
                stream.skippedBytes += found - at;
                at = found;
                continue;
            }
            haveFirst = true;
            first = frame;
            stream.version = frame.version;
            stream.layer = frame.layer;
            stream.channels = frame.channels;
            stream.sampleRate = frame.sampleRate;
            if (isSummaryFrame(bytes, at, frame, stream)) {
                at += frame.bytes;
                continue;
            }
        }
        if (frame.bytes > end - at) {
            stream.lastFrameCut = true;
            break;
        }
        // The summary frame may have a rate of its own (a larger one, for its tag to fit).
        if (stream.frames == 0)
            soundRate = frame.bitRate;
        if (frame.channels != first.channels)
            stream.uniform = false;
        if (frame.bitRate != soundRate)
            constantRate = false;
        ++stream.frames;
        samples += frame.samples;
        soundBytes += frame.bytes;
        at += frame.bytes;
    }
    // Mostly something else: not an MPEG audio file (sync patterns occur in any data).
    if (stream.frames == 0 || stream.skippedBytes > (end - begin) / 8)
        return std::nullopt;
    stream.seconds = double(samples) / first.sampleRate;
    if (constantRate) {
        stream.bitRate = soundRate * 1000;
    } else {
        stream.variableRate = true;
        stream.bitRate = int(std::lround(double(soundBytes) * 8 / stream.seconds));
    }
    return stream;
}

std::optional<Mp3Frames> readMp3Frames(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly) || input.size() <= 0)
        return std::nullopt;
    const qint64 fileSize = input.size();
    if (const uchar* mapped = input.map(0, fileSize))
        return scanMp3Frames(mapped, qsizetype(fileSize));
    const QByteArray read = input.readAll();
    return scanMp3Frames(reinterpret_cast<const unsigned char*>(read.constData()), read.size());
}

} // namespace tarvo
