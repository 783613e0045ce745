/*
 * Builds the ffmpeg and mp3gain command lines for making, measuring and levelling MP3 files, and
 * reads back what mp3gain printed. Nothing is run here: each builder returns a step for its caller
 * to run. The ffmpeg MP3 variants all start from one argument list and insert into it by fixed
 * position, so the filters must go in before any input options are put in front.
 */
#include "jobs/common/mp3_form.h"

#include <QRegularExpression>
#include <algorithm>

namespace tarvo
{

ToolStep commonMp3Step(const QString& input, const QString& output)
{
    // The overloads below count on this order: input at 1, "-vn" at 2, the output options from 3.
    // "-vn" keeps cover art out of the MP3.
    return {Tool::Ffmpeg,
            {QStringLiteral("-i"), input, QStringLiteral("-vn"), QStringLiteral("-ar"),
             QStringLiteral("44100"), QStringLiteral("-ac"), QStringLiteral("1"),
             QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-f"),
             QStringLiteral("mp3"), output, QStringLiteral("-y")},
            step::Convert};
}

ToolStep commonMp3Step(const QString& input, const QString& output, double gainDecibels)
{
    ToolStep step = commonMp3Step(input, output);
    // Float precision: a gain that lifts a sample past full scale must not clip it before
    // the encoder; the true-peak check afterwards decides.
    step.arguments.insert(3, QStringLiteral("-af"));
    // The filter's text lands at index 4, where the overload with a cut looks for it.
    step.arguments.insert(
        4,
        QStringLiteral("volume=%1dB:precision=float").arg(QString::number(gainDecibels, 'f', 2)));
    return step;
}

ToolStep commonMp3Step(const QString& input, const QString& output,
                       std::optional<double> gainDecibels, const std::optional<SoundCut>& cut)
{
    ToolStep step =
        gainDecibels ? commonMp3Step(input, output, *gainDecibels) : commonMp3Step(input, output);
    if (!cut)
        return step;
    // Cut before the gain, at the source's own rate: the bounds were found on its sound.
    QString trim = QStringLiteral("atrim=start=%1:end=%2,asetpts=PTS-STARTPTS")
                       .arg(QString::number(cut->from, 'f', 6), QString::number(cut->to, 'f', 6));
    // Silence inside left out in frames of 64 samples (under 1.5 ms): whole decoded frames
    // (thousands of samples) would miss the length the check expects.
    if (!cut->removed.isEmpty()) {
        QStringList stretches;
        // The first asetpts restarts time at the cut, so the removed stretches are shifted by its
        // start: with a cut from 2 s, silence at 5 to 6 s becomes 3 to 4 s.
        for (const auto& [begin, end] : cut->removed)
            stretches << QStringLiteral("between(t\\,%1\\,%2)")
                             .arg(QString::number(begin - cut->from, 'f', 6),
                                  QString::number(end - cut->from, 'f', 6));
        // The sum is nonzero inside any listed stretch, and not() then drops the frame. p=0 leaves
        // the last short frame unpadded, and the final asetpts counts timestamps from the samples
        // kept, which closes the gaps.
        trim += QStringLiteral(",asetnsamples=n=64:p=0,aselect='not(%1)',asetpts=N/SR/TB")
                    .arg(stretches.join(QLatin1Char('+')));
    }
    if (gainDecibels) {
        // One "-af" chain holds both filters, with the trim first.
        step.arguments[4] = trim + QLatin1Char(',') + step.arguments.at(4);
    } else {
        step.arguments.insert(3, QStringLiteral("-af"));
        step.arguments.insert(4, trim);
    }
    return step;
}

ToolStep commonMp3ExcerptStep(const QString& input, double start, double seconds,
                              const QString& output, double gainDecibels)
{
    ToolStep step = commonMp3Step(input, output, gainDecibels);
    // Placed before "-i", these apply to the input: 12.5 and 3 give "-ss 12.500 -t 3.000 -i", so
    // just that stretch is read.
    step.arguments.insert(0, QStringLiteral("-ss"));
    step.arguments.insert(1, QString::number(start, 'f', 3));
    step.arguments.insert(2, QStringLiteral("-t"));
    step.arguments.insert(3, QString::number(seconds, 'f', 3));
    step.name = step::Measure;
    return step;
}

ToolStep commonMp3FromSamplesStep(const QString& input, int rate, const QString& output,
                                  std::optional<double> gainDecibels,
                                  const std::optional<SoundCut>& cut)
{
    ToolStep step = commonMp3Step(input, output, gainDecibels, cut);
    // Raw samples carry no header, so format, rate and channel count must be told before "-i".
    // This "-ar" describes the input; the later one, 44100, sets the output's rate.
    step.arguments.insert(0, QStringLiteral("-f"));
    step.arguments.insert(1, QStringLiteral("f32le"));
    step.arguments.insert(2, QStringLiteral("-ar"));
    step.arguments.insert(3, QString::number(rate));
    step.arguments.insert(4, QStringLiteral("-ac"));
    step.arguments.insert(5, QStringLiteral("1"));
    return step;
}

ToolStep measuredFormStep(const QString& input, const QString& output)
{
    return {Tool::Ffmpeg,
            {QStringLiteral("-i"), input, QStringLiteral("-vn"), QStringLiteral("-ar"),
             QStringLiteral("44100"), QStringLiteral("-ac"), QStringLiteral("1"),
             QStringLiteral("-f"), QStringLiteral("f32le"), output, QStringLiteral("-y")},
            step::Measure};
}

ToolStep gainStepsStep(const QString& file, int steps)
{
    // "-g" applies the steps as given, up or down, and "-c" passes over the clipping warning, so
    // the caller must have checked the peak. Two steps make about 3.01 dB.
    return {Tool::Mp3gain,
            {QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-g"),
             QString::number(steps), file},
            step::Level};
}

ToolStep levelStep(const QString& file, const QString& gain)
{
    // "-r" levels the track by itself, and "-d" shifts mp3gain's own 89 dB target by the gain.
    return {Tool::Mp3gain,
            {QStringLiteral("-k"), QStringLiteral("-p"), QStringLiteral("-r"), QStringLiteral("-d"),
             gain, file},
            step::Level};
}

double heldBackDecibels(const QString& levelOutput)
{
    // "Applying auto-clipped mp3 gain change of 2 to x.mp3" then "(Original suggested gain
    // was 33)": steps of 1.5 dB.
    static const QRegularExpression applied(
        QStringLiteral("auto-clipped mp3 gain change of (-?\\d+)"));
    static const QRegularExpression suggested(
        QStringLiteral("Original suggested gain was (-?\\d+)"));
    const QRegularExpressionMatch made = applied.match(levelOutput);
    const QRegularExpressionMatch meant = suggested.match(levelOutput);
    if (!made.hasMatch() || !meant.hasMatch())
        return 0;
    // With 33 suggested and 2 applied, 31 steps were held back, about 46.7 dB. A negative
    // difference counts as 0.
    return std::max(0, meant.captured(1).toInt() - made.captured(1).toInt()) * GainStepDecibels;
}

} // namespace tarvo
