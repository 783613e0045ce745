#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace tarvo::test
{

// Runs ffmpeg quietly with the given arguments (an output path last); fails the
// current test when ffmpeg fails.
bool ffmpeg(const QStringList& arguments);

// A sine tone of the given length. codecArgs go before the output (e.g. {"-b:a","192k"}).
QString makeTone(const QString& path, double seconds, int sampleRate, int channels,
                 const QStringList& codecArgs = {});

// A small test-pattern video with a mono tone; extra codec args before the output.
QString makeVideo(const QString& path, double seconds, const QStringList& codecArgs = {});

// A still picture.
QString makePicture(const QString& path);

// Cheap video to encode: one flat colour, `size` at 25 frames a second, square pixels,
// with a mono tone unless `sound` is false.
QString makeFlatVideo(const QString& path, double seconds, bool sound = true,
                      const QString& size = QStringLiteral("160x120"),
                      const QString& colour = QStringLiteral("green"));
// A still picture of one colour.
QString makeFlatPicture(const QString& path, const QString& size,
                        const QString& colour = QStringLiteral("red"));
// A picture red in its upper half and blue in its lower half, to see which way is up.
QString makeRedOverBluePicture(const QString& path);
// The colour of the upper half of the frame shown at `seconds`, seen in its middle
// (clear of any bars at the sides): 'r' for red, 'b' for blue, '?' for anything else.
char upperColour(const QString& path, double seconds);
// Where the frame shown at `seconds` has colour and where bars: the middle row near its
// left edge, at a fifth, the middle, four fifths and near its right edge, a space, then
// the middle column near its top and its bottom; 'r' red, 'g' green, 'b' blue, 'k' black,
// '?' anything else. A 4:3 picture fitted into a 16:9 frame is "krrrk rr", stretched
// over it "rrrrr rr".
QString frameColours(const QString& path, double seconds);
// What ffmpeg says when decoding the whole file; empty when it decodes cleanly.
QString decodeErrors(const QString& path);

// ffprobe's value for one entry, e.g. probe(p, "format=duration") or
// probe(p, "stream=channels", "a:0").
QString probe(const QString& path, const QString& entry, const QString& stream = QString());
double duration(const QString& path);

// A variable-rate MP3 tone of `seconds` (its Xing header counting every frame) cut to the
// first `kept` of its bytes: its header claims `seconds`, its frames play about `kept`
// times that.
QString makeCutVbrMp3(const QString& path, double seconds, double kept);
// Puts an ID3v2.3 tag of `bytes` bytes (lyrics, as the join writes) in front of `file`.
bool prependLyricsTag(const QString& file, int bytes);
// Appends raw bytes (a tag written by another program) to `file`.
bool appendBytes(const QString& file, const QByteArray& bytes);

// How long a file plays as ffmpeg decodes it (its samples counted, whatever its header says);
// -1 when it does not decode.
double decodedSeconds(const QString& path);

// Where ffmpeg's silencedetect (-60 dB, at least `shortest` seconds) finds silence in a
// file: at its start and end (0 when none) and inside it, and how long it plays.
struct SilenceEdges {
    double leading = 0;
    double trailing = 0;
    QList<std::pair<double, double>> inside; // from, to
    double length = -1;
    double sound() const { return length - leading - trailing; }
};
SilenceEdges silenceEdges(const QString& path, double shortest = 0.02);

// Damage an MP3 as a failing drive or a careless program leaves it, made from a clean one:
// zeros over the bytes from `from` to `to` (fractions of the file); `count` bits flipped
// past its first kilobyte (a fixed seed); the leading ID3v2 tag's size grown by `bytes` (it
// then covers sound); the Xing/Info frame's frame count set to `frames`.
bool zeroRegion(const QString& file, double from, double to);
bool flipBits(const QString& file, int count);
bool growId3Size(const QString& file, int bytes);
bool setXingFrames(const QString& file, quint32 frames);

// Reads a whole file as bytes.
QByteArray readAll(const QString& path);

} // namespace tarvo::test
