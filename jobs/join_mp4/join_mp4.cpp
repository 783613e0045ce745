/*
 * Joins videos and pictures into one MP4. ConvertMP4 has a worker turn each source into a clip of
 * one common form through makeClip, then lists the clips in source order, joins them, turns the
 * film if asked, checks it and hands it over for delivery. The workers share only the terminal
 * lock and the arrays of results, where each writes its own element. joinMp4Job describes the
 * job's options and wraps ConvertMP4 as its pipeline.
 */
#include "jobs/join_mp4/join_mp4.h"

#include "jobs/common/concat_list.h"
#include "jobs/common/output_check.h"
#include "jobs/common/output_names.h"
#include "jobs/common/prepared_form.h"
#include "jobs/common/video_clip.h"
#include "jobs/engine/delivery.h"
#include "jobs/engine/per_input_runner.h"
#include "services/media_facts.h"
#include "services/media_probe.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace tarvo
{

namespace
{

// What makeClip needs for one input. The references point into ConvertMP4's locals, so this must
// not outlive its runPerInput call. The last three are that input's own array elements, which is
// why they are written without a lock.
struct ClipWork {
    const JoinMp4Options& options;
    bool inTerminal;     // video clips are re-encoded in a terminal window
    QMutex& terminal;    // held while one is open: a row of them would bury the desktop
    QString& clip;       // the input's clip of the one form
    MediaLength& length; // the input's length
    MediaFacts& facts;   // the clip's
};

// The length a clip of the source is meant to have: its picture's, else the file's.
MediaLength clipLength(const MediaFacts& facts)
{
    // A file's length can differ from its picture's, for example when the sound runs on, and the
    // clip is cut to the picture.
    return facts.video.length.seconds > 0 ? facts.video.length : facts.length;
}

// Makes one input's clip and fills in its path, length and facts. The path and length are set only
// once the clip has been made and checked, so a false return leaves them empty. It runs on a
// worker and reports failures to the input's own work.report.
bool makeClip(InputWork& work, const ClipWork& job)
{
    JobContext& context = work.context;
    if (isPicture(work.input)) {
        const QString clip =
            ImgToVideo(work, work.input, job.options.imageSeconds, pictureJoinClipStep);
        const double seconds = job.options.imageSeconds.toDouble();
        // The check compares the clip with the frame size and the seconds asked for, and also
        // fills job.facts, which later decide whether the video may be copied.
        if (clip.isEmpty() || !checkOutput(context, work.report, work.input, clip,
                                           ExpectedOutput::mp4(JoinClipWidth, JoinClipHeight)
                                               .add(seconds, PartMaking::Encoded),
                                           &job.facts))
            return false;
        job.clip = clip;
        job.length = {seconds, LengthOrigin::Frames, 0};
        return true;
    }

    // The runner's probe told what the source holds.
    const MediaFacts& source = work.facts;
    // Only pictures may come without a video track: joinClipStep maps 0:v:0, so ffmpeg would fail
    // on a file that has sound alone.
    if (!source.video.present) {
        addFailure(work.report, work.input, step::Check, -1, QStringLiteral("в файле нет видео"));
        return false;
    }
    const QString clip = newClipPath(work.folder);
    // When this is not above zero, joinClipStep ends the clip with "-shortest" instead of "-t",
    // and clipLength falls back to the file's length for the check.
    const double videoSeconds = source.video.length.seconds;
    ToolStep form = joinClipStep(work.input, clip, source.audio.present, videoSeconds);
    // A video's clip depends on its bytes and these arguments only: kept between runs.
    const QString recipe = QStringLiteral("ffmpeg ") +
                           joinClipStep(QStringLiteral("{source}"), QStringLiteral("{prepared}"),
                                        source.audio.present, videoSeconds)
                               .arguments.join(QLatin1Char(' ')) +
                           QStringLiteral("\nchecked: %1x%2 video with sound against the "
                                          "source's length")
                               .arg(JoinClipWidth)
                               .arg(JoinClipHeight);
    PreparedFacts prepared;
    // Set only if the callback below runs, which tells a clip encoded now from one kept from an
    // earlier run.
    bool madeHere = false;
    // The recipe spells the paths as {source} and {prepared}, because the real clip path lies in a
    // temporary folder and would make every run's recipe different. A changed argument, such as
    // another length or missing sound, changes the recipe too.
    const bool made = preparedOrMade(
        context, work.report, work.input, recipe, clip, prepared,
        [&]() -> std::optional<PreparedSource> {
            madeHere = true;
            if (job.inTerminal) {
                // The terminal's status says nothing of ffmpeg's, and ffmpeg's words stayed
                // in its window: the clip's check tells whether it was made whole (a run
                // stopped there with Ctrl+C or "q" leaves a short, valid clip).
                form.runOptions = TerminalWindow;
                // The lock lasts to the end of this branch, so it covers the whole run, and a
                // failed run releases it on return.
                const QMutexLocker turn(&job.terminal);
                if (!runStep(context, work.report, work.input, form))
                    return std::nullopt;
            } else if (!runStep(context, work.report, work.input, form)) {
                return std::nullopt;
            }
            return PreparedSource{source, ExpectedOutput::mp4(JoinClipWidth, JoinClipHeight)
                                              .add(clipLength(source), PartMaking::Encoded)};
        });
    if (!made)
        return false;
    // A kept clip's entry holds only some of its facts: its form is read again.
    job.facts = madeHere ? prepared.prepared : probeMediaFacts(clip, context.runner());
    job.clip = clip;
    job.length = clipLength(source);
    return true;
}

} // namespace

// Looks at the output folder alone. The picture seconds and the rotation have their own checks in
// joinMp4Job's options, and an empty source list ends ConvertMP4 early.
QString checkJoinMp4Inputs(const JoinMp4Options& options)
{
    return outputDirProblem(options.outputDir);
}

// The time comes from options.stamp, not from the clock, so repeated calls with the same options
// name the same file.
QString joinMp4OutputFile(const JoinMp4Options& options)
{
    return stampedOutputFile(options.outputDir, options.baseName, options.stamp,
                             QStringLiteral("mp4"));
}

QString rotationStatus(int index)
{
    return QStringLiteral("Поворачиваю на %1 градусов").arg(rotationDegrees(index));
}

// The order matters: all clips must be ready before the list is written, and the film is checked
// in the temporary folder before delivery. Each early return hands back the report as filled so
// far.
JobReport ConvertMP4(const JoinMp4Options& options, JobContext& context)
{
    JobReport report;
    report.title = JoinMp4Caption;
    const QStringList sources = absolutePaths(options.sources);
    report.journalLines = sources;
    const int n = int(sources.size());
    if (n == 0)
        return report;
    report.total = 1;
    const QString outputFile = joinMp4OutputFile(options);
    const QString temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return report;

    // Without a terminal to open, the clips are encoded directly even if a window was asked for.
    const bool inTerminal =
        options.terminalWindow && !findTerminal(context.runner().environment()).isEmpty();
    QMutex terminal;
    // Sized before the workers start, so the pointers below stay valid. Nothing may resize or copy
    // these lists until runPerInput has returned.
    QStringList clips(n);
    QList<MediaLength> lengths(n);
    QList<MediaFacts> clipFacts(n);
    QString* const clipOf = clips.data(); // written from the workers, no detach there
    MediaLength* const lengthOf = lengths.data();
    MediaFacts* const factsOf = clipFacts.data();
    PerInputOptions perInput;
    // One step per clip and one for the join: three sources make four steps, and the join is
    // announced as 3 of 4.
    perInput.progressTotal = n + 1;
    const double imageSeconds = options.imageSeconds.toDouble();
    // A picture has no length of its own, so the option supplies it; -1 marks a video's as not
    // known here.
    perInput.knownSeconds = [imageSeconds](const QString& input) {
        return isPicture(input) ? imageSeconds : -1.0;
    };
    const QList<bool> made = runPerInput(
        context, report, sources,
        [&](InputWork& work) {
            return makeClip(work, ClipWork{options, inTerminal, terminal, clipOf[work.index],
                                           lengthOf[work.index], factsOf[work.index]});
        },
        perInput);
    // Asked before the failures are looked at, since a stopped run also leaves sources without
    // clips and should be reported as stopped.
    if (context.cancelled())
        return stopped(report);
    // A film missing a clip is worse than none: every source must be ready.
    if (!report.failures.isEmpty() || made.contains(false))
        return report;
    // Every clip re-encoded from its source: the film is meant to play their sum.
    const bool quarterTurn = options.rotation % 2 == 1;
    // Rotation indexes 1 and 3 are 90 and 270 degrees and swap the sides, so the film must be
    // 1080x1920; 0 and 2 keep 1920x1080.
    ExpectedOutput expected =
        ExpectedOutput::mp4(quarterTurn ? JoinClipHeight : JoinClipWidth,
                            quarterTurn ? JoinClipWidth : JoinClipHeight, true);
    // Two pictures of 5 s and a video of 12.4 s make a film expected to last 22.4 s.
    for (const MediaLength& length : lengths)
        expected.add(length, PartMaking::Encoded);
    // The runs from here on handle the whole film, so their time limit follows its full length, or
    // -1 when that is not known.
    context.setTimeBoundMs(toolTimeBoundMs(expected.lengthKnown ? expected.seconds : -1));

    const QString listFile = temp + QStringLiteral("concat.txt");
    QString error;
    // Clips were stored by source index, so the list keeps the user's order whichever worker
    // finished first.
    if (!writeConcatList(listFile, clips, &error)) {
        addFailure(report, listFile, step::Join, -1, error);
        return report;
    }
    context.Status(QStringLiteral("Собираю итоговый трек"), n, n + 1);
    // The tools write only in the temporary folder; the film reaches the output folder
    // once it is checked.
    const QString joined = temp + QStringLiteral("joined.mp4");
    // Receives the output of the run that writes joined.mp4: the join itself, or the rotation when
    // there is one.
    ToolRun last;
    bool joinMade = false;
    // Both branches leave the film in joined.mp4. Only the unrotated one can copy the video; a
    // turn takes a join into rotate.mp4 and then a second run.
    if (options.rotation == 0) {
        joinMade = runStep(context, report, outputFile,
                           plainJoinStep(listFile, joined, clipsShareJoinForm(clipFacts)), &last);
    } else {
        const QString rotateFile = temp + QStringLiteral("rotate.mp4");
        joinMade = runStep(context, report, outputFile, concatJoinStep(listFile, rotateFile));
        if (joinMade) {
            context.Status(rotationStatus(options.rotation), -1, -1);
            joinMade = runStep(context, report, outputFile,
                               rotationStep(rotateFile, options.rotation, joined), &last);
        }
    }
    MadeOutput output;
    MediaFacts joinedFacts;
    // A failed join skips the check, so joinedFacts keeps its defaults.
    joinMade = joinMade && checkOutput(context, report, outputFile, joined, expected, &joinedFacts);
    output.seconds = joinedFacts.length.seconds;
    // Also called after a failed join or check, with joinMade telling it so.
    return deliverOnlyOutput(context, report, joined, outputFile, InputIdentities(sources),
                             joinMade, last.output, output);
}

JobDefinition joinMp4Job()
{
    JobDefinition job;
    job.command = QStringLiteral("join-mp4");
    job.caption = JoinMp4Caption;
    job.summary = QStringLiteral("склеить видео и картинки в один MP4, при желании повернув его");
    // The lambdas give the default values: fixed ones for the seconds and the rotation, saved
    // settings for the folder and the name.
    job.options = {
        {QStringLiteral("image-seconds"), QStringLiteral("СЕКУНДЫ"),
         QStringLiteral("сколько секунд показывать каждую картинку"), false,
         [](const AppSettings&) { return QStringLiteral("5"); }, pictureSecondsProblem},
        {QStringLiteral("rotate"), QStringLiteral("0|90|180|270"),
         QStringLiteral("повернуть видео по часовой стрелке на столько градусов"), false,
         [](const AppSettings&) { return QStringLiteral("0"); }, rotationCheck},
        {QStringLiteral("out-dir"), QStringLiteral("ПАПКА"),
         QStringLiteral("существующая папка для результата"), false,
         [](const AppSettings& settings) { return settings.joinMp4OutputDir; }},
        {QStringLiteral("name"), QStringLiteral("ИМЯ"),
         QStringLiteral("начало имени результата: ИМЯ_ггггММддччммсс.mp4"), false,
         [](const AppSettings& settings) { return settings.joinMp4BaseName; }},
    };
    // Only translates the request into options; no tool runs until the pipeline is called.
    job.prepare = [](const JobRequest& request) {
        JoinMp4Options options;
        options.outputDir = request.value(QStringLiteral("out-dir"));
        options.baseName = request.value(QStringLiteral("name"));
        options.imageSeconds = request.value(QStringLiteral("image-seconds"));
        // A negative index, meaning no match, becomes 0, no rotation.
        options.rotation = std::max(0, rotationIndex(request.value(QStringLiteral("rotate"))));
        options.sources = request.files;
        options.stamp = request.stamp;
        options.terminalWindow = request.flag(TerminalWindowRequest);
        PreparedJob prepared;
        prepared.refusal = checkJoinMp4Inputs(options);
        prepared.subject = options.outputDir;
        // Captures the options by value, because the local ones are gone by the time the pipeline
        // runs.
        prepared.pipeline = [options](JobContext& context) { return ConvertMP4(options, context); };
        return prepared;
    };
    return job;
}

} // namespace tarvo
