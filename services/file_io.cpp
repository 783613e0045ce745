#include "services/file_io.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tarvo
{

ssize_t safeRead(int fd, void* buffer, size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

ssize_t safeReadAt(int fd, void* buffer, size_t size, off_t offset)
{
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, size, offset);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool fullWrite(int fd, const void* data, size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t wrote = ::write(fd, next, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            // write(2) returning 0 for a non-empty buffer: the drive took nothing more.
            if (wrote == 0)
                errno = ENOSPC;
            return false;
        }
        next += wrote;
        size -= size_t(wrote);
    }
    return true;
}

QString systemErrorText(int errnum)
{
    // strerror_r's GNU form: the text may be a static string rather than the buffer.
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(errnum, buffer, sizeof buffer));
}

} // namespace tarvo
