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

} // namespace tarvo
