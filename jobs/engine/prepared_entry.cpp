#include "jobs/engine/prepared_entry.h"

#include "services/file_io.h"
#include "services/sha256.h"

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarvo
{

namespace
{

// The last 8 bytes of every entry, saying what its data is: a reader that knows only the
// first takes a packed entry for a damaged one, and never for a file.
constexpr char FileMark[] = "TRVPREP1";
constexpr char PackedMark[] = "TRVPREPZ";
constexpr qint64 HashBytes = 32;
constexpr qint64 TrailerBytes = 8 + 8 + HashBytes + 8;
// Facts are a few fields: a bigger facts part is no entry of ours.
constexpr quint64 MostFactsBytes = 1 << 20;

QByteArray number64(quint64 value)
{
    QByteArray bytes(8, Qt::Uninitialized);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Reads exactly `size` bytes; false (errno set, EIO for an early end) otherwise.
bool readExactly(int fd, char* into, qint64 size)
{
    for (qint64 done = 0; done < size;) {
        const ssize_t got = safeRead(fd, into + done, size_t(size - done));
        if (got <= 0) {
            if (got == 0)
                errno = EIO;
            return false;
        }
        done += got;
    }
    return true;
}

// Reads and checks the frame of an entry `size` bytes long: its trailer, and the lengths
// of its parts that the trailer gives.
EntryCopy readTrailer(int entry, qint64 size, char (&trailer)[TrailerBytes], quint64& dataBytes,
                      quint64& factsBytes, EntryForm& form)
{
    if (size < TrailerBytes)
        return EntryCopy::Damaged;
    const ssize_t got = safeReadAt(entry, trailer, TrailerBytes, off_t(size - TrailerBytes));
    if (got != TrailerBytes) {
        if (got >= 0)
            errno = EIO;
        return EntryCopy::Failed;
    }
    dataBytes = qFromLittleEndian<quint64>(trailer);
    factsBytes = qFromLittleEndian<quint64>(trailer + 8);
    const char* const mark = trailer + TrailerBytes - 8;
    const bool file = std::memcmp(mark, FileMark, 8) == 0;
    if ((!file && std::memcmp(mark, PackedMark, 8) != 0) || factsBytes > MostFactsBytes ||
        dataBytes > quint64(size) || dataBytes + factsBytes + TrailerBytes != quint64(size))
        return EntryCopy::Damaged;
    form = file ? EntryForm::File : EntryForm::Packed;
    return EntryCopy::Whole;
}

} // namespace

EntryWrite writePreparedEntry(int source, const QByteArray& factsJson, int out, qint64 length,
                              EntryForm form)
{
    Sha256 hash;
    QByteArray chunk(PreparedChunkBytes, Qt::Uninitialized);
    quint64 dataBytes = 0;
    for (;;) {
        const qint64 want =
            length < 0 ? chunk.size() : std::min<qint64>(chunk.size(), length - qint64(dataBytes));
        if (want == 0)
            break;
        const ssize_t got = safeRead(source, chunk.data(), size_t(want));
        if (got < 0 || (got == 0 && length >= 0))
            return EntryWrite::SourceFailed; // a bounded part ending early is not all of it
        if (got == 0)
            break;
        hash.add(chunk.constData(), got);
        if (!fullWrite(out, chunk.constData(), size_t(got)))
            return EntryWrite::Failed;
        dataBytes += quint64(got);
    }
    QByteArray trailer = factsJson + number64(dataBytes) + number64(quint64(factsJson.size()));
    hash.add(trailer);
    const QByteArray digest = hash.result();
    if (digest.isEmpty()) {
        errno = EIO; // libcrypto failed midway
        return EntryWrite::Failed;
    }
    trailer += digest + QByteArray(form == EntryForm::File ? FileMark : PackedMark, 8);
    return fullWrite(out, trailer.constData(), size_t(trailer.size())) ? EntryWrite::Written
                                                                       : EntryWrite::Failed;
}

EntryCopy readPreparedData(int entry, qint64 size,
                           const std::function<EntryCopy(QByteArrayView chunk)>& take,
                           QByteArray& factsJson, EntryForm& form)
{
    // The trailer first: it says how long the data part is.
    char trailer[TrailerBytes];
    quint64 dataBytes = 0;
    quint64 factsBytes = 0;
    if (const EntryCopy read = readTrailer(entry, size, trailer, dataBytes, factsBytes, form);
        read != EntryCopy::Whole)
        return read;
    Sha256 hash;
    QByteArray chunk(PreparedChunkBytes, Qt::Uninitialized);
    for (quint64 done = 0; done < dataBytes;) {
        const qint64 want = qint64(std::min<quint64>(dataBytes - done, quint64(chunk.size())));
        if (!readExactly(entry, chunk.data(), want))
            return EntryCopy::Failed;
        hash.add(chunk.constData(), want);
        if (const EntryCopy taken = take(QByteArrayView(chunk.constData(), want));
            taken != EntryCopy::Whole)
            return taken;
        done += quint64(want);
    }
    factsJson.resize(qsizetype(factsBytes));
    if (!readExactly(entry, factsJson.data(), qint64(factsBytes)))
        return EntryCopy::Failed;
    hash.add(factsJson);
    hash.add(trailer, 16);
    const QByteArray digest = hash.result();
    if (digest.isEmpty()) {
        errno = EIO; // libcrypto failed midway: no fault of the entry's
        return EntryCopy::Failed;
    }
    return digest == QByteArrayView(trailer + 16, HashBytes) ? EntryCopy::Whole
                                                             : EntryCopy::Damaged;
}

EntryCopy copyPreparedFile(int entry, qint64 size, int out, QByteArray& factsJson, EntryForm* form)
{
    EntryForm read = EntryForm::File;
    const EntryCopy copied = readPreparedData(
        entry, size,
        [out](QByteArrayView chunk) {
            return fullWrite(out, chunk.data(), size_t(chunk.size())) ? EntryCopy::Whole
                                                                      : EntryCopy::Failed;
        },
        factsJson, read);
    if (form)
        *form = read;
    return copied;
}

EntryCopy readPreparedFacts(int entry, qint64 size, QByteArray& factsJson, EntryForm* form)
{
    char trailer[TrailerBytes];
    quint64 dataBytes = 0;
    quint64 factsBytes = 0;
    EntryForm read = EntryForm::File;
    if (const EntryCopy result = readTrailer(entry, size, trailer, dataBytes, factsBytes, read);
        result != EntryCopy::Whole)
        return result;
    if (form)
        *form = read;
    factsJson.resize(qsizetype(factsBytes));
    const ssize_t got = safeReadAt(entry, factsJson.data(), size_t(factsBytes), off_t(dataBytes));
    if (got != qint64(factsBytes)) {
        if (got >= 0)
            errno = EIO;
        return EntryCopy::Failed;
    }
    return EntryCopy::Whole;
}

} // namespace tarvo
