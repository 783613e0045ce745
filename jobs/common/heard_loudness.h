#pragma once

#include "jobs/engine/tool_steps.h"
#include "services/loudness.h"
#include "services/media_facts.h"

#include <QString>
#include <functional>
#include <optional>

namespace tarvo
{

class ToolRunner;

// A stretch of a source measured on its own beside the whole: what an encode of the same
// stretch is compared with, to learn what the encoder takes off before the whole is
// encoded.
struct MeasuredStretch {
    double start = 0;   // seconds into the sound
    double seconds = 0; // 0: none is measured
    std::optional<Loudness> loudness;
};

// Runs one tool step; false when it failed (the caller reports how).
using StepRun = std::function<bool(const ToolStep& step)>;

// The source as the common form's encoder hears it: one channel, unchanged level. MPEG
// audio is decoded in this process, its damaged frames left out (what reads goes into
// `facts`); anything else is decoded by ffmpeg, through `run`, into the pipe `scratch`
// names (no file of samples is written). `stretch`, when given with a length, gets that
// stretch's loudness too. Empty when it cannot be measured: with `error` set, or with none
// when the decode step failed or `stop` said so.
std::optional<Loudness> measureHeard(const QString& source, MediaFacts& facts,
                                     const QString& scratch, const StepRun& run, QString* error,
                                     const std::function<bool()>& stop = {},
                                     MeasuredStretch* stretch = nullptr);

// The same for a file not yet part of a job (the rotation's preview): its facts read and,
// when it is no MPEG audio, its decode run by `runner`. Empty with `error` set (the tool's
// words for a failed decode) when it cannot be measured, or with none when `stop` said so.
// `sound`, when given, gets where its sound lies.
std::optional<Loudness> measureSourceLoudness(const QString& source, ToolRunner& runner,
                                              const QString& scratch, QString* error,
                                              const std::function<bool()>& stop = {},
                                              SoundBounds* sound = nullptr);

} // namespace tarvo
