#pragma once

#include "jobs/common/media_tracks.h"
#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"

#include <QString>

namespace tarvo
{

namespace step
{
inline const QString CheckOutput = QStringLiteral("проверка результата");
} // namespace step

// What a job meant to make: the form of the file and how long it plays.
struct ExpectedOutput {
    enum class Form {
        Mp3, // the common MP3 form: MPEG audio layer 3, one channel, 44.1 kHz, 192 kb/s
        Mp4, // a video of `width` x `height`, with a sound track when `audio`
    };
    Form form = Form::Mp3;
    double seconds = -1; // -1: the length is not known and not compared
    int parts = 1;       // files joined into it; each may add a few hundredths of a second
    int width = 0;
    int height = 0;
    bool audio = true;

    static ExpectedOutput mp3(double seconds, int parts = 1) { return {Form::Mp3, seconds, parts}; }
    static ExpectedOutput mp4(double seconds, int width, int height, bool audio = true,
                              int parts = 1)
    {
        return {Form::Mp4, seconds, parts, width, height, audio};
    }
};

// How far a length may be off and still count as the length meant: encoders pad a little
// at each end of each part; a cut file is off by far more.
double lengthTolerance(const ExpectedOutput& expected);

// What is wrong with a file whose mediainfo report is `tracks`, in the user's words
// ("длина 4,3 с вместо 30,0 с"); empty when it is what was meant.
QString outputMismatch(const MediaTracks& tracks, const ExpectedOutput& expected);

// Reads `file` (an MP3's frame headers in this process, anything else or a file they call
// wrong with one mediainfo run) and compares it with what was meant. A mismatch is a
// failure of `input` in the report, with both figures. True when the file is as meant;
// `seconds` then holds its length as found (-1 when none was given).
bool checkOutput(JobContext& context, JobReport& report, const QString& input, const QString& file,
                 const ExpectedOutput& expected, double* seconds = nullptr);

} // namespace tarvo
