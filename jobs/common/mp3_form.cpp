#include "jobs/common/mp3_form.h"

namespace tarvo
{

ToolStep commonMp3Step(const QString& input, const QString& output)
{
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
    step.arguments.insert(
        4,
        QStringLiteral("volume=%1dB:precision=float").arg(QString::number(gainDecibels, 'f', 2)));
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
    return {Tool::Mp3gain,
            {QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-g"),
             QString::number(steps), file},
            step::Level};
}

ToolStep levelStep(const QString& file, const QString& gain)
{
    return {Tool::Mp3gain,
            {QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-r"), QStringLiteral("-d"),
             gain, file},
            step::Level};
}

} // namespace tarvo
