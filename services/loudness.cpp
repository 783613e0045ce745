#include "services/loudness.h"

#include "services/loudness_meter.h"

#include <QFile>
#include <cmath>
#include <limits>
#include <memory>
#include <mpg123.h>
#include <mutex>
#include <numbers>
#include <vector>

namespace tarvo
{

namespace
{

struct Mpg123Closer {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

namespace
{

// Decodes an MPEG audio file in this process and hands its sound to `take` (interleaved
// float frames; two channels mixed into one when `mix`, with `channels` then 1). False with
// `error` set when it cannot be decoded, or with none when `stop` said so.
bool decodeFile(const QString& file, QString* error, const std::function<bool()>& stop, bool mixTwo,
                const std::function<bool(int channels, long rate)>& start,
                const std::function<bool(const float* frames, size_t count)>& take)
{
    // Needed once per process by older libmpg123; harmless for newer.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Closer> decoder(mpg123_new(nullptr, &status));
    if (!decoder)
        return fail(error, QStringLiteral("декодер MP3 не запустился: ") +
                               QString::fromUtf8(mpg123_plain_strerror(status)));
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.);
    if (mpg123_open(decoder.get(), QFile::encodeName(file).constData()) != MPG123_OK)
        return fail(error, QStringLiteral("не удалось открыть %1: %2")
                               .arg(file, QString::fromUtf8(mpg123_strerror(decoder.get()))));
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
        rate <= 0)
        return fail(error, QStringLiteral("в файле %1 не найден звук MPEG").arg(file));
    // The format stays as found: a stream that changed it midway would be measured wrong.
    mpg123_format_none(decoder.get());
    mpg123_format(decoder.get(), rate, channels, MPG123_ENC_FLOAT_32);

    // ffmpeg mixes two channels into one as (L + R) / sqrt 2: measured so, the figures
    // are those of the common form made from the file.
    const bool mix = mixTwo && channels == 2;
    if (!start(mix ? 1 : channels, rate))
        return fail(error, QStringLiteral("не удалось начать измерение громкости"));
    std::vector<float> samples(size_t(32768) * size_t(channels));
    for (int chunk = 0;; ++chunk) {
        if (stop && chunk % 16 == 0 && stop())
            return false;
        size_t bytes = 0;
        status = mpg123_read(decoder.get(), reinterpret_cast<unsigned char*>(samples.data()),
                             samples.size() * sizeof(float), &bytes);
        const size_t frames = bytes / sizeof(float) / size_t(channels);
        if (mix) {
            for (size_t k = 0; k < frames; ++k)
                samples[k] = (samples[2 * k] + samples[2 * k + 1]) * float(std::numbers::sqrt2 / 2);
        }
        if (!take(samples.data(), frames))
            return fail(error, QStringLiteral("не удалось измерить громкость %1").arg(file));
        if (status == MPG123_DONE)
            return true;
        if (status == MPG123_NEW_FORMAT)
            continue;
        if (status != MPG123_OK)
            return fail(error, QStringLiteral("ошибка декодирования %1: %2")
                                   .arg(file, QString::fromUtf8(mpg123_strerror(decoder.get()))));
    }
}

} // namespace

std::optional<Loudness> measureLoudness(const QString& file, QString* error,
                                        const std::function<bool()>& stop, MeasuredChannels as)
{
    std::unique_ptr<LoudnessMeter> meter;
    if (!decodeFile(
            file, error, stop, as == MeasuredChannels::Mono,
            [&meter](int channels, long rate) {
                meter = std::make_unique<LoudnessMeter>(channels, rate);
                return meter->ready();
            },
            [&meter](const float* frames, size_t count) { return meter->add(frames, count); }))
        return std::nullopt;
    const std::optional<Loudness> loudness = meter->result();
    if (!loudness)
        fail(error, QStringLiteral("не удалось измерить громкость %1").arg(file));
    return loudness;
}

std::optional<double> measureTruePeak(const QString& file, QString* error,
                                      const std::function<bool()>& stop)
{
    std::unique_ptr<TruePeakMeter> meter;
    if (!decodeFile(
            file, error, stop, false,
            [&meter](int channels, long) {
                meter = std::make_unique<TruePeakMeter>(channels);
                return true;
            },
            [&meter](const float* frames, size_t count) {
                meter->add(frames, count);
                return true;
            }))
        return std::nullopt;
    const double peak = meter->peak();
    return peak > 0 ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

QString loudnessFigure(double value, bool sign)
{
    if (!std::isfinite(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("+inf");
    // Rounded first, so -0.04 does not read "-0,0" nor "+0,0" for a sign asked.
    const double rounded = std::round(value * 10.0) / 10.0;
    QString text = QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    if (sign && rounded > 0)
        text.prepend(QLatin1Char('+'));
    return text;
}

} // namespace tarvo
