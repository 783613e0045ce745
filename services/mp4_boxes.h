#pragma once

#include <QString>
#include <QtGlobal>

namespace tarvo
{

// The time scale (ticks a second) of the first video track of an MP4 or QuickTime file held
// in memory: its movie box's track whose media handler is "vide", read from that media's
// header. 0 when the bytes hold no such track. Reads nothing outside [data, data + size),
// whatever the bytes.
quint32 scanVideoTimeScale(const unsigned char* data, qsizetype size);

// The same for a file, mapped rather than read: only the boxes on the way are touched, not
// the media data. 0 when it cannot be read.
quint32 readVideoTimeScale(const QString& file);

} // namespace tarvo
