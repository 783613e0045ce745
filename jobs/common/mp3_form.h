#pragma once

#include "jobs/engine/tool_steps.h"

#include <QString>

namespace tarvo
{

// The common MP3 form that several jobs share: 192 kb/s, one channel, 44100 Hz.
ToolStep commonMp3Step(const QString& input, const QString& output);

// Levels one MP3 in place with mp3gain. Gain "6" is the 95 dB target of commercials and
// joins, "3" the 92 dB of music.
inline const QString LevelGain = QStringLiteral("6");
ToolStep levelStep(const QString& file, const QString& gain = LevelGain);

// The playing time of a file in the common form, from its size (a constant 192 kb/s),
// -1 when it cannot be read: the time bound of the steps after the conversion, with no
// probe to wait for.
double commonMp3Seconds(const QString& file);

} // namespace tarvo
