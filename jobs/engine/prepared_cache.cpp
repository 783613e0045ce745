#include "jobs/engine/prepared_cache.h"

#include "jobs/engine/prepared_entry.h"
#include "services/command_runner.h"
#include "services/file_io.h"
#include "services/russian_plural.h"
#include "services/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

// Changed whenever what an entry holds or how a key is made changes: old entries then
// simply stop matching.
constexpr char FormatVersion[] = "tarvo-prepared-6";
const QString EntrySuffix = QStringLiteral(".entry");
// The streams an earlier layout kept beside entries, each file twice: nothing reads them,
// the next trim removes them.
const QString EarlierStreamSuffix = QStringLiteral(".zipped");
const QString StagingPrefix = QStringLiteral(".stage.");

// An open descriptor, closed when it goes out of scope.
class OpenFile
{
public:
    explicit OpenFile(int fd) : m_fd(fd) {}
    ~OpenFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now: false (errno set) when the last writes failed.
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// A new file of ours: `mode` less the umask.
int createNew(const QString& path, mode_t mode = 0600)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

// Removes the regular files in `folder` named by `pattern` not changed for `seconds`.
void removeOlderThan(const QString& folder, const QString& pattern, qint64 seconds)
{
    const qint64 now = std::time(nullptr);
    const QStringList names =
        QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat status;
        if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) &&
            now - qint64(status.st_mtime) >= seconds)
            ::unlink(path.constData());
    }
}

// Entries, and with `earlier` the streams an earlier layout kept beside them.
QFileInfoList entriesIn(const QString& folder, bool earlier = false)
{
    QStringList patterns{QStringLiteral("*") + EntrySuffix};
    if (earlier)
        patterns << QStringLiteral("*") + EarlierStreamSuffix;
    return QDir(folder).entryInfoList(patterns, QDir::Files | QDir::System | QDir::NoSymLinks);
}

// A packed entry's facts: the file's, the stream's own (the archive tool's), and how the
// stream unpacks.
const QString FileFactsField = QStringLiteral("file");
const QString StreamFactsField = QStringLiteral("packed");
const QString FormField = QStringLiteral("form");

QByteArray compact(const QJsonObject& json)
{
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The object of a JSON text; nothing when it is not one.
std::optional<QJsonObject> objectOf(const QByteArray& text)
{
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parsed);
    if (parsed.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Opens a file of the cache for reading: never through a link (one replaced by a link to
// somewhere else is not ours), never waiting on a pipe planted at the name. Anything but a
// regular file standing at the name is removed, and `foreign` set.
int openKept(const QString& path, struct stat& status, bool& foreign)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        return fd;
    if (fd >= 0)
        ::close(fd);
    if (QFileInfo(path).isSymLink() || (QFileInfo::exists(path) && !QFileInfo(path).isFile())) {
        QFile::remove(path);
        foreign = true;
    }
    return -1;
}

} // namespace

int PreparedCache::openEntry(const QString& path, struct stat& status)
{
    bool foreign = false;
    const int fd = openKept(path, status, foreign);
    if (foreign)
        m_damageFound.storeRelease(1);
    return fd;
}

PreparedCache::PreparedCache(const QString& folder, qint64 capBytes)
    : m_folder(QDir(folder).absolutePath() + QLatin1Char('/')), m_capBytes(capBytes)
{
    if (capBytes <= 0) {
        turnOff(QString());
        return;
    }
    if (!QDir().mkpath(m_folder) || ::access(QFile::encodeName(m_folder).constData(), W_OK) != 0)
        turnOff(QStringLiteral("Кэш подготовленных файлов отключён: нет доступа к папке %1")
                    .arg(m_folder));
}

bool PreparedCache::enabled() const
{
    return m_off.loadAcquire() == 0;
}

QString PreparedCache::offReason() const
{
    const QMutexLocker lock(&m_mutex);
    return m_offReason;
}

void PreparedCache::turnOff(const QString& reason)
{
    const QMutexLocker lock(&m_mutex);
    if (m_off.loadAcquire() == 0)
        m_offReason = reason;
    m_off.storeRelease(1);
}

QString PreparedCache::entryPath(const QByteArray& key) const
{
    return m_folder + QString::fromLatin1(key) + EntrySuffix;
}

QByteArray PreparedCache::key(const QString& source, const QString& recipe,
                              ToolRunner& runner) const
{
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    Sha256 content;
    QByteArray chunk(PreparedChunkBytes, Qt::Uninitialized);
    for (qint64 got; (got = file.read(chunk.data(), chunk.size())) != 0;) {
        if (got < 0)
            return {};
        content.add(chunk.constData(), got);
    }
    const QByteArray contentHash = content.result();
    if (contentHash.isEmpty())
        return {};
    std::call_once(m_versionsProbed,
                   [this, &runner] { m_versions = probeToolVersions(runner).toUtf8(); });
    Sha256 key;
    for (const QByteArray& part :
         {QByteArray(FormatVersion), m_versions, recipe.toUtf8(), contentHash}) {
        const quint64 length = qToLittleEndian(quint64(part.size()));
        key.add(reinterpret_cast<const char*>(&length), sizeof length);
        key.add(part);
    }
    const QByteArray made = key.result().toHex();
    const QMutexLocker lock(&m_mutex);
    m_sources.insert(made, contentHash);
    return made;
}

PreparedIdentity PreparedCache::identityOf(const QByteArray& key) const
{
    const QMutexLocker lock(&m_mutex);
    return {key, m_sources.value(key)};
}

void PreparedCache::removeDamaged(const QString& path)
{
    QFile::remove(path);
    m_damageFound.storeRelease(1);
}

bool PreparedCache::takeDamageFound()
{
    return m_damageFound.fetchAndStoreAcquire(0) != 0;
}

// What readEntry() found: the entry's form, its file's facts, and for a packed entry the
// stream's facts and form; the file's CRC-32 and size.
struct PreparedCache::EntryRead {
    EntryForm form = EntryForm::File;
    QJsonObject fileFacts;
    QJsonObject streamFacts;
    std::optional<PackedForm> packed;
    quint32 crc32 = 0;
    qint64 size = 0;
};

EntryCopy PreparedCache::readEntry(const QByteArray& key, int entry, qint64 size, int out,
                                   EntryRead& read)
{
    // The facts first, unchecked, for how the data unpacks; they count only once the hash
    // over all of it holds.
    QByteArray stored;
    if (const EntryCopy frame = readPreparedFacts(entry, size, stored, &read.form);
        frame != EntryCopy::Whole)
        return frame;
    // Whole by its hash, yet maybe another key's entry copied over this name.
    const std::optional<QByteArray> owned = factsOwnedBy(stored, identityOf(key));
    const std::optional<QJsonObject> facts = owned ? objectOf(*owned) : std::nullopt;
    if (!facts)
        return EntryCopy::Damaged;
    if (read.form == EntryForm::Packed) {
        read.fileFacts = facts->value(FileFactsField).toObject();
        read.streamFacts = facts->value(StreamFactsField).toObject();
        read.packed = packedFormFromJson(facts->value(FormField).toObject());
        if (!read.packed)
            return EntryCopy::Damaged;
    } else {
        read.fileFacts = *facts;
    }
    PreparedFileSink file(out, read.packed);
    QByteArray checked;
    EntryForm form = read.form;
    EntryCopy copied = readPreparedData(
        entry, size, [&file](QByteArrayView chunk) { return file.take(chunk); }, checked, form);
    if (copied == EntryCopy::Whole && (checked != stored || form != read.form))
        copied = EntryCopy::Damaged;
    if (copied == EntryCopy::Whole)
        copied = file.finish();
    read.crc32 = file.crc32();
    read.size = file.size();
    return copied;
}

std::optional<PreparedFacts> PreparedCache::fetch(const QByteArray& key, const QString& destination)
{
    if (!enabled() || key.isEmpty())
        return std::nullopt;
    const QString path = entryPath(key);
    struct stat status {
    };
    const OpenFile entry(openEntry(path, status));
    if (!entry.isOpen())
        return std::nullopt;
    // Made as the tools make their outputs: zip records the mode, and an archive packed
    // from kept files is the one packed from files made afresh.
    OpenFile out(createNew(destination, 0666));
    if (!out.isOpen())
        return std::nullopt;
    EntryRead read;
    EntryCopy copied = readEntry(key, entry.fd(), qint64(status.st_size), out.fd(), read);
    if (!out.close() && copied == EntryCopy::Whole)
        copied = EntryCopy::Failed;
    std::optional<PreparedFacts> facts;
    if (copied == EntryCopy::Whole) {
        facts = preparedFactsFromJson(read.fileFacts);
        // An entry without its facts and its check is of no use to any consumer.
        if (!facts)
            copied = EntryCopy::Damaged;
    }
    if (copied != EntryCopy::Whole) {
        QFile::remove(destination);
        if (copied == EntryCopy::Damaged)
            removeDamaged(path); // prepared again and stored anew
        return std::nullopt;
    }
    // The entry's use is its recency: the least recently used go first.
    ::futimens(entry.fd(), nullptr);
    return facts;
}

void PreparedCache::store(const QByteArray& key, const QString& file, const PreparedFacts& facts)
{
    if (!enabled() || key.isEmpty())
        return;
    const OpenFile source(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (!source.isOpen())
        return;
    storeAs(entryPath(key), source.fd(),
            stampedFacts(identityOf(key), compact(preparedFactsJson(facts))), -1, EntryForm::File);
}

void PreparedCache::storeAs(const QString& target, int source, const QByteArray& factsJson,
                            qint64 length, EntryForm form)
{
    // Complete under a name of its own first: a reader sees the whole entry or none.
    const QString staging = m_folder + StagingPrefix + QString::number(::getpid()) +
                            QLatin1Char('.') +
                            QString::number(QRandomGenerator::global()->generate64(), 16);
    OpenFile out(createNew(staging));
    const auto cannotWrite = [&] {
        const QString reason = systemErrorText(errno);
        QFile::remove(staging);
        turnOff(QStringLiteral("Кэш подготовленных файлов отключён: не удалось записать в %1: %2")
                    .arg(m_folder, reason));
    };
    if (!out.isOpen())
        return cannotWrite();

    switch (writePreparedEntry(source, factsJson, out.fd(), length, form)) {
    case EntryWrite::Written:
        if (!out.close())
            return cannotWrite();
        break;
    case EntryWrite::SourceFailed:
        QFile::remove(staging); // the prepared file's fault, not the cache's
        return;
    case EntryWrite::Failed:
        return cannotWrite();
    }
    // Two runs storing the same source at once write the same bytes: either may win.
    if (::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) !=
        0) {
        const QString reason = systemErrorText(errno);
        QFile::remove(staging);
        turnOff(QStringLiteral("Кэш подготовленных файлов отключён: %1").arg(reason));
    }
}

std::optional<QByteArray> PreparedCache::packedFacts(const QByteArray& key)
{
    if (!enabled() || key.isEmpty())
        return std::nullopt;
    const QString path = entryPath(key);
    struct stat status {
    };
    const OpenFile entry(openEntry(path, status));
    if (!entry.isOpen())
        return std::nullopt;
    QByteArray stored;
    EntryForm form = EntryForm::File;
    const EntryCopy read = readPreparedFacts(entry.fd(), qint64(status.st_size), stored, &form);
    if (read == EntryCopy::Whole && form == EntryForm::File)
        return std::nullopt; // its file not packed yet
    const std::optional<QByteArray> owned =
        read == EntryCopy::Whole ? factsOwnedBy(stored, identityOf(key)) : std::nullopt;
    const std::optional<QJsonObject> facts = owned ? objectOf(*owned) : std::nullopt;
    if (read == EntryCopy::Damaged || (read == EntryCopy::Whole && !facts)) {
        removeDamaged(path);
        return std::nullopt;
    }
    if (!facts)
        return std::nullopt;
    return compact(facts->value(StreamFactsField).toObject());
}

bool PreparedCache::appendPacked(const QByteArray& key, const QByteArray& factsJson, int out)
{
    if (!enabled() || key.isEmpty())
        return false;
    const QString path = entryPath(key);
    struct stat status {
    };
    const OpenFile entry(openEntry(path, status));
    if (!entry.isOpen())
        return false;
    QByteArray stored;
    EntryForm form = EntryForm::File;
    const EntryCopy copied =
        copyPreparedFile(entry.fd(), qint64(status.st_size), out, stored, &form);
    const std::optional<QByteArray> owned =
        copied == EntryCopy::Whole ? factsOwnedBy(stored, identityOf(key)) : std::nullopt;
    const std::optional<QJsonObject> facts = owned ? objectOf(*owned) : std::nullopt;
    if (copied == EntryCopy::Damaged || (copied == EntryCopy::Whole && !facts))
        removeDamaged(path); // prepared and packed again, and kept anew
    if (!facts || form != EntryForm::Packed ||
        compact(facts->value(StreamFactsField).toObject()) != factsJson)
        return false;
    ::futimens(entry.fd(), nullptr); // its use is its recency, as a fetch's
    return true;
}

void PreparedCache::storePacked(const QByteArray& key, const QString& file, qint64 offset,
                                qint64 length, const PackedForm& form, const QByteArray& factsJson)
{
    const std::optional<QJsonObject> streamFacts = objectOf(factsJson);
    if (!enabled() || key.isEmpty() || offset < 0 || length < 0 || !streamFacts)
        return;
    const QString path = entryPath(key);
    struct stat status {
    };
    const OpenFile entry(openEntry(path, status));
    if (!entry.isOpen())
        return; // no file to keep it in place of
    // The entry read through, for its facts and its file's CRC-32: the stream takes the
    // file's place only when it gives that very file.
    EntryRead read;
    const EntryCopy whole = readEntry(key, entry.fd(), qint64(status.st_size), -1, read);
    if (whole == EntryCopy::Damaged)
        removeDamaged(path);
    if (whole != EntryCopy::Whole || read.crc32 != form.crc32 || read.size != form.size ||
        (read.packed == form && read.streamFacts == *streamFacts))
        return;
    const OpenFile source(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (!source.isOpen() || ::lseek(source.fd(), off_t(offset), SEEK_SET) != off_t(offset))
        return;
    const QJsonObject facts{{FileFactsField, read.fileFacts},
                            {StreamFactsField, *streamFacts},
                            {FormField, packedFormJson(form)}};
    storeAs(path, source.fd(), stampedFacts(identityOf(key), compact(facts)), length,
            EntryForm::Packed);
}

void PreparedCache::trim()
{
    if (m_capBytes <= 0 || !QFileInfo(m_folder).isDir())
        return;
    // What killed runs left while storing: a store takes seconds, an hour-old staging
    // file is nobody's.
    removeOlderThan(m_folder, StagingPrefix + QStringLiteral("*"), 60 * 60);
    for (const QFileInfo& earlier : QDir(m_folder).entryInfoList(
             {QStringLiteral("*") + EarlierStreamSuffix}, QDir::Files | QDir::NoSymLinks))
        QFile::remove(earlier.filePath());
    QFileInfoList entries = entriesIn(m_folder);
    qint64 total = 0;
    for (const QFileInfo& entry : entries)
        total += entry.size();
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo& entry : entries) {
        if (total <= m_capBytes)
            break;
        if (QFile::remove(entry.filePath()))
            total -= entry.size();
    }
}

PreparedCache::Size PreparedCache::sizeOf(const QString& folder)
{
    Size size;
    for (const QFileInfo& entry : entriesIn(folder, true)) {
        size.bytes += entry.size();
        if (!entry.fileName().endsWith(EntrySuffix))
            continue;
        ++size.entries;
        // Only looked at: nothing found at a name is removed here.
        const OpenFile kept(::open(QFile::encodeName(entry.filePath()).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status {
        };
        QByteArray stored;
        EntryForm form = EntryForm::File;
        if (!kept.isOpen() || ::fstat(kept.fd(), &status) != 0 || !S_ISREG(status.st_mode) ||
            readPreparedFacts(kept.fd(), qint64(status.st_size), stored, &form) !=
                EntryCopy::Whole ||
            form != EntryForm::Packed)
            continue;
        // Told without its key: the facts after the owner's line.
        const std::optional<QJsonObject> facts = objectOf(stored.mid(stored.indexOf('\n') + 1));
        const std::optional<PackedForm> packed =
            facts ? packedFormFromJson(facts->value(FormField).toObject()) : std::nullopt;
        if (packed) {
            ++size.packedEntries;
            size.packedFileBytes += packed->size;
        }
    }
    return size;
}

bool PreparedCache::clear(const QString& folder, QString* error)
{
    bool all = true;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + EntrySuffix,
                                                      QStringLiteral("*") + EarlierStreamSuffix,
                                                      StagingPrefix + QStringLiteral("*")},
                                                     QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        if (!QFile::remove(path)) {
            all = false;
            if (error)
                *error = QStringLiteral("не удалось удалить %1").arg(path);
        }
    }
    return all;
}

QString PreparedCache::defaultFolder(const QString& xdgCacheHome, const QString& homeDir)
{
    // Freedesktop's XDG rules: a relative XDG_CACHE_HOME is ignored.
    const QString base = !xdgCacheHome.isEmpty() && QDir::isAbsolutePath(xdgCacheHome)
                             ? xdgCacheHome
                             : QDir(homeDir).filePath(QStringLiteral(".cache"));
    return QDir(base).filePath(QStringLiteral("tarvotools")) + QLatin1Char('/');
}

QString PreparedCache::probeToolVersions(ToolRunner& runner)
{
    QStringList lines;
    for (const auto& [program, argument] :
         {std::pair{QStringLiteral("ffmpeg"), QStringLiteral("-version")},
          std::pair{QStringLiteral("mp3gain"), QStringLiteral("-v")}}) {
        // mp3gain says its version on stderr.
        const ToolRun run = runner.run(program, {argument}, NoRunOptions, 10000);
        lines << (run.output + run.errorOutput).section(QLatin1Char('\n'), 0, 0).trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

std::shared_ptr<PreparedCache> openPreparedCache(const QString& megabytes,
                                                 const QProcessEnvironment& environment)
{
    bool number = false;
    qint64 cap = megabytes.trimmed().toLongLong(&number);
    if (!number || cap < 0)
        cap = 2048;
    if (cap == 0)
        return nullptr;
    const QString home = environment.value(QStringLiteral("HOME"), QDir::homePath());
    return std::make_shared<PreparedCache>(
        PreparedCache::defaultFolder(environment.value(QStringLiteral("XDG_CACHE_HOME")), home),
        cap * 1024 * 1024);
}

QString cacheHitsText(int hits, int inputs)
{
    // Sources, not files made: a jingle's four are its jingle and three commercials.
    return QStringLiteral("из кэша: %1 из %2 %3")
        .arg(hits)
        .arg(inputs)
        .arg(pluralRu(inputs, QStringLiteral("исходного файла"), QStringLiteral("исходных файлов"),
                      QStringLiteral("исходных файлов")));
}

} // namespace tarvo
