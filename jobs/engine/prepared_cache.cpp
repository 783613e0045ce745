#include "jobs/engine/prepared_cache.h"

#include "services/command_runner.h"
#include "services/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

// Changed whenever what an entry holds or how a key is made changes: old entries then
// simply stop matching.
constexpr char FormatVersion[] = "tarvo-prepared-4";
constexpr char Magic[] = "TRVPREP1"; // the last 8 bytes of every entry
constexpr qint64 TrailerBytes = 8 + 8 + 32 + 8;
const QString EntrySuffix = QStringLiteral(".entry");
const QString StagingPrefix = QStringLiteral(".stage.");

QByteArray number64(quint64 value)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 8; ++i)
        bytes[i] = char((value >> (8 * i)) & 0xff);
    return bytes;
}

quint64 readNumber64(const char* bytes)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Reads a whole regular file, never through a link (an entry replaced by a link to
// somewhere else is not one of ours).
bool readRegular(const QString& path, QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {
    };
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (ok) {
        bytes.resize(qsizetype(status.st_size));
        qint64 done = 0;
        while (ok && done < status.st_size) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(status.st_size - done));
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            done += ok ? got : 0;
        }
        // The file's use is its recency: the least recently used go first.
        if (ok)
            ::futimens(fd, nullptr);
    }
    ::close(fd);
    return ok;
}

// Writes a new file; false (errno set) when it exists or cannot be written whole.
bool writeNew(const QString& path, const char* data, qint64 size, mode_t mode)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    qint64 done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(fd, data + done, size_t(size - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            const int saved = wrote < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            errno = saved;
            return false;
        }
        done += wrote;
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        ::unlink(QFile::encodeName(path).constData());
        errno = saved;
        return false;
    }
    return true;
}

QFileInfoList entriesIn(const QString& folder)
{
    return QDir(folder).entryInfoList({QStringLiteral("*") + EntrySuffix},
                                      QDir::Files | QDir::System | QDir::NoSymLinks);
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
    QByteArray chunk(1 << 20, Qt::Uninitialized);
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
        key.add(number64(quint64(part.size())));
        key.add(part);
    }
    return key.result().toHex();
}

std::optional<PreparedFacts> PreparedCache::fetch(const QByteArray& key, const QString& destination)
{
    if (!enabled() || key.isEmpty())
        return std::nullopt;
    const QString path = entryPath(key);
    QByteArray bytes;
    if (!readRegular(path, bytes)) {
        // Not there is a miss; anything else standing at the name is not an entry.
        if (QFileInfo(path).isSymLink() || (QFileInfo::exists(path) && !QFileInfo(path).isFile()))
            QFile::remove(path);
        return std::nullopt;
    }
    const qint64 size = bytes.size();
    bool valid = size >= TrailerBytes && std::memcmp(bytes.constData() + size - 8, Magic, 8) == 0;
    quint64 dataBytes = 0;
    quint64 factsBytes = 0;
    if (valid) {
        const char* trailer = bytes.constData() + size - TrailerBytes;
        dataBytes = readNumber64(trailer);
        factsBytes = readNumber64(trailer + 8);
        valid = dataBytes + factsBytes + quint64(TrailerBytes) == quint64(size) &&
                Sha256::of(bytes.constData(), size - 40) == QByteArrayView(trailer + 16, 32);
    }
    std::optional<PreparedFacts> facts;
    if (valid) {
        QJsonParseError parsed;
        const QJsonObject json =
            QJsonDocument::fromJson(
                QByteArray(bytes.constData() + dataBytes, qsizetype(factsBytes)), &parsed)
                .object();
        facts = preparedFactsFromJson(json);
        valid = parsed.error == QJsonParseError::NoError && facts;
    }
    if (!valid) {
        QFile::remove(path); // damaged: prepared again and stored anew
        return std::nullopt;
    }
    if (!writeNew(destination, bytes.constData(), qint64(dataBytes), 0600))
        return std::nullopt;
    return facts;
}

void PreparedCache::store(const QByteArray& key, const QString& file, const PreparedFacts& facts)
{
    if (!enabled() || key.isEmpty())
        return;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly))
        return;
    QByteArray entry = source.readAll();
    const quint64 dataBytes = quint64(entry.size());
    const QByteArray factsJson =
        QJsonDocument(preparedFactsJson(facts)).toJson(QJsonDocument::Compact);
    entry += factsJson;
    entry += number64(dataBytes);
    entry += number64(quint64(factsJson.size()));
    const QByteArray entryHash = Sha256::of(entry.constData(), entry.size());
    if (entryHash.isEmpty())
        return;
    entry += entryHash;
    entry += QByteArray(Magic, 8);

    // Complete under a name of its own first: a reader sees the whole entry or none.
    const QString staging = m_folder + StagingPrefix + QString::number(::getpid()) +
                            QLatin1Char('.') +
                            QString::number(QRandomGenerator::global()->generate64(), 16);
    if (!writeNew(staging, entry.constData(), entry.size(), 0600)) {
        turnOff(QStringLiteral("Кэш подготовленных файлов отключён: не удалось записать в %1: %2")
                    .arg(m_folder, systemError()));
        return;
    }
    // Two runs storing the same source at once write the same bytes: either may win.
    if (::rename(QFile::encodeName(staging).constData(),
                 QFile::encodeName(entryPath(key)).constData()) != 0) {
        const QString reason = systemError();
        QFile::remove(staging);
        turnOff(QStringLiteral("Кэш подготовленных файлов отключён: %1").arg(reason));
    }
}

void PreparedCache::trim()
{
    if (m_capBytes <= 0 || !QFileInfo(m_folder).isDir())
        return;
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
    for (const QFileInfo& entry : entriesIn(folder)) {
        ++size.entries;
        size.bytes += entry.size();
    }
    return size;
}

bool PreparedCache::clear(const QString& folder, QString* error)
{
    bool all = true;
    const QStringList names = QDir(folder).entryList(
        {QStringLiteral("*") + EntrySuffix, StagingPrefix + QStringLiteral("*")},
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
    return QStringLiteral("из кэша: %1 из %2").arg(hits).arg(inputs);
}

} // namespace tarvo
