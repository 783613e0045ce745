#pragma once

#include "jobs/engine/tool_steps.h"
#include "services/sound_bounds.h"

#include <QString>
#include <optional>

namespace tarvo
{

// The common MP3 form that several jobs share: 192 kb/s, one channel, 44100 Hz.
ToolStep commonMp3Step(const QString& input, const QString& output);

// The same with a linear gain in decibels applied on the way: one encode, no dynamics.
ToolStep commonMp3Step(const QString& input, const QString& output, double gainDecibels);

// The same cut to the stretch `cut` of the source's sound, sample-exact, in the one encode.
ToolStep commonMp3Step(const QString& input, const QString& output,
                       std::optional<double> gainDecibels, const std::optional<SoundCut>& cut);

// The same for the stretch of `seconds` from `start` seconds into the source alone.
ToolStep commonMp3ExcerptStep(const QString& input, double start, double seconds,
                              const QString& output, double gainDecibels);

// The same from one channel of raw 32-bit float samples at `rate` read from `input` (a
// pipe this process writes what it decoded into).
ToolStep commonMp3FromSamplesStep(const QString& input, int rate, const QString& output,
                                  std::optional<double> gainDecibels = std::nullopt,
                                  const std::optional<SoundCut>& cut = std::nullopt);

// One channel of 32-bit float samples at 44.1 kHz, as the common form's encoder is fed:
// what a source that is not an MPEG audio file is measured from.
ToolStep measuredFormStep(const QString& input, const QString& output);

// mp3gain's lossless levelling: `steps` changes of every frame's global gain, 1.5 dB each,
// no analysis.
inline constexpr double GainStepDecibels = 1.5051499783; // 20 log10(2^(1/4))
ToolStep gainStepsStep(const QString& file, int steps);

// Levels one MP3 in place with mp3gain. Gain "6" is the 95 dB target of commercials and
// joins, "3" the 92 dB of music. mp3gain lowers the gain where the whole of it would clip
// ("-k"): the tool's own clipping prevention, where "-c" would let it clip unsaid.
inline const QString LevelGain = QStringLiteral("6");
ToolStep levelStep(const QString& file, const QString& gain = LevelGain);

// How many decibels mp3gain held the gain back to keep a file from clipping, read from what
// the level step printed; 0 when it applied the whole gain.
double heldBackDecibels(const QString& levelOutput);

} // namespace tarvo
