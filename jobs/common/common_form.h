#pragma once

#include "jobs/common/output_check.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "services/media_facts.h"

#include <QString>
#include <optional>

namespace tarvo
{

struct Mp3Sound;

// Decodes an MPEG audio source in this process: its frames' damage, the decoder's added,
// and how much of its sound reads go into `facts`. Anything but MPEG audio is left as it
// is. False, a failure of `source` in the report, when it cannot be decoded at all.
bool checkSourceFrames(JobContext& context, JobReport& report, const QString& source,
                       MediaFacts& facts);

// What a decode of the source in this process found: its damage and what reads.
void takeDecodedSound(MediaFacts& facts, const Mp3Sound& sound);

// A source copied rather than encoded: in the common form, decoded here and found clean,
// no sound covered by a tag.
bool copiesAsItIs(const MediaFacts& facts);

// The sound the common form is made from: what reads of a damaged MPEG audio file, else
// the source's sound as its facts say.
MediaLength formSourceLength(const MediaFacts& facts);

// Makes `output` in the common MP3 form from `source`: a copy of its frames when
// copiesAsItIs and no `gain` is asked (its summary frame dropped when it lies, a cut last
// frame left out), else one encode with `gain` dB (none: as it is): of the file by ffmpeg,
// or, for a damaged MPEG audio file, of the sound this process decodes of it, through a
// pipe, and `facts` then tell what read. `making` says which it was. `cut`, when it holds
// a stretch, makes the output play that stretch of the sound alone: sample-exact in the
// encode, by whole frames in a copy (planMp3Trim); it then tells what was kept.
bool makeCommonForm(JobContext& context, JobReport& report, const QString& source,
                    MediaFacts& facts, const QString& output, std::optional<double> gain,
                    PartMaking& making, std::optional<SoundCut>* cut = nullptr);

// What the output check expects of the common form made from a source of these facts,
// cut to `cut` when it holds one.
ExpectedOutput commonFormExpected(const MediaFacts& facts, PartMaking making,
                                  const std::optional<SoundCut>& cut = std::nullopt);

// Where the sound of the common form made from a source of these facts lies.
SoundBounds commonFormBounds(const MediaFacts& facts, const std::optional<SoundCut>& cut);

} // namespace tarvo
