#include "jobs/rotation/chain/replacement_sweep.h"

#include "jobs/rotation/chain/replacement_journal.h"
#include "services/folders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

// Where a drive cannot lock (some network drives), a staging folder is taken for left
// behind only once no run has touched it for a day.
constexpr qint64 UnlockableStaleSeconds = 24 * 60 * 60;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// A staging folder no run holds any longer: its lock is free, or it cannot be locked and
// is a day old.
bool abandoned(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno == EWOULDBLOCK)
        return false;
    struct stat info;
    return ::fstat(fd, &info) == 0 &&
           QDateTime::currentSecsSinceEpoch() - qint64(info.st_mtime) > UnlockableStaleSeconds;
}

} // namespace

int openFolder(const QString& path)
{
    return ::open(encoded(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QStringList entriesOf(const QString& folder, QDir::Filters filters)
{
    return QDir(folder).entryList(filters | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

FolderLock::FolderLock(const QString& folder) : m_fd(openFolder(folder))
{
    if (m_fd >= 0)
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// Removes a staging folder whose previous rotation is back in place (or was never moved):
// the new files, the journal, the folder. One that still holds previous files is kept
// for a later run to put back.
bool removeStaging(const QString& staging)
{
    const QString previous = staging + QStringLiteral("/previous");
    if (!entriesOf(previous, QDir::AllEntries).isEmpty())
        return false;
    const QString fresh = staging + QStringLiteral("/new");
    for (const QString& name : entriesOf(fresh, QDir::Files))
        ::unlink(encoded(joinPath(fresh, name)).constData());
    for (const QString& name : entriesOf(staging, QDir::Files))
        ::unlink(encoded(joinPath(staging, name)).constData());
    ::rmdir(encoded(fresh).constData());
    ::rmdir(encoded(previous).constData());
    return ::rmdir(encoded(staging).constData()) == 0;
}

int recoverRotationFolder(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    const FolderLock lock(folder);
    int found = 0;
    for (const QString& name : entriesOf(folder, QDir::Dirs)) {
        if (!name.startsWith(StagingFolderPrefix))
            continue;
        const QString staging = joinPath(folder, name);
        const int fd = openFolder(staging);
        if (fd < 0)
            continue;
        if (abandoned(fd)) {
            ++found;
            const std::optional<ReplacementJournal> journal = readReplacementJournal(staging);
            bool putAway = true;
            if (journal && journal->state == ReplacementJournal::State::Swapping) {
                putAway = rollBackMoves(staging, *journal).isEmpty();
            } else if (journal) {
                QString error;
                disposePrevious(staging, *journal, &error);
            }
            if (putAway)
                removeStaging(staging);
        }
        ::close(fd);
    }
    return found;
}

} // namespace tarvo
