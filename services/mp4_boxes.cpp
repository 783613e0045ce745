#include "services/mp4_boxes.h"

#include <QFile>
#include <optional>

namespace tarvo
{

namespace
{

constexpr quint32 fourCharacterCode(const char (&name)[5])
{
    return quint32(quint8(name[0])) << 24 | quint32(quint8(name[1])) << 16 |
           quint32(quint8(name[2])) << 8 | quint32(quint8(name[3]));
}

quint32 bigEndian32(const unsigned char* bytes)
{
    return quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 |
           quint32(bytes[3]);
}

quint64 bigEndian64(const unsigned char* bytes)
{
    return quint64(bigEndian32(bytes)) << 32 | bigEndian32(bytes + 4);
}

// One box: its type and where its contents lie, [contents, end).
struct Box {
    quint32 type = 0;
    qsizetype contents = 0;
    qsizetype end = 0;
};

// The box whose header starts at `at`, when it and its whole length fit within [at, end).
std::optional<Box> boxAt(const unsigned char* data, qsizetype at, qsizetype end)
{
    if (end - at < 8)
        return std::nullopt;
    quint64 size = bigEndian32(data + at);
    const quint32 type = bigEndian32(data + at + 4);
    qsizetype header = 8;
    if (size == 1) { // the length follows in 64 bits
        if (end - at < 16)
            return std::nullopt;
        size = bigEndian64(data + at + 8);
        header = 16;
    } else if (size == 0) { // up to the end of what holds it
        size = quint64(end - at);
    }
    if (size < quint64(header) || size > quint64(end - at))
        return std::nullopt;
    return Box{type, at + header, at + qsizetype(size)};
}

// The first box of `type` among the boxes laid one after another in [from, end); a box
// that does not fit ends the search.
std::optional<Box> find(const unsigned char* data, qsizetype from, qsizetype end, quint32 type)
{
    for (qsizetype at = from;;) {
        const std::optional<Box> box = boxAt(data, at, end);
        if (!box || box->type == type)
            return box;
        at = box->end; // at least a header further on
    }
}

// A track's media: its handler's type ("vide", "soun", ...) and its time scale.
struct Media {
    quint32 handler = 0;
    quint32 timeScale = 0;
};

std::optional<Media> mediaOf(const unsigned char* data, const Box& track)
{
    const std::optional<Box> media =
        find(data, track.contents, track.end, fourCharacterCode("mdia"));
    if (!media)
        return std::nullopt;
    const std::optional<Box> handler =
        find(data, media->contents, media->end, fourCharacterCode("hdlr"));
    const std::optional<Box> header =
        find(data, media->contents, media->end, fourCharacterCode("mdhd"));
    // hdlr: version and flags, a predefined word, then the type. mdhd: version and flags,
    // the creation and change times (32 or, in version 1, 64 bits each), then the scale.
    if (!handler || handler->end - handler->contents < 12 || !header ||
        header->end - header->contents < 4)
        return std::nullopt;
    const qsizetype scaleAt = header->contents + (data[header->contents] == 1 ? 20 : 12);
    if (header->end - scaleAt < 4)
        return std::nullopt;
    return Media{bigEndian32(data + handler->contents + 8), bigEndian32(data + scaleAt)};
}

} // namespace

quint32 scanVideoTimeScale(const unsigned char* data, qsizetype size)
{
    if (!data || size <= 0)
        return 0;
    const std::optional<Box> movie = find(data, 0, size, fourCharacterCode("moov"));
    if (!movie)
        return 0;
    for (qsizetype at = movie->contents;;) {
        const std::optional<Box> track = find(data, at, movie->end, fourCharacterCode("trak"));
        if (!track)
            return 0;
        if (const std::optional<Media> media = mediaOf(data, *track);
            media && media->handler == fourCharacterCode("vide"))
            return media->timeScale;
        at = track->end;
    }
}

quint32 readVideoTimeScale(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly) || input.size() <= 0)
        return 0;
    // A film of gigabytes is never read whole: unmappable, its scale stays unknown.
    const uchar* mapped = input.map(0, input.size());
    return mapped ? scanVideoTimeScale(mapped, qsizetype(input.size())) : 0;
}

} // namespace tarvo
