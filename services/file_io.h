#pragma once

#include <QString>
#include <sys/types.h>

namespace tarvo
{

// Reads and writes on a file descriptor that a signal never cuts short, after gnulib's
// safe-read and full-write: every caller otherwise writes the same loop, and one of them
// forgets a case.

// Reads up to `size` bytes: the count read, 0 at the file's end, -1 with errno on a
// failure. A read interrupted by a signal is tried again.
ssize_t safeRead(int fd, void* buffer, size_t size);
// The same at `offset`, the descriptor's position left as it was.
ssize_t safeReadAt(int fd, void* buffer, size_t size, off_t offset);

// Writes all `size` bytes, looping over short writes and interrupted ones: true when all
// were written, false with errno set otherwise (ENOSPC when the drive took no more).
bool fullWrite(int fd, const void* data, size_t size);

// The system's own words for an errno value, as every message of ours quotes them.
QString systemErrorText(int errnum);

} // namespace tarvo
