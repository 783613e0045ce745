#pragma once

#include "services/sound_bounds.h"

#include <QList>
#include <QString>
#include <utility>

namespace tarvo
{

class ToolRunner;
struct Mp3Frames;

// Where a length was learnt.
enum class LengthOrigin {
    Unknown,
    Frames, // an MPEG audio stream's frames counted in this process
    Report, // mediainfo's text report, known only to its smallest unit
};

// A length and how far it may be off as read.
struct MediaLength {
    double seconds = -1; // -1: unknown
    LengthOrigin origin = LengthOrigin::Unknown;
    double uncertainty = 0; // seconds either way: 1 for mediainfo's "3 min 0 s"

    bool known() const { return seconds >= 0; }
};

struct AudioFacts {
    bool present = false;
    QString format; // "MPEG Audio Layer 3", "AAC LC", "PCM", ...
    int channels = 0;
    int sampleRate = 0;
    int bitRate = 0; // bits a second; 0 when unknown
    bool variableRate = false;
    MediaLength length;
};

struct VideoFacts {
    bool present = false; // a video track (a still picture is none)
    int width = 0;
    int height = 0;
    MediaLength length;
    // What a stream copy carries over unchanged, as mediainfo names it.
    QString format;         // "AVC", "HEVC", "MPEG-4 Visual", ...
    QString profile;        // "High", "Main", ...
    QString level;          // "4", "3.1": of "High@L4"
    QString formatSettings; // "CABAC / 4 Ref Frames"
    double frameRate = 0;   // frames a second; 0 when unknown
    bool constantFrameRate = false;
    QString colorSpace;        // "YUV"
    QString chromaSubsampling; // "4:2:0"
    int bitDepth = 0;          // bits a sample
    double sampleAspect = 0;   // a pixel's width over its height; 0 when unknown
    quint32 timeScale = 0;     // an MP4 track's ticks a second; 0 when unknown
};

// What is wrong with an MPEG audio file's frames, and how much of its sound reads.
struct SoundDamage {
    // Where frames are missing or broken: seconds into the sound, from and to.
    QList<std::pair<double, double>> stretches;
    // Sound a leading tag whose size lies covers: a reader trusting the tag skips it.
    double hiddenSeconds = 0;
    // What decoded clean in this process; -1 until it was decoded.
    double readableSeconds = -1;

    bool any() const { return !stretches.isEmpty() || hiddenSeconds > 0; }
    // What the damaged stretches would have played.
    double seconds() const;
};

// What is known of one media file: its form, how long it plays, its tracks. One value
// for every question a job, the cache or the window asks of a file.
struct MediaFacts {
    QString container;   // mediainfo's general format: "MPEG Audio", "MPEG-4", "Wave"
    AudioFacts audio;    // the first sound track
    int audioTracks = 0; // sound tracks
    VideoFacts video;    // the first video track
    bool image = false;  // a still picture
    MediaLength length;  // the file's play length
    // What an MPEG audio file's own header claims it plays (-1: nothing): more than its
    // frames when the file was cut.
    double claimedSeconds = -1;
    QString performer; // the tags' artist (mediainfo's "Performer"); empty when untagged
    SoundDamage damage;
    // No summary frame (Xing, Info, VBRI) counts other frames than there are.
    bool summaryTruthful = true;
    // Where its sound lies, found while it was decoded in this process; unknown before.
    SoundBounds sound;

    // How long the sound plays: its track's length, else the file's.
    MediaLength soundLength() const;
    // An MP3 file already in the common form (MPEG audio layer 3 at a constant 192 kb/s,
    // one channel, 44.1 kHz, no picture): joined by stream copy without conversion.
    bool isCommonMp3() const;
    // The frames play clearly shorter than the header claims, more than the damage
    // explains: the file was cut.
    bool cutShort() const;
    // The header claims clearly less than the frames play: it lies.
    bool headerShort() const;
    // An MPEG audio file (no picture): its frames can be read and decoded in this process.
    bool isMpegAudio() const;
};

// The facts of mediainfo's default text report on one file. Total: any text gives facts,
// an empty or foreign one none.
MediaFacts factsFromReport(const QString& report);

// The facts of an MPEG audio stream as its frames give them.
MediaFacts factsFromFrames(const Mp3Frames& frames);

// The facts of `path` from its mediainfo report; an MPEG audio file's length and form
// then come from its frames, read in this process.
MediaFacts readMediaFacts(const QString& path, const QString& report);

// The same with one mediainfo run of its own.
MediaFacts probeMediaFacts(const QString& path, ToolRunner& runner);

} // namespace tarvo
