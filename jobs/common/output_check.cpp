#include "jobs/common/output_check.h"

#include "jobs/engine/tool_steps.h"
#include "services/media_probe.h"
#include "services/mp3_frames.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tarvo
{

namespace
{

// One frame of the common MP3 form: 1152 samples at 44.1 kHz.
constexpr double Mp3FrameSeconds = 1152.0 / 44100;
// libmp3lame (LAME 3.100 under ffmpeg 5.1) made sources of 0.5 to 20 s, 22.05 to 48 kHz,
// between 0.028 and 0.049 s longer: its delay (576 samples) and the decoder's (529), then
// the last frame filled up, at most one frame more. An MP3 source, counted with its own
// such padding, came out within a frame either way. So an encoded part is off by at most
// the padding and one frame.
constexpr double EncoderPaddingSeconds = (576.0 + 529.0) / 44100;
// ffmpeg's concat copy kept every frame: a join of tracks and pauses had exactly the sum
// of their frames. Only the rounding of stored lengths is left.
constexpr double CopyRoundingSeconds = 0.001;

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace

ExpectedOutput& ExpectedOutput::add(const MediaLength& length, PartMaking making, int times)
{
    if (times <= 0)
        return *this;
    const bool first = encodedParts + copiedParts == 0;
    (making == PartMaking::Encoded ? encodedParts : copiedParts) += times;
    if (!length.known()) {
        lengthKnown = false;
        seconds = -1;
        return *this;
    }
    if (first)
        lengthKnown = true;
    if (lengthKnown) {
        seconds += length.seconds * times;
        uncertainty += length.uncertainty * times;
    }
    return *this;
}

double lengthTolerance(const ExpectedOutput& expected)
{
    if (expected.form == ExpectedOutput::Form::Mp4) {
        // Re-encoded video: each clip's picture ends on a whole frame and its sound is padded
        // to it, and the container's figures are rounded.
        const int parts = std::max(1, expected.encodedParts + expected.copiedParts);
        return 0.5 + 0.15 * parts + 0.01 * std::max(0.0, expected.seconds) + expected.uncertainty;
    }
    return expected.encodedParts * (Mp3FrameSeconds + EncoderPaddingSeconds) +
           expected.copiedParts * CopyRoundingSeconds + expected.uncertainty;
}

QString outputMismatch(const MediaFacts& made, const ExpectedOutput& expected)
{
    QStringList wrong;
    const AudioFacts& audio = made.audio;
    if (expected.form == ExpectedOutput::Form::Mp3) {
        if (!audio.present)
            return QStringLiteral("в файле нет звука");
        if (audio.format != QLatin1String("MPEG Audio Layer 3"))
            wrong << QStringLiteral("формат %1 вместо MPEG Audio Layer 3").arg(audio.format);
        if (audio.channels != 1)
            wrong << QStringLiteral("каналов %1 вместо 1").arg(audio.channels);
        if (audio.sampleRate != 44100)
            wrong << QStringLiteral("частота %1 Гц вместо 44100 Гц").arg(audio.sampleRate);
        if (audio.bitRate != 192000)
            wrong
                << QStringLiteral("битрейт %1 кбит/с вместо 192 кбит/с").arg(audio.bitRate / 1000);
    } else {
        if (!made.video.present)
            return QStringLiteral("в файле нет видео");
        if (made.video.width != expected.width || made.video.height != expected.height)
            wrong << QStringLiteral("кадр %1×%2 вместо %3×%4")
                         .arg(made.video.width)
                         .arg(made.video.height)
                         .arg(expected.width)
                         .arg(expected.height);
        if (expected.audio && !audio.present)
            wrong << QStringLiteral("нет звуковой дорожки");
    }
    if (expected.lengthKnown && expected.seconds > 0) {
        const MediaLength& length = made.length;
        if (!length.known())
            wrong << QStringLiteral("длина неизвестна вместо %1 с")
                         .arg(secondsText(expected.seconds));
        else if (std::abs(length.seconds - expected.seconds) >
                 lengthTolerance(expected) + length.uncertainty)
            wrong << QStringLiteral("длина %1 с вместо %2 с")
                         .arg(secondsText(length.seconds), secondsText(expected.seconds));
    }
    return wrong.join(QStringLiteral("; "));
}

bool checkOutput(JobContext& context, JobReport& report, const QString& input, const QString& file,
                 const ExpectedOutput& expected, MediaFacts* facts)
{
    if (context.cancelled())
        return false;
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() <= 0) {
        addFailure(report, input, step::CheckOutput, -1,
                   QStringLiteral("файл %1 не создан или пуст").arg(file));
        return false;
    }
    // A made MP3 is read in this process: a rotation makes dozens, and a mediainfo run for
    // each costs more processor time than the levelling. Its frames, not its header, say
    // how long it plays.
    std::optional<MediaFacts> made;
    if (expected.form == ExpectedOutput::Form::Mp3) {
        if (const std::optional<Mp3Frames> frames = readMp3Frames(file))
            made = factsFromFrames(*frames);
    }
    if (!made)
        made = readMediaFacts(file, probeMedia(file, context.runner()).report);
    if (context.cancelled())
        return false;
    const QString mismatch = outputMismatch(*made, expected);
    if (mismatch.isEmpty()) {
        if (facts)
            *facts = *made;
        return true;
    }
    addFailure(report, input, step::CheckOutput, -1, mismatch);
    return false;
}

QString cutSourceNotice(const QString& input, const MediaFacts& facts)
{
    if (!facts.cutShort())
        return {};
    return QStringLiteral("Файл обрезан: %1 звучит %2 с, хотя его заголовок обещает %3 с")
        .arg(input, secondsText(facts.length.seconds), secondsText(facts.claimedSeconds));
}

} // namespace tarvo
