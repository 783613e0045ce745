// ffmpeg's statistics, read while it runs to move the progress bar: whatever its standard
// error holds, a reading is a finite, non-negative number of seconds or none, and a whole
// reading written after anything else is the one found.
#include "services/ffmpeg_progress.h"

#include <QByteArray>
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const double seconds = tarvo::lastReportedSeconds(text);
    if (!(seconds == -1 || (std::isfinite(seconds) && seconds >= 0)))
        std::abort();
    const QByteArray followed = text + " time=01:02:03.50 bitrate=N/A\r";
    if (std::abs(tarvo::lastReportedSeconds(followed) - 3723.5) > 1e-9)
        std::abort();
    return 0;
}
