#include "jobs/common/output_check.h"

#include "jobs/engine/tool_steps.h"
#include "services/mp3_stream.h"

#include <QFileInfo>
#include <QStringList>
#include <cmath>
#include <optional>

namespace tarvo
{

namespace
{

QString secondsText(double seconds)
{
    return QString::number(seconds, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
}

// A made MP3 read in this process: a rotation makes dozens, and a mediainfo run for each
// costs more processor time than the levelling. Empty when the frames do not say enough.
std::optional<MediaTracks> mp3Tracks(const QString& file)
{
    const std::optional<Mp3Stream> stream = readMp3Stream(file);
    if (!stream)
        return std::nullopt;
    MediaTracks tracks;
    tracks.audio = true;
    tracks.seconds = stream->seconds;
    tracks.audioFormat = QStringLiteral("MPEG Audio Layer %1").arg(stream->layer);
    tracks.channels = stream->channels;
    tracks.sampleRate = stream->sampleRate;
    tracks.bitRate = stream->bitRate;
    return tracks;
}

} // namespace

double lengthTolerance(const ExpectedOutput& expected)
{
    return 0.5 + 0.15 * std::max(1, expected.parts) + 0.01 * std::max(0.0, expected.seconds);
}

QString outputMismatch(const MediaTracks& tracks, const ExpectedOutput& expected)
{
    QStringList wrong;
    if (expected.form == ExpectedOutput::Form::Mp3) {
        if (!tracks.audio)
            return QStringLiteral("в файле нет звука");
        if (tracks.audioFormat != QLatin1String("MPEG Audio Layer 3"))
            wrong << QStringLiteral("формат %1 вместо MPEG Audio Layer 3").arg(tracks.audioFormat);
        if (tracks.channels != 1)
            wrong << QStringLiteral("каналов %1 вместо 1").arg(tracks.channels);
        if (tracks.sampleRate != 44100)
            wrong << QStringLiteral("частота %1 Гц вместо 44100 Гц").arg(tracks.sampleRate);
        if (tracks.bitRate != 192000)
            wrong
                << QStringLiteral("битрейт %1 кбит/с вместо 192 кбит/с").arg(tracks.bitRate / 1000);
    } else {
        if (!tracks.video)
            return QStringLiteral("в файле нет видео");
        if (tracks.width != expected.width || tracks.height != expected.height)
            wrong << QStringLiteral("кадр %1×%2 вместо %3×%4")
                         .arg(tracks.width)
                         .arg(tracks.height)
                         .arg(expected.width)
                         .arg(expected.height);
        if (expected.audio && !tracks.audio)
            wrong << QStringLiteral("нет звуковой дорожки");
    }
    if (expected.seconds > 0) {
        if (tracks.seconds < 0)
            wrong << QStringLiteral("длина неизвестна вместо %1 с")
                         .arg(secondsText(expected.seconds));
        else if (std::abs(tracks.seconds - expected.seconds) > lengthTolerance(expected))
            wrong << QStringLiteral("длина %1 с вместо %2 с")
                         .arg(secondsText(tracks.seconds), secondsText(expected.seconds));
    }
    return wrong.join(QStringLiteral("; "));
}

bool checkOutput(JobContext& context, JobReport& report, const QString& input, const QString& file,
                 const ExpectedOutput& expected, double* seconds)
{
    if (context.cancelled())
        return false;
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() <= 0) {
        addFailure(report, input, step::CheckOutput, -1,
                   QStringLiteral("файл %1 не создан или пуст").arg(file));
        return false;
    }
    std::optional<MediaTracks> tracks;
    if (expected.form == ExpectedOutput::Form::Mp3) {
        tracks = mp3Tracks(file);
        // A file its frames call wrong is described in mediainfo's words, as any other.
        if (tracks && !outputMismatch(*tracks, expected).isEmpty())
            tracks.reset();
    }
    if (!tracks)
        tracks = probeTracks(file, context.runner());
    if (context.cancelled())
        return false;
    const QString mismatch = outputMismatch(*tracks, expected);
    if (mismatch.isEmpty()) {
        if (seconds)
            *seconds = tracks->seconds;
        return true;
    }
    addFailure(report, input, step::CheckOutput, -1, mismatch);
    return false;
}

} // namespace tarvo
