/*
 * Reads the central directory at the end of a ZIP archive, either to list its entry names or to
 * join several archives without recompressing. Both jobs go through one reader that finds the end
 * record, loads the directory and checks its records, so later walks over them need no bounds
 * checks. Joining reads the parts' directories before it changes the target; then it cuts off the
 * target's directory, copies in the parts' entries and writes one merged directory.
 */
#include "jobs/rotation/zip/zip_listing.h"

#include "jobs/rotation/zip/zip_format.h"
#include "services/file_io.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <unistd.h>

namespace tarvo
{

namespace
{

constexpr qint64 Zip64LocatorSize = 20;
constexpr qint64 Zip64EndSize = 56;
constexpr qint64 LongestComment = 0xFFFF;

// A central directory record's whole length: its fixed part, name, extra field and comment.
qint64 recordLength(const QByteArray& records, qint64 at)
{
    // Needs the 46 fixed bytes at `at` to be present. A 5-byte name with 24 bytes of extra field
    // and no comment gives 46 + 5 + 24 = 75.
    return ZipCentralSize + zipRead16(records, at + 28) + zipRead16(records, at + 30) +
           zipRead16(records, at + 32);
}

bool openFailed(QString* error, const QFile& file)
{
    return zipRefused(
        error,
        QStringLiteral("не удалось открыть %1: %2").arg(file.fileName(), file.errorString()));
}

// The central directory of an archive: where it starts (the entries' end) and its records.
struct ZipDirectory {
    quint64 count = 0;
    // Doubles as the number of bytes to copy when joining, which takes everything from byte 0 up
    // to here.
    quint64 start = 0;
    QByteArray records;
    bool zip64 = false;
};

bool readZipDirectory(QFile& file, const QString& archive, ZipDirectory& directory, QString* error)
{
    const QString broken = QStringLiteral("%1 не является полным ZIP-архивом").arg(archive);
    const qint64 size = file.size();
    if (size < ZipEndSize)
        return zipRefused(error, broken);

    // The end record sits last, followed only by the archive comment.
    const qint64 tailStart = std::max<qint64>(0, size - ZipEndSize - LongestComment);
    file.seek(tailStart);
    const QByteArray tail = file.read(size - tailStart);
    // An offset within the tail, not the file. Scanning backwards, a signature counts only if its
    // comment length reaches exactly to the end: in a 100-byte file with a 10-byte comment, 68 +
    // 22 + 10 = 100. A chance match that fails this sum is passed over.
    qint64 end = tail.size() - ZipEndSize;
    for (; end >= 0; --end) {
        if (tail.mid(end, 4) == ZipEndSignature &&
            end + ZipEndSize + zipRead16(tail, end + 20) == tail.size())
            break;
    }
    if (end < 0)
        return zipRefused(error, broken);
    quint64 count = zipRead16(tail, end + 10);
    quint64 directorySize = zipRead32(tail, end + 12);
    quint64 directoryStart = zipRead32(tail, end + 16);

    // Past 65535 entries or 4 GiB the real values are in the ZIP64 end record.
    directory.zip64 =
        count == Zip64CountMark || directorySize == Zip64Mark || directoryStart == Zip64Mark;
    if (directory.zip64) {
        const qint64 locator = end - Zip64LocatorSize;
        if (locator < 0 || tail.mid(locator, 4) != Zip64LocatorSignature)
            return zipRefused(error, broken);
        file.seek(qint64(zipRead64(tail, locator + 8)));
        const QByteArray record = file.read(Zip64EndSize);
        if (record.size() != Zip64EndSize || record.left(4) != Zip64EndSignature)
            return zipRefused(error, broken);
        count = zipRead64(record, 32);
        directorySize = zipRead64(record, 40);
        directoryStart = zipRead64(record, 48);
    }
    if (directoryStart + directorySize > quint64(size) || !file.seek(qint64(directoryStart)))
        return zipRefused(error, broken);
    directory.records = file.read(qint64(directorySize));
    if (directory.records.size() != qint64(directorySize))
        return zipRefused(error, broken);

    // Each record checked to lie whole within the directory, so callers may read its fields.
    qint64 at = 0;
    for (quint64 k = 0; k < count; ++k) {
        // The fixed part must fit before its length fields are read; the second test then covers
        // the name, extra field and comment. A directory with fewer records than the end record
        // counts is refused here.
        if (at + ZipCentralSize > directory.records.size() ||
            directory.records.mid(at, 4) != ZipCentralSignature)
            return zipRefused(error, broken);
        at += recordLength(directory.records, at);
        if (at > directory.records.size())
            return zipRefused(error, broken);
    }
    // Bytes after the last record (zip leaves none) are not carried into a joined directory,
    // where they would sit between two parts' records.
    directory.records.truncate(at);
    directory.count = count;
    directory.start = directoryStart;
    return true;
}

// Copies `length` bytes from the start of `from` to the end of `to`, in the kernel where
// the file system allows.
bool appendFileStart(int to, int from, qint64 length)
{
    // The kernel advances `in` by what it copied and writes at the position of `to`, so the
    // fallback below resumes at the same byte: with 3 MiB asked and 1 MiB moved, it reads 2 MiB
    // from offset 1 MiB.
    loff_t in = 0;
    while (length > 0) {
        const ssize_t moved = copy_file_range(from, &in, to, nullptr, size_t(length), 0);
        if (moved > 0) {
            length -= moved;
            continue;
        }
        if (moved < 0 && errno == EINTR)
            continue;
        if (moved == 0) {
            errno = EIO; // the part ended before its entries did
            return false;
        }
        // These errors mean the kernel cannot copy between these files this way, so the rest is
        // read and written by hand. Others return with errno kept for the caller's message.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        while (length > 0) {
            const ssize_t got = safeReadAt(from, buffer.data(),
                                           size_t(std::min<qint64>(length, buffer.size())), in);
            if (got <= 0) {
                // Reaching the end of a file sets no errno, so one is supplied.
                if (got == 0)
                    errno = EIO;
                return false;
            }
            if (!fullWrite(to, buffer.constData(), size_t(got)))
                return false;
            in += got;
            length -= got;
        }
    }
    return true;
}

} // namespace

bool readZipEntryNames(const QString& archive, QByteArrayList& names, QString* error)
{
    names.clear();
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly))
        return openFailed(error, file);
    ZipDirectory directory;
    if (!readZipDirectory(file, archive, directory, error))
        return false;
    qint64 at = 0;
    for (quint64 k = 0; k < directory.count; ++k) {
        const qint64 nameLength = zipRead16(directory.records, at + 28);
        names << directory.records.mid(at + ZipCentralSize, nameLength);
        at += recordLength(directory.records, at);
    }
    return true;
}

bool appendZipArchives(const QString& archive, const QStringList& parts, QString* error)
{
    QFile whole(archive);
    if (!whole.open(QIODevice::ReadWrite))
        return openFailed(error, whole);
    ZipDirectory first;
    if (!readZipDirectory(whole, archive, first, error))
        return false;
    QList<ZipDirectory> directories{first};
    // The parts stay open from this check until their entries are copied. A failure in the loop
    // below leaves the archive unchanged.
    std::vector<std::unique_ptr<QFile>> files;
    quint64 count = first.count;
    quint64 entriesEnd = first.start;
    for (const QString& part : parts) {
        files.push_back(std::make_unique<QFile>(part));
        if (!files.back()->open(QIODevice::ReadOnly))
            return openFailed(error, *files.back());
        ZipDirectory directory;
        if (!readZipDirectory(*files.back(), part, directory, error))
            return false;
        count += directory.count;
        entriesEnd += directory.start;
        directories << directory;
    }
    // The plain end record only: an archive that needs ZIP64 is packed by one zip run.
    qint64 directorySize = 0;
    for (const ZipDirectory& directory : directories)
        directorySize += directory.records.size();
    // Keeps the 16-bit count and 32-bit offsets written below from overflowing. Equality is
    // refused too, since all ones is itself the ZIP64 mark.
    if (count >= Zip64CountMark || entriesEnd + quint64(directorySize) >= Zip64Mark ||
        std::any_of(directories.cbegin(), directories.cend(),
                    [](const ZipDirectory& directory) { return directory.zip64; }))
        return zipRefused(error,
                          QStringLiteral("%1: слишком большой архив для склейки").arg(archive));

    const auto failure = [&archive](const QString& why) {
        return QStringLiteral("не удалось дописать %1: %2").arg(archive, why);
    };
    // The old directory is cut off here and lives on only in `first.records`; until the final
    // write succeeds, the archive is incomplete.
    if (!whole.resize(qint64(first.start)) || !whole.seek(qint64(first.start)))
        return zipRefused(error, failure(whole.errorString()));
    // The copying writes through the raw handle, past QFile's buffer, and starts at the position
    // set above.
    whole.flush();
    for (int k = 0; k < parts.size(); ++k) {
        if (!appendFileStart(whole.handle(), files[size_t(k)]->handle(),
                             qint64(directories.at(k + 1).start)))
            return zipRefused(error, failure(systemErrorText(errno)));
    }

    // Each later part's records point into its own file: moved by what comes before it.
    QByteArray records = first.records;
    // If the archive's entries end at 1000 and the first part's at 400, the first part's offsets
    // grow by 1000 and the second's by 1400: an entry at 120 in the second part moves to 1520.
    quint64 shift = first.start;
    for (int k = 1; k < directories.size(); ++k) {
        QByteArray moved = directories.at(k).records;
        qint64 at = 0;
        for (quint64 entry = 0; entry < directories.at(k).count; ++entry) {
            qToLittleEndian<quint32>(quint32(zipRead32(moved, at + 42) + shift),
                                     moved.data() + at + 42);
            at += recordLength(moved, at);
        }
        records += moved;
        shift += directories.at(k).start;
    }
    // resize leaves the added bytes uninitialised, so each field after the signature is set, zeros
    // included.
    QByteArray end = ZipEndSignature;
    end.resize(ZipEndSize);
    qToLittleEndian<quint16>(0, end.data() + 4);
    qToLittleEndian<quint16>(0, end.data() + 6);
    qToLittleEndian<quint16>(quint16(count), end.data() + 8);
    qToLittleEndian<quint16>(quint16(count), end.data() + 10);
    qToLittleEndian<quint32>(quint32(records.size()), end.data() + 12);
    qToLittleEndian<quint32>(quint32(entriesEnd), end.data() + 16);
    qToLittleEndian<quint16>(0, end.data() + 20);
    // QFile did not see the writes made through the handle, so the position is set explicitly to
    // the end of the copied entries.
    if (!whole.seek(qint64(entriesEnd)) ||
        whole.write(records + end) != records.size() + ZipEndSize || !whole.flush())
        return zipRefused(error, failure(whole.errorString()));
    return true;
}

} // namespace tarvo
