#include "services/mp3_frames.h"

#include "services/mp3_frame_header.h"
#include "services/mp3_tags.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace tarvo
{

namespace
{

// Junk before the first frame or after the last is left by some taggers; this much of it
// is taken for lost sound.
constexpr qint64 EdgeJunkBytes = 1024;

bool headerAt(const Mp3Bytes& bytes, qsizetype at, qsizetype end, Mp3FrameHeader& frame)
{
    return at >= 0 && at + 4 <= end && parseMp3FrameHeader(bytes.data() + at, frame);
}

// Whether the first frame holds the encoder's summary (Xing, Info or VBRI) rather than
// sound; its claim of the stream's frames goes to `stream`.
bool isSummaryFrame(const Mp3Bytes& bytes, qsizetype at, const Mp3FrameHeader& frame,
                    Mp3Frames& stream)
{
    const qsizetype frameEnd = at + frame.bytes;
    const qsizetype xing = at + 4 + frame.sideInfo;
    if (frame.layer == 3 && xing + 8 <= frameEnd &&
        (bytes.textAt(xing, "Xing") || bytes.textAt(xing, "Info"))) {
        stream.variableRate = bytes.textAt(xing, "Xing");
        const quint32 flags = bytes.bigEndian32(xing + 4);
        if ((flags & 1) && xing + 12 <= frameEnd)
            stream.claimedFrames = bytes.bigEndian32(xing + 8);
    } else if (const qsizetype vbri = at + 4 + 32;
               vbri + 18 <= frameEnd && bytes.textAt(vbri, "VBRI")) {
        stream.variableRate = true;
        stream.claimedFrames = bytes.bigEndian32(vbri + 14);
    } else {
        return false;
    }
    if (stream.claimedFrames >= 0)
        stream.claimedSeconds = double(stream.claimedFrames) * frame.samples / frame.sampleRate;
    stream.summaryBegin = at;
    stream.summaryBytes = frame.bytes;
    return true;
}

// Whether a frame like `first` (any frame when none is known) starts at `at` and is
// followed by another like it or by the end: a lone sync pattern inside a frame's data is
// not taken for a frame.
bool startsStream(const Mp3Bytes& bytes, qsizetype at, qsizetype end, const Mp3FrameHeader* first)
{
    Mp3FrameHeader frame;
    if (!headerAt(bytes, at, end, frame) || (first && !sameMp3Stream(frame, *first)) ||
        frame.bytes > end - at)
        return false;
    const qsizetype next = at + frame.bytes;
    Mp3FrameHeader following;
    return next == end ||
           (headerAt(bytes, next, end, following) && sameMp3Stream(frame, following));
}

// The next place from `at` on where startsStream holds; `end` when there is none.
qsizetype resynchronise(const Mp3Bytes& bytes, qsizetype at, qsizetype end,
                        const Mp3FrameHeader* first)
{
    for (; at + 4 <= end; ++at) {
        if (startsStream(bytes, at, end, first))
            return at;
    }
    return end;
}

// Whether frames following each other from `at` land exactly on `target` (or run into
// `end` there, the last one cut).
bool framesReach(const Mp3Bytes& bytes, qsizetype at, qsizetype target, qsizetype end)
{
    Mp3FrameHeader first;
    if (!headerAt(bytes, at, end, first))
        return false;
    int walked = 0;
    while (at < target) {
        Mp3FrameHeader frame;
        if (!headerAt(bytes, at, end, frame) || !sameMp3Stream(frame, first))
            return false;
        if (frame.bytes > end - at)
            return target == end && walked > 0;
        at += frame.bytes;
        ++walked;
    }
    return at == target && walked >= 2;
}

// Where sound begins that a leading tag claims as its own: frames inside the last tag that
// run on, frame after frame, into the stream found after it. `begin` when there are none.
qsizetype hiddenSoundStart(const Mp3Bytes& bytes, const LeadingTags& tags, qsizetype end)
{
    if (tags.lastBody < 0)
        return tags.end;
    const qsizetype stream = resynchronise(bytes, std::min(tags.end, end), end, nullptr);
    for (qsizetype at = tags.lastBody; at < std::min(tags.end, end); ++at) {
        if (startsStream(bytes, at, end, nullptr) && framesReach(bytes, at, stream, end))
            return at;
    }
    return tags.end;
}

// The bytes between frames from `at` to `found`: lost sync, or a hole of zeros.
qint64 zerosIn(const Mp3Bytes& bytes, qsizetype at, qsizetype found)
{
    return qint64(std::count(bytes.data() + at, bytes.data() + found, 0));
}

// What the walk keeps between frames to judge layer 3 sound data: where each frame's data
// begins and ends in the stream of all frames' data, in bits.
struct Reservoir {
    qint64 dataBytes = 0;     // sound data of the frames so far
    qint64 availableFrom = 0; // the earliest of it a frame may still refer to
    qint64 lastEndBits = -1;  // where the last frame's coded data ended; -1 when unknown

    // After lost sync the data before is gone: what refers to it is the gap's loss.
    void restart()
    {
        availableFrom = dataBytes;
        lastEndBits = -1;
    }
    // Takes the frame; false when its data begins before what there is, overlaps the last
    // frame's, or runs past its own frame. Which of two overlapping frames is wrong cannot be
    // told: the later is blamed, and the one after it judged afresh.
    bool take(const Layer3SideInfo& info, qsizetype mainBytes)
    {
        const qint64 begin = dataBytes - info.mainDataBegin;
        const qint64 endBits = begin * 8 + info.codedBits;
        const bool holds = begin >= availableFrom &&
                           (lastEndBits < 0 || lastEndBits <= begin * 8) &&
                           endBits <= (dataBytes + mainBytes) * 8;
        dataBytes += mainBytes;
        lastEndBits = holds ? endBits : -1;
        return holds;
    }
};

} // namespace

bool Mp3Frames::summaryTruthful() const
{
    return claimedFrames < 0 || claimedFrames == frames || claimedFrames == frames + 1;
}

void addMp3Damage(QList<Mp3Damage>& damage, const Mp3Damage& stretch)
{
    auto at = std::upper_bound(damage.begin(), damage.end(), stretch.from,
                               [](double from, const Mp3Damage& d) { return from < d.from; });
    at = damage.insert(at, stretch);
    // Near stretches read as one: a second apart is one place in the sound.
    const auto near = [](const Mp3Damage& a, const Mp3Damage& b) { return b.from <= a.to + 1; };
    if (at != damage.begin() && near(*(at - 1), *at)) {
        (at - 1)->to = std::max((at - 1)->to, at->to);
        at = damage.erase(at) - 1;
    }
    while (at + 1 != damage.end() && near(*at, *(at + 1))) {
        at->to = std::max(at->to, (at + 1)->to);
        damage.erase(at + 1);
    }
}

std::optional<Mp3Frames> scanMp3Frames(const unsigned char* data, qsizetype size)
{
    if (!data || size <= 0)
        return std::nullopt;
    const Mp3Bytes bytes(data, size);
    const LeadingTags tags = leadingTags(bytes);
    const qsizetype end = beforeTrailingTags(bytes, tags.end, size);
    const qsizetype begin = hiddenSoundStart(bytes, tags, end);

    Mp3Frames stream;
    stream.streamBegin = begin;
    stream.streamEnd = end;
    Mp3FrameHeader first;
    bool haveFirst = false;
    bool constantRate = true;
    int soundRate = 0; // kb/s of the first sound frame
    qint64 soundBytes = 0;
    qint64 samples = 0;     // every frame has the first one's sample rate
    double gapSeconds = 0;  // what the bytes between frames would have played
    qint64 hiddenUntil = 0; // where the tag's lying size ended
    Reservoir reservoir;
    qsizetype at = begin;
    const auto now = [&] {
        return haveFirst ? double(samples) / first.sampleRate + gapSeconds : 0;
    };
    // Bytes between frames: lost sync, or zeros where frames should be.
    const auto gap = [&](qsizetype found) {
        const qint64 skipped = found - at;
        stream.skippedBytes += skipped;
        stream.zeroBytes += zerosIn(bytes, at, found);
        const bool edge = !haveFirst || found >= end;
        if (skipped > 0 && (!edge || skipped > EdgeJunkBytes)) {
            const int bitRate = haveFirst ? (soundRate > 0 ? soundRate : first.bitRate) : 128;
            const double seconds = double(skipped) * 8 / (bitRate * 1000.0);
            addMp3Damage(stream.damage, {at, now(), now() + seconds});
            if (haveFirst)
                gapSeconds += seconds;
        }
        reservoir.restart();
        at = found;
    };
    if (begin < tags.end)
        hiddenUntil = std::min(tags.end, end);
    while (at + 4 <= end) {
        Mp3FrameHeader frame;
        if (!headerAt(bytes, at, end, frame) || (haveFirst && !sameMp3Stream(frame, first))) {
            gap(resynchronise(bytes, at, end, haveFirst ? &first : nullptr));
            continue;
        }
        if (!haveFirst) {
            // Until the stream is certain, a frame must be followed by one like it.
            if (!startsStream(bytes, at, end, nullptr)) {
                gap(resynchronise(bytes, at + 1, end, nullptr));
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
        if (frame.layer == 3) {
            const Layer3SideInfo info = readLayer3SideInfo(data + at, frame);
            const bool whole = reservoir.take(info, layer3MainDataBytes(frame)) && !info.broken &&
                               mp3FrameCrcHolds(data + at, frame);
            if (!whole) {
                stream.brokenFrames << at;
                const double from = now();
                addMp3Damage(stream.damage,
                             {at, from, from + double(frame.samples) / frame.sampleRate});
            }
        }
        if (at < hiddenUntil)
            stream.hiddenSeconds += double(frame.samples) / frame.sampleRate;
        ++stream.frames;
        samples += frame.samples;
        soundBytes += frame.bytes;
        at += frame.bytes;
        stream.soundEnd = at;
    }
    // Mostly something else: not an MPEG audio file (sync patterns occur in any data). A
    // hole of zeros is a damaged stream, not something else.
    if (stream.frames == 0 || stream.skippedBytes - stream.zeroBytes > (end - begin) / 8)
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
