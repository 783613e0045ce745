#pragma once

#include "jobs/engine/per_input_runner.h"
#include "jobs/engine/tool_steps.h"

#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace tarvo
{

namespace step
{
inline const QString PictureClip = QStringLiteral("клип из картинки");
inline const QString VideoForm = QStringLiteral("перекодирование видео");
inline const QString Rotate = QStringLiteral("поворот видео");
} // namespace step

// The extension of a path as the video jobs see it: from the last "." of the file name
// on, dot included; empty when the file name has no ".".
QString extensionOf(const QString& path);
// The file name without that extension: "clip.final" for ".../clip.final.mov".
QString nameWithoutExtension(const QString& path);
// A still picture, told by its extension.
bool isPicture(const QString& path);

// "imgtovideo_" + T + R + ".mp4": T the whole seconds since local midnight minus
// 2209161600 (so always negative, with its "-"), R the random number; nothing between.
QString clipFileName(const QTime& time, quint32 random);
// A clip path in the folder that names no file yet, from the clock and the program's
// generator.
QString newClipPath(const QString& folder);

// Why a picture's seconds text cannot be used (whole seconds, at least one), or empty.
QString pictureSecondsProblem(const QString& seconds);

// A filter chain that fits any frame into width x height without distorting it: the
// shown proportions kept (a stored pixel shape applied first), centred, black bars where
// it does not fill, square pixels, even sizes for yuv420p.
QString fitFrameFilter(int width, int height);

// The fade every picture's clip is given.
inline const QString PictureFade = QStringLiteral("fade=out:899:1:alpha=1");

// ffmpeg's input arguments for a still picture repeated for as long as the output asks.
QStringList stillPictureInput(const QString& picture);

// The picture's clip: "hd720", the picture fitted unstretched, alone (no sound),
// `seconds` long.
ToolStep imgToVideoStep(const QString& picture, const QString& seconds, const QString& clip);

// How a job makes a picture's clip: (picture, seconds, clip) to its one tool run.
using PictureClipStep = std::function<ToolStep(const QString&, const QString&, const QString&)>;

// Makes the clip of a picture in the input's own folder and returns its path. Empty when
// `Current_File` is not a picture (nothing is run) or when the clip could not be made
// (the reason is in the input's report). ffmpeg is handed a plain-named copy: it would
// read a name such as "100%d.png" as a numbered sequence. `makeStep` gives the run: the
// "hd720" clip unless the job wants its own form.
QString ImgToVideo(InputWork& work, const QString& Current_File, const QString& Timing,
                   const PictureClipStep& makeStep = imgToVideoStep);

// The four rotations of the selectors, index 0 to 3; on the command line in degrees.
int rotationIndex(const QString& degrees); // -1 unless "0", "90", "180" or "270"
QString rotationDegrees(int index);
QString rotationCheck(const QString& degrees); // tarvo-cli's usage error, or empty
// "transpose=1" (a quarter turn clockwise), "hflip,vflip", "transpose=2"; empty for 0.
QString rotationFilter(int index);

// Turns a video by the index's filter; the sound is copied.
ToolStep rotationStep(const QString& input, int index, const QString& output);

} // namespace tarvo
