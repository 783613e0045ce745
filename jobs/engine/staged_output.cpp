#include "jobs/engine/staged_output.h"

#include "jobs/engine/file_copy.h"
#include "jobs/engine/staging_names.h"
#include "services/file_io.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

// Gives `staging` the name `target` unless that name is taken, in one step where the
// file system can (renameat2), else by a hard link; where it has neither (FAT, exFAT),
// the name is first created exclusively and the staging file then renamed over that
// empty claim of ours. Never "check, then rename". 0 or the errno.
int claimFreeName(const QByteArray& staging, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return error;
    if (::link(staging.constData(), target.constData()) == 0) {
        ::unlink(staging.constData());
        return 0;
    }
    error = errno;
    if (error != EPERM && error != EOPNOTSUPP && error != ENOSYS && error != EMLINK)
        return error;
    const int claim =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    if (::rename(staging.constData(), target.constData()) == 0)
        return 0;
    error = errno;
    ::unlink(target.constData());
    return error;
}

QString numberedName(const QString& finalPath, int attempt)
{
    if (attempt <= 1)
        return finalPath;
    const QFileInfo info(finalPath);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString stem = info.fileName().left(info.fileName().size() - suffix.size());
    return info.absolutePath() + QLatin1Char('/') + stem + QLatin1Char('_') +
           QString::number(attempt) + suffix;
}

StagedOutput::StagedOutput(const QString& finalPath)
    : m_finalPath(QFileInfo(finalPath).absoluteFilePath())
{
}

StagedOutput::~StagedOutput()
{
    if (!m_committed)
        discard();
}

void StagedOutput::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool StagedOutput::open(QString* error)
{
    const QFileInfo info(m_finalPath);
    removeStaleStagingFilesOnce(info.absolutePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            info.absolutePath() + QLatin1Char('/') + stagingName(info.fileName(), stagingToken());
        // Exclusive create: never an existing file, never through a link planted at the
        // name. Permissions follow the umask like any new file.
        const int fd = ::open(encoded(candidate).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_path = candidate;
            return true;
        }
        if (errno == EEXIST)
            continue;
        if (error)
            *error = QStringLiteral("не удалось создать файл в %1: %2")
                         .arg(info.absolutePath(), systemErrorText(errno));
        return false;
    }
    if (error)
        *error = QStringLiteral("не удалось подобрать временное имя в %1").arg(info.absolutePath());
    return false;
}

bool StagedOutput::fill(const QString& file, const JobContext* context, QString* error)
{
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("файл для %1 не открыт").arg(m_finalPath);
        return false;
    }
    if (!copyFileInto(file, m_fd, m_finalPath, true, context, error))
        return false;
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        if (error)
            *error = QStringLiteral("не удалось записать %1: %2")
                         .arg(m_finalPath, systemErrorText(errno));
        return false;
    }
    return true;
}

bool StagedOutput::take(const QString& file, const JobContext* context, QString* error)
{
    if (m_fd < 0)
        return fill(file, context, error);
    const int in = ::open(encoded(file).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat source;
    struct stat staged;
    const bool sameDrive = in >= 0 && ::fstat(in, &source) == 0 && S_ISREG(source.st_mode) &&
                           source.st_size > 0 && ::fstat(m_fd, &staged) == 0 &&
                           source.st_dev == staged.st_dev;
    // On the same drive the file itself takes the staging name, over the empty one made
    // for it: nothing is written twice. It gets the mode the made file has (the umask's).
    if (sameDrive && ::rename(encoded(file).constData(), encoded(m_path).constData()) == 0) {
        ::fchmod(in, staged.st_mode & 07777);
        const int writing = ::fdatasync(in) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
        ::close(in);
        closeFile();
        if (writing != 0) {
            if (error)
                *error = QStringLiteral("не удалось записать %1: %2")
                             .arg(m_finalPath, systemErrorText(writing));
            return false;
        }
        return true;
    }
    if (in >= 0)
        ::close(in);
    return fill(file, context, error);
}

bool StagedOutput::commit(Claim claim, QString* error)
{
    closeFile();
    if (m_path.isEmpty()) {
        if (error)
            *error = QStringLiteral("файл не создан");
        return false;
    }
    const QByteArray staging = encoded(m_path);
    int code = 0;
    QString taken = m_finalPath;
    switch (claim) {
    case Claim::Replace:
        // rename(2) replaces the target in one step: never a moment without a file of
        // the final name when one existed before.
        code = ::rename(staging.constData(), encoded(m_finalPath).constData()) == 0 ? 0 : errno;
        break;
    case Claim::NoReplace:
        code = claimFreeName(staging, encoded(m_finalPath));
        break;
    case Claim::NextFree:
        for (int attempt = 1; attempt <= 1000; ++attempt) {
            taken = numberedName(m_finalPath, attempt);
            code = claimFreeName(staging, encoded(taken));
            if (code != EEXIST)
                break;
        }
        break;
    }
    if (code != 0) {
        if (error)
            *error = code == EEXIST ? QStringLiteral("файл %1 уже есть, он не заменён").arg(taken)
                                    : QStringLiteral("не удалось дать файлу имя %1: %2")
                                          .arg(taken, systemErrorText(code));
        return false;
    }
    m_finalPath = taken;
    m_committed = true;
    return true;
}

void StagedOutput::discard()
{
    closeFile();
    if (!m_path.isEmpty())
        ::unlink(encoded(m_path).constData());
}

} // namespace tarvo
