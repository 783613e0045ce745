#include "jobs/join_mp4/clip_form.h"

#include "jobs/common/video_clip.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{

namespace
{

constexpr double JoinFrameRate = 25;

QStringList silenceInput()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("anullsrc=channel_layout=mono:sample_rate=44100")};
}

// The described re-encoding's picture, plus one frame rate (so one time base): "fps"
// rather than "-r", which adds frames at the end of a clip. The frame is fitted, not
// stretched: a phone's upright video keeps its shape between black bars.
QStringList videoForm(const QString& filterBefore)
{
    return {QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-profile:v"),
            QStringLiteral("high"),
            QStringLiteral("-level:v"),
            QStringLiteral("4.0"),
            QStringLiteral("-pix_fmt"),
            QStringLiteral("yuv420p"),
            QStringLiteral("-s"),
            QStringLiteral("%1x%2").arg(JoinClipWidth).arg(JoinClipHeight),
            QStringLiteral("-aspect"),
            QStringLiteral("16:9"),
            QStringLiteral("-vf"),
            filterBefore + QStringLiteral("fps=25,") +
                fitFrameFilter(JoinClipWidth, JoinClipHeight)};
}

QStringList soundFormAndFile(const QString& clip)
{
    return {QStringLiteral("-ar"),
            QStringLiteral("44100"),
            QStringLiteral("-ac"),
            QStringLiteral("1"),
            QStringLiteral("-b:a"),
            QStringLiteral("192k"),
            QStringLiteral("-f"),
            QStringLiteral("mp4"),
            QStringLiteral("-movflags"),
            QStringLiteral("faststart"),
            clip,
            QStringLiteral("-y")};
}

} // namespace

ToolStep joinClipStep(const QString& source, const QString& clip, bool sourceHasSound,
                      double seconds)
{
    // Exactly one video and one sound track, and sound exactly as long as the picture
    // (padded, or silence for a source without any), so that no clip's sound slides into
    // the next clip's picture.
    QStringList arguments{QStringLiteral("-i"), source};
    if (!sourceHasSound)
        arguments << silenceInput();
    arguments << QStringLiteral("-map") << QStringLiteral("0:v:0") << QStringLiteral("-map")
              << (sourceHasSound ? QStringLiteral("0:a:0") : QStringLiteral("1:a:0"))
              << videoForm(QString());
    if (sourceHasSound)
        arguments << QStringLiteral("-af") << QStringLiteral("apad");
    if (seconds > 0)
        arguments << QStringLiteral("-t") << QString::number(seconds, 'f', 3);
    else
        arguments << QStringLiteral("-shortest");
    arguments << soundFormAndFile(clip);
    return {Tool::Ffmpeg, arguments, step::VideoForm};
}

ToolStep pictureJoinClipStep(const QString& picture, const QString& seconds, const QString& clip)
{
    // The picture's own fade, as its clip always had it; the picture and the silence both
    // go on for ever, "-t" ends them.
    const QStringList arguments = stillPictureInput(picture) + silenceInput() +
                                  QStringList{QStringLiteral("-map"), QStringLiteral("0:v:0"),
                                              QStringLiteral("-map"), QStringLiteral("1:a:0")} +
                                  videoForm(PictureFade + QLatin1Char(',')) +
                                  QStringList{QStringLiteral("-t"), seconds} +
                                  soundFormAndFile(clip);
    return {Tool::Ffmpeg, arguments, step::PictureClip};
}

bool hasJoinForm(const MediaFacts& clip)
{
    const VideoFacts& video = clip.video;
    return clip.container == QLatin1String("MPEG-4") && video.present &&
           video.format == QLatin1String("AVC") && video.profile == QLatin1String("High") &&
           video.level == QLatin1String("4") && video.width == JoinClipWidth &&
           video.height == JoinClipHeight && std::abs(video.sampleAspect - 1) < 0.001 &&
           video.colorSpace == QLatin1String("YUV") &&
           video.chromaSubsampling == QLatin1String("4:2:0") && video.bitDepth == 8 &&
           video.constantFrameRate && std::abs(video.frameRate - JoinFrameRate) < 0.001 &&
           video.timeScale > 0;
}

bool clipsShareJoinForm(const QList<MediaFacts>& clips)
{
    if (clips.isEmpty())
        return false;
    const VideoFacts& first = clips.first().video;
    return std::all_of(clips.cbegin(), clips.cend(), [&first](const MediaFacts& clip) {
        return hasJoinForm(clip) && clip.video.timeScale == first.timeScale &&
               clip.video.formatSettings == first.formatSettings;
    });
}

ToolStep plainJoinStep(const QString& listFile, const QString& output, bool copyVideo)
{
    QStringList arguments{QStringLiteral("-f"), QStringLiteral("concat"), QStringLiteral("-safe"),
                          QStringLiteral("0"),  QStringLiteral("-i"),     listFile};
    // Clips of one form and encoder settings join whole: their frames need no second
    // encode, only the sound is made anew.
    if (copyVideo)
        arguments << QStringLiteral("-c:v") << QStringLiteral("copy");
    arguments << QStringLiteral("-acodec") << QStringLiteral("aac") << QStringLiteral("-b:a")
              << QStringLiteral("128K") << QStringLiteral("-f") << QStringLiteral("mp4")
              << QStringLiteral("-movflags") << QStringLiteral("faststart") << output
              << QStringLiteral("-y");
    return {Tool::Ffmpeg, arguments, step::Join};
}

} // namespace tarvo
