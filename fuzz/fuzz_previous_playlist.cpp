// The playlist of a rotation an earlier version left in a folder, read to tell its files:
// whatever it holds, each entry is one whole line, trimmed, neither empty nor a comment.
#include "jobs/rotation/chain/rotation_in_place.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& entry : tarvo::playlistEntries(bytes)) {
        if (entry.isEmpty() || entry.startsWith(QLatin1Char('#')) ||
            entry.contains(QLatin1Char('\n')) || entry != entry.trimmed())
            std::abort();
    }
    return 0;
}
