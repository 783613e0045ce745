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
const QString PackedSuffix = QStringLiteral(".zipped");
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

int createNew(const QString& path)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

// Entries, and with `packed` the packed streams beside them.
QFileInfoList entriesIn(const QString& folder, bool packed = false)
{
    QStringList patterns{QStringLiteral("*") + EntrySuffix};
    if (packed)
        patterns << QStringLiteral("*") + PackedSuffix;
    return QDir(folder).entryInfoList(patterns, QDir::Files | QDir::System | QDir::NoSymLinks);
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

std::optional<PreparedFacts> PreparedCache::fetch(const QByteArray& key, const QString& destination)
{
    if (!enabled() || key.isEmpty())
        return std::nullopt;
    const QString path = entryPath(key);
    struct stat status {
    };
    bool foreign = false;
    const OpenFile entry(openKept(path, status, foreign));
    if (foreign)
        m_damageFound.storeRelease(1);
    if (!entry.isOpen())
        return std::nullopt;
    OpenFile out(createNew(destination));
    if (!out.isOpen())
        return std::nullopt;
    QByteArray factsBytes;
    EntryCopy copied = copyPreparedFile(entry.fd(), qint64(status.st_size), out.fd(), factsBytes);
    if (!out.close() && copied == EntryCopy::Whole)
        copied = EntryCopy::Failed;
    std::optional<PreparedFacts> facts;
    if (copied == EntryCopy::Whole) {
        // Whole by its hash, yet maybe another key's entry copied over this name.
        const std::optional<QByteArray> owned = factsOwnedBy(factsBytes, identityOf(key));
        QJsonParseError parsed;
        const QJsonObject json =
            owned ? QJsonDocument::fromJson(*owned, &parsed).object() : QJsonObject();
        if (owned && parsed.error == QJsonParseError::NoError)
            facts = preparedFactsFromJson(json);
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
            stampedFacts(identityOf(key),
                         QJsonDocument(preparedFactsJson(facts)).toJson(QJsonDocument::Compact)),
            -1);
}

void PreparedCache::storeAs(const QString& target, int source, const QByteArray& factsJson,
                            qint64 length)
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

    switch (writePreparedEntry(source, factsJson, out.fd(), length)) {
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

QString PreparedCache::packedPath(const QByteArray& key) const
{
    return m_folder + QString::fromLatin1(key) + PackedSuffix;
}

std::optional<QByteArray> PreparedCache::packedFacts(const QByteArray& key)
{
    if (!enabled() || key.isEmpty())
        return std::nullopt;
    const QString path = packedPath(key);
    struct stat status {
    };
    bool foreign = false;
    const OpenFile packed(openKept(path, status, foreign));
    if (foreign)
        m_damageFound.storeRelease(1);
    if (!packed.isOpen())
        return std::nullopt;
    QByteArray stored;
    const EntryCopy read = readPreparedFacts(packed.fd(), qint64(status.st_size), stored);
    std::optional<QByteArray> facts;
    if (read == EntryCopy::Whole)
        facts = factsOwnedBy(stored, identityOf(key));
    if (read == EntryCopy::Damaged || (read == EntryCopy::Whole && !facts))
        removeDamaged(path);
    return facts;
}

bool PreparedCache::appendPacked(const QByteArray& key, const QByteArray& factsJson, int out)
{
    if (!enabled() || key.isEmpty())
        return false;
    const QString path = packedPath(key);
    struct stat status {
    };
    bool foreign = false;
    const OpenFile packed(openKept(path, status, foreign));
    if (foreign)
        m_damageFound.storeRelease(1);
    if (!packed.isOpen())
        return false;
    QByteArray stored;
    const EntryCopy copied = copyPreparedFile(packed.fd(), qint64(status.st_size), out, stored);
    const std::optional<QByteArray> facts =
        copied == EntryCopy::Whole ? factsOwnedBy(stored, identityOf(key)) : std::nullopt;
    if (copied == EntryCopy::Damaged || (copied == EntryCopy::Whole && !facts))
        removeDamaged(path); // packed again and kept anew
    if (!facts || *facts != factsJson)
        return false;
    ::futimens(packed.fd(), nullptr); // its use is its recency, as an entry's
    return true;
}

void PreparedCache::storePacked(const QByteArray& key, const QString& file, qint64 offset,
                                qint64 length, const QByteArray& factsJson)
{
    if (!enabled() || key.isEmpty() || offset < 0 || length < 0)
        return;
    const OpenFile source(::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC));
    if (!source.isOpen() || ::lseek(source.fd(), off_t(offset), SEEK_SET) != off_t(offset))
        return;
    storeAs(packedPath(key), source.fd(), stampedFacts(identityOf(key), factsJson), length);
}

void PreparedCache::trim()
{
    if (m_capBytes <= 0 || !QFileInfo(m_folder).isDir())
        return;
    // What killed runs left while storing: a store takes seconds, an hour-old staging
    // file is nobody's.
    removeOlderThan(m_folder, StagingPrefix + QStringLiteral("*"), 60 * 60);
    QFileInfoList entries = entriesIn(m_folder, true);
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
        if (entry.fileName().endsWith(EntrySuffix))
            ++size.entries;
        size.bytes += entry.size();
    }
    return size;
}

bool PreparedCache::clear(const QString& folder, QString* error)
{
    bool all = true;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*") + EntrySuffix,
                                                      QStringLiteral("*") + PackedSuffix,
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
