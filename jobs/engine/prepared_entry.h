#pragma once

#include <QByteArray>

namespace tarvo
{

// A prepared-file cache entry as it lies on disk: the prepared file, its facts (JSON), the
// two parts' lengths (8 bytes each, little-endian), a SHA-256 of all of that, and an
// 8-byte mark. Written and read a chunk at a time, hashed on the way, so memory stays one
// chunk whatever the file's size.

// Files go in and out of entries, and sources are hashed, this many bytes at a time.
constexpr qsizetype PreparedChunkBytes = 1 << 20;

enum class EntryWrite {
    Written,
    SourceFailed, // the file could not be read
    Failed,       // the entry could not be written (errno set)
};
// Writes the entry of the file open at `source` (from where it stands: to its end, or the
// next `length` bytes), with `factsJson`, to `out`.
EntryWrite writePreparedEntry(int source, const QByteArray& factsJson, int out, qint64 length = -1);

enum class EntryCopy {
    Whole,
    Damaged, // the trailer or the hash says it is not what was stored
    Failed,  // reading or writing failed (errno set)
};
// Copies the file held by the entry open at `entry` (`size` bytes long) to `out`, and
// gives its facts JSON. Only Whole means `out` holds the file; the caller removes it
// otherwise.
EntryCopy copyPreparedFile(int entry, qint64 size, int out, QByteArray& factsJson);
// The facts JSON of the entry open at `entry`, read without the file part: Whole means only
// that the entry's frame holds together (copyPreparedFile checks its hash).
EntryCopy readPreparedFacts(int entry, qint64 size, QByteArray& factsJson);

} // namespace tarvo
