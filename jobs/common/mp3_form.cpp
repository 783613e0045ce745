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

ToolStep levelStep(const QString& file, const QString& gain)
{
    return {Tool::Mp3gain,
            {QStringLiteral("-c"), QStringLiteral("-p"), QStringLiteral("-r"), QStringLiteral("-d"),
             gain, file},
            step::Level};
}

} // namespace tarvo
