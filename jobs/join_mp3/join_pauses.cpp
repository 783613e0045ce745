/*
 * Fills the joint between two MP3 tracks whose frames are copied unchanged with as much silence as
 * it still lacks. jointSilence adds up what the joint already plays, pauseFrames turns the rest of
 * the wanted pause into whole frames, and writePauseFrames cuts that many from a longer silent
 * file. pauseFramesSeconds converts a count back to time, since rounding to frames shifts the
 * pause.
 */
#include "jobs/join_mp3/join_pauses.h"

#include "services/mp3_trim.h"

#include <QFile>
#include <algorithm>
#include <cmath>

namespace tarvo
{

namespace
{

constexpr double Rate = 44100;
constexpr int FrameSamples = 1152;

// The silence a decoder leaves out at the start and at the end of `file`, seconds.
std::pair<double, double> leftOut(const QString& file)
{
    const std::optional<Mp3Gapless> gapless = readMp3Gapless(file);
    if (!gapless)
        return {0, 0};
    // The decoder's own delay shifts the sound later: it lengthens the cut at the start and eats
    // into the padding at the end, which must not go below zero.
    return {(gapless->delay + Mp3DecoderDelay) / Rate,
            std::max(0, gapless->padding - Mp3DecoderDelay) / Rate};
}

} // namespace

double jointSilence(const QString& before, const SoundBounds& beforeBounds, const QString& after,
                    const SoundBounds& afterBounds)
{
    // A track of silence alone is kept whole: a part of its own, not silence of a joint.
    const double trailing =
        beforeBounds.known() && !beforeBounds.silent() ? beforeBounds.trailing() : 0;
    const double leading = afterBounds.known() && !afterBounds.silent() ? afterBounds.leading() : 0;
    return leftOut(before).second + trailing + leftOut(after).first + leading;
}

int pauseFrames(double pause, double silence)
{
    // A pause of 1.5 s over 0.1 s of silence gives 1.4 * 44100 / 1152 = 53.6, so 54 frames, about
    // 1.41 s.
    return std::max(0, int(std::lround((pause - silence) * Rate / FrameSamples)));
}

double pauseFramesSeconds(int count)
{
    return count * FrameSamples / Rate;
}

bool writePauseFrames(const QString& silence, const QString& target, int count, QString* error)
{
    const std::optional<Mp3Frames> frames = readMp3Frames(silence);
    QFile input(silence);
    const uchar* mapped = frames && input.open(QIODevice::ReadOnly) && input.size() > 0
                              ? input.map(0, input.size())
                              : nullptr;
    const std::optional<QList<qint64>> offsets =
        mapped ? mp3FrameOffsets(mapped, input.size(), *frames) : std::nullopt;
    // The offsets number one more than the frames, so at(count) below is where the last kept frame
    // ends.
    if (!offsets || offsets->size() - 1 < count) {
        if (error)
            *error = QStringLiteral("в файле паузы %1 меньше %2 кадров").arg(silence).arg(count);
        return false;
    }
    Mp3Trim pause;
    pause.pieces << Mp3Piece{offsets->first(), offsets->at(count), {}};
    return writeMp3Trim(silence, target, pause, error);
}

} // namespace tarvo
