#pragma once

#include <QList>
#include <QtGlobal>
#include <cstddef>
#include <optional>
#include <utility>

namespace tarvo
{

// A sample this far under full scale or quieter is silence. Dithered 16-bit silence and an
// MP3 encoder's noise over it stay near -90 dBFS, so -60 leaves them out with room, while a
// fade or a reverb tail the ear still follows in a shop stays above it. A fixed level
// needs no loudness known beforehand: it is found in the one pass that measures the file.
inline constexpr double SilenceDecibels = -60;
// A silence inside a track this long or longer is dead air the user is told of.
inline constexpr double InnerSilenceSeconds = 5;
// The silence a trimmed file keeps at each end unless told otherwise.
inline constexpr double DefaultTrimGap = 0.2;

// Where a file's sound lies, in seconds of what it plays.
struct SoundBounds {
    double start = -1;  // the first sample above the threshold; -1 when none is
    double end = -1;    // just after the last such sample
    double length = -1; // all that was decoded; -1 when nothing was (the bounds unknown)
    // Silences of InnerSilenceSeconds or longer between sound: from, seconds.
    QList<std::pair<double, double>> innerSilences;

    bool known() const { return length >= 0; }
    bool silent() const { return known() && start < 0; }
    double leading() const { return silent() ? length : start; }
    double trailing() const { return silent() ? length : length - end; }
};

// How a prepared file's silence is cut: its ends down to `gap` seconds each (negative: not
// at all) and, with `inner`, each silence inside of InnerSilenceSeconds or more down to
// twice the gap (InnerSilenceKept at least), asked for by the user alone.
struct SilenceTrim {
    double gap = -1;
    bool inner = false;
    bool any() const { return gap >= 0 || inner; }
};
inline constexpr double InnerSilenceKept = 0.4;

// The stretch of a file kept when it is trimmed: seconds from, to, less the stretches
// `removed` inside it (seconds of the file, from and to, in order).
struct SoundCut {
    double from = 0;
    double to = 0;
    QList<std::pair<double, double>> removed;
    // What the frames of a copy cut so play, its encoder's delay and padding included (a
    // join copies them all); -1 for an encode.
    double frameSeconds = -1;
    double seconds() const;
};

// What is kept of sound of `bounds` when it is trimmed as `trim` says: never into sound.
// Nothing when nothing would be cut, or nothing is known or heard (a silent file is kept
// whole).
std::optional<SoundCut> trimmedStretch(const SoundBounds& bounds, const SilenceTrim& trim);

// The bounds of what `cut` kept of a file of `bounds`.
SoundBounds boundsAfterCut(const SoundBounds& bounds, const SoundCut& cut);

// Finds the bounds of one channel of float samples at `rate` fed in order.
class SoundBoundsFinder
{
public:
    explicit SoundBoundsFinder(long rate);
    void add(const float* samples, std::size_t count);
    SoundBounds result() const;

private:
    long m_rate;
    float m_threshold;
    qint64 m_at = 0;
    qint64 m_first = -1;
    qint64 m_lastEnd = -1; // just after the last loud sample
    QList<std::pair<qint64, qint64>> m_inner;
};

} // namespace tarvo
