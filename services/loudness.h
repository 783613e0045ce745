#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace tarvo
{

// How loud a file plays, as broadcast work measures it (ITU-R BS.1770 / EBU R 128).
struct Loudness {
    double integrated = 0; // LUFS; -inf for silence
    double truePeak = 0;   // dBTP; -inf for silence
    // Shorter than the 400 ms gating block: no gated loudness exists, so the figure is the
    // loudness of the whole item (EBU R 128 s1), an approximation.
    bool wholeLength = false;
};

// A true peak above this may clip once the file is decoded and played.
inline constexpr double TruePeakLimit = -1.0;

// How a file's channels are measured: as they are, or mixed into one as the common MP3
// form mixes them (two channels only; more are measured as they are).
enum class MeasuredChannels { AsDecoded, Mono };

// Decodes an MPEG audio file in this process and measures it. `stop` is asked now and
// then; when it says yes the measurement ends with no result and no error. Empty with
// `error` set when the file cannot be decoded.
std::optional<Loudness> measureLoudness(const QString& file, QString* error = nullptr,
                                        const std::function<bool()>& stop = {},
                                        MeasuredChannels as = MeasuredChannels::AsDecoded);

// The true peak alone (dBTP, -inf for silence) of an MPEG audio file decoded in this
// process, its channels as they are.
std::optional<double> measureTruePeak(const QString& file, QString* error = nullptr,
                                      const std::function<bool()>& stop = {});

// "-14,2" (one decimal, a comma, as the window shows lengths); "-inf" for silence.
// `sign` writes "+" before positive figures.
QString loudnessFigure(double value, bool sign = false);

} // namespace tarvo
