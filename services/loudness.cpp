#include "services/loudness.h"

#include "services/true_peak.h"

#include <QFile>
#include <cmath>
#include <ebur128.h>
#include <limits>
#include <memory>
#include <mpg123.h>
#include <mutex>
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

struct Ebur128Closer {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

double decibels(double linear)
{
    return linear > 0 ? 20.0 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}

} // namespace

std::optional<Loudness> measureLoudness(const QString& file, QString* error,
                                        const std::function<bool()>& stop)
{
    // Needed once per process by older libmpg123; harmless for newer.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Closer> decoder(mpg123_new(nullptr, &status));
    if (!decoder) {
        fail(error, QStringLiteral("декодер MP3 не запустился: ") +
                        QString::fromUtf8(mpg123_plain_strerror(status)));
        return std::nullopt;
    }
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.);
    if (mpg123_open(decoder.get(), QFile::encodeName(file).constData()) != MPG123_OK) {
        fail(error, QStringLiteral("не удалось открыть %1: %2")
                        .arg(file, QString::fromUtf8(mpg123_strerror(decoder.get()))));
        return std::nullopt;
    }
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(decoder.get(), &rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
        rate <= 0) {
        fail(error, QStringLiteral("в файле %1 не найден звук MPEG").arg(file));
        return std::nullopt;
    }
    // The format stays as found: a stream that changed it midway would be measured wrong.
    mpg123_format_none(decoder.get());
    mpg123_format(decoder.get(), rate, channels, MPG123_ENC_FLOAT_32);

    std::unique_ptr<ebur128_state, Ebur128Closer> meter(ebur128_init(
        static_cast<unsigned>(channels), static_cast<unsigned long>(rate), EBUR128_MODE_I));
    if (!meter) {
        fail(error, QStringLiteral("не удалось начать измерение громкости"));
        return std::nullopt;
    }
    // The library's own true peak interpolates every sample, doubling the cost of the
    // measurement; this one skips what cannot reach the peak.
    TruePeakMeter truePeak(channels);
    std::vector<float> samples(size_t(32768) * size_t(channels));
    for (int chunk = 0;; ++chunk) {
        if (stop && chunk % 16 == 0 && stop())
            return std::nullopt;
        size_t bytes = 0;
        status = mpg123_read(decoder.get(), reinterpret_cast<unsigned char*>(samples.data()),
                             samples.size() * sizeof(float), &bytes);
        const size_t frames = bytes / sizeof(float) / size_t(channels);
        if (frames > 0 &&
            ebur128_add_frames_float(meter.get(), samples.data(), frames) != EBUR128_SUCCESS) {
            fail(error, QStringLiteral("не удалось измерить громкость %1").arg(file));
            return std::nullopt;
        }
        truePeak.add(samples.data(), frames);
        if (status == MPG123_DONE)
            break;
        if (status == MPG123_NEW_FORMAT)
            continue;
        if (status != MPG123_OK) {
            fail(error, QStringLiteral("ошибка декодирования %1: %2")
                            .arg(file, QString::fromUtf8(mpg123_strerror(decoder.get()))));
            return std::nullopt;
        }
    }

    Loudness loudness;
    if (ebur128_loudness_global(meter.get(), &loudness.integrated) != EBUR128_SUCCESS) {
        fail(error, QStringLiteral("не удалось измерить громкость %1").arg(file));
        return std::nullopt;
    }
    const double peak = truePeak.peak();
    loudness.truePeak = decibels(peak);
    return loudness;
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
