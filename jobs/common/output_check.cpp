#include "jobs/common/output_check.h"

#include "jobs/engine/tool_steps.h"
#include "services/media_probe.h"
#include "services/mp3_frames.h"
#include "services/russian_plural.h"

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
// the last frame filled up, at most one frame more. Fed raw samples, it made 1152 to 2303
// samples more than it was given, whatever their count (every count from 44,100 to 45,900
// tried). An MP3 source, counted with its own such padding, came out within a frame either
// way. So an encoded part is off by at most two frames.
constexpr double EncoderPaddingSeconds = 1152.0 / 44100;
// ffmpeg's concat copy kept every frame: a join of tracks and pauses had exactly the sum
// of their frames. Only the rounding of stored lengths is left.
constexpr double CopyRoundingSeconds = 0.001;

QString secondsText(double seconds, int decimals = 1)
{
    return QString::number(seconds, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// "0:12", "1:02:05".
QString clockText(double seconds, bool up)
{
    const qint64 whole = qint64(up ? std::ceil(seconds) : std::floor(seconds));
    const qint64 hours = whole / 3600;
    const qint64 minutes = whole / 60 % 60;
    const QChar zero = QLatin1Char('0');
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, zero)
            .arg(whole % 60, 2, 10, zero);
    return QStringLiteral("%1:%2").arg(minutes).arg(whole % 60, 2, 10, zero);
}

// "0:12–0:18, 0:25–0:26 и ещё в 3 местах".
QString stretchesText(const QList<std::pair<double, double>>& stretches)
{
    constexpr int Named = 3;
    QStringList named;
    for (int k = 0; k < std::min<int>(Named, int(stretches.size())); ++k) {
        const auto& [from, to] = stretches.at(k);
        const QString begin = clockText(from, false);
        const QString end = clockText(to, true);
        named << (begin == end ? begin : begin + QChar(0x2013) + end);
    }
    QString text = named.join(QStringLiteral(", "));
    if (stretches.size() > Named)
        text += QStringLiteral(" и ещё в %1")
                    .arg(countRu(int(stretches.size()) - Named, QStringLiteral("месте"),
                                 QStringLiteral("местах"), QStringLiteral("местах")));
    return text;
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
                 lengthTolerance(expected) + length.uncertainty) {
            const auto [made, meant] = differingSeconds(length.seconds, expected.seconds);
            wrong << QStringLiteral("длина %1 с вместо %2 с").arg(made, meant);
        }
    }
    if (!wrong.isEmpty() && !expected.cause.isEmpty())
        wrong.prepend(expected.cause);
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

std::pair<QString, QString> differingSeconds(double a, double b)
{
    int decimals = 1;
    while (decimals < 3 && secondsText(a, decimals) == secondsText(b, decimals) && a != b)
        ++decimals;
    return {secondsText(a, decimals), secondsText(b, decimals)};
}

QString sourceStateText(const MediaFacts& facts)
{
    QStringList damage;
    if (facts.damage.hiddenSeconds > 0)
        damage << QStringLiteral("тег ID3 в начале закрывает %1 с звука")
                      .arg(secondsText(facts.damage.hiddenSeconds));
    if (!facts.damage.stretches.isEmpty())
        damage << QStringLiteral("ошибки декодирования в ") + stretchesText(facts.damage.stretches);
    if (facts.headerShort())
        damage << QStringLiteral("заголовок обещает %1 с, а звучит %2 с")
                      .arg(secondsText(facts.claimedSeconds), secondsText(facts.length.seconds));
    if (!damage.isEmpty())
        return QStringLiteral("файл повреждён (%1)").arg(damage.join(QStringLiteral("; ")));
    if (facts.cutShort())
        return QStringLiteral("файл обрезан (звучит %1 с, заголовок обещает %2 с)")
            .arg(secondsText(facts.length.seconds), secondsText(facts.claimedSeconds));
    return {};
}

QString damagedSourceNotice(const QString& input, const MediaFacts& facts)
{
    if (!facts.damage.any() && !facts.headerShort())
        return {};
    const double readable =
        facts.damage.readableSeconds >= 0 ? facts.damage.readableSeconds : facts.length.seconds;
    return QStringLiteral("«%1»: %2, взят звук, который читается: %3 с")
        .arg(QFileInfo(input).fileName(), sourceStateText(facts), secondsText(readable));
}

QString cutSourceNotice(const QString& input, const MediaFacts& facts)
{
    if (!facts.cutShort())
        return {};
    return QStringLiteral("Файл обрезан: %1 звучит %2 с, хотя его заголовок обещает %3 с")
        .arg(input, secondsText(facts.length.seconds), secondsText(facts.claimedSeconds));
}

} // namespace tarvo
