#pragma once

#include "services/mp3_frames.h"
#include "services/sound_bounds.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace tarvo
{

// The encoder's delay and padding as a summary frame's LAME extension gives them: samples
// a decoder leaves out at the start and at the end (each past the decoder's own 529).
struct Mp3Gapless {
    int delay = 0;
    int padding = 0;
};

// The decoder's own delay: what the gapless figures leave out over the encoder's.
inline constexpr int Mp3DecoderDelay = 529;

// Where the LAME extension lies in the summary frame of `size` bytes at `frame` (a Xing or
// Info frame of layer 3), or -1 when it has none. Reads nothing outside the frame.
qsizetype lameExtensionAt(const unsigned char* frame, qsizetype size);

// The delay and padding of the summary frame, or nothing without a LAME extension.
std::optional<Mp3Gapless> readMp3Gapless(const unsigned char* frame, qsizetype size);

// The same of a file's summary frame as the walk found it.
std::optional<Mp3Gapless> readMp3Gapless(const QString& file);

// A file's frames cut down to a stretch of what it plays, without decoding: a part of the
// file copied (`to` > `from`) or bytes of its own (the summary frame rewritten).
struct Mp3Piece {
    qint64 from = 0;
    qint64 to = 0;
    QByteArray bytes;
};
struct Mp3Trim {
    QList<Mp3Piece> pieces;
    SoundCut kept; // seconds of the file's sound the trimmed file plays
};

// How `data` (whose frames `frames` walked; a clean layer 3 stream) is cut to play `cut`
// by whole frames: its tags kept, the frames outside left out but two before the cut (a
// frame's sound depends on the one before it and on the bit reservoir). With a LAME
// extension the summary frame tells the decoder to leave out exactly what is not meant, so
// the cut is sample-exact; its frame and byte counts, seek table and checksums follow the
// frames kept. Without one, the cut widens to whole frames. Nothing when the frames cannot
// be walked as one stream.
std::optional<Mp3Trim> planMp3Trim(const unsigned char* data, qsizetype size,
                                   const Mp3Frames& frames, const SoundCut& cut);

// Where the sound frames of `data` (whose frames `frames` walked) begin, one after
// another, the end of the last whole one last; nothing when they are not one layer 3 stream.
std::optional<QList<qint64>> mp3FrameOffsets(const unsigned char* data, qsizetype size,
                                             const Mp3Frames& frames);

// Writes the new file `target` of `source`'s pieces one after the other, in chunks, stopping
// (its file removed) once `cancelled` says so.
bool writeMp3Pieces(const QString& source, const QString& target, const QList<Mp3Piece>& pieces,
                    const std::function<bool()>& cancelled, QString* error);

// Writes the new file `target` of `source` cut as `trim` says.
bool writeMp3Trim(const QString& source, const QString& target, const Mp3Trim& trim,
                  QString* error);

} // namespace tarvo
