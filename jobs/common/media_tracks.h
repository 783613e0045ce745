#pragma once

#include <QByteArray>
#include <QString>

namespace tarvo
{

class ToolRunner;

// What a media file holds, as far as the video jobs need to know.
struct MediaTracks {
    bool video = false;  // a video track (a still picture is none)
    bool audio = false;  // a sound track
    double seconds = -1; // the file's length; -1 when unknown
    // Of the first video track:
    double videoSeconds = -1;
    int width = 0;
    int height = 0;
    // Of the first sound track:
    QString audioFormat; // "MPEG Audio Layer 3", "AAC", ...
    int channels = 0;
    int sampleRate = 0;
    int bitRate = 0; // bits a second; 0 when unknown
};

// mediainfo's JSON report read into tracks; nothing when it is not one.
MediaTracks parseMediaTracks(const QByteArray& json);

// Asks mediainfo about the file. A missing or unreadable file, or one that is not media,
// has no tracks and no length.
MediaTracks probeTracks(const QString& path, ToolRunner& runner);

} // namespace tarvo
