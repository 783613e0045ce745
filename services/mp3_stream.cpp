#include "services/mp3_stream.h"

#include <QFile>
#include <array>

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
    int bytes = 0;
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

bool startsWith(const QByteArray& data, qsizetype at, const char* text)
{
    return QByteArrayView(data).sliced(at).startsWith(QByteArrayView(text));
}

} // namespace

std::optional<Mp3Stream> readMp3Stream(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly) || input.size() <= 0)
        return std::nullopt;
    // Mapped, not read: a joined file of hours would otherwise be copied whole into memory.
    const qint64 fileSize = input.size();
    const uchar* mapped = input.map(0, fileSize);
    const QByteArray read = mapped ? QByteArray() : input.readAll();
    const QByteArray data =
        mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(fileSize))
               : read;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();

    qsizetype at = 0;
    if (size >= 10 && startsWith(data, 0, "ID3")) {
        const qsizetype tag = (qsizetype(bytes[6] & 0x7F) << 21) | ((bytes[7] & 0x7F) << 14) |
                              ((bytes[8] & 0x7F) << 7) | (bytes[9] & 0x7F);
        at = 10 + tag + ((bytes[5] & 0x10) ? 10 : 0);
    }

    // Frame to frame from the first, never searching: a stream that needs resynchronising
    // is left to mediainfo.
    FrameHeader first;
    long long frames = 0;
    bool firstFrame = true;
    while (at + 4 <= size) {
        FrameHeader frame;
        if (!parseHeader(bytes + at, frame))
            break;
        if (at + frame.bytes > size)
            break; // a cut last frame does not play
        if (firstFrame) {
            firstFrame = false;
            first = frame;
            // The encoder's summary frame ("Xing", or "Info" at a constant rate) is silent.
            const qsizetype tag = at + 4 + frame.sideInfo;
            if (frame.layer == 3 && tag + 4 <= at + frame.bytes &&
                (startsWith(data, tag, "Xing") || startsWith(data, tag, "Info"))) {
                if (startsWith(data, tag, "Xing"))
                    return std::nullopt; // a variable rate: mediainfo averages it
                at += frame.bytes;
                continue;
            }
        } else if (frame.version != first.version || frame.layer != first.layer ||
                   frame.bitRate != first.bitRate || frame.sampleRate != first.sampleRate ||
                   frame.channels != first.channels) {
            return std::nullopt;
        }
        ++frames;
        at += frame.bytes;
    }
    if (frames == 0)
        return std::nullopt;
    // What may follow the frames: mp3gain's APE tag, an ID3v1 tag, or the cut end of a
    // frame. Anything else is not a plain stream.
    const qsizetype rest = size - at;
    if (rest > 0 && rest >= first.bytes && !startsWith(data, at, "APETAGEX") &&
        !startsWith(data, at, "TAG") && !startsWith(data, at, "LYRICSBEGIN"))
        return std::nullopt;

    Mp3Stream stream;
    stream.layer = first.layer;
    stream.channels = first.channels;
    stream.sampleRate = first.sampleRate;
    stream.bitRate = first.bitRate * 1000;
    stream.seconds = double(frames) * first.samples / first.sampleRate;
    return stream;
}

} // namespace tarvo
