#pragma once

#include "services/sound_bounds.h"

#include <QString>

namespace tarvo
{

// A join copies its parts' frames as they are: each part's encoder delay and padding play
// there as silence, which a decoder leaves out of a file of its own. A pause typed between
// two trimmed tracks is therefore made of whole silent frames counted to what the joint
// already holds.

// The silence the joint of two prepared tracks plays when their frames are copied one
// after the other: the first's after its sound, its padding included; the second's before
// its sound, its delay included. Where a track's sound lies is what `bounds` tell of it.
double jointSilence(const QString& before, const SoundBounds& beforeBounds, const QString& after,
                    const SoundBounds& afterBounds);

// The common form's silent frames that bring a joint holding `silence` seconds nearest to
// `pause` seconds; none when the joint holds as much already.
int pauseFrames(double pause, double silence);

// What `count` such frames play.
double pauseFramesSeconds(int count);

// Writes the first `count` sound frames of the common-form file `silence` (made longer
// than any pause asked of it) as `target`, without its tags or summary frame.
bool writePauseFrames(const QString& silence, const QString& target, int count, QString* error);

} // namespace tarvo
