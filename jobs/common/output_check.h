#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/engine/job_report.h"
#include "services/media_facts.h"

#include <QString>
#include <utility>

namespace tarvo
{

namespace step
{
inline const QString CheckOutput = QStringLiteral("проверка результата");
} // namespace step

// How a part of an output came from what it stands for.
enum class PartMaking {
    Encoded, // decoded and encoded anew (libmp3lame, libx264)
    Copied,  // its frames copied as they were (a stream copy, a concat copy, a file copy)
};

// What a job meant to make: the form of the file and how long it plays, the sum of its
// parts, each part's length taken from the facts of what it was made from.
struct ExpectedOutput {
    enum class Form {
        Mp3, // the common MP3 form: MPEG audio layer 3, one channel, 44.1 kHz, 192 kb/s
        Mp4, // a video of `width` x `height`, with a sound track when `audio`
    };
    Form form = Form::Mp3;
    double seconds = 0;       // the parts' lengths summed
    bool lengthKnown = false; // false until a part is added, and after a part of no length
    int encodedParts = 0;
    int copiedParts = 0;
    double uncertainty = 0; // of the parts' lengths as read (a report's rounding)
    int width = 0;
    int height = 0;
    bool audio = true;
    // What is known to be wrong with what it was made from ("файл повреждён (…)"): said
    // before any figure when the file is not what was meant.
    QString cause;

    static ExpectedOutput mp3() { return {}; }
    static ExpectedOutput mp4(int width, int height, bool audio = true)
    {
        ExpectedOutput expected;
        expected.form = Form::Mp4;
        expected.width = width;
        expected.height = height;
        expected.audio = audio;
        return expected;
    }
    // A part as long as `length`; an unknown one makes the whole length unknown.
    ExpectedOutput& add(const MediaLength& length, PartMaking making, int times = 1);
    ExpectedOutput& add(double seconds, PartMaking making, int times = 1)
    {
        return add(MediaLength{seconds, LengthOrigin::Frames, 0}, making, times);
    }
};

// How far a made file's length may be from the one meant and still be that length: what
// the formats allow each part, plus how far the parts' lengths were known. A cut file is
// off by far more.
double lengthTolerance(const ExpectedOutput& expected);

// What is wrong with a made file of these facts, in the user's words ("длина 4,3 с вместо
// 30,0 с"); empty when it is what was meant.
QString outputMismatch(const MediaFacts& made, const ExpectedOutput& expected);

// Reads `file` (an MP3's frames in this process, anything else or a file without frames
// with one mediainfo run) and compares it with what was meant. A mismatch is a failure of
// `input` in the report, with both figures. True when the file is as meant; `facts` then
// holds what was found of it.
bool checkOutput(JobContext& context, JobReport& report, const QString& input, const QString& file,
                 const ExpectedOutput& expected, MediaFacts* facts = nullptr);

// The notice for a source whose frames play clearly shorter than its header claims; empty
// for any other.
QString cutSourceNotice(const QString& input, const MediaFacts& facts);

// What is wrong with a source, in the user's words, before any figure: "файл повреждён
// (ошибки декодирования в 0:12–0:18)", "файл повреждён (тег ID3 в начале закрывает 2,6 с
// звука)", "файл обрезан (звучит 2,8 с, заголовок обещает 30,0 с)"; empty for a whole one.
QString sourceStateText(const MediaFacts& facts);

// The notice for a source whose frames are damaged, once it is known what of it reads:
// "«z.mp3»: файл повреждён (ошибки декодирования в 0:12–0:18), взят звук, который
// читается: 24,0 с"; empty for any other.
QString damagedSourceNotice(const QString& input, const MediaFacts& facts);

// "52,3" and "52,4"; as many decimals as it takes for two lengths that differ to read
// differently (up to three).
std::pair<QString, QString> differingSeconds(double a, double b);

} // namespace tarvo
