#pragma once

#include <QString>

namespace tarvo
{

class ToolRunner;

// mediainfo's default text report on a file; empty when the tool is missing.
QString GetMediaInfo(const QString& FileName, ToolRunner& runner);
QString GetMediaInfo(const QString& FileName);

// True only when a mediainfo report describes an MP3 file already in the common form
// (MPEG audio layer 3 file, 192 kb/s, one channel, 44.1 kHz, no picture), i.e. one that
// may be joined by stream copy without conversion.
bool isCommonMp3Report(const QString& report);

bool isActualBitrate(const QString& FileName, ToolRunner& runner);

// The media length in seconds, -1 when unknown.
double GetMediaSeconds(const QString& path, ToolRunner& runner);
// How long one tool run on media of that length may take: a minute plus ten times
// the length (ten minutes when the length is unknown).
int toolTimeBoundMs(double mediaSeconds);
bool isActualBitrate(const QString& FileName);

// Still-picture extensions (".jpeg", ".jpg", ".png", ".bmp", ".gif"), any letter case.
bool IsImage(const QString& Ext);

} // namespace tarvo
