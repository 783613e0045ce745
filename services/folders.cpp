#include "services/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

QString systemTempDir(const QProcessEnvironment& environment)
{
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("/tmp");
}

QString joinPath(const QString& a, const QString& b)
{
    QString left = a;
    while (left.endsWith(QLatin1Char('/')))
        left.chop(1);
    QString right = b;
    while (right.startsWith(QLatin1Char('/')))
        right.remove(0, 1);
    return left + QLatin1Char('/') + right;
}

QString homeDirWithSlash(const QProcessEnvironment& environment)
{
    QString home = environment.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = systemTempDir(environment);
    while (home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home + QLatin1Char('/');
}

QString workDirFor(const QProcessEnvironment& environment)
{
    return homeDirWithSlash(environment) + QStringLiteral(".config/tarvotools/");
}

bool removeTree(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const bool removed = (entry.isDir() && !entry.isSymLink())
                                 ? removeTree(entry.absoluteFilePath())
                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    return QDir().rmdir(path);
}

namespace
{

// mkdir(2) makes a new folder or fails; it never follows a link standing at the path.
int makePrivateFolder(const QString& path)
{
    return ::mkdir(QFile::encodeName(path).constData(), 0700) == 0 ? 0 : errno;
}

// A real folder (not a link), owned by us, closed to everyone else.
bool isPrivateFolder(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString withoutSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Makes the lock file of a folder just made and holds its lock; -1 when it cannot. The
// lock is taken under another name and the file only then renamed into place, so that a
// start-up clean-up never finds the lock file of a live run free.
int makeFolderLock(const QString& folder)
{
    const QByteArray staging =
        QFile::encodeName(joinPath(folder, QString::fromLatin1(AppTempLockName) + ".new"));
    const QByteArray lockFile =
        QFile::encodeName(joinPath(folder, QString::fromLatin1(AppTempLockName)));
    const int fd =
        ::open(staging.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::rename(staging.constData(), lockFile.constData()) == 0)
        return fd;
    ::unlink(staging.constData());
    ::close(fd);
    return -1;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes one folder found at start-up when nobody holds its lock any more.
bool removeIfAbandoned(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const int dirFd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return false;
    bool removed = false;
    struct stat dirInfo;
    if (::fstat(dirFd, &dirInfo) == 0 && S_ISDIR(dirInfo.st_mode) &&
        dirInfo.st_uid == ::geteuid() && (dirInfo.st_mode & 0777) == 0700) {
        const int lockFd =
            ::openat(dirFd, AppTempLockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat lockInfo;
        if (lockFd >= 0 && ::fstat(lockFd, &lockInfo) == 0 && S_ISREG(lockInfo.st_mode) &&
            ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
            // The lock may have been freed by a live run that has just removed its folder
            // and made it again at the same path: only the very folder and lock file we
            // opened are abandoned. Both stay open, so neither can be reused meanwhile.
            struct stat nowDir;
            struct stat nowLock;
            const QByteArray lockPath =
                QFile::encodeName(joinPath(folder, QString::fromLatin1(AppTempLockName)));
            if (::lstat(path.constData(), &nowDir) == 0 && sameFile(nowDir, dirInfo) &&
                ::lstat(lockPath.constData(), &nowLock) == 0 && sameFile(nowLock, lockInfo))
                removed = removeTree(folder);
        }
        if (lockFd >= 0)
            ::close(lockFd);
    }
    ::close(dirFd);
    return removed;
}

} // namespace

int removeAbandonedTemps(const QProcessEnvironment& environment)
{
    const QString base = systemTempDir(environment);
    static const QRegularExpression form(QStringLiteral("^tarvo-tool-[0-9]+$"));
    const QStringList names =
        QDir(base).entryList({QStringLiteral("tarvo-tool-*")},
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QString& name : names) {
        if (form.match(name).hasMatch() && removeIfAbandoned(joinPath(base, name)))
            ++removed;
    }
    return removed;
}

AppTemp::AppTemp(const QProcessEnvironment& environment) : m_base(systemTempDir(environment)) {}

AppTemp::~AppTemp()
{
    releaseLock();
}

int AppTemp::makeLocked()
{
    releaseLock();
    m_made = false;
    const QString folder = pathLocked();
    const int error = makePrivateFolder(folder);
    if (error != 0)
        return error;
    m_made = true;
    // Without its lock file the folder still serves; only a clean-up after a crash
    // would then pass it by.
    m_lockFd = makeFolderLock(folder);
    return 0;
}

void AppTemp::releaseLock()
{
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
}

bool AppTemp::claim()
{
    QMutexLocker lock(&m_mutex);
    return claimLocked();
}

bool AppTemp::claimLocked()
{
    // A second run started in the same second must not get this folder, so the draw
    // comes from a securely seeded generator and the name is taken only when mkdir
    // creates it anew.
    m_made = false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto* generator = QRandomGenerator::system();
        m_postfix = QString::number(generator->bounded(999999)) +
                    QString::number(generator->bounded(999999));
        const int error = makeLocked();
        if (error == 0)
            return true;
        if (error != EEXIST)
            break;
    }
    m_postfix.clear(); // a name we did not create is not ours to use or remove
    return false;
}

QString AppTemp::postfix() const
{
    QMutexLocker lock(&m_mutex);
    return m_postfix;
}

QString AppTemp::path() const
{
    QMutexLocker lock(&m_mutex);
    return pathLocked();
}

QString AppTemp::pathLocked() const
{
    return joinPath(m_base, QStringLiteral("tarvo-tool-") + m_postfix) + QLatin1Char('/');
}

QString AppTemp::GetAppTemp()
{
    QMutexLocker lock(&m_mutex);
    if (m_postfix.isEmpty())
        return claimLocked() ? pathLocked() : QString();
    const QString folder = pathLocked();
    if (m_made && isPrivateFolder(folder))
        return folder;
    // Our folder is gone: take the path again only by making it ourselves; anything
    // else standing there now is not ours.
    const int error = makeLocked();
    if (error == 0)
        return folder;
    if (error == EEXIST && claimLocked())
        return pathLocked();
    return {};
}

void AppTemp::ClearAppTemp()
{
    QMutexLocker lock(&m_mutex);
    if (!m_made)
        return;
    m_made = false;
    // Inside a folder closed to others nobody can swap an entry for a link while the
    // tree is removed.
    const QString folder = withoutSlash(pathLocked());
    if (isPrivateFolder(folder))
        removeTree(folder);
    // Held to the end: a clean-up must not take the folder while it is being removed.
    releaseLock();
}

} // namespace tarvo
