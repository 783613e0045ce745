#pragma once

#include <QString>

namespace tarvo
{

// Why a job cannot take this path as an input, in a few Russian words ("это
// именованный канал (FIFO)", "нет прав на чтение", ...); empty for a regular file we may
// read, reached directly or through links. Looks only at the file's metadata, so it
// never blocks (a named pipe is not opened).
QString unusableInput(const QString& path);

} // namespace tarvo
