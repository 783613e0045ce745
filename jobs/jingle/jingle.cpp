/*
 * Puts one jingle in front of each commercial and delivers an MP3 for every commercial that passes
 * its checks. jingleJob turns a request into JingleOptions, has them checked and hands back a
 * pipeline that calls Jingle_Convert. The jingle is prepared first and alone, because its levelled
 * copy and its measured facts go into every join; if that fails, no commercial is started.
 * runPerInput then calls buildCommercial for each commercial, which prepares it, joins it to the
 * jingle, checks the result and delivers it. These calls share the jingle's copy and facts, the
 * input identities and one OutputDelivery.
 */
#include "jobs/jingle/jingle.h"

#include "jobs/common/concat_list.h"
#include "jobs/common/existing_outputs.h"
#include "jobs/common/loudness_check.h"
#include "jobs/common/loudness_level.h"
#include "jobs/common/mp3_form.h"
#include "jobs/common/output_check.h"
#include "jobs/common/output_names.h"
#include "jobs/common/peak_check.h"
#include "jobs/common/prepared_form.h"
#include "jobs/engine/output_delivery.h"
#include "jobs/engine/per_input_runner.h"
#include "services/media_probe.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tarvo
{

QString checkJingleInputs(const JingleOptions& options)
{
    if (const QString problem = outputDirProblem(options.outputDir); !problem.isEmpty())
        return problem;
    if (options.jingleFile.isEmpty() || !QFileInfo(options.jingleFile).isFile())
        return QStringLiteral("Файл джингла не найден");
    return {};
}

// The source's extension stays in the name: spot.wav gives jingle_spot.wav_.mp3 and spot.mp3 gives
// jingle_spot.mp3_.mp3, so the two do not collide. Files of the same full name from different
// folders do.
QString jingleOutputFile(const QString& outputDir, const QString& source)
{
    const QString name =
        QStringLiteral("jingle_") + QFileInfo(source).fileName() + QStringLiteral("_.mp3");
    return QFileInfo(joinPath(outputDir, name)).absoluteFilePath();
}

namespace
{

// `source` converted to the common MP3 form and levelled into `copy` (always converted,
// never copied) and checked against the source's facts, which `probe` tells; or taken from
// the cache. Its steps' bound follows the source's length.
bool preparedLevelled(JobContext& context, JobReport& report, const QString& source,
                      const QString& copy, const LevelTargets& level, PreparedFacts& prepared,
                      const std::function<MediaFacts()>& probe)
{
    // Two ways to level: to a loudness target with a peak ceiling, or by mp3gain. The same choice
    // decides later in buildCommercial whether the joined file is levelled again, so both must ask
    // byLoudness().
    if (level.byLoudness())
        return preparedAtLoudness(
            context, report, source, copy, level.commercial, level.ceiling, prepared,
            [&] {
                const MediaFacts facts = probe();
                // The bound is set inside the probe because the source's length is first known
                // here.
                context.setTimeBoundMs(toolTimeBoundMs(facts.length.seconds));
                return facts;
            },
            nullptr, level.silenceTrim());
    return preparedByMp3gain(
        context, report, source, copy, LevelGain, false, prepared,
        [&] {
            const MediaFacts facts = probe();
            context.setTimeBoundMs(toolTimeBoundMs(facts.length.seconds));
            return facts;
        },
        nullptr, level.silenceTrim());
}

// The commercial in the common form, levelled, after the jingle, levelled again: checked
// against the jingle and the commercial as their own checks found them.
bool buildCommercial(InputWork& work, const QString& jingleCopy, const PreparedFacts& jingle,
                     const QString& outputFile, OutputDelivery& delivery,
                     const InputIdentities& inputs, const JingleOptions& options)
{
    const MediaLength& jingleLength = jingle.prepared.length;
    const LevelTargets& level = options.level;
    JobContext& context = work.context;
    JobReport& report = work.report;
    const QString& source = work.input;
    // Found before any tool runs: the jingle or a commercial may stand at the output name.
    if (const QString reason = replacesInput(outputFile, inputs); !reason.isEmpty()) {
        addFailure(report, source, step::Check, -1, reason);
        return false;
    }
    // These names are the same for every commercial, so work.folder must belong to this input
    // alone: commercials prepared side by side would otherwise overwrite each other's parts.
    const QString commercialCopy = work.folder + QStringLiteral("commercial.mp3");
    const QString listFile = work.folder + QStringLiteral("concat.txt");
    const QString jingled = work.folder + QStringLiteral("jingled.mp3");
    PreparedFacts commercial;
    if (!preparedLevelled(context, report, source, commercialCopy, level, commercial, [&work] {
            probeInput(work);
            return work.facts;
        }))
        return false;
    // Both parts count as copied, since the join takes their frames without encoding them again. A
    // 5 second jingle and a 30 second commercial should give about 35 seconds.
    ExpectedOutput expected = ExpectedOutput::mp3()
                                  .add(jingleLength, PartMaking::Copied)
                                  .add(commercial.prepared.length, PartMaking::Copied);
    // From here the tools read the whole join, so the bound set for the commercial alone would be
    // too short. An unknown length is passed on as -1.
    context.setTimeBoundMs(toolTimeBoundMs(expected.lengthKnown ? expected.seconds : -1));
    QString error;
    if (!writeConcatList(listFile, {jingleCopy, commercialCopy}, &error)) {
        addFailure(report, source, step::Join, -1, error);
        return false;
    }
    MadeOutput made;
    MediaFacts jingledFacts;
    // Both parts levelled to the target are joined as they are.
    ToolRun levelRun;
    // The order matters: mp3gain changes the joined file in place, so the output check comes after
    // it and sees the file that will be delivered. The first step that fails ends the chain, and
    // levelRun keeps mp3gain's output for the peak check below.
    if (!runStep(context, report, source, concatJoinStep(listFile, jingled)) ||
        (!level.byLoudness() && !runStep(context, report, source, levelStep(jingled), &levelRun)) ||
        !checkOutput(context, report, source, jingled, expected, &jingledFacts) ||
        context.cancelled())
        return false;
    made.seconds = jingledFacts.length.seconds;
    if (level.byLoudness()) {
        // A part without a measured level goes in as NaN rather than as a number that would pass
        // for a loudness. With the jingle at -23.2 and the commercial at -22.8, the join is
        // expected to lie between those two.
        const auto [quietest, loudest] =
            levelRange({jingle.level ? jingle.level->made.integrated : std::nan(""),
                        commercial.level ? commercial.level->made.integrated : std::nan("")});
        if (!checkJoinedLoudness(context, report, source, jingled, quietest, loudest, level.ceiling,
                                 &made.loudness))
            return false;
    } else {
        // mp3gain's gain over the whole: its peak is known before it is delivered.
        if (const auto peak = checkMp3gainLevel(context, report, source, jingled, levelRun.output))
            report.notices << mp3gainNotices(outputFile, *peak);
        // In this branch the loudness is only recorded with the output; unlike the check against
        // the target above, it does not hold back delivery.
        if (options.loudness)
            made.loudness = measureOutputLoudness(context, report, source, jingled);
    }
    // Delivery comes last, so a commercial that failed an earlier step leaves nothing at
    // outputFile. A stop during delivery returns false without a failure entry.
    if (!delivery.deliver(work.index, source, jingled, outputFile, context, &error, made)) {
        if (!context.cancelled())
            addFailure(report, source, step::Deliver, -1, error);
        return false;
    }
    return true;
}

} // namespace

JobReport Jingle_Convert(const JingleOptions& options, JobContext& context)
{
    JobReport report;
    report.title = JingleCaption;
    report.peakCeiling = options.level.peakCeiling();
    const QStringList commercials = absolutePaths(options.commercials);
    report.journalLines = commercials;
    const int n = int(commercials.size());
    report.total = n;

    const QString temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return report;
    const QString jingle = QFileInfo(options.jingleFile).absoluteFilePath();
    const QString jingleCopy = temp + QStringLiteral("jingle.mp3");
    // Every commercial needs the jingle: it is made once, before them.
    if (!checkInputStep(report, jingle))
        return report;
    // Preparing the jingle sets a time bound from the jingle's length. That is done on a copy, not
    // on the context handed to the commercials.
    JobContext jingleContext = context;
    PreparedFacts jingleFacts;
    JobReport jinglePrepared;
    const bool jingleReady = preparedLevelled(
        jingleContext, jinglePrepared, jingle, jingleCopy, options.level, jingleFacts,
        [&] { return probeMediaFacts(jingle, jingleContext.runner()); });
    // The jingle's preparation writes to a report of its own, and just these four lists are
    // carried over, before the result is looked at, so that a failure is shown as well. Anything
    // else the preparation comes to record has to be added here.
    report.failures += jinglePrepared.failures;
    report.notices += jinglePrepared.notices;
    report.preparedInputs += jinglePrepared.preparedInputs;
    report.cachedInputs += jinglePrepared.cachedInputs;
    if (!jingleReady)
        return context.cancelled() ? stopped(report) : report;

    // The jingle is listed with the commercials so that an output that would land on the jingle
    // file is refused too.
    const InputIdentities inputs(commercials + QStringList{jingle});
    OutputDelivery delivery(inputs, options.keepExisting);
    PerInputOptions perInput;
    // The length is probed in buildCommercial instead, through the probe given to
    // preparedLevelled, so a commercial taken from the cache need not be probed at all.
    perInput.probeLength = false;
    const QList<bool> made = runPerInput(
        context, report, commercials,
        [&](InputWork& work) {
            // Several commercials may be in here at once. The jingle's copy and facts are complete
            // by now and are only read.
            return buildCommercial(work, jingleCopy, jingleFacts,
                                   jingleOutputFile(options.outputDir, work.input), delivery,
                                   inputs, options);
        },
        perInput);
    // Filled in before the stop is looked at, so a stopped job still lists the files it had
    // already delivered.
    report.files = delivery.files();
    report.outputs = delivery.outputs();
    // Files that exist at the end: a later commercial of the same name replaced one.
    report.done = std::min(int(made.count(true)), int(report.files.size()));
    report.notices += delivery.replacements();
    if (context.cancelled())
        return stopped(report);
    context.Status(QString(), 0, 0);
    return report;
}

JobDefinition jingleJob()
{
    JobDefinition job;
    job.command = QStringLiteral("jingle");
    job.caption = JingleCaption;
    job.summary = QStringLiteral("поставить джингл перед каждым роликом, по MP3 на ролик");
    job.options = {
        {QStringLiteral("jingle"), QStringLiteral("ФАЙЛ"), QStringLiteral("файл джингла"), false,
         [](const AppSettings& settings) { return settings.jingleFile; }},
        {QStringLiteral("out-dir"), QStringLiteral("ПАПКА"),
         QStringLiteral("существующая папка для результатов"), false,
         [](const AppSettings& settings) { return settings.jingleOutputDir; }},
        loudnessOption(),
        keepExistingOption(),
    };
    job.options += levelOptions(false);
    // Only reads the request and checks it; no tool runs until the pipeline is called.
    job.prepare = [](const JobRequest& request) {
        JingleOptions options;
        options.jingleFile = request.value(QStringLiteral("jingle"));
        options.outputDir = request.value(QStringLiteral("out-dir"));
        options.commercials = request.files;
        options.loudness = request.flag(LoudnessOption);
        options.keepExisting = request.flag(KeepExistingOption);
        options.level = levelTargetsOf(request);
        PreparedJob prepared;
        prepared.refusal = checkJingleInputs(options);
        // Follows the order of checkJingleInputs: a missing output folder is the subject before
        // the jingle is.
        prepared.subject =
            QFileInfo(options.outputDir).isDir() ? options.jingleFile : options.outputDir;
        // Existing files matter only when the job can run and would replace them; with
        // keepExisting the outputs take numbered names instead.
        if (prepared.refusal.isEmpty() && !options.keepExisting) {
            QStringList outputs;
            for (const QString& commercial : options.commercials)
                outputs << jingleOutputFile(options.outputDir, commercial);
            prepared.existing =
                existingOutputs(outputs, options.commercials + QStringList{options.jingleFile});
        }
        // The options are captured by value because the pipeline is called after this function has
        // returned.
        prepared.pipeline = [options](JobContext& context) {
            return Jingle_Convert(options, context);
        };
        return prepared;
    };
    return job;
}

} // namespace tarvo
