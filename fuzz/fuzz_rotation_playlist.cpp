// The rotation playlist: whatever a source is called, its entry is two lines, its length
// and its numbered file, and the playlist holds nothing else.
#include "jobs/rotation/rotation_build.h"
#include "support/input_file.h"

#include <QRegularExpression>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first bytes, when there are enough, give the entry's length (any double).
    double seconds = -1;
    if (size >= sizeof seconds) {
        std::memcpy(&seconds, data, sizeof seconds);
        data += sizeof seconds;
        size -= sizeof seconds;
    }
    const QString source = QStringLiteral("/music/") + tarvo::fuzz::inputText(data, size);
    const QStringList plan{source, QStringLiteral("/ads/ad.mp3")};
    tarvo::RotationEntry placed;
    placed.placed = true;
    placed.seconds = seconds;
    const QString playlist = QString::fromUtf8(tarvo::rotationPlaylist(plan, {placed, placed}));
    // Players take CR, LF and the Unicode line and paragraph separators as line ends.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|[\r\n\u2028\u2029\u0085]"));
    const QStringList lines = playlist.split(lineEnd);
    if (lines.size() != 6 || !lines.last().isEmpty() || lines.at(0) != QLatin1String("#EXTM3U") ||
        !lines.at(1).startsWith(QLatin1String("#EXTINF:")) ||
        !lines.at(3).startsWith(QLatin1String("#EXTINF:")) ||
        lines.at(4) != QLatin1String("00001_ad.mp3.mp3") ||
        !lines.at(2).startsWith(QLatin1String("00000_")))
        std::abort();
    return 0;
}
