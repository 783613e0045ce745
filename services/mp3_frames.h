#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tarvo
{

// A stretch of an MPEG audio stream where frames are missing or broken: bytes between
// frames (lost sync, a region of zeros), a frame whose CRC or side information does not
// hold, a frame the decoder could not decode.
struct Mp3Damage {
    qint64 atByte = 0; // where it begins in the file
    double from = 0;   // seconds into the sound: frames before it, gaps counted by their bytes
    double to = 0;
};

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
    qint64 claimedFrames = -1;  // the frames that header counts; -1 when none
    qint64 skippedBytes = 0;    // bytes between the tags that are neither tag nor frame
    qint64 zeroBytes = 0;       // of them, zeros: a hole, not something else
    // The bytes end inside a frame: not counted, though a decoder may still hand on a frame
    // of sound for it.
    bool lastFrameCut = false;
    // Where the frames lie: after the leading tags (or where sound a lying tag covers
    // begins), before the trailing ones.
    qint64 streamBegin = 0;
    qint64 streamEnd = 0;
    qint64 soundEnd = 0; // where the last whole frame ends
    // The encoder's summary frame (Xing, Info, VBRI); -1 when there is none.
    qint64 summaryBegin = -1;
    qint64 summaryBytes = 0;
    // Sound that a leading ID3v2 tag whose size lies covers: its frames are counted here,
    // though a reader that trusts the tag skips them.
    double hiddenSeconds = 0;
    // Where frames are missing or broken, in order, near ones merged.
    QList<Mp3Damage> damage;
    // Where the frames judged broken by their own bytes begin (a CRC or side information
    // that does not hold, sound data overlapping the next frame's): a decoder's output for
    // them is no sound of the file.
    QList<qint64> brokenFrames;

    // The summary frame counts the frames there are (itself included or not), or none is
    // there to count.
    bool summaryTruthful() const;
    // Frames missing or broken, or sound a tag covers: a copy would not play what the
    // frames hold.
    bool damaged() const { return !damage.isEmpty() || hiddenSeconds > 0; }
};

// Walks the frames of an MPEG audio file held in memory: ID3v2 tags at the start, ID3v1,
// APE and Lyrics3 tags at the end skipped, the first frame's Xing, Info or VBRI header not
// counted as sound, a cut last frame not counted, lost sync searched for and noted as
// damage, as are frames whose CRC or layer 3 side information does not hold. Empty when
// the bytes hold no such stream (no frame, or mostly something else than frames and
// zeros). Reads nothing outside [data, data + size), whatever the bytes.
std::optional<Mp3Frames> scanMp3Frames(const unsigned char* data, qsizetype size);

// The same for a file, mapped rather than read: a joined file of hours is not copied into
// memory. Empty when it cannot be read.
std::optional<Mp3Frames> readMp3Frames(const QString& file);

// Adds a damaged stretch, merged with the last one when they lie within a second.
void addMp3Damage(QList<Mp3Damage>& damage, const Mp3Damage& stretch);

} // namespace tarvo
