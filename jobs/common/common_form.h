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
// pipe, and `facts` then tell what read. `making` says which it was.
bool makeCommonForm(JobContext& context, JobReport& report, const QString& source,
                    MediaFacts& facts, const QString& output, std::optional<double> gain,
                    PartMaking& making);

// What the output check expects of the common form made from a source of these facts.
ExpectedOutput commonFormExpected(const MediaFacts& facts, PartMaking making);

} // namespace tarvo
