/*
 * Takes apart an archive holding a single entry, so that its compressed data can be reused in
 * another archive, and converts the description of that data to and from JSON. Lifting works from
 * the end of the file backwards: the end record leads to the directory record, which is then
 * compared with the local header. Sizes must account for the whole file, leaving no gap between
 * header, data, directory and end record.
 */
#include "jobs/rotation/zip/zip_stream.h"

#include "jobs/rotation/zip/zip_format.h"

#include <QFile>
#include <QJsonValue>

namespace tarvo
{

namespace
{

constexpr quint16 Encrypted = 0x0001;
// With this bit the sizes and CRC follow the data, so the local header could not be compared with
// the directory.
constexpr quint16 SizesAfterData = 0x0008;

// Reads exactly `length` bytes at `at`; empty when the file holds fewer.
QByteArray readAt(QFile& file, qint64 at, qint64 length)
{
    // Callers may pass a computed offset unchecked: for a 10-byte file the end record would start
    // at -12, which yields empty bytes and a refusal.
    if (at < 0 || length < 0 || at + length > file.size() || !file.seek(at))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

} // namespace

bool liftZipEntry(const QString& archive, LiftedZipEntry& entry, QString* error)
{
    const QString unlike =
        QStringLiteral("%1 не является архивом zip из одного файла").arg(archive);
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return zipRefused(
            error, QStringLiteral("не удалось открыть %1: %2").arg(archive, file.errorString()));
    const qint64 size = file.size();
    // zip writes no comment: the end record is the file's last 22 bytes.
    const QByteArray end = readAt(file, size - ZipEndSize, ZipEndSize);
    if (end.size() != ZipEndSize || !end.startsWith(ZipEndSignature) || zipRead16(end, 4) != 0 ||
        zipRead16(end, 6) != 0 || zipRead16(end, 8) != 1 || zipRead16(end, 10) != 1 ||
        zipRead16(end, 20) != 0)
        return zipRefused(error, unlike);
    const qint64 directorySize = zipRead32(end, 12);
    const qint64 directoryStart = zipRead32(end, 16);
    // A directory at 1063 that is 75 bytes long needs a file of 1063 + 75 + 22 = 1160 bytes. The
    // 64-bit operands keep the sum from wrapping.
    if (directoryStart + directorySize + ZipEndSize != size)
        return zipRefused(error, unlike);

    const QByteArray central = readAt(file, directoryStart, directorySize);
    // The directory must be exactly one record, and its entry must start at byte 0, where the
    // local header is read below.
    if (central.size() < ZipCentralSize || !central.startsWith(ZipCentralSignature) ||
        ZipCentralSize + zipRead16(central, 28) + zipRead16(central, 30) + zipRead16(central, 32) !=
            central.size() ||
        zipRead32(central, 42) != 0)
        return zipRefused(error, unlike);
    ZipStream stream;
    stream.versionNeeded = zipRead16(central, 6);
    stream.flags = zipRead16(central, 8);
    stream.method = zipRead16(central, 10);
    stream.crc32 = zipRead32(central, 16);
    stream.compressedSize = zipRead32(central, 20);
    stream.size = zipRead32(central, 24);
    stream.internalAttributes = zipRead16(central, 36);
    // Stored data is not compressed, so its two sizes must agree. A size of all ones stands for a
    // ZIP64 value, which ZipStream's 32-bit sizes cannot carry.
    if ((stream.flags & (Encrypted | SizesAfterData)) != 0 ||
        (stream.method != ZipStored && stream.method != ZipDeflated) ||
        (stream.method == ZipStored && stream.compressedSize != stream.size) ||
        stream.compressedSize == Zip64Mark || stream.size == Zip64Mark)
        return zipRefused(error, unlike);

    const QByteArray fixed = readAt(file, 0, ZipLocalSize);
    if (fixed.size() != ZipLocalSize || !fixed.startsWith(ZipLocalSignature))
        return zipRefused(error, unlike);
    // The local extra field has its own length and may differ from the directory's, so the header
    // is measured from its own fields: 30 + 5 + 28 = 63 for a 5-byte name. With 1000 bytes of data
    // the directory must then start at 1063.
    const qint64 headerSize = ZipLocalSize + zipRead16(fixed, 26) + zipRead16(fixed, 28);
    // The header says what the directory says, and the data fills the space up to it.
    if (zipRead16(fixed, 4) != stream.versionNeeded || zipRead16(fixed, 6) != stream.flags ||
        zipRead16(fixed, 8) != stream.method || zipRead32(fixed, 14) != stream.crc32 ||
        zipRead32(fixed, 18) != stream.compressedSize || zipRead32(fixed, 22) != stream.size ||
        headerSize + qint64(stream.compressedSize) != directoryStart)
        return zipRefused(error, unlike);
    const QByteArray header = readAt(file, 0, headerSize);
    const QByteArray name = header.mid(ZipLocalSize, zipRead16(fixed, 26));
    if (header.size() != headerSize || name != central.mid(ZipCentralSize, zipRead16(central, 28)))
        return zipRefused(error, unlike);
    // The caller's entry is assigned only after the checks pass; a refusal leaves it as it was.
    entry = LiftedZipEntry{stream, name, header, central};
    return true;
}

// The keys must match those zipStreamFromJson looks up. The 32-bit values are widened so that
// those above 2147483647 stay positive.
QJsonObject zipStreamJson(const ZipStream& stream)
{
    return QJsonObject{
        {QStringLiteral("versionNeeded"), stream.versionNeeded},
        {QStringLiteral("flags"), stream.flags},
        {QStringLiteral("method"), stream.method},
        {QStringLiteral("internalAttributes"), stream.internalAttributes},
        {QStringLiteral("crc32"), qint64(stream.crc32)},
        {QStringLiteral("compressedSize"), qint64(stream.compressedSize)},
        {QStringLiteral("size"), qint64(stream.size)},
    };
}

std::optional<ZipStream> zipStreamFromJson(const QJsonObject& json)
{
    // Each field present and within its width, or the record is not one of ours.
    const auto field = [&json](const char* name, qint64 most) -> std::optional<quint32> {
        const QJsonValue value = json.value(QLatin1String(name));
        if (!value.isDouble())
            return std::nullopt;
        const double number = value.toDouble();
        // The range is tested before the conversion to an integer, and a fraction is refused: 8.5
        // converts to 8, which differs.
        if (number < 0 || number > double(most) || number != double(qint64(number)))
            return std::nullopt;
        return quint32(qint64(number));
    };
    const auto versionNeeded = field("versionNeeded", 0xFFFF);
    const auto flags = field("flags", 0xFFFF);
    const auto method = field("method", 0xFFFF);
    const auto internalAttributes = field("internalAttributes", 0xFFFF);
    const auto crc32 = field("crc32", 0xFFFFFFFF);
    const auto compressedSize = field("compressedSize", 0xFFFFFFFF);
    const auto size = field("size", 0xFFFFFFFF);
    if (!versionNeeded || !flags || !method || !internalAttributes || !crc32 || !compressedSize ||
        !size)
        return std::nullopt;
    return ZipStream{quint16(*versionNeeded),
                     quint16(*flags),
                     quint16(*method),
                     quint16(*internalAttributes),
                     *crc32,
                     *compressedSize,
                     *size};
}

} // namespace tarvo
