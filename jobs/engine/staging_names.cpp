#include "jobs/engine/staging_names.h"

#include "services/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

const QString partMark = QStringLiteral(".part");

// A live run's staging file is written, or was written by its tool, moments before its
// rename. Ten minutes covers a process that kill() cannot see though it runs on this
// boot (another pid namespace: a container or sandbox sharing the folder).
constexpr qint64 OwnStaleSeconds = 10 * 60;
// Whose process cannot be asked: no run leaves its staging file untouched for a day.
constexpr qint64 ForeignStaleSeconds = 24 * 60 * 60;

qsizetype nameBytes(const QString& name)
{
    return QFile::encodeName(name).size();
}

bool processIsGone(qint64 pid)
{
    return pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

QString readBootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (file.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromLatin1(file.readAll()).remove(QLatin1Char('-'));
        static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{8}"));
        if (hex.match(id).hasMatch())
            return id.left(8);
    }
    // No /proc: the host name stands in, which at least tells machines of another name.
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, sizeof host - 1);
    return QString::fromLatin1(Sha256::of(host, qint64(qstrlen(host))).toHex().left(8));
}

// The pid namespace this process sees pids in: a pid read from a staging name is asked of
// the system only when the name's writer saw the same ones. "0" when it cannot be told.
QString readPidSpace()
{
    const QString link = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid"));
    static const QRegularExpression inode(QStringLiteral("\\[([0-9]{1,20})\\]$"));
    const QRegularExpressionMatch match = inode.match(link);
    return match.hasMatch() ? match.captured(1) : QStringLiteral("0");
}

QString stagingPidSpace()
{
    static const QString space = readPidSpace();
    return space;
}

} // namespace

QString stagingMachine()
{
    // The boot id rather than the host name: a pid names a process only within one boot,
    // and cloned shop machines often share one host name, never a boot id.
    static const QString machine = readBootId();
    return machine;
}

QString stagingToken()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString token;
    for (int i = 0; i < 6; ++i)
        token += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return token;
}

// ".<stem>.<machine>-<pid>-<pid space>.<token>.part.<suffix>", the stem cut short (never
// inside a character) so the name stays within NAME_MAX bytes.
QString stagingName(const QString& finalName, const QString& token)
{
    const QFileInfo info(finalName);
    QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString stem = suffix.isEmpty() ? finalName : info.completeBaseName();
    const QString tail = QLatin1Char('.') + stagingMachine() + QLatin1Char('-') +
                         QString::number(::getpid()) + QLatin1Char('-') + stagingPidSpace() +
                         QLatin1Char('.') + token + partMark;
    // A "suffix" too long to leave room is no format extension: keep it with the stem.
    if (nameBytes(QLatin1Char('.') + tail + suffix) > NAME_MAX) {
        stem = finalName;
        suffix.clear();
    }
    const qsizetype budget = NAME_MAX - nameBytes(QLatin1Char('.') + tail + suffix);
    while (!stem.isEmpty() && nameBytes(stem) > budget) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return QLatin1Char('.') + stem + tail + suffix;
}

int removeStaleStagingFiles(const QString& folder)
{
    static const QRegularExpression form(
        QStringLiteral("^\\..*\\.([0-9a-f]{8})-([1-9][0-9]{0,9})-([0-9]{1,20})\\.[A-Za-z0-9]{6}"
                       "\\.part(\\.[^.]+)?$"));
    static const QRegularExpression withoutPidSpace(QStringLiteral(
        "^\\..*\\.([0-9a-f]{8})-([1-9][0-9]{0,9})\\.[A-Za-z0-9]{6}\\.part(\\.[^.]+)?$"));
    static const QRegularExpression earlierForm(
        QStringLiteral("^\\..*\\.[1-9][0-9]{0,9}\\.[A-Za-z0-9]{6}\\.part(\\.[^.]+)?$"));
    const qint64 now = std::time(nullptr);
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        qint64 staleAfter = ForeignStaleSeconds;
        const QRegularExpressionMatch current = form.match(name);
        const QRegularExpressionMatch older = withoutPidSpace.match(name);
        const QRegularExpressionMatch& match = current.hasMatch() ? current : older;
        if (match.hasMatch() && match.captured(1) == stagingMachine()) {
            if (!processIsGone(match.captured(2).toLongLong()))
                continue;
            // Its writer saw our pids and is gone: nobody renames it any more.
            staleAfter = current.hasMatch() && current.captured(3) == stagingPidSpace() &&
                                 stagingPidSpace() != QLatin1String("0")
                             ? 0
                             : OwnStaleSeconds;
        } else if (!match.hasMatch() && !earlierForm.match(name).hasMatch()) {
            continue;
        }
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || now - qint64(info.st_mtime) < staleAfter)
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

void removeStaleStagingFilesOnce(const QString& folder)
{
    // Once a minute at most per folder: a window open for days still sweeps what runs
    // killed meanwhile left, and a rotation of hundreds of files reads the folder once.
    static QMutex mutex;
    static QHash<QString, qint64> swept;
    const qint64 now = std::time(nullptr);
    {
        QMutexLocker lock(&mutex);
        const auto last = swept.constFind(folder);
        if (last != swept.constEnd() && now - last.value() < 60)
            return;
        swept.insert(folder, now);
    }
    removeStaleStagingFiles(folder);
}

} // namespace tarvo
