#pragma once

#include "jobs/engine/packed_entry.h"
#include "jobs/engine/prepared_facts.h"
#include "jobs/engine/prepared_identity.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace tarvo
{

class ToolRunner;

// Prepared forms of sources (the common MP3 form with its levelling, a clip's video form),
// kept between runs so that the same source is never prepared twice. An entry is keyed by
// the source's bytes, the recipe (the steps' argument lists), the tools' versions and the
// entry format; it holds the file, its facts and a hash of both, checked on every use.
// Shared by runs at once: entries appear by rename, complete, or not at all.
class PreparedCache
{
public:
    // The cache in `folder` (made when missing), at most `capBytes` big. The tools that
    // prepare are asked their versions once, when the first key is made (on a job's
    // thread, not the window's). A folder that cannot be made or written turns the cache
    // off, offReason() saying why.
    PreparedCache(const QString& folder, qint64 capBytes);

    bool enabled() const;
    // One line for the user when the cache was turned off during or before the run.
    QString offReason() const;
    const QString& folder() const { return m_folder; }

    // The key of `source` prepared by `recipe`; empty when the source cannot be read. The
    // first key asks the tools their versions through `runner` (stopped with the job).
    QByteArray key(const QString& source, const QString& recipe, ToolRunner& runner) const;

    // Copies the entry's file to `destination` (a new file) a chunk at a time, checking the
    // entry's hash on the way and that it is the entry of `key` made from the source the key
    // was made of, and gives its facts. A damaged, truncated or foreign entry is removed, as
    // is what was copied of it, counts as missing and as damage found.
    std::optional<PreparedFacts> fetch(const QByteArray& key, const QString& destination);
    // Keeps `file` with its facts under `key`, copied in a chunk at a time. A failure to
    // write (full disk, no right) turns the cache off for the rest of the run; the job goes
    // on without it.
    void store(const QByteArray& key, const QString& file, const PreparedFacts& facts);

    // An entry's file may be kept as the packed stream an archive tool made of it (opaque
    // here but for how it unpacks, with facts JSON of its own), so that archives are
    // assembled without packing it again; fetch() then unpacks it. Each file is kept once:
    // the stream takes the file's place.
    // The stream's facts, read without the stream; nothing when the entry keeps its file
    // as it is, or when its frame is broken (then it is removed).
    std::optional<QByteArray> packedFacts(const QByteArray& key);
    // Appends the stream kept for `key` at `out`'s position, checking its hash on the way.
    // False when it is missing, damaged (then removed), not the one of `factsJson` (kept
    // anew since they were read) or cannot be copied: what was appended is then no stream,
    // and the caller throws it away.
    bool appendPacked(const QByteArray& key, const QByteArray& factsJson, int out);
    // Keeps the `length` bytes of `file` from `offset`, a stream that unpacks as `form`
    // says, in place of the file of `key`'s entry: only when the entry is whole and its file
    // is the one the stream gives (CRC-32 and size). A failure to write turns the cache
    // off, as store() does.
    void storePacked(const QByteArray& key, const QString& file, qint64 offset, qint64 length,
                     const PackedForm& form, const QByteArray& factsJson);

    // Removes the least recently used entries until the cache is within its cap, and what
    // stopped runs left while storing (staging files an hour old).
    void trim();

    // Whether an entry or a packed stream was found damaged or another's (and so prepared or
    // packed again) since the last call.
    bool takeDamageFound();

    // Entries and their bytes, as `tarvo-cli cache --size` shows them: the bytes the folder
    // takes, and what its packed entries' files would add kept beside their streams.
    struct Size {
        int entries = 0;
        qint64 bytes = 0;
        int packedEntries = 0;
        qint64 packedFileBytes = 0;
    };
    static Size sizeOf(const QString& folder);
    // Removes every entry (and staging leftovers); false with `error` when one stays.
    static bool clear(const QString& folder, QString* error = nullptr);

    // The cache folder: $XDG_CACHE_HOME/tarvotools/, ~/.cache/tarvotools/ without it.
    static QString defaultFolder(const QString& xdgCacheHome, const QString& homeDir);
    // The prepared-form tools' version lines (ffmpeg, mp3gain), as the key needs them.
    static QString probeToolVersions(ToolRunner& runner);

private:
    void turnOff(const QString& reason);
    // The identity an entry of `key` must carry: the key and its source's hash.
    PreparedIdentity identityOf(const QByteArray& key) const;
    // A kept file at `path` that is not what it should be: removed, and said once.
    void removeDamaged(const QString& path);
    QString entryPath(const QByteArray& key) const;
    // The entry at `path` open for reading (-1: none); anything else standing there is
    // removed and said as damage.
    int openEntry(const QString& path, struct stat& status);
    struct EntryRead;
    // Reads the whole entry of `key` open at `entry`, its hash and owner checked, giving
    // its file to `out` (-1: only measured).
    EntryCopy readEntry(const QByteArray& key, int entry, qint64 size, int out, EntryRead& read);
    // Writes the entry frame of `source` (to its end, or `length` bytes) with `factsJson`
    // under a staging name, then renames it to `target`.
    void storeAs(const QString& target, int source, const QByteArray& factsJson, qint64 length,
                 EntryForm form);

    QString m_folder;
    qint64 m_capBytes;
    mutable std::once_flag m_versionsProbed;
    mutable QByteArray m_versions;
    mutable QMutex m_mutex;
    QString m_offReason;
    QAtomicInt m_off{0};
    QAtomicInt m_damageFound{0};
    // The source hash each key of this run was made of (under m_mutex).
    mutable QHash<QByteArray, QByteArray> m_sources;
};

// The cache a run uses as the settings file's [cache] megabytes says (2048 when not a
// number; 0: none), in the folder the environment names; null when turned off.
std::shared_ptr<PreparedCache> openPreparedCache(const QString& megabytes,
                                                 const QProcessEnvironment& environment);

// "из кэша: 38 из 48 исходных файлов" for the status line and the summary.
QString cacheHitsText(int hits, int inputs);

} // namespace tarvo
