/*
 * Cuts an MP3 to a stretch of time without decoding it, by copying whole frames and rewriting the
 * figures that describe them. planMp3Trim walks the frames with mp3FrameOffsets, turns seconds
 * into samples and samples into frame numbers, and returns pieces: ranges of the source or bytes
 * of its own. writeMp3Pieces lays them into the target in list order, so the source must still
 * hold the bytes the plan was made from. xingAt and lameExtensionAt locate the header fields for
 * both reading and rewriting.
 */
#include "services/mp3_trim.h"

#include "services/mp3_frame_header.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace tarvo
{

namespace
{

// LAME's extension after the Xing fields: its figures at these offsets.
constexpr qsizetype LameBytes = 36;
constexpr qsizetype LameGapless = 21;
constexpr qsizetype LameMusicLength = 28;
constexpr qsizetype LameMusicCrc = 32;
constexpr qsizetype LameTagCrc = 34;
// The tag's own checksum covers the frame's first bytes up to it in LAME's layout.
constexpr qsizetype LameTagCrcCovers = 190;
constexpr int LargestGapless = 4095; // twelve bits each
// Frames kept before the first sample meant: the bit reservoir and the overlap of the
// frame before it.
constexpr qint64 LeadingFrames = 2;

// CRC-16 as LAME computes its checksums (polynomial 0x8005, reflected, starting at 0).
quint16 crc16(const unsigned char* data, qsizetype size, quint16 crc = 0)
{
    // Bits go in lowest first, so the polynomial stands mirrored as 0xA001. A former result passed
    // as `crc` carries the sum on over a further block.
    for (qsizetype k = 0; k < size; ++k) {
        crc ^= data[k];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// Where the Xing or Info header starts in a layer 3 frame, or -1.
qsizetype xingAt(const unsigned char* frame, qsizetype size)
{
    Mp3FrameHeader header;
    if (size < 4 || !parseMp3FrameHeader(frame, header) || header.layer != 3)
        return -1;
    const qsizetype at = 4 + header.sideInfo;
    // Room for the word and the four flag bytes after it, which lameExtensionAt and planMp3Trim
    // read without a further test.
    if (at + 8 > size)
        return -1;
    const auto text = [&](const char* word) {
        return std::equal(word, word + 4, reinterpret_cast<const char*>(frame + at));
    };
    return text("Xing") || text("Info") ? at : -1;
}

} // namespace

qsizetype lameExtensionAt(const unsigned char* frame, qsizetype size)
{
    const qsizetype xing = xingAt(frame, size);
    if (xing < 0)
        return -1;
    const quint32 flags = qFromBigEndian<quint32>(frame + xing + 4);
    // Each flag adds a field, so the extension moves: with 32 bytes of side information and all
    // four flags it starts at 36 + 120 = 156, which puts its checksum at 190.
    const qsizetype at = xing + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) +
                         ((flags & 4) ? 100 : 0) + ((flags & 8) ? 4 : 0);
    if (at + LameBytes > size)
        return -1;
    // The encoder's name and version: "LAME3.100", "Lavc59.37".
    const unsigned char* name = frame + at;
    const bool named = std::isalpha(name[0]) && std::all_of(name, name + 4, [](unsigned char c) {
                           return c >= 0x20 && c < 0x7f;
                       });
    return named ? at : -1;
}

std::optional<Mp3Gapless> readMp3Gapless(const unsigned char* frame, qsizetype size)
{
    const qsizetype lame = lameExtensionAt(frame, size);
    if (lame < 0)
        return std::nullopt;
    const unsigned char* figures = frame + lame + LameGapless;
    // The middle byte is split: 24 04 50 (hex) gives a delay of 0x240 = 576 and a padding of 0x450
    // = 1104.
    return Mp3Gapless{(figures[0] << 4) | (figures[1] >> 4),
                      ((figures[1] & 0x0f) << 8) | figures[2]};
}

std::optional<Mp3Gapless> readMp3Gapless(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<Mp3Frames> frames = readMp3Frames(file);
    if (!frames || frames->summaryBegin < 0 || !input.seek(frames->summaryBegin))
        return std::nullopt;
    const QByteArray summary = input.read(frames->summaryBytes);
    return readMp3Gapless(reinterpret_cast<const unsigned char*>(summary.constData()),
                          summary.size());
}

std::optional<QList<qint64>> mp3FrameOffsets(const unsigned char* data, qsizetype size,
                                             const Mp3Frames& frames)
{
    const qint64 audioBegin =
        frames.summaryBegin >= 0 ? frames.summaryBegin + frames.summaryBytes : frames.streamBegin;
    if (audioBegin < 0 || frames.soundEnd > size)
        return std::nullopt;
    QList<qint64> offsets;
    Mp3FrameHeader first;
    for (qint64 at = audioBegin; at < frames.soundEnd;) {
        Mp3FrameHeader header;
        // The first frame sets the stream; a later one that differs, or bytes that are no frame,
        // end the whole walk with nothing.
        if (at + 4 > frames.soundEnd || !parseMp3FrameHeader(data + at, header) ||
            header.layer != 3 || (!offsets.isEmpty() && !sameMp3Stream(header, first)))
            return std::nullopt;
        if (offsets.isEmpty())
            first = header;
        offsets << at;
        at += header.bytes;
        if (at > frames.soundEnd)
            return std::nullopt;
    }
    if (offsets.isEmpty())
        return std::nullopt;
    // The walk ended exactly here, so frame n takes offsets[n] up to offsets[n + 1], the last
    // frame too.
    offsets << frames.soundEnd;
    return offsets;
}

std::optional<Mp3Trim> planMp3Trim(const unsigned char* data, qsizetype size,
                                   const Mp3Frames& frames, const SoundCut& cut)
{
    const bool summary = frames.summaryBegin >= 0 &&
                         frames.summaryBegin + frames.summaryBytes <= frames.soundEnd &&
                         frames.soundEnd <= size && frames.streamEnd <= size;
    if (frames.summaryBegin >= 0 && !summary)
        return std::nullopt;
    const qint64 audioBegin =
        summary ? frames.summaryBegin + frames.summaryBytes : frames.streamBegin;
    if (audioBegin < 0 || frames.soundEnd > size || frames.streamEnd > size ||
        frames.soundEnd > frames.streamEnd)
        return std::nullopt;
    const std::optional<QList<qint64>> walked = mp3FrameOffsets(data, size, frames);
    if (!walked)
        return std::nullopt;
    const QList<qint64>& offsets = *walked;
    Mp3FrameHeader first;
    parseMp3FrameHeader(data + offsets.first(), first);
    const qint64 count = offsets.size() - 1;
    const qint64 perFrame = first.samples;
    const double rate = first.sampleRate;
    const std::optional<Mp3Gapless> gapless =
        summary ? readMp3Gapless(data + frames.summaryBegin, frames.summaryBytes) : std::nullopt;
    // Samples a decoder gives out before the first one meant, e.g. 576 + 529 = 1105.
    const qint64 lead = gapless ? gapless->delay + Mp3DecoderDelay : 0;
    // 100 frames of 1152 samples with a delay of 576 and a padding of 1104 play 115200 - 1680 =
    // 113520. Figures larger than the frames hold leave nothing to cut.
    const qint64 total =
        gapless ? count * perFrame - gapless->delay - gapless->padding : count * perFrame;
    if (total <= 0)
        return std::nullopt;
    // A cut beyond the sound shrinks to it; `from` as the lower bound turns a reversed cut into an
    // empty one.
    const qint64 from = std::clamp<qint64>(std::llround(cut.from * rate), 0, total);
    const qint64 to = std::clamp<qint64>(std::llround(cut.to * rate), from, total);

    Mp3Trim trim;
    qint64 firstKept = 0;
    qint64 lastKept = count; // one past
    if (gapless) {
        // At 44100 Hz, 1 s to 2 s with a lead of 1105: (44100 + 1105) / 1152 = 39, less two is 37.
        // The end, 89305, rounds up to 78 frames, and one more makes 79, so frames 37 to 78 stay.
        firstKept = std::max<qint64>(0, (from + lead) / perFrame - LeadingFrames);
        lastKept = std::min(count, (to + lead + perFrame - 1) / perFrame + 1);
        trim.kept.from = double(from) / rate;
        trim.kept.to = double(to) / rate;
    } else {
        // No figures can tell the decoder to skip samples here: samples 1500 to 3000 take frames 1
        // and 2, and `kept` reports 1152 to 3456.
        firstKept = from / perFrame;
        lastKept = std::min(count, (to + perFrame - 1) / perFrame);
        trim.kept.from = double(firstKept * perFrame) / rate;
        trim.kept.to = double(std::min(total, lastKept * perFrame)) / rate;
    }
    if (lastKept <= firstKept)
        return std::nullopt;
    trim.kept.frameSeconds = double((lastKept - firstKept) * perFrame) / rate;
    const qint64 keptBytes = offsets.at(lastKept) - offsets.at(firstKept);
    const qint64 removedBytes = (frames.soundEnd - audioBegin) - keptBytes;

    if (summary) {
        QByteArray frame(reinterpret_cast<const char*>(data + frames.summaryBegin),
                         frames.summaryBytes);
        auto* bytes = reinterpret_cast<unsigned char*>(frame.data());
        const qsizetype xing = xingAt(bytes, frame.size());
        const qsizetype lame = gapless ? lameExtensionAt(bytes, frame.size()) : -1;
        // Found out before anything is changed: the checksum is renewed below only where it held
        // and where the header has the layout it covers.
        const bool tagCrcHeld =
            lame >= 0 && lame + LameTagCrc + 2 <= frame.size() &&
            lame + LameTagCrc == LameTagCrcCovers &&
            qFromBigEndian<quint16>(bytes + lame + LameTagCrc) == crc16(bytes, LameTagCrcCovers);
        if (xing >= 0) {
            const quint32 flags = qFromBigEndian<quint32>(bytes + xing + 4);
            qsizetype at = xing + 8;
            if (flags & 1) {
                // The count kept as it counted: with or without the summary frame itself.
                const quint32 claimed = qFromBigEndian<quint32>(bytes + at);
                // With 100 frames, a claim of 101 counted the summary too, so 42 kept are written
                // as 43; a claim of 100 gives 42.
                const qint64 itself = claimed > quint32(count) ? claimed - count : 0;
                qToBigEndian(quint32(lastKept - firstKept + itself), bytes + at);
                at += 4;
            }
            if (flags & 2) {
                const quint32 claimed = qFromBigEndian<quint32>(bytes + at);
                // Taken off in 64 bits, so a claim smaller than what is removed ends at 0 and does
                // not wrap.
                qToBigEndian(quint32(std::max<qint64>(0, qint64(claimed) - removedBytes)),
                             bytes + at);
                at += 4;
            }
            if (flags & 4) {
                // Constant bit rate: a share of the time is that share of the bytes.
                for (int k = 0; k < 100; ++k)
                    bytes[at + k] = (unsigned char)(k * 256 / 100);
            }
        }
        if (lame >= 0) {
            // For the cut of 1 s to 2 s: delay 45205 - 37 * 1152 - 529 = 2052, padding 79 * 1152 -
            // 89305 + 529 = 2232. The 42 frames hold 48384 samples; without those two, 44100
            // remain, one second exactly.
            const qint64 delay = from + lead - firstKept * perFrame - Mp3DecoderDelay;
            const qint64 padding = lastKept * perFrame - (to + lead) + Mp3DecoderDelay;
            if (delay < 0 || delay > LargestGapless || padding < 0 || padding > LargestGapless)
                return std::nullopt;
            unsigned char* figures = bytes + lame + LameGapless;
            figures[0] = (unsigned char)(delay >> 4);
            figures[1] = (unsigned char)(((delay & 0x0f) << 4) | (padding >> 8));
            figures[2] = (unsigned char)(padding & 0xff);
            qToBigEndian(quint32(frame.size() + keptBytes), bytes + lame + LameMusicLength);
            qToBigEndian(crc16(data + offsets.at(firstKept), keptBytes),
                         bytes + lame + LameMusicCrc);
            // Must come last, since it covers the figures written above, the music checksum among
            // them.
            if (tagCrcHeld)
                qToBigEndian(crc16(bytes, LameTagCrcCovers), bytes + lame + LameTagCrc);
        }
        // What precedes the summary frame, then the new one; an empty first range has no bytes
        // either and writes nothing.
        trim.pieces << Mp3Piece{0, frames.summaryBegin, {}} << Mp3Piece{0, 0, frame};
        if (audioBegin > frames.summaryBegin + frames.summaryBytes)
            return std::nullopt;
    } else {
        trim.pieces << Mp3Piece{0, audioBegin, {}};
    }
    // Bytes between the last sound frame and streamEnd are left out; those after streamEnd follow
    // unchanged.
    trim.pieces << Mp3Piece{offsets.at(firstKept), offsets.at(lastKept), {}}
                << Mp3Piece{frames.streamEnd, size, {}};
    return trim;
}

bool writeMp3Pieces(const QString& source, const QString& target, const QList<Mp3Piece>& pieces,
                    const std::function<bool()>& cancelled, QString* error)
{
    QFile in(source);
    QFile out(target);
    // NewOnly below fails on an existing file. The source must be another file, as this removes
    // the target before the source is opened.
    QFile::remove(target);
    const auto failed = [&](const QString& text) {
        if (error)
            *error = text;
        out.close();
        QFile::remove(target);
        return false;
    };
    const auto unread = [&] {
        return failed(QStringLiteral("не удалось прочитать %1: %2").arg(source, in.errorString()));
    };
    const auto unwritten = [&] {
        return failed(QStringLiteral("не удалось записать %1: %2").arg(target, out.errorString()));
    };
    if (!in.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("не удалось открыть %1: %2").arg(source, in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return failed(QStringLiteral("не удалось создать %1: %2").arg(target, out.errorString()));
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (const Mp3Piece& piece : pieces) {
        if (piece.to <= piece.from) {
            if (out.write(piece.bytes) != piece.bytes.size())
                return unwritten();
            continue;
        }
        if (!in.seek(piece.from))
            return unread();
        for (qint64 left = piece.to - piece.from; left > 0;) {
            // Asked before each chunk of at most 1 MiB; the empty text tells a stop from a
            // failure.
            if (cancelled && cancelled())
                return failed(QString());
            const QByteArray chunk = in.read(std::min<qint64>(left, 1 << 20));
            // A source that ends before the range does is a failure too; `left` would otherwise
            // never reach 0.
            if (chunk.isEmpty())
                return unread();
            if (out.write(chunk) != chunk.size())
                return unwritten();
            left -= chunk.size();
        }
    }
    // QFile buffers its writes, so a full disk may show only here.
    if (!out.flush())
        return unwritten();
    return true;
}

bool writeMp3Trim(const QString& source, const QString& target, const Mp3Trim& trim, QString* error)
{
    return writeMp3Pieces(source, target, trim.pieces, {}, error);
}

} // namespace tarvo
