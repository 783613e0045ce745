// The in-process decode of an MPEG audio file, its frames judged as they are decoded: any
// bytes give sound or none, the sound only from frames the walk found, never more than
// they hold, the damage stretches in order within the sound.
#include "services/mp3_sound.h"
#include "support/input_file.h"

#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString file = tarvo::fuzz::writeInputFile(data, size, QStringLiteral("input.mp3"));
    qint64 handed = 0;
    const std::optional<tarvo::Mp3Sound> sound =
        tarvo::decodeMp3Sound(file, true, [&handed](const float* samples, std::size_t frames) {
            for (std::size_t k = 0; k < frames; ++k)
                if (std::isnan(samples[k]))
                    std::abort();
            handed += qint64(frames);
            return true;
        });
    if (!sound)
        return 0;
    const tarvo::Mp3Frames& frames = sound->frames;
    if (sound->cleanSamples != handed || sound->channels != 1 || sound->rate < 8000 ||
        sound->rate > 48000)
        std::abort();
    // The decoder hands on no more than the frames hold (a cut last frame at most).
    if (double(sound->cleanSamples) / sound->rate > frames.seconds + 1152.0 / 8000 + 1e-6)
        std::abort();
    double last = -1;
    for (const tarvo::Mp3Damage& stretch : frames.damage) {
        if (!(stretch.from >= 0 && stretch.to >= stretch.from && stretch.from >= last) ||
            !std::isfinite(stretch.to) || stretch.atByte < 0 || stretch.atByte > qint64(size))
            std::abort();
        last = stretch.to;
    }
    return 0;
}
