#include "jobs/common/common_form.h"

#include "jobs/common/mp3_form.h"
#include "jobs/engine/tool_steps.h"
#include "services/mp3_frames.h"
#include "services/mp3_sound.h"
#include "services/mp3_trim.h"
#include "services/sample_pipe.h"

#include <QFile>
#include <QList>
#include <utility>

namespace tarvo
{

namespace
{

// A copy of the source's frames whose header tells what they play: a summary frame that
// counts other frames than there are is left out, as is what is left of a cut last frame.
bool copyFrames(JobContext& context, JobReport& report, const QString& source,
                const QString& target)
{
    const std::optional<Mp3Frames> frames = readMp3Frames(source);
    if (!frames || (frames->summaryTruthful() && frames->soundEnd == frames->streamEnd))
        return copyStep(context, report, source, target);
    const qint64 size = QFile(source).size();
    QList<Mp3Piece> pieces{{0, frames->streamBegin, {}}};
    if (!frames->summaryTruthful() && frames->summaryBegin >= 0) {
        pieces << Mp3Piece{frames->streamBegin, frames->summaryBegin, {}}
               << Mp3Piece{frames->summaryBegin + frames->summaryBytes, frames->soundEnd, {}};
    } else {
        pieces << Mp3Piece{frames->streamBegin, frames->soundEnd, {}};
    }
    pieces << Mp3Piece{frames->streamEnd, size, {}};
    QString error;
    if (writeMp3Pieces(
            source, target, pieces, [&context] { return context.cancelled(); }, &error))
        return true;
    if (!context.cancelled())
        addFailure(report, source, step::Copy, -1, error);
    return false;
}

// A copy of the source's frames cut to `cut` without decoding (planMp3Trim); `cut` then
// tells what it plays. False with nothing in the report when the frames cannot be cut so:
// the caller encodes instead.
bool copyFramesCut(JobContext& context, JobReport& report, const QString& source,
                   const QString& target, SoundCut& cut, bool& tried)
{
    tried = false;
    const std::optional<Mp3Frames> frames = readMp3Frames(source);
    if (!frames || !frames->summaryTruthful())
        return false;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly) || input.size() <= 0)
        return false;
    const uchar* mapped = input.map(0, input.size());
    if (!mapped)
        return false;
    const std::optional<Mp3Trim> trim = planMp3Trim(mapped, input.size(), *frames, cut);
    if (!trim)
        return false;
    tried = true;
    QString error;
    if (!writeMp3Pieces(
            source, target, trim->pieces, [&context] { return context.cancelled(); }, &error)) {
        if (!context.cancelled())
            addFailure(report, source, step::Copy, -1, error);
        return false;
    }
    cut = trim->kept;
    return true;
}

// One encode into the common form fed with what this process decodes of `source`: the
// frames that decode clean, nothing of the broken ones.
bool encodeDecoded(JobContext& context, JobReport& report, const QString& source, MediaFacts& facts,
                   const QString& output, std::optional<double> gain,
                   const std::optional<SoundCut>& cut)
{
    SamplePipe pipe(output + QStringLiteral(".samples"));
    if (!pipe.made()) {
        addFailure(report, source, step::Convert, -1,
                   QStringLiteral("не удалось создать канал для звука: ") + pipe.error());
        return false;
    }
    std::optional<Mp3Sound> sound;
    QString error;
    bool fed = false;
    const bool encoded = pipe.feed(
        [&] {
            return runStep(
                context, report, source,
                commonMp3FromSamplesStep(pipe.path(), facts.audio.sampleRate, output, gain, cut));
        },
        [&](const FloatSink& write) {
            sound = decodeMp3Sound(source, true, write, &error,
                                   [&context] { return context.cancelled(); });
            return sound.has_value();
        },
        &fed);
    if (!encoded || context.cancelled())
        return false;
    if (!fed || !sound) {
        addFailure(report, source, step::Convert, -1,
                   error.isEmpty() ? QStringLiteral("звук файла не прочитан") : error);
        return false;
    }
    takeDecodedSound(facts, *sound);
    return true;
}

} // namespace

void takeDecodedSound(MediaFacts& facts, const Mp3Sound& sound)
{
    facts.damage.stretches.clear();
    for (const Mp3Damage& stretch : sound.frames.damage)
        facts.damage.stretches.append({stretch.from, stretch.to});
    facts.damage.hiddenSeconds = sound.frames.hiddenSeconds;
    facts.damage.readableSeconds = sound.readableSeconds();
}

bool checkSourceFrames(JobContext& context, JobReport& report, const QString& source,
                       MediaFacts& facts)
{
    if (!facts.isMpegAudio())
        return true;
    QString error;
    const std::optional<Mp3Sound> sound = decodeMp3Sound(
        source, false, [](const float*, size_t) { return true; }, &error,
        [&context] { return context.cancelled(); });
    if (!sound) {
        if (!context.cancelled())
            addFailure(report, source, step::Check, -1, error);
        return false;
    }
    takeDecodedSound(facts, *sound);
    return true;
}

bool copiesAsItIs(const MediaFacts& facts)
{
    return facts.isCommonMp3() && facts.damage.readableSeconds >= 0 && !facts.damage.any();
}

MediaLength formSourceLength(const MediaFacts& facts)
{
    if (facts.isMpegAudio() && facts.damage.any() && facts.damage.readableSeconds >= 0)
        return {facts.damage.readableSeconds, LengthOrigin::Frames, 0};
    return facts.soundLength();
}

bool makeCommonForm(JobContext& context, JobReport& report, const QString& source,
                    MediaFacts& facts, const QString& output, std::optional<double> gain,
                    PartMaking& making, std::optional<SoundCut>* cut)
{
    making = PartMaking::Encoded;
    const std::optional<SoundCut> wanted = cut ? *cut : std::nullopt;
    // Silence cut inside a copy would take frames from its middle: encoded instead.
    if (copiesAsItIs(facts) && !gain && (!wanted || wanted->removed.isEmpty())) {
        making = PartMaking::Copied;
        if (!wanted)
            return copyFrames(context, report, source, output);
        SoundCut kept = *wanted;
        bool tried = false;
        if (copyFramesCut(context, report, source, output, kept, tried)) {
            *cut = kept;
            return true;
        }
        if (tried || context.cancelled())
            return false;
        // Frames that cannot be cut as they are: encoded instead.
        making = PartMaking::Encoded;
    }
    if (facts.isMpegAudio() && facts.damage.any())
        return encodeDecoded(context, report, source, facts, output, gain, wanted);
    return runStep(context, report, source, commonMp3Step(source, output, gain, wanted));
}

ExpectedOutput commonFormExpected(const MediaFacts& facts, PartMaking making,
                                  const std::optional<SoundCut>& cut)
{
    // A copy's length is what its frames play, as the check counts them.
    if (cut)
        return ExpectedOutput::mp3().add(
            cut->frameSeconds >= 0 ? cut->frameSeconds : cut->seconds(), making);
    return ExpectedOutput::mp3().add(formSourceLength(facts), making);
}

SoundBounds commonFormBounds(const MediaFacts& facts, const std::optional<SoundCut>& cut)
{
    return cut ? boundsAfterCut(facts.sound, *cut) : facts.sound;
}

} // namespace tarvo
