/*
 * Reads mediainfo's JSON report into one flat summary of a file's tracks. The probe runs the tool
 * under a time bound and hands its output to the parser, which starts no process itself. Trouble
 * at either stage ends in the default summary, with no tracks and a length of -1, so a caller
 * cannot tell a failed run from a file without media.
 */
#include "jobs/common/media_tracks.h"

#include "services/command_runner.h"
#include "services/media_probe.h"
#include "services/tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <limits>

namespace tarvo
{

MediaTracks parseMediaTracks(const QByteArray& json)
{
    MediaTracks tracks;
    // A missing or mistyped level yields an empty object or array, so a broken report ends as a
    // loop over nothing.
    const QJsonArray list = QJsonDocument::fromJson(json)
                                .object()
                                .value(QLatin1String("media"))
                                .toObject()
                                .value(QLatin1String("track"))
                                .toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject track = value.toObject();
        const QString type = track.value(QLatin1String("@type")).toString();
        // A length or a count; -1 for anything else the report may hold ("nan", "-3",
        // "1e300"), so that no value outside a length's or an int's range goes on.
        const auto number = [&track](const char* name) {
            // Figures are read as JSON strings; a bare number gives an empty string here, and so
            // -1. NaN fails the comparison with 0.
            bool ok = false;
            const double read = track.value(QLatin1String(name)).toString().toDouble(&ok);
            return ok && read >= 0 && read <= std::numeric_limits<int>::max() ? read : -1.0;
        };
        if (type == QLatin1String("General")) {
            tracks.seconds = number("Duration");
        } else if (type == QLatin1String("Video")) {
            // The flag is set only after this test, so a second video track cannot overwrite the
            // first one's figures.
            if (!tracks.video) {
                tracks.videoSeconds = number("Duration");
                tracks.width = int(number("Width"));
                tracks.height = int(number("Height"));
            }
            tracks.video = true;
        } else if (type == QLatin1String("Audio")) {
            if (!tracks.audio) {
                tracks.audioFormat =
                    (track.value(QLatin1String("Format")).toString() + QLatin1Char(' ') +
                     track.value(QLatin1String("Format_Profile")).toString())
                        .trimmed();
                // An unreadable figure arrives as -1 and becomes 0, which stands for unknown in
                // the sound fields; width and height above keep the -1.
                tracks.channels = std::max(0, int(number("Channels")));
                tracks.sampleRate = std::max(0, int(number("SamplingRate")));
                tracks.bitRate = std::max(0, int(number("BitRate")));
            }
            tracks.audio = true;
        }
    }
    return tracks;
}

MediaTracks probeTracks(const QString& path, ToolRunner& runner)
{
    const ToolRun run =
        runner.run(programName(Tool::Mediainfo), {QStringLiteral("--Output=JSON"), path},
                   NoRunOptions, mediaProbeTimeBoundMs);
    return run.ok() ? parseMediaTracks(run.output.toUtf8()) : MediaTracks{};
}

} // namespace tarvo
