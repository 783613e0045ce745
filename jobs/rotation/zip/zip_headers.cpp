#include "jobs/rotation/zip/zip_headers.h"

#include "jobs/rotation/zip/zip_format.h"

#include <QFile>
#include <QtEndian>
#include <ctime>
#include <sys/stat.h>

namespace tarvo
{

namespace
{

constexpr quint16 MadeByUnixZip30 = (3 << 8) | 30;
constexpr quint32 EarliestDosTime = 0x00210000; // 1 January 1980, 00:00

void put16(QByteArray& bytes, quint16 value)
{
    char raw[2];
    qToLittleEndian(value, raw);
    bytes.append(raw, 2);
}

void put32(QByteArray& bytes, quint32 value)
{
    char raw[4];
    qToLittleEndian(value, raw);
    bytes.append(raw, 4);
}

// zip's own conversion: odd seconds rounded up (DOS time counts two-second steps), then
// the local time, years before 1980 as its first moment.
quint32 dosTime(qint64 seconds)
{
    const time_t even = time_t((seconds + 1) & ~qint64(1));
    struct tm local {
    };
    if (!localtime_r(&even, &local) || local.tm_year < 80)
        return EarliestDosTime;
    return (quint32(local.tm_year - 80) << 25) | (quint32(local.tm_mon + 1) << 21) |
           (quint32(local.tm_mday) << 16) | (quint32(local.tm_hour) << 11) |
           (quint32(local.tm_min) << 5) | (quint32(local.tm_sec) >> 1);
}

// The "ux" field: version 1, then the owner and the group, four bytes each.
void putOwner(QByteArray& bytes, const ZipFileStamp& stamp)
{
    put16(bytes, 0x7875);
    put16(bytes, 11);
    bytes.append(char(1));
    bytes.append(char(4));
    put32(bytes, stamp.owner);
    bytes.append(char(4));
    put32(bytes, stamp.group);
}

// What both records share from the version needed to the name's length.
void putCommon(QByteArray& bytes, const QByteArray& name, const ZipFileStamp& stamp,
               const ZipStream& stream)
{
    put16(bytes, stream.versionNeeded);
    put16(bytes, stream.flags);
    put16(bytes, stream.method);
    put32(bytes, dosTime(stamp.modified));
    put32(bytes, stream.crc32);
    put32(bytes, stream.compressedSize);
    put32(bytes, stream.size);
    put16(bytes, quint16(name.size()));
}

constexpr qint64 LocalAccessTimeAt = 30 + 4 + 1 + 4; // after the "UT" tag, size, flags, mtime

} // namespace

std::optional<ZipFileStamp> zipFileStamp(const QString& file)
{
    struct stat status {
    };
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return std::nullopt;
    return ZipFileStamp{qint64(status.st_mtime), qint64(status.st_atime), quint32(status.st_mode),
                        quint32(status.st_uid), quint32(status.st_gid)};
}

QByteArray zipLocalHeader(const QByteArray& name, const ZipFileStamp& stamp,
                          const ZipStream& stream)
{
    QByteArray bytes = ZipLocalSignature;
    putCommon(bytes, name, stamp, stream);
    put16(bytes, 9 + 4 + 11 + 4);
    bytes += name;
    put16(bytes, 0x5455);
    put16(bytes, 9);
    bytes.append(char(3)); // modification and access time follow
    put32(bytes, quint32(stamp.modified));
    put32(bytes, quint32(stamp.accessed));
    putOwner(bytes, stamp);
    return bytes;
}

QByteArray zipCentralRecord(const QByteArray& name, const ZipFileStamp& stamp,
                            const ZipStream& stream, quint32 offset)
{
    QByteArray bytes = ZipCentralSignature;
    put16(bytes, MadeByUnixZip30);
    putCommon(bytes, name, stamp, stream);
    put16(bytes, 5 + 4 + 11 + 4);
    put16(bytes, 0); // comment
    put16(bytes, 0); // disk
    put16(bytes, stream.internalAttributes);
    // The mode above the DOS attributes, of which zip sets "read-only" alone for a file.
    put32(bytes, (stamp.mode << 16) | ((stamp.mode & S_IWUSR) ? 0 : 1));
    put32(bytes, offset);
    bytes += name;
    put16(bytes, 0x5455);
    put16(bytes, 5);
    bytes.append(char(3)); // says both times, holds the modification time alone
    put32(bytes, quint32(stamp.modified));
    putOwner(bytes, stamp);
    return bytes;
}

QByteArray zipEndRecord(quint16 count, quint32 size, quint32 start)
{
    QByteArray bytes = ZipEndSignature;
    put16(bytes, 0);
    put16(bytes, 0);
    put16(bytes, count);
    put16(bytes, count);
    put32(bytes, size);
    put32(bytes, start);
    put16(bytes, 0);
    return bytes;
}

bool zipWroteAsBuilt(const LiftedZipEntry& entry, const ZipFileStamp& stamp)
{
    QByteArray local = zipLocalHeader(entry.name, stamp, entry.stream);
    const qint64 accessAt = LocalAccessTimeAt + entry.name.size();
    if (local.size() != entry.localHeader.size())
        return false;
    local.replace(accessAt, 4, entry.localHeader.mid(accessAt, 4));
    return local == entry.localHeader &&
           zipCentralRecord(entry.name, stamp, entry.stream, 0) == entry.centralRecord;
}

} // namespace tarvo
