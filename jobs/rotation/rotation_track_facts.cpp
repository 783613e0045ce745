/*
 * Collects play time and artist for a list of tracks by probing them together, then walking the
 * answers in path order so that both result lists share the tracks' indexes.
 */
#include "jobs/rotation/rotation_track_facts.h"

#include "jobs/rotation/artist_spacing.h"
#include "services/media_facts.h"
#include "services/media_probe.h"

namespace tarvo
{

TrackFacts readTrackFacts(const QStringList& paths, ToolRunner& runner)
{
    TrackFacts facts;
    const QList<std::optional<MediaProbe>> probes = probeMediaTogether(paths, runner);
    for (int track = 0; track < paths.size(); ++track) {
        const QString& path = paths.at(track);
        // A track without a report here gets a probe of its own below.
        const std::optional<MediaProbe> probe = probes.value(track);
        const MediaFacts read =
            probe ? readMediaFacts(path, probe->report) : probeMediaFacts(path, runner);
        facts.seconds << (read.length.known() ? read.length.seconds : -1.0);
        facts.artists << trackArtist(path, read.performer);
    }
    return facts;
}

} // namespace tarvo
