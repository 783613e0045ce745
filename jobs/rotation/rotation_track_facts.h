#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

class ToolRunner;

// What the rotation's rules need of the music: each track's play time and artist.
struct TrackFacts {
    QList<double> seconds; // one per track; -1 when unknown
    QStringList artists;   // one per track; empty when unknown (see trackArtist)
};

// Reads them with one mediainfo run over all the tracks (a track its report cannot be told
// apart for is probed alone); an MP3's length comes from its frames.
TrackFacts readTrackFacts(const QStringList& paths, ToolRunner& runner);

} // namespace tarvo
