#pragma once

#include "jobs/rotation/zip/zip_stream.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tarvo
{

// What zip 3.0 reads of a file besides its bytes, from one stat: its times, mode and owner.
struct ZipFileStamp {
    qint64 modified = 0;
    qint64 accessed = 0;
    quint32 mode = 0;
    quint32 owner = 0;
    quint32 group = 0;
};

// The stamp of `file` as it is now; nothing when it cannot be read.
std::optional<ZipFileStamp> zipFileStamp(const QString& file);

// The local header (with its data after it) and the central directory record that Debian's
// zip 3.0, run as "zip -1 -D -j", writes for a file named `name` with `stamp` whose data is
// `stream`, at `offset` in the archive: made by Unix zip 3.0, the modification time as a
// local DOS time (rounded up to even seconds), the "UT" field (modification and access
// time; the access time only in the local header) and the "ux" field (owner and group).
QByteArray zipLocalHeader(const QByteArray& name, const ZipFileStamp& stamp,
                          const ZipStream& stream);
QByteArray zipCentralRecord(const QByteArray& name, const ZipFileStamp& stamp,
                            const ZipStream& stream, quint32 offset);
// The end record of an archive of `count` entries whose directory of `size` bytes starts at
// `start`, without a comment.
QByteArray zipEndRecord(quint16 count, quint32 size, quint32 start);

// Whether `entry`, zipped alone from a file stamped `stamp`, is what the two functions above
// write for it. The access time is left out: zip records it before reading the file, which
// reading it may change.
bool zipWroteAsBuilt(const LiftedZipEntry& entry, const ZipFileStamp& stamp);

} // namespace tarvo
