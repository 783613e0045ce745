/*
 * Works backwards from the file's end: finds the end record, takes the entry count and the central
 * directory's place from it, then walks the directory record by record. When a field of the end
 * record is filled to its limit, the real numbers come from the ZIP64 records instead. The read
 * helpers check no bounds, so lengths are tested before they are called.
 */
#include "jobs/rotation/zip_listing.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace tarvo
{

namespace
{

const QByteArray EndSignature("PK\x05\x06", 4);
const QByteArray Zip64LocatorSignature("PK\x06\x07", 4);
const QByteArray Zip64EndSignature("PK\x06\x06", 4);
const QByteArray EntrySignature("PK\x01\x02", 4);
constexpr qint64 EndSize = 22;
constexpr qint64 Zip64LocatorSize = 20;
constexpr qint64 Zip64EndSize = 56;
constexpr qint64 EntrySize = 46;
constexpr qint64 LongestComment = 0xFFFF;

// `at` needs no alignment, but the caller must know that the bytes from it on are there.
quint16 read16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 read32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

quint64 read64(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool readZipEntryNames(const QString& archive, QByteArrayList& names, QString* error)
{
    names.clear();
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error,
                    QStringLiteral("не удалось открыть %1: %2").arg(archive, file.errorString()));
    const QString broken = QStringLiteral("%1 не является полным ZIP-архивом").arg(archive);
    const qint64 size = file.size();
    if (size < EndSize)
        return fail(error, broken);

    // The end record sits last, followed only by the archive comment.
    const qint64 tailStart = std::max<qint64>(0, size - EndSize - LongestComment);
    file.seek(tailStart);
    const QByteArray tail = file.read(size - tailStart);
    // Starts at the last place a record fits and steps back. A signature counts only if its
    // comment length reaches exactly to the end of the file: with a 5-byte comment the record
    // begins 27 bytes before the end. This passes over stray signature bytes inside a comment.
    qint64 end = tail.size() - EndSize;
    for (; end >= 0; --end) {
        if (tail.mid(end, 4) == EndSignature &&
            end + EndSize + read16(tail, end + 20) == tail.size())
            break;
    }
    if (end < 0)
        return fail(error, broken);
    quint64 count = read16(tail, end + 10);
    quint64 directorySize = read32(tail, end + 12);
    quint64 directoryStart = read32(tail, end + 16);

    // Past 65535 entries or 4 GiB the real values are in the ZIP64 end record.
    if (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryStart == 0xFFFFFFFF) {
        // The locator lies directly before the end record, and its bytes 8 to 15 give the ZIP64
        // end record's offset in the file.
        const qint64 locator = end - Zip64LocatorSize;
        if (locator < 0 || tail.mid(locator, 4) != Zip64LocatorSignature)
            return fail(error, broken);
        file.seek(qint64(read64(tail, locator + 8)));
        const QByteArray record = file.read(Zip64EndSize);
        if (record.size() != Zip64EndSize || record.left(4) != Zip64EndSignature)
            return fail(error, broken);
        count = read64(record, 32);
        directorySize = read64(record, 40);
        directoryStart = read64(record, 48);
    }
    if (directoryStart + directorySize > quint64(size) || !file.seek(qint64(directoryStart)))
        return fail(error, broken);
    const QByteArray directory = file.read(qint64(directorySize));
    if (directory.size() != qint64(directorySize))
        return fail(error, broken);

    qint64 at = 0;
    for (quint64 k = 0; k < count; ++k) {
        if (at + EntrySize > directory.size() || directory.mid(at, 4) != EntrySignature)
            return fail(error, broken);
        const qint64 nameLength = read16(directory, at + 28);
        // A record is 46 fixed bytes, then name, extra field and comment: a 9-byte name with 24
        // extra bytes and no comment puts the next record 79 bytes on.
        const qint64 next =
            at + EntrySize + nameLength + read16(directory, at + 30) + read16(directory, at + 32);
        if (next > directory.size())
            return fail(error, broken);
        // Names are added as they are met, so a broken later record returns false with the earlier
        // names still in the list.
        names << directory.mid(at + EntrySize, nameLength);
        at = next;
    }
    return true;
}

} // namespace tarvo
