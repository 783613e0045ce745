/*
 * Sorts a path into one refusal text or an empty result by a chain of early returns: first whether
 * stat reaches anything, then the file's type, then read permission.
 */
#include "services/input_check.h"

#include "services/file_io.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

QString unusableInput(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("файл не найден");
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0) {
        // Saved at once, because the lstat below may overwrite errno and the later branches still
        // need the reason stat failed.
        const int error = errno;
        struct stat link;
        // stat follows links and lstat does not, so a link "a" whose target "b" was deleted fails
        // the first with ENOENT yet passes the second.
        if (error == ENOENT && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            return QStringLiteral("ссылка ведёт в никуда");
        // ENOTDIR arises when a regular file stands where a folder is needed, as in "a.mkv/b".
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("файл не найден");
        if (error == ELOOP)
            return QStringLiteral("ссылки замкнуты в круг");
        return QStringLiteral("файл недоступен: %1").arg(systemErrorText(error));
    }
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("это именованный канал (FIFO), а не файл");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("это папка, а не файл");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("это устройство, а не файл");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("это сокет, а не файл");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("это не обычный файл");
    // Asks the kernel without opening the file, for the user we run as.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) != 0)
        return QStringLiteral("нет прав на чтение");
    return {};
}

} // namespace tarvo
