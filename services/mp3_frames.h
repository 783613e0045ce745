#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace tarvo
{

// An MPEG audio stream as its frames give it: what actually plays, whatever its headers
// claim.
struct Mp3Frames {
    int version = 0; // of the first sound frame: 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int layer = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitRate = 0;            // bits a second: the frames' own when constant, else their mean
    bool variableRate = false;  // a Xing header or frames of several bit rates
    bool uniform = true;        // every frame has the first one's version, layer, rate, channels
    qint64 frames = 0;          // sound frames; the encoder's summary frame is not one
    double seconds = 0;         // what those frames play
    double claimedSeconds = -1; // what a Xing, Info or VBRI header says; -1 when none says
    qint64 skippedBytes = 0;    // bytes between the tags that are neither tag nor frame
    // The bytes end inside a frame: not counted, though a decoder may still hand on a frame
    // of sound for it.
    bool lastFrameCut = false;
};

// Walks the frames of an MPEG audio file held in memory: ID3v2 tags at the start, ID3v1,
// APE and Lyrics3 tags at the end skipped, the first frame's Xing, Info or VBRI header not
// counted as sound, a cut last frame not counted, lost sync searched for. Empty when the
// bytes hold no such stream (no frame, or mostly something else). Reads nothing outside
// [data, data + size), whatever the bytes.
std::optional<Mp3Frames> scanMp3Frames(const unsigned char* data, qsizetype size);

// The same for a file, mapped rather than read: a joined file of hours is not copied into
// memory. Empty when it cannot be read.
std::optional<Mp3Frames> readMp3Frames(const QString& file);

} // namespace tarvo
