#pragma once

#include "jobs/engine/tool_steps.h"
#include "services/media_facts.h"

#include <QList>
#include <QString>

namespace tarvo
{

// Every clip of the join, and the film, has this frame (before it is turned).
inline constexpr int JoinClipWidth = 1920;
inline constexpr int JoinClipHeight = 1080;

// Brings one source (a video) to the form every clip of the join shares: H.264 high 4.0 at
// 1920x1080, 16:9, 25 frames a second, mono AAC at 44.1 kHz, 192k, sounding for the whole
// length (silence when the source has no sound), as long as the source's picture
// (`seconds`; when unknown, until the picture ends).
ToolStep joinClipStep(const QString& source, const QString& clip, bool sourceHasSound,
                      double seconds);

// A still picture straight to a clip of that form, `seconds` long, with silence: one
// encode, fitted and faded as a picture's clip is.
ToolStep pictureJoinClipStep(const QString& picture, const QString& seconds, const QString& clip);

// A clip whose facts show that form, as far as a stream copy cares: the codec, profile and
// level, the frame, its pixels' shape and format, a constant 25 frames a second, and a
// known time scale.
bool hasJoinForm(const MediaFacts& clip);

// Every clip has that form and they agree on what a copy takes from the first alone (the
// time scale and the encoder's settings): their video may be joined without encoding it.
bool clipsShareJoinForm(const QList<MediaFacts>& clips);

// Joins the clips of the list, the sound re-encoded (no rotation). The video is copied
// when `copyVideo`, otherwise encoded as ffmpeg chooses.
ToolStep plainJoinStep(const QString& listFile, const QString& output, bool copyVideo);

} // namespace tarvo
