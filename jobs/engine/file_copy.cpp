/*
 * Copies a file in blocks of up to 1 MiB, giving up between blocks when the job is stopped.
 * copyFile creates the target, lets copyFileInto fill it, and removes it again on failure or stop;
 * copyFileInto leaves its descriptor open, since the caller owns it.
 */
#include "jobs/engine/file_copy.h"

#include "services/file_io.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tarvo
{

bool copyFileInto(const QString& file, int out, const QString& target, bool sync,
                  const JobContext* context, QString* error)
{
    const auto fail = [&](const QString& text, int code) {
        if (error)
            *error = text + QStringLiteral(": ") + systemErrorText(code);
        return false;
    };
    const int in = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(QStringLiteral("не удалось открыть %1").arg(file), errno);
    const QString writing = QStringLiteral("не удалось записать %1").arg(target);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (context && context->cancelled()) {
            ::close(in);
            return false;
        }
        const ssize_t got = safeRead(in, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            // Saved before close, which may overwrite errno and so change the reason shown.
            const int code = errno;
            ::close(in);
            return fail(QStringLiteral("не удалось прочитать %1").arg(file), code);
        }
        if (got == 0)
            break;
        if (!fullWrite(out, buffer.constData(), size_t(got))) {
            const int code = errno;
            ::close(in);
            return fail(writing, code);
        }
        total += got;
    }
    ::close(in);
    // No call has failed here, so ENODATA is passed as the code in place of errno.
    if (total == 0)
        return fail(QStringLiteral("файл %1 пуст").arg(file), ENODATA);
    // A USB stick pulled after "made" must hold the file: the bytes reach the drive (and
    // a full drive says so) before the name is given.
    if (sync && ::fdatasync(out) != 0 && errno != EINVAL && errno != EROFS)
        return fail(writing, errno);
    return true;
}

bool copyFile(const QString& file, const QString& target, const JobContext* context, QString* error)
{
    const QByteArray name = QFile::encodeName(target);
    // O_EXCL refuses a name that exists, even a dangling link. The unlink below therefore removes
    // only a file that this call created.
    const int out =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        if (error)
            *error =
                QStringLiteral("не удалось создать %1: %2").arg(target, systemErrorText(errno));
        return false;
    }
    bool copied = copyFileInto(file, out, target, false, context, error);
    // Some file systems report a failed write only on close, so the copy counts as made only after
    // it. An earlier failure keeps its own message.
    if (::close(out) != 0 && copied) {
        copied = false;
        if (error)
            *error =
                QStringLiteral("не удалось записать %1: %2").arg(target, systemErrorText(errno));
    }
    if (!copied)
        ::unlink(name.constData());
    return copied;
}

} // namespace tarvo
