/*
 * Turns each source into one MP3 or MP4 and hands it to the output folder. The prepare step of
 * convertJob fills ConvertOptions and returns a pipeline that calls Lister_ConvertFiles, which
 * runs convertFile once per source through runPerInput. The workers share the options, the input
 * identities and one OutputDelivery, while each writes its own slot of the caption list. An output
 * is made in the input's temporary folder, checked there and only then delivered, so a failed
 * conversion puts nothing under the final name.
 */
#include "jobs/converter/converter.h"

#include "jobs/common/common_form.h"
#include "jobs/common/existing_outputs.h"
#include "jobs/common/loudness_check.h"
#include "jobs/common/loudness_level.h"
#include "jobs/common/mp3_form.h"
#include "jobs/common/output_check.h"
#include "jobs/common/output_names.h"
#include "jobs/common/prepared_form.h"
#include "jobs/common/video_clip.h"
#include "jobs/engine/output_delivery.h"
#include "jobs/engine/per_input_runner.h"
#include "services/media_probe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tarvo
{

namespace
{

// Compared exactly, so "MP3" is refused. This matters because convertFile takes whatever is not
// "mp3" down its MP4 path.
bool isType(const QString& type)
{
    return type == QLatin1String("mp3") || type == QLatin1String("mp4");
}

struct ConvertWork {
    const ConvertOptions& options;
    const InputIdentities& inputs;
    OutputDelivery& delivery;
    QString& workedOn; // the file converted: the source, or a picture's clip
};

// True only when the output was delivered. Refusals that need no tool come first, then the
// picture's clip, the conversion, the check and the delivery. Where a step that was given the
// report fails, nothing is added here: that step is relied on to have written its reason.
bool convertFile(InputWork& work, const ConvertWork& job)
{
    JobContext& context = work.context;
    JobReport& report = work.report;
    const QString& source = work.input;
    const ConvertOptions& options = job.options;
    // The runner's probe already told what the source holds: without video ffmpeg would
    // make a sound-only MP4 and call it done.
    if (options.type == QLatin1String("mp4") && !isPicture(source) && !work.facts.video.present) {
        addFailure(report, source, step::Check, -1, QStringLiteral("в файле нет видео"));
        return false;
    }
    const QString outputFile = convertOutputFile(options.outputDir, source, options.type);
    // Found before any tool runs, by identity: on a case-insensitive drive "SONG.mp3" is
    // the source "SONG.MP3".
    if (const QString reason = replacesInput(outputFile, job.inputs); !reason.isEmpty()) {
        addFailure(report, source, step::Check, -1, reason);
        return false;
    }
    const bool mp3 = options.type == QLatin1String("mp3");
    const bool picture = isPicture(source);
    QString Current_File = source;
    if (picture) {
        if (mp3) {
            addFailure(report, source, step::Check, -1,
                       QStringLiteral("в картинке нет звука: в MP3 её не перевести"));
            return false;
        }
        // The source is known to be a picture here, so an empty path means the clip failed and its
        // reason is already reported.
        Current_File = ImgToVideo(work, source, options.imageSeconds);
        if (Current_File.isEmpty())
            return false;
    }
    // Set after the refusals, so a source turned away above leaves its slot empty and is passed
    // over when the closing caption is chosen.
    job.workedOn = Current_File;
    context.Caption(Current_File);

    // The tools write only in the input's own temporary folder.
    QString converted = work.folder + QStringLiteral("converted.") + options.type;
    MadeOutput made;
    MediaFacts madeFacts;
    if (mp3) {
        std::optional<PreparedSource> levelled;
        if (options.level.byLoudness()) {
            const std::optional<LoudnessMade> made = makeAtLoudness(
                context, report, source, work.facts, converted, options.level.commercial,
                options.level.ceiling, work.folder + QStringLiteral("samples.f32"));
            if (made)
                levelled = PreparedSource{work.facts,
                                          commonFormExpected(work.facts, made->encoded
                                                                             ? PartMaking::Encoded
                                                                             : PartMaking::Copied),
                                          made->level};
        } else {
            levelled =
                makeLevelled(context, report, source, work.facts, converted, LevelGain, false);
        }
        if (!levelled)
            return false;
        // Its frames, not its header, against the sound it was made from.
        PreparedFacts prepared;
        prepared.source = levelled->facts;
        prepared.level = levelled->level;
        prepared.mp3gain = levelled->mp3gain;
        report.notices << preparedNotices(source, prepared);
        ExpectedOutput expected = levelled->expected;
        expected.cause = sourceStateText(levelled->facts);
        if (!checkOutput(context, report, source, converted, expected, &madeFacts))
            return false;
        // A level that came with the file already holds its loudness, so the extra measuring run
        // is made only without one, and only when asked for.
        if (levelled->level)
            made.loudness = levelled->level->made;
        else if (options.loudness)
            made.loudness = measureOutputLoudness(context, report, source, converted);
    } else {
        // The landscape form is made first and turned in a second run. Without a turn this file is
        // already the result, and converted is pointed at it.
        const QString rotateFile = work.folder + QStringLiteral("rotate.mp4");
        if (!runStep(context, report, source, convertFormStep(Current_File, rotateFile)))
            return false;
        context.Status(QStringLiteral("Поворачиваю видео"), -1, -1);
        if (options.rotation == 0)
            converted = rotateFile;
        else if (!runStep(context, report, source,
                          rotationStep(rotateFile, options.rotation, converted)))
            return false;
        // Index 1 is 90 degrees and 3 is 270: both leave 1 modulo 2 and swap the sides to
        // 1080x1920. Index 0 and 2 (180) keep 1920x1080.
        const bool quarterTurn = options.rotation % 2 == 1;
        // A picture's clip has no sound, so none is expected of it; for a video the source's own
        // facts decide.
        const bool sound = !picture && work.facts.audio.present;
        // A picture's clip is as long as asked; a video as its facts say.
        const MediaLength length =
            picture ? MediaLength{work.seconds, LengthOrigin::Frames, 0} : work.facts.length;
        if (!checkOutput(
                context, report, source, converted,
                ExpectedOutput::mp4(quarterTurn ? 1080 : 1920, quarterTurn ? 1920 : 1080, sound)
                    .add(length, PartMaking::Encoded),
                &madeFacts))
            return false;
    }
    made.seconds = madeFacts.length.seconds;
    if (context.cancelled())
        return false;
    QString error;
    if (!job.delivery.deliver(work.index, source, converted, outputFile, context, &error, made)) {
        // A delivery cut short by a stop is not a failure of this file, so its error is dropped.
        if (!context.cancelled())
            addFailure(report, source, step::Deliver, -1, error);
        return false;
    }
    return true;
}

} // namespace

QString checkConvertInputs(const ConvertOptions& options)
{
    if (!isType(options.type))
        return QStringLiteral("Некорректный выбор типа!");
    return outputDirProblem(options.outputDir);
}

// Sources a/song.wav and b/song.flac both get song.mp3 in the output folder: the source's own
// folder plays no part in the name. A relative outputDir is resolved against the current
// directory.
QString convertOutputFile(const QString& outputDir, const QString& source, const QString& type)
{
    return QFileInfo(joinPath(outputDir, nameWithoutExtension(source) + QLatin1Char('.') + type))
        .absoluteFilePath();
}

// Works from names alone, before any probe, so a source that convertFile will refuse for want of
// video is still listed, and a path shared by two sources appears twice. For a.wav, b.png and
// c.mov, "mp3" gives two paths and "mp4" three.
QStringList convertOutputFiles(const ConvertOptions& options)
{
    QStringList files;
    for (const QString& source : options.sources) {
        if (options.type == QLatin1String("mp4") || !isPicture(source))
            files << convertOutputFile(options.outputDir, source, options.type);
    }
    return files;
}

// The filter chain already yields 1920x1080, so the size given after it has nothing left to
// stretch. A 1080x1920 source becomes about 607x1080 in the middle, with black bars at the sides.
// The output check and the quarter turns in convertFile count on this fixed size.
ToolStep convertFormStep(const QString& input, const QString& output)
{
    return {Tool::Ffmpeg,
            {QStringLiteral("-i"),
             input,
             QStringLiteral("-c:v"),
             QStringLiteral("libx264"),
             QStringLiteral("-profile:v"),
             QStringLiteral("high"),
             QStringLiteral("-level:v"),
             QStringLiteral("4.0"),
             QStringLiteral("-pix_fmt"),
             QStringLiteral("yuv420p"),
             QStringLiteral("-vf"),
             fitFrameFilter(1920, 1080),
             QStringLiteral("-s"),
             QStringLiteral("1920x1080"),
             QStringLiteral("-aspect"),
             QStringLiteral("16:9"),
             QStringLiteral("-ar"),
             QStringLiteral("44100"),
             QStringLiteral("-ac"),
             QStringLiteral("1"),
             QStringLiteral("-b:a"),
             QStringLiteral("192k"),
             QStringLiteral("-f"),
             QStringLiteral("mp4"),
             output,
             QStringLiteral("-y")},
            step::VideoForm};
}

// The paths are made absolute first, so that the identities, the journal and the workers all speak
// of the same files. The totals wait until runPerInput has returned.
JobReport Lister_ConvertFiles(const ConvertOptions& options, JobContext& context)
{
    JobReport report;
    report.title = ConverterCaption;
    // Only an MP3 is levelled to a target; a video's sound keeps the usual warning.
    if (options.type == QLatin1String("mp3"))
        report.peakCeiling = options.level.peakCeiling();
    report.successText = QStringLiteral("Готово!");
    const QStringList sources = absolutePaths(options.sources);
    report.journalLines = sources;
    const int n = int(sources.size());
    report.total = n;

    const InputIdentities inputs(sources);
    OutputDelivery delivery(inputs, options.keepExisting);
    QStringList workedOn(n);
    // Taking data() once detaches the list before the workers start. Each then writes only the
    // slot of its own index, so the slots need no lock, but the list must not be resized until
    // runPerInput returns.
    QString* const workedOnBy = workedOn.data(); // written from the workers, no detach there
    PerInputOptions perInput;
    const double imageSeconds = options.imageSeconds.toDouble();
    // A still picture has no length of its own, so the runner is given the one asked for, 5.0 for
    // "5"; other sources get -1, as their length is not known here.
    perInput.knownSeconds = [imageSeconds](const QString& input) {
        return isPicture(input) ? imageSeconds : -1.0;
    };
    const QList<bool> made = runPerInput(
        context, report, sources,
        [&](InputWork& work) {
            return convertFile(work,
                               ConvertWork{options, inputs, delivery, workedOnBy[work.index]});
        },
        perInput);
    // With three sources converted and two of them sharing a name, made counts three but two files
    // remain, so done becomes 2.
    report.files = delivery.files();
    report.outputs = delivery.outputs();
    // Files that exist at the end: a later source of the same name replaced one.
    report.done = std::min(int(made.count(true)), int(report.files.size()));
    report.notices += delivery.replacements();
    // The caption ends on the last file of the list, whatever finished last.
    for (auto file = workedOn.crbegin(); file != workedOn.crend(); ++file) {
        // Empty slots belong to sources that were refused or never reached; the caption then falls
        // to the nearest earlier one.
        if (!file->isEmpty()) {
            context.Caption(*file);
            break;
        }
    }
    // The files, counts and notices are already filled in, so stopped() receives a report of what
    // was delivered before the stop.
    if (context.cancelled())
        return stopped(report);
    context.Status(QString(), 0, 0);
    return report;
}

JobDefinition convertJob()
{
    JobDefinition job;
    job.command = QStringLiteral("convert");
    job.caption = ConverterCaption;
    job.summary = QStringLiteral("перевести каждый файл в MP3 (только звук) или в MP4");
    job.options = {
        {QStringLiteral("to"),
         QStringLiteral("mp3|mp4"),
         QStringLiteral("во что переводить: mp3 — только звук, mp4 — видео"),
         false,
         {},
         [](const QString& value) {
             return isType(value)
                        ? QString()
                        : QStringLiteral("неверный формат: %1 (нужно mp3 или mp4)").arg(value);
         }},
        {QStringLiteral("image-seconds"), QStringLiteral("СЕКУНДЫ"),
         QStringLiteral("сколько секунд показывать каждую картинку"), false,
         [](const AppSettings& settings) { return settings.convertImageSeconds; },
         pictureSecondsProblem},
        {QStringLiteral("rotate"), QStringLiteral("0|90|180|270"),
         QStringLiteral("повернуть видео по часовой стрелке на столько градусов"), false,
         [](const AppSettings&) { return QStringLiteral("0"); }, rotationCheck},
        {QStringLiteral("out-dir"), QStringLiteral("ПАПКА"),
         QStringLiteral("существующая папка для результатов"), false,
         [](const AppSettings& settings) { return settings.convertOutputDir; }},
        loudnessOption(),
        keepExistingOption(),
    };
    // Files converted one by one meet no other: nothing to trim for.
    job.options += levelOptions(false, false);
    job.prepare = [](const JobRequest& request) {
        ConvertOptions options;
        options.type = request.value(QStringLiteral("to"));
        options.outputDir = request.value(QStringLiteral("out-dir"));
        options.imageSeconds = request.value(QStringLiteral("image-seconds"));
        // rotationIndex gives -1 for text outside its four values, and max turns that into 0, no
        // turn: "90" gives 1, "45" gives 0.
        options.rotation = std::max(0, rotationIndex(request.value(QStringLiteral("rotate"))));
        options.sources = request.files;
        options.loudness = request.flag(LoudnessOption);
        options.keepExisting = request.flag(KeepExistingOption);
        options.level = levelTargetsOf(request);
        PreparedJob prepared;
        prepared.refusal = checkConvertInputs(options);
        prepared.subject = isType(options.type) ? options.outputDir : options.type;
        // With keepExisting an output takes a numbered name instead of replacing a file, so there
        // is nothing to list.
        if (prepared.refusal.isEmpty() && !options.keepExisting)
            prepared.existing = existingOutputs(convertOutputFiles(options), options.sources);
        // Captured by copy: the local options are gone by the time the pipeline runs.
        prepared.pipeline = [options](JobContext& context) {
            return Lister_ConvertFiles(options, context);
        };
        return prepared;
    };
    return job;
}

} // namespace tarvo
