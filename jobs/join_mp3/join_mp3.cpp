#include "jobs/join_mp3/join_mp3.h"

#include "jobs/common/concat_list.h"
#include "jobs/common/loudness_check.h"
#include "jobs/common/loudness_level.h"
#include "jobs/common/mp3_form.h"
#include "jobs/common/output_check.h"
#include "jobs/common/output_names.h"
#include "jobs/common/peak_check.h"
#include "jobs/common/prepared_form.h"
#include "jobs/engine/delivery.h"
#include "jobs/engine/per_input_runner.h"
#include "jobs/join_mp3/join_pauses.h"
#include "services/media_probe.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <future>

namespace tarvo
{

namespace
{

// The text after the last "/" or "\".
QString namePart(const QString& path)
{
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The source's track file: a copy when it is already in the common form and its frames
// decode clean, otherwise a conversion; then levelled and checked against the source.
// Trimmed, its silence is cut to none at either end: the typed pause alone parts two tracks.
bool prepareTrack(InputWork& work, const QString& trackFile, const LevelTargets& level,
                  PreparedFacts& prepared)
{
    JobContext& context = work.context;
    const SilenceTrim trim{level.trimGap >= 0 ? 0.0 : -1.0, level.cutInner};
    const auto probe = [&work] {
        probeInput(work);
        return work.facts;
    };
    if (level.byLoudness())
        return preparedAtLoudness(context, work.report, work.input, trackFile, level.commercial,
                                  level.ceiling, prepared, probe, nullptr, trim);
    return preparedByMp3gain(context, work.report, work.input, trackFile, LevelGain, true, prepared,
                             probe, nullptr, trim);
}

// The pause between each two trimmed tracks made of whole silent frames of `silent`, so
// that it is the typed pause from sound to sound: written beside it, one a joint, and named
// in `buffer` in place of the pause file (left out where the joint needs none). False with
// a failure in the report when one cannot be written.
bool fitPauses(JobReport& report, const QString& silent, double pause,
               const QStringList& trackFiles, const QList<SoundBounds>& bounds, QStringList& buffer,
               ExpectedOutput& expected)
{
    QStringList fitted;
    for (qsizetype k = 0; k < trackFiles.size(); ++k) {
        fitted << trackFiles.at(k);
        if (k + 1 == trackFiles.size())
            break;
        const int frames = pauseFrames(pause, jointSilence(trackFiles.at(k), bounds.at(k),
                                                           trackFiles.at(k + 1), bounds.at(k + 1)));
        if (frames == 0)
            continue;
        const QString joint = silent.chopped(4) + QStringLiteral("%1.mp3").arg(k);
        QString error;
        if (!writePauseFrames(silent, joint, frames, &error)) {
            addFailure(report, joint, step::Pause, -1, error);
            return false;
        }
        fitted << joint;
        expected.add(pauseFramesSeconds(frames), PartMaking::Copied);
    }
    buffer = fitted;
    return true;
}

} // namespace

QString joinPauseProblem(const QString& text)
{
    static const QRegularExpression pause(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    const double seconds = text.toDouble();
    if (pause.match(text).hasMatch() && seconds >= ShortestJoinPause && seconds <= LongestJoinPause)
        return {};
    return QStringLiteral("неверная длина паузы: %1 (нужно число секунд от 0.1 до 3600, "
                          "например 1.5)")
        .arg(text);
}

QString checkJoinInputs(const JoinMp3Options& options)
{
    return outputDirProblem(options.outputDir);
}

QString joinOutputFile(const JoinMp3Options& options)
{
    return stampedOutputFile(options.outputDir, options.baseName, options.stamp,
                             QStringLiteral("mp3"));
}

QString joinTags(const QStringList& sources, QStringList* notices)
{
    QStringList lines;
    for (const QString& source : sources)
        lines << namePart(source) + QStringLiteral("\r\n");
    // Escaping goes character by character, so the argument's size is the sum of its lines'.
    const auto argumentBytes = [](const QString& text) {
        return escapedTagText(text).toUtf8().size();
    };
    QList<qsizetype> sizes;
    qsizetype total = 0;
    for (const QString& line : lines) {
        sizes << argumentBytes(line);
        total += sizes.last();
    }
    if (total <= MaxToolArgumentBytes)
        return lines.join(QString());

    // Past the limit mid3v2 would not start at all and the finished join would be lost:
    // the list gives way instead.
    const int count = int(lines.size());
    const auto leftOutLine = [](int leftOut) {
        return QStringLiteral("… не вошло в список имён: %1\r\n").arg(leftOut);
    };
    int kept = 0;
    qsizetype used = 0;
    while (used + sizes.at(kept) + argumentBytes(leftOutLine(count - kept - 1)) <=
           MaxToolArgumentBytes) {
        used += sizes.at(kept);
        ++kept;
    }
    if (notices)
        *notices << QStringLiteral("Тег итогового файла вмещает не все имена: записано %1 из %2, "
                                   "не вошло %3.")
                        .arg(kept)
                        .arg(count)
                        .arg(count - kept);
    return QStringList(lines.mid(0, kept)).join(QString()) + leftOutLine(count - kept);
}

QString escapedTagText(const QString& text)
{
    // mid3v2 reads the value twice: first as a backslash escape sequence, then split at
    // unescaped ":". A backslash must survive both, a colon only the second.
    QString escaped;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\\\\\");
        else if (c == QLatin1Char(':'))
            escaped += QStringLiteral("\\:");
        else
            escaped += c;
    }
    return escaped;
}

ToolStep silenceStep(const QString& seconds, const QString& output)
{
    // "mono", not "1": layout mask 1 (front left only) is encoded as stereo by libmp3lame,
    // and the join would then mix mono and stereo frames.
    return {Tool::Ffmpeg,
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("anullsrc=channel_layout=mono:sample_rate=44100"),
             QStringLiteral("-b:a"), QStringLiteral("192k"), QStringLiteral("-t"), seconds, output,
             QStringLiteral("-y")},
            step::Pause};
}

ToolStep tagStep(const QString& tags, const QString& file)
{
    return {Tool::Mid3v2,
            {QStringLiteral("-e"), QStringLiteral("--USLT"), escapedTagText(tags), file},
            step::Tag};
}

JobReport Convert(const JoinMp3Options& options, JobContext& context)
{
    JobReport report;
    report.title = JoinMp3Caption;
    report.peakCeiling = options.level.peakCeiling();
    const QStringList sources = absolutePaths(options.sources);
    report.journalLines = sources;
    const int n = int(sources.size());
    if (n == 0)
        return report;
    report.total = 1;
    const QString outputFile = joinOutputFile(options);

    const QString temp = jobTempFolder(context, report);
    if (temp.isEmpty())
        return report;
    const QString silent = temp + QStringLiteral("silent.mp3");
    QStringList buffer;
    QStringList trackFiles;
    for (int k = 0; k < n; ++k) {
        trackFiles << temp + QStringLiteral("track%1.mp3").arg(k);
        buffer << trackFiles.last();
        if (k < n - 1)
            buffer << silent;
    }

    // The pause needs no track: with more than one worker it is made while they are
    // prepared, on a thread of its own (the pools may all be busy with the job itself);
    // with one worker, after them, as everything else. With one source no pause is
    // joined, so none is made (its text may be unusable). It is checked once against its
    // length; the join then copies it between the tracks.
    MediaFacts pauseFacts;
    const auto makePause = [&options, &silent, &pauseFacts](JobContext pauseContext,
                                                            JobReport& pauseReport) {
        bool number = false;
        const double seconds = options.pause.toDouble(&number);
        pauseContext.setTimeBoundMs(toolTimeBoundMs(number ? seconds : -1));
        const QString pause = QStringLiteral("пауза %1 с").arg(options.pause);
        return runStep(pauseContext, pauseReport, pause, silenceStep(options.pause, silent)) &&
               checkOutput(pauseContext, pauseReport, pause, silent,
                           ExpectedOutput::mp3().add(number ? seconds : -1, PartMaking::Encoded),
                           &pauseFacts);
    };
    const bool pauseAside = n > 1 && workerCount(context.workers()) > 1;
    JobReport pauseReport;
    std::future<bool> pauseAhead;
    if (pauseAside)
        pauseAhead = std::async(std::launch::async, makePause, context, std::ref(pauseReport));

    // The tracks' lengths as their checks found them: what the join copies.
    QList<MediaLength> lengths(n);
    MediaLength* const lengthOf = lengths.data(); // written from the workers, no detach there
    // Levelled to a target, how loud each track measured: the join lies between them.
    QList<double> levels(n, std::nan(""));
    double* const levelOf = levels.data();
    // Trimmed, where each track's sound lies: the pauses are fitted to it.
    QList<SoundBounds> bounds(n);
    SoundBounds* const boundsOf = bounds.data();
    PerInputOptions perInput;
    perInput.progressTotal = n + 1;
    perInput.probeLength = false; // probed only when prepared here, not from the cache
    const QList<bool> made = runPerInput(
        context, report, sources,
        [&](InputWork& work) {
            work.context.Status(QStringLiteral("Смотрю информацию о формате файла ") + work.input,
                                -1, -1);
            PreparedFacts prepared;
            if (!prepareTrack(work, trackFiles.at(work.index), options.level, prepared))
                return false;
            lengthOf[work.index] = prepared.prepared.length;
            boundsOf[work.index] = prepared.prepared.sound;
            if (prepared.level)
                levelOf[work.index] = prepared.level->made.integrated;
            return true;
        },
        perInput);
    // A broadcast missing a track is worse than none: every source must be ready.
    const bool tracksReady =
        !context.cancelled() && report.failures.isEmpty() && !made.contains(false);
    if (tracksReady)
        context.Status(QStringLiteral("Собираю итоговый трек"), n, n + 1);
    // Waited for on every way out: the job's files must not change after it ends.
    const bool pauseReady = !pauseAside || pauseAhead.get();
    if (context.cancelled())
        return stopped(report);
    if (!tracksReady)
        return report;
    if (!pauseReady) {
        report.failures += pauseReport.failures;
        return report;
    }
    // What the join is meant to play: its tracks as checked against their sources and the
    // pause between each two, all copied as they are.
    ExpectedOutput expected = ExpectedOutput::mp3();
    for (const MediaLength& length : lengths)
        expected.add(length, PartMaking::Copied);
    // The final steps read every track: bounded by their total length.
    context.setTimeBoundMs(toolTimeBoundMs(expected.lengthKnown ? expected.seconds : -1));

    const QString listFile = temp + QStringLiteral("concat.txt");
    const bool trimmed = options.level.trimGap >= 0;
    if (n > 1 && !pauseAside && !makePause(context, report))
        return context.cancelled() ? stopped(report) : report;
    // Trimmed, the list names the pauses fitted to each joint, made from the pause file.
    if (trimmed) {
        if (n > 1 && !fitPauses(report, silent, options.pause.toDouble(), trackFiles, bounds,
                                buffer, expected))
            return report;
        if (n == 1)
            buffer = trackFiles;
    }
    QString error;
    if (!writeConcatList(listFile, buffer, &error)) {
        addFailure(report, listFile, step::Join, -1, error);
        return report;
    }

    // The tools write only in the temporary folder; the result reaches the output folder
    // once it is checked.
    const QString joined = temp + QStringLiteral("joined.mp3");
    if (n > 1 && !trimmed)
        expected.add(pauseFacts.length, PartMaking::Copied, n - 1);
    ToolRun tagRun;
    MadeOutput output;
    MediaFacts joinedFacts;
    // Tracks levelled to a target are joined as they are: a level over the whole would
    // undo them.
    const bool byLoudness = options.level.byLoudness();
    ToolRun levelRun;
    bool joinMade =
        runStep(context, report, outputFile, concatJoinStep(listFile, joined)) &&
        (byLoudness || runStep(context, report, outputFile, levelStep(joined), &levelRun)) &&
        runStep(context, report, outputFile, tagStep(joinTags(sources, &report.notices), joined),
                &tagRun) &&
        checkOutput(context, report, outputFile, joined, expected, &joinedFacts);
    output.seconds = joinedFacts.length.seconds;
    if (joinMade && byLoudness) {
        const auto [quietest, loudest] = levelRange(levels);
        joinMade = checkJoinedLoudness(context, report, outputFile, joined, quietest, loudest,
                                       options.level.ceiling, &output.loudness);
    } else if (joinMade) {
        // mp3gain's gain over the whole: its peak is known before it is delivered.
        if (const auto level =
                checkMp3gainLevel(context, report, outputFile, joined, levelRun.output))
            report.notices << mp3gainNotices(outputFile, *level);
        if (options.loudness)
            output.loudness = measureOutputLoudness(context, report, outputFile, joined);
    }
    return deliverOnlyOutput(context, report, joined, outputFile, InputIdentities(sources),
                             joinMade, tagRun.output, output);
}

JobDefinition joinMp3Job()
{
    JobDefinition job;
    job.command = QStringLiteral("join");
    job.caption = JoinMp3Caption;
    job.summary = QStringLiteral("склеить файлы в один MP3 с паузами между ними");
    job.options = {
        {QStringLiteral("pause"), QStringLiteral("СЕКУНДЫ"),
         QStringLiteral("длина паузы между треками, например 1.5"), false,
         [](const AppSettings& settings) { return settings.joinPause; }, joinPauseProblem},
        {QStringLiteral("out-dir"), QStringLiteral("ПАПКА"),
         QStringLiteral("существующая папка для результата"), false,
         [](const AppSettings& settings) { return settings.joinOutputDir; }},
        {QStringLiteral("name"), QStringLiteral("ИМЯ"),
         QStringLiteral("начало имени результата: ИМЯ_ггггММддччммсс.mp3"), false,
         [](const AppSettings& settings) { return settings.joinBaseName; }},
        loudnessOption(),
    };
    job.options += levelOptions(false);
    job.prepare = [](const JobRequest& request) {
        JoinMp3Options options;
        options.outputDir = request.value(QStringLiteral("out-dir"));
        options.baseName = request.value(QStringLiteral("name"));
        options.pause = request.value(QStringLiteral("pause"));
        options.sources = request.files;
        options.stamp = request.stamp;
        options.loudness = request.flag(LoudnessOption);
        options.level = levelTargetsOf(request);
        PreparedJob prepared;
        prepared.refusal = checkJoinInputs(options);
        prepared.subject = options.outputDir;
        prepared.pipeline = [options](JobContext& context) { return Convert(options, context); };
        return prepared;
    };
    return job;
}

} // namespace tarvo
