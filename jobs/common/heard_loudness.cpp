/*
 * Measures a source's loudness and finds where its sound lies in one pass over its decoded
 * samples. MPEG audio is decoded in this process, other formats by a tool step that writes into a
 * pipe; both feed a HeardMeter block by block. Once the samples have run out, its bounds go into
 * the facts and its result is returned. measureSourceLoudness wraps this for a lone file, probing
 * the facts and running the tool itself.
 */
#include "jobs/common/heard_loudness.h"

#include "jobs/common/common_form.h"
#include "jobs/common/mp3_form.h"
#include "services/command_runner.h"
#include "services/loudness_meter.h"
#include "services/mp3_sound.h"
#include "services/sample_pipe.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace tarvo
{

namespace
{

// The whole and, when asked, one stretch of it, fed one channel in order; where its sound
// lies found on the way.
class HeardMeter
{
public:
    HeardMeter(long rate, MeasuredStretch* stretch)
        : m_whole(1, rate), m_stretch(stretch), m_bounds(rate)
    {
        if (stretch && stretch->seconds > 0) {
            m_part = std::make_unique<LoudnessMeter>(1, rate);
            // Seconds become sample numbers: a stretch at 12 s lasting 6 s at 44100 Hz runs from
            // 529200 up to, not including, 793800.
            m_from = qint64(stretch->start * double(rate));
            m_to = m_from + qint64(stretch->seconds * double(rate));
        }
    }

    // Blocks must come in order and without gaps, since m_at, the count of samples taken so far,
    // is what places the stretch. False tells the decoder to stop.
    bool add(const float* samples, size_t count)
    {
        if (!m_whole.ready() || !m_whole.add(samples, count))
            return false;
        m_bounds.add(samples, count);
        if (m_part) {
            // The part of this block inside the stretch. With m_from at 529200, a block of 4096
            // starting at 528384 skips 816 samples and gives the part meter 3280; a block wholly
            // outside has begin >= end and gives none.
            const qint64 begin = std::max(m_from, m_at);
            const qint64 end = std::min(m_to, m_at + qint64(count));
            if (begin < end && !m_part->add(samples + (begin - m_at), size_t(end - begin)))
                return false;
        }
        m_at += qint64(count);
        return true;
    }

    std::optional<Loudness> result() const
    {
        // The stretch gets its loudness only when the sound ran to its end; with a shorter sound
        // it stays unset, so a partial figure is not taken for the whole stretch.
        if (m_part && m_at >= m_to)
            m_stretch->loudness = m_part->result();
        return m_whole.result();
    }

    SoundBounds bounds() const { return m_bounds.result(); }

private:
    LoudnessMeter m_whole;
    MeasuredStretch* m_stretch;
    SoundBoundsFinder m_bounds;
    std::unique_ptr<LoudnessMeter> m_part;
    qint64 m_from = 0;
    qint64 m_to = 0;
    qint64 m_at = 0;
};

} // namespace

std::optional<Loudness> measureHeard(const QString& source, MediaFacts& facts,
                                     const QString& scratch, const StepRun& run, QString* error,
                                     const std::function<bool()>& stop, MeasuredStretch* stretch)
{
    // For a decode that went through but left the meter without a result.
    const auto failed = [&]() -> std::optional<Loudness> {
        if (error)
            *error = QStringLiteral("не удалось измерить громкость %1").arg(source);
        return std::nullopt;
    };
    if (facts.isMpegAudio()) {
        // Decoded here: what of it reads is what the encoder will be fed.
        HeardMeter meter(facts.audio.sampleRate, stretch);
        const std::optional<Mp3Sound> sound = decodeMp3Sound(
            source, true,
            [&](const float* samples, size_t count) { return meter.add(samples, count); }, error,
            stop);
        if (!sound)
            return std::nullopt;
        takeDecodedSound(facts, *sound);
        facts.sound = meter.bounds();
        const std::optional<Loudness> loudness = meter.result();
        return loudness ? loudness : failed();
    }
    // Decoded by ffmpeg and streamed through a pipe: no file of samples (an hour is 600 MB).
    SamplePipe pipe(scratch);
    if (!pipe.made()) {
        if (error)
            *error = QStringLiteral("не удалось создать канал для звука: ") + pipe.error();
        return std::nullopt;
    }
    // Stretch positions and loudness are both reckoned at this rate, so the decode step has to
    // deliver one channel at 44100 Hz.
    HeardMeter meter(44100, stretch);
    bool measured = true;
    if (!pipe.drain([&] { return run(measuredFormStep(source, pipe.path())); },
                    [&](const float* samples, size_t count) {
                        return !(stop && stop()) && meter.add(samples, count);
                    },
                    &measured))
        return std::nullopt;
    // Asked again after the stream has ended, so a stop that came after the last block still
    // yields no figure.
    if (!measured || (stop && stop()))
        return std::nullopt;
    facts.sound = meter.bounds();
    const std::optional<Loudness> loudness = meter.result();
    return loudness ? loudness : failed();
}

std::optional<Loudness> measureSourceLoudness(const QString& source, ToolRunner& runner,
                                              const QString& scratch, QString* error,
                                              const std::function<bool()>& stop, SoundBounds* sound)
{
    MediaFacts facts = probeMediaFacts(source, runner);
    QString decodeError;
    const std::optional<Loudness> heard = measureHeard(
        source, facts, scratch,
        [&](const ToolStep& step) {
            const ToolRun run = runner.run(programName(step.tool), step.arguments);
            if (toolSucceeded(step.tool, run))
                return true;
            // The step callback can return only a bool, so the tool's words are kept here until
            // measureHeard is back.
            decodeError = run.diagnostics();
            return false;
        },
        error, stop);
    // A message measureHeard set itself is kept, so `error` should come in empty.
    if (!heard && error && error->isEmpty())
        *error = decodeError;
    // Filled in even when nothing was measured: check the returned value first.
    if (sound)
        *sound = facts.sound;
    return heard;
}

} // namespace tarvo
