#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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
bool isActualBitrate(const QString& FileName);

// The bound of one probe run: mediainfo reads little of a file, however long it plays.
inline constexpr int mediaProbeTimeBoundMs = 60 * 1000;

// The playing time of a media file in seconds (its facts' length: an MP3's frames, else
// mediainfo's report), -1 when unknown: not media, no duration, or the probe failed or ran
// out of time.
double GetMediaSeconds(const QString& path, ToolRunner& runner);

// One mediainfo run that serves both questions a job asks of an input: its default text
// report (what isCommonMp3Report reads) and its playing time.
struct MediaProbe {
    QString report;      // empty when the probe failed
    double seconds = -1; // -1 when unknown
};
MediaProbe probeMedia(const QString& path, ToolRunner& runner);

// The same probes from one mediainfo run over several files: starting the tool is most of
// what a probe costs (about 45 ms against 2 ms a file), so a job's inputs probed together
// cost about one probe. Each path gets the report a run of its own would have printed;
// nothing when its report cannot be told apart from the others' for certain (the run
// failed, the file printed nothing, its name is not printed on one line or appears twice):
// probe that path alone then.
QList<std::optional<MediaProbe>> probeMediaTogether(const QStringList& paths, ToolRunner& runner);

// What one tool run works through, for its time bound.
struct ToolWork {
    double seconds = -1; // the media's playing time; -1 when unknown
    qint64 bytes = -1;   // the bytes it packs (zip); -1 for a tool working on media
};

// The one rule for every tool run's time bound, generous so that only a hung tool meets
// it: a minute plus ten times the media's length (ten minutes when the length is
// unknown); for packing, a minute plus a second for every megabyte. A tool that reports
// its progress (ffmpeg) is held to it only while its progress stands still, up to ten
// bounds (ToolTimeBound).
int toolTimeBoundMs(const ToolWork& work);
// The bound of a tool working on media of this length (negative: unknown).
int toolTimeBoundMs(double mediaSeconds);

// The sum of lengths, or -1 (unknown) when any of them is unknown: the length of a join.
double totalMediaSeconds(const QList<double>& lengths);

// Still-picture extensions (".jpeg", ".jpg", ".png", ".bmp", ".gif"), any letter case.
bool IsImage(const QString& Ext);

} // namespace tarvo
