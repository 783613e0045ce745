/*
 * Builds ffmpeg steps that turn a still picture into a video clip and rotate a video, with the
 * checks and file names they need. ImgToVideo ties the picture part together: it validates the
 * input, copies the picture into the work folder, picks an unused clip name and runs the step its
 * caller supplies. The rotation helpers translate between degrees, an index from 0 to 3 and a
 * filter; rotationCheck belongs before the index is used, since an unknown angle gives -1.
 */
#include "jobs/common/video_clip.h"

#include "services/media_probe.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace tarvo
{

namespace
{

// Whole seconds from 30 December 1899 to 1 January 1970.
constexpr qint64 DateScaleOffset = 25569LL * 86400LL;
// An exclusive bound: the random part runs from 0 to 99999998.
constexpr quint32 ClipRandomBound = 99999999;

QString fileNamePart(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole text. Only forward slashes
    // separate folders here.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// The dot is part of the result, and only the last one counts: "a.tar.gz" gives ".gz". Searching
// the name alone keeps a dot in a folder's name from being taken for an extension.
QString extensionOf(const QString& path)
{
    const QString name = fileNamePart(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

QString nameWithoutExtension(const QString& path)
{
    const QString name = fileNamePart(path);
    return name.left(name.size() - extensionOf(path).size());
}

bool isPicture(const QString& path)
{
    return IsImage(extensionOf(path));
}

QString clipFileName(const QTime& time, quint32 random)
{
    // Only the time of day enters, so the figure is negative and repeats daily: 12:00:00 gives
    // 43200 - 2209161600 = -2209118400. With random 57 the name is "imgtovideo_-220911840057.mp4".
    const qint64 seconds = time.msecsSinceStartOfDay() / 1000 - DateScaleOffset;
    return QStringLiteral("imgtovideo_") + QString::number(seconds) + QString::number(random) +
           QStringLiteral(".mp4");
}

QString newClipPath(const QString& folder)
{
    // Draws again until the name is free. The folder is joined as it stands, so it must end with a
    // slash.
    for (;;) {
        const QString path =
            folder + clipFileName(QTime::currentTime(),
                                  QRandomGenerator::global()->bounded(ClipRandomBound));
        if (!QFileInfo::exists(path))
            return path;
    }
}

QString pictureSecondsProblem(const QString& seconds)
{
    if (seconds.isEmpty())
        return QStringLiteral("не задана длительность картинки");
    bool number = false;
    const uint value = seconds.toUInt(&number);
    // toUInt alone would accept "+5" or spaces around the number, and the text is passed on to
    // ffmpeg unchanged, so every character must be a digit. A value too large for uint fails the
    // conversion instead.
    const bool digitsOnly =
        std::all_of(seconds.cbegin(), seconds.cend(), [](QChar c) { return c.isDigit(); });
    if (!number || !digitsOnly || value == 0)
        return QStringLiteral("неверная длительность картинки: %1 (нужно целое число секунд, "
                              "не меньше 1)")
            .arg(seconds);
    return {};
}

QString fitFrameFilter(int width, int height)
{
    // The first scale only squares the pixels of an anamorphic source (it passes a square
    // one untouched); the second fits, rounding to even sizes.
    const QString size = QStringLiteral("%1:%2").arg(width).arg(height);
    // Worked for 1280x720: a 720x576 source with 16:15 pixels is squared to 768x576, fitted to
    // 960x720, then padded by (1280-960)/2 = 160 on the left and as much on the right.
    return QStringLiteral("scale=iw*sar:ih,scale=%1:force_original_aspect_ratio=decrease:"
                          "force_divisible_by=2,pad=%1:(ow-iw)/2:(oh-ih)/2,setsar=1")
        .arg(size);
}

QStringList stillPictureInput(const QString& picture)
{
    // Options stand before "-i" because ffmpeg applies them to the input that follows. "-loop 1"
    // repeats the picture without end, so the step using this must limit the duration itself.
    const QStringList input{QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-i"),
                            picture};
    // A GIF has a reader of its own that knows no "-loop": it is read as a still picture.
    if (extensionOf(picture).compare(QStringLiteral(".gif"), Qt::CaseInsensitive) == 0)
        return QStringList{QStringLiteral("-f"), QStringLiteral("gif_pipe")} + input;
    return input;
}

// "-t" is what ends the clip, as the looped picture does not end by itself. "-y" lets ffmpeg
// overwrite without asking, which would otherwise stall an unattended run.
ToolStep imgToVideoStep(const QString& picture, const QString& seconds, const QString& clip)
{
    return {Tool::Ffmpeg,
            stillPictureInput(picture) +
                QStringList{QStringLiteral("-pix_fmt"),
                            QStringLiteral("yuv420p"),
                            QStringLiteral("-t"),
                            seconds,
                            QStringLiteral("-vf"),
                            PictureFade + QLatin1Char(',') + fitFrameFilter(1280, 720),
                            QStringLiteral("-sar"),
                            QStringLiteral("1:1"),
                            QStringLiteral("-aspect"),
                            QStringLiteral("16:9"),
                            QStringLiteral("-s"),
                            QStringLiteral("hd720"),
                            QStringLiteral("-c:v"),
                            QStringLiteral("libx264"),
                            QStringLiteral("-crf"),
                            QStringLiteral("23"),
                            QStringLiteral("-c:a"),
                            QStringLiteral("aac"),
                            QStringLiteral("-strict"),
                            QStringLiteral("-2"),
                            clip,
                            QStringLiteral("-y")},
            step::PictureClip};
}

// Returns the clip's path, or an empty string when there is none. A file that is not a picture is
// no failure and adds nothing to the report; a bad duration does.
QString ImgToVideo(InputWork& work, const QString& Current_File, const QString& Timing,
                   const PictureClipStep& makeStep)
{
    if (!isPicture(Current_File))
        return {};
    if (const QString problem = pictureSecondsProblem(Timing); !problem.isEmpty()) {
        addFailure(work.report, work.input, step::PictureClip, -1, problem);
        return {};
    }
    // The copy gets a fixed name but keeps its extension, which stillPictureInput needs to
    // recognise a GIF.
    const QString plain = work.folder + QStringLiteral("picture") + extensionOf(Current_File);
    if (!copyStep(work.context, work.report, Current_File, plain))
        return {};
    const QString clip = newClipPath(work.folder);
    if (!runStep(work.context, work.report, work.input, makeStep(plain, Timing, clip)))
        return {};
    return clip;
}

int rotationIndex(const QString& degrees)
{
    static const QStringList all{QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                                 QStringLiteral("270")};
    // Matches the exact text, so "090" or "360" gives -1, the value rotationCheck relies on.
    return int(all.indexOf(degrees));
}

QString rotationDegrees(int index)
{
    return QString::number(index * 90);
}

QString rotationCheck(const QString& degrees)
{
    return rotationIndex(degrees) < 0
               ? QStringLiteral("неверный поворот: %1 (нужно 0, 90, 180 или 270)").arg(degrees)
               : QString();
}

// Turns clockwise by index * 90 degrees: transpose=1 is a quarter turn clockwise, transpose=2 one
// counter-clockwise, which equals 270. Two flips make the half turn.
QString rotationFilter(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("transpose=1");
    case 2:
        return QStringLiteral("hflip,vflip");
    case 3:
        return QStringLiteral("transpose=2");
    default:
        return {};
    }
}

// Meant for index 1 to 3, the ones that have a filter. The picture is encoded anew while the sound
// is copied, since turning does not touch it.
ToolStep rotationStep(const QString& input, int index, const QString& output)
{
    return {Tool::Ffmpeg,
            {QStringLiteral("-i"), input, QStringLiteral("-vf"), rotationFilter(index),
             QStringLiteral("-c:a"), QStringLiteral("copy"), output, QStringLiteral("-y")},
            step::Rotate};
}

} // namespace tarvo
