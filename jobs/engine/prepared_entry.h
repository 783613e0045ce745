#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace tarvo
{

// A prepared-file cache entry as it lies on disk: its data (the prepared file, or the packed
// stream an archive tool made of it), its facts (JSON), the two parts' lengths (8 bytes
// each, little-endian), a SHA-256 of all of that, and an 8-byte mark that says which the
// data is. Written and read a chunk at a time, hashed on the way, so memory stays one
// chunk whatever the file's size.

// Files go in and out of entries, and sources are hashed, this many bytes at a time.
constexpr qsizetype PreparedChunkBytes = 1 << 20;

// What an entry's data part holds. Entries written before packed ones existed are files.
enum class EntryForm {
    File,
    Packed,
};

enum class EntryWrite {
    Written,
    SourceFailed, // the file could not be read
    Failed,       // the entry could not be written (errno set)
};
// Writes the entry of the file open at `source` (from where it stands: to its end, or the
// next `length` bytes), with `factsJson`, to `out`.
EntryWrite writePreparedEntry(int source, const QByteArray& factsJson, int out, qint64 length = -1,
                              EntryForm form = EntryForm::File);

enum class EntryCopy {
    Whole,
    Damaged, // the trailer or the hash says it is not what was stored
    Failed,  // reading or writing failed (errno set)
};
// Hands the data part of the entry open at `entry` (`size` bytes long) to `take` a chunk
// at a time, and gives its facts JSON and form. Whole only when every chunk was taken (a
// chunk refused ends the reading with what `take` said) and the hash holds.
EntryCopy readPreparedData(int entry, qint64 size,
                           const std::function<EntryCopy(QByteArrayView chunk)>& take,
                           QByteArray& factsJson, EntryForm& form);
// Copies the data part of the entry to `out`: readPreparedData writing each chunk. Only
// Whole means `out` holds it; the caller removes it otherwise.
EntryCopy copyPreparedFile(int entry, qint64 size, int out, QByteArray& factsJson,
                           EntryForm* form = nullptr);
// The facts JSON of the entry open at `entry`, read without the data part: Whole means only
// that the entry's frame holds together (readPreparedData checks its hash).
EntryCopy readPreparedFacts(int entry, qint64 size, QByteArray& factsJson,
                            EntryForm* form = nullptr);

} // namespace tarvo
