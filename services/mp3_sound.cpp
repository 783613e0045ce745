#include "services/mp3_sound.h"

#include "services/file_io.h"
#include "services/mp3_frame_header.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mpg123.h>
#include <mutex>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace tarvo
{

namespace
{

// The decoder reads the stream's bytes only: [begin, end) of the file, seen from 0.
struct StreamWindow {
    int fd = -1;
    qint64 begin = 0;
    qint64 end = 0;
    qint64 at = 0; // from begin

    ~StreamWindow()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

mpg123_ssize_t readWindow(void* handle, void* buffer, size_t size)
{
    auto* window = static_cast<StreamWindow*>(handle);
    const qint64 left = window->end - window->begin - window->at;
    if (left <= 0)
        return 0;
    const ssize_t got = safeReadAt(window->fd, buffer, size_t(std::min<qint64>(qint64(size), left)),
                                   off_t(window->begin + window->at));
    if (got > 0)
        window->at += got;
    return got;
}

off_t seekWindow(void* handle, off_t offset, int whence)
{
    auto* window = static_cast<StreamWindow*>(handle);
    const qint64 length = window->end - window->begin;
    const qint64 to = whence == SEEK_SET   ? qint64(offset)
                      : whence == SEEK_CUR ? window->at + offset
                      : whence == SEEK_END ? length + offset
                                           : -1;
    if (to < 0 || to > length) {
        errno = EINVAL;
        return -1;
    }
    window->at = to;
    return off_t(to);
}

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

// A granule that holds coded values but came out as pure zeros, to the frame's end: libmpg123
// fills the rest of a frame it could not decode with zeros. Sound that starts out of
// silence may decode to zeros for a granule too, so only zeros after sound count.
// `silentBefore` says whether the granule before the frame was all zeros, and is left
// saying so of the frame's last.
bool lostGranule(const float* samples, size_t frames, int channels, const Layer3SideInfo& info,
                 int granuleFrames, bool& silentBefore)
{
    const auto silent = [&](int granule) {
        const float* from = samples + size_t(granule * granuleFrames * channels);
        const float* to = from + size_t(granuleFrames * channels);
        return std::all_of(from, to, [](float sample) { return sample == 0.0f; });
    };
    if (size_t(info.granules * granuleFrames) > frames)
        return false;
    bool lost = false;
    bool before = silentBefore;
    for (int granule = 0; granule < info.granules; ++granule) {
        const bool zeros = silent(granule);
        if (zeros && info.codedValues[granule] && !before) {
            bool toTheEnd = true;
            for (int after = granule + 1; after < info.granules; ++after)
                toTheEnd = toTheEnd && silent(after);
            lost = lost || toTheEnd;
        }
        before = zeros;
    }
    silentBefore = before;
    return lost;
}

} // namespace

std::optional<Mp3Sound> decodeMp3Sound(const QString& file, bool mono, const SampleSink& sink,
                                       QString* error, const std::function<bool()>& stop)
{
    std::optional<Mp3Frames> walked = readMp3Frames(file);
    if (!walked) {
        fail(error, QStringLiteral("в файле %1 не найден звук MPEG").arg(file));
        return std::nullopt;
    }
    // Needed once per process by older libmpg123; harmless for newer.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    Mp3Sound sound;
    sound.frames = *walked;
    int status = MPG123_OK;
    std::unique_ptr<mpg123_handle, Mpg123Closer> decoder(mpg123_new(nullptr, &status));
    if (!decoder) {
        fail(error, QStringLiteral("декодер MP3 не запустился: ") +
                        QString::fromUtf8(mpg123_plain_strerror(status)));
        return std::nullopt;
    }
    mpg123_param(decoder.get(), MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0.);
    // Through any hole: what follows it is sound too.
    mpg123_param(decoder.get(), MPG123_RESYNC_LIMIT, -1, 0.);
    // The form is the walk's: asking the decoder for it would make it read the first frame
    // and skip its decoding, and the next frame would then miss its bit reservoir.
    const long rate = walked->sampleRate;
    const int channels = walked->channels;
    mpg123_format_none(decoder.get());
    mpg123_format(decoder.get(), rate, channels == 1 ? MPG123_MONO : MPG123_STEREO,
                  MPG123_ENC_FLOAT_32);
    StreamWindow window;
    window.fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    window.begin = walked->streamBegin;
    window.end = walked->streamEnd;
    if (window.fd < 0 ||
        mpg123_replace_reader_handle(decoder.get(), readWindow, seekWindow, nullptr) != MPG123_OK ||
        mpg123_open_handle(decoder.get(), &window) != MPG123_OK) {
        fail(error,
             QStringLiteral("не удалось открыть %1: %2")
                 .arg(file, window.fd < 0 ? systemErrorText(errno)
                                          : QString::fromUtf8(mpg123_strerror(decoder.get()))));
        return std::nullopt;
    }
    const bool mix = mono && channels == 2;
    sound.rate = int(rate);
    sound.channels = mix ? 1 : channels;

    const QList<qint64>& broken = walked->brokenFrames;
    std::vector<float> mixed;
    qint64 decodedSamples = 0; // of every frame, clean or not
    double gapSeconds = 0;     // what the bytes between frames would have played
    qint64 expectedNext = -1;
    bool silentBefore = true; // the granule before the next frame gave no sound
    for (qint64 count = 0;; ++count) {
        if (stop && count % 256 == 0 && stop())
            return std::nullopt;
        status = mpg123_framebyframe_next(decoder.get());
        if (status == MPG123_DONE)
            break;
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT) {
            fail(error, QStringLiteral("ошибка декодирования %1: %2")
                            .arg(file, QString::fromUtf8(mpg123_strerror(decoder.get()))));
            return std::nullopt;
        }
        const qint64 at = walked->streamBegin + qint64(mpg123_framepos(decoder.get()));
        unsigned long header = 0;
        unsigned char* body = nullptr;
        size_t bodyBytes = 0;
        mpg123_framedata(decoder.get(), &header, &body, &bodyBytes);
        std::vector<unsigned char> frameBytes{(unsigned char)(header >> 24),
                                              (unsigned char)(header >> 16),
                                              (unsigned char)(header >> 8), (unsigned char)header};
        if (body)
            frameBytes.insert(frameBytes.end(), body, body + bodyBytes);
        Mp3FrameHeader parsed;
        const bool known = parseMp3FrameHeader(frameBytes.data(), parsed) &&
                           qsizetype(frameBytes.size()) >= parsed.bytes;
        if (expectedNext >= 0 && at > expectedNext && walked->bitRate > 0)
            gapSeconds += double(at - expectedNext) * 8 / walked->bitRate;
        expectedNext = at + qint64(frameBytes.size());

        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        status = mpg123_framebyframe_decode(decoder.get(), &number, &audio, &bytes);
        if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
            bytes = 0;
        const auto* samples = reinterpret_cast<const float*>(audio);
        const size_t frames = bytes / sizeof(float) / size_t(channels);
        // A frame taken off at the edges (the encoder's delay) cannot be judged by its zeros.
        const bool whole = known && frames == size_t(parsed.samples);
        const bool decodedNothing =
            whole && parsed.layer == 3 &&
            lostGranule(samples, frames, channels, readLayer3SideInfo(frameBytes.data(), parsed),
                        parsed.version == 1 ? parsed.samples / 2 : parsed.samples, silentBefore);
        // Sound past what the walk's frames play came from bytes the walk did not take for
        // frames (the decoder resyncs through anything): not sound of the file's frames.
        const bool beyondTheWalk =
            double(sound.cleanSamples + qint64(frames)) > walked->seconds * double(rate) + 1152;
        const bool lost = decodedNothing || beyondTheWalk ||
                          std::binary_search(broken.cbegin(), broken.cend(), at);
        // The zeros of a frame that failed are no silence: the next may fail the same way.
        if (decodedNothing)
            silentBefore = false;
        const double from = double(decodedSamples) / double(rate) + gapSeconds;
        decodedSamples += qint64(frames);
        if (lost) {
            addMp3Damage(sound.frames.damage,
                         {at, from, double(decodedSamples) / double(rate) + gapSeconds});
            continue;
        }
        if (frames == 0)
            continue;
        const float* out = samples;
        if (mix) {
            mixed.resize(frames);
            for (size_t k = 0; k < frames; ++k)
                mixed[k] = (samples[2 * k] + samples[2 * k + 1]) * float(std::numbers::sqrt2 / 2);
            out = mixed.data();
        }
        if (!sink(out, frames))
            return std::nullopt;
        sound.cleanSamples += qint64(frames);
    }
    return sound;
}

} // namespace tarvo
