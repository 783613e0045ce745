/*
 * Takes a one-file archive apart from its end to its start: the end record gives the directory's
 * place, the single directory record gives the stream's description, and the local header at byte
 * 0 must agree with it. The parts have to meet without gaps, in the order header, data, directory
 * record, end record. The other two functions carry the description to JSON and back, the reader
 * refusing a field that is missing, fractional or too large.
 */
#include "jobs/rotation/zip_stream.h"

#include <QFile>
#include <QJsonValue>
#include <QtEndian>

namespace tarvo
{

namespace
{

const QByteArray LocalSignature("PK\x03\x04", 4);
const QByteArray CentralSignature("PK\x01\x02", 4);
const QByteArray EndSignature("PK\x05\x06", 4);
constexpr qint64 LocalSize = 30;
constexpr qint64 CentralSize = 46;
constexpr qint64 EndSize = 22;
constexpr quint16 Encrypted = 0x0001;
// With this bit set the local header need not hold the checksum and sizes, which follow the data
// instead, so the comparison of the two headers could not work.
constexpr quint16 SizesAfterData = 0x0008;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
// In a 32-bit size field this value says that the real size is in a ZIP64 extra field, so it
// cannot be taken as a size.
constexpr quint32 Zip64Mark = 0xFFFFFFFF;

quint16 read16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 read32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Returns false in every case, so a check can report its reason and leave in one statement.
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// Reads exactly `length` bytes at `at`; empty when the file holds fewer.
QByteArray readAt(QFile& file, qint64 at, qint64 length)
{
    if (at < 0 || length < 0 || at + length > file.size() || !file.seek(at))
        return {};
    QByteArray bytes = file.read(length);
    return bytes.size() == length ? bytes : QByteArray();
}

} // namespace

// `entry` is assigned only after the last check, so a failed call leaves it as it was.
bool liftZipEntry(const QString& archive, LiftedZipEntry& entry, QString* error)
{
    const QString unlike =
        QStringLiteral("%1 не является архивом zip из одного файла").arg(archive);
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error,
                    QStringLiteral("не удалось открыть %1: %2").arg(archive, file.errorString()));
    const qint64 size = file.size();
    // zip writes no comment: the end record is the file's last 22 bytes.
    const QByteArray end = readAt(file, size - EndSize, EndSize);
    // A file under 22 bytes gives readAt a negative offset and so an empty result, which the size
    // test catches before a field is read. The fields then say: first disk, one entry, no comment.
    if (end.size() != EndSize || !end.startsWith(EndSignature) || read16(end, 4) != 0 ||
        read16(end, 6) != 0 || read16(end, 8) != 1 || read16(end, 10) != 1 || read16(end, 20) != 0)
        return fail(error, unlike);
    const qint64 directorySize = read32(end, 12);
    const qint64 directoryStart = read32(end, 16);
    // The directory must end where the end record begins: one that starts at 1050 and takes 60
    // bytes needs a file of 1132 bytes.
    if (directoryStart + directorySize + EndSize != size)
        return fail(error, unlike);

    const QByteArray central = readAt(file, directoryStart, directorySize);
    // The record's own length must use up the whole directory, so there is no second one behind
    // it. The offset at 42 must be 0, so the local header opens the file.
    if (central.size() < CentralSize || !central.startsWith(CentralSignature) ||
        CentralSize + read16(central, 28) + read16(central, 30) + read16(central, 32) !=
            central.size() ||
        read32(central, 42) != 0)
        return fail(error, unlike);
    // The directory record is the source because the internal attributes are stored only there;
    // the local header can confirm the other fields.
    ZipStream stream;
    stream.versionNeeded = read16(central, 6);
    stream.flags = read16(central, 8);
    stream.method = read16(central, 10);
    stream.crc32 = read32(central, 16);
    stream.compressedSize = read32(central, 20);
    stream.size = read32(central, 24);
    stream.internalAttributes = read16(central, 36);
    // Stored data is the file's bytes unchanged, so its two sizes must be equal.
    if ((stream.flags & (Encrypted | SizesAfterData)) != 0 ||
        (stream.method != Stored && stream.method != Deflated) ||
        (stream.method == Stored && stream.compressedSize != stream.size) ||
        stream.compressedSize == Zip64Mark || stream.size == Zip64Mark)
        return fail(error, unlike);

    const QByteArray fixed = readAt(file, 0, LocalSize);
    if (fixed.size() != LocalSize || !fixed.startsWith(LocalSignature))
        return fail(error, unlike);
    // Uses the local header's own extra length, which may differ from the directory's. A 5-byte
    // name with 28 extra bytes makes a header of 63 bytes, and the data starts at byte 63.
    const qint64 headerSize = LocalSize + read16(fixed, 26) + read16(fixed, 28);
    // The header says what the directory says, and the data fills the space up to it.
    if (read16(fixed, 4) != stream.versionNeeded || read16(fixed, 6) != stream.flags ||
        read16(fixed, 8) != stream.method || read32(fixed, 14) != stream.crc32 ||
        read32(fixed, 18) != stream.compressedSize || read32(fixed, 22) != stream.size ||
        headerSize + qint64(stream.compressedSize) != directoryStart)
        return fail(error, unlike);
    const QByteArray header = readAt(file, 0, headerSize);
    const QByteArray name = header.mid(LocalSize, read16(fixed, 26));
    if (header.size() != headerSize || name != central.mid(CentralSize, read16(central, 28)))
        return fail(error, unlike);
    entry = LiftedZipEntry{stream, name, header, central};
    return true;
}

// The 32-bit fields are widened to qint64 because an int would turn values above 2147483647
// negative.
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
        // A double holds every 32-bit whole number exactly. The range is tested first, since
        // converting a double too large for qint64 is undefined; the round trip then finds
        // fractions, as 8.5 comes back as 8.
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
    // The values go in by position, so they must follow the order of the fields in ZipStream; two
    // swapped 16-bit ones would still compile.
    return ZipStream{quint16(*versionNeeded),
                     quint16(*flags),
                     quint16(*method),
                     quint16(*internalAttributes),
                     *crc32,
                     *compressedSize,
                     *size};
}

} // namespace tarvo
