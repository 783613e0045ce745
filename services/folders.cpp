#include "services/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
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

} // namespace

AppTemp::AppTemp(const QProcessEnvironment& environment) : m_base(systemTempDir(environment)) {}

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
        const int error = makePrivateFolder(pathLocked());
        if (error == 0) {
            m_made = true;
            return true;
        }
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
    const int error = makePrivateFolder(folder);
    if (error == 0) {
        m_made = true;
        return folder;
    }
    if (error == EEXIST && claimLocked())
        return pathLocked();
    m_made = false;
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
}

} // namespace tarvo
