#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace tarvo::fuzz
{

// The files a concat list names, read as ffmpeg's concat demuxer reads them (libavformat
// concatdec.c and av_get_token): a line ends at LF, CR or NUL; blank lines and "#" lines
// are skipped; "file" takes one token, whose spaces and tabs need quotes ('...') or a
// backslash, and whose unquoted trailing blanks are dropped. Lines of other directives
// are skipped.
QByteArrayList concatListFiles(const QByteArray& list);

} // namespace tarvo::fuzz
