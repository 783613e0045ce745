#include "jobs/join_mp3/join_mp3.h"

#include "jobs/engine/staged_output.h"
#include "jobs/engine/tool_steps.h"
#include "services/media_probe.h"

#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <numeric>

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

// The source's track file: a copy when it is already in the common form, otherwise a
// conversion; then levelled.
bool prepareTrack(JobContext& context, JobReport& report, const QString& source,
                  const QString& trackFile)
{
    const bool made =
        isActualBitrate(source, context.runner())
            ? copyStep(context, report, source, trackFile)
            : runStep(context, report, source, step::Convert, QStringLiteral("ffmpeg"),
                      commonMp3Arguments(source, trackFile), trackFile);
    return made && runStep(context, report, source, step::Level, QStringLiteral("mp3gain"),
                           mp3gainArguments(trackFile));
}

} // namespace

QString checkJoinInputs(const JoinMp3Options& options)
{
    if (options.outputDir.isEmpty() || !QFileInfo(options.outputDir).isDir())
        return QStringLiteral("Укажите существующую директорию выгрузки");
    return {};
}

QString joinOutputFile(const JoinMp3Options& options)
{
    const QString name = options.baseName + QLatin1Char('_') +
                         options.stamp.toString(QStringLiteral("yyyyMMddHHmmss")) +
                         QStringLiteral(".mp3");
    return QFileInfo(joinPath(options.outputDir, name)).absoluteFilePath();
}

QString joinTags(const QStringList& sources)
{
    QString tags;
    for (const QString& source : sources)
        tags += namePart(source) + QStringLiteral("\r\n");
    return tags;
}

QStringList silenceArguments(const QString& seconds, const QString& output)
{
    // "mono", not "1": layout mask 1 (front left only) is encoded as stereo by libmp3lame,
    // and the join would then mix mono and stereo frames.
    return {QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("anullsrc=channel_layout=mono:sample_rate=44100"),
            QStringLiteral("-b:a"),
            QStringLiteral("192k"),
            QStringLiteral("-t"),
            seconds,
            output,
            QStringLiteral("-y")};
}

JobReport Convert(const JoinMp3Options& options, JobContext& context)
{
    JobReport report;
    report.title = JoinMp3Caption;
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

    // Sources are independent of each other, so they are prepared side by side on every
    // core; their failures are gathered in source order afterwards.
    QList<JobReport> parts(n);
    JobReport* const part = parts.data(); // no detach from the workers
    QList<int> positions(n);
    std::iota(positions.begin(), positions.end(), 0);
    QMutex statusLock;
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    QtConcurrent::blockingMap(&pool, positions, [&](int k) {
        if (context.cancelled())
            return;
        const QString& p = sources.at(k);
        {
            const QMutexLocker lock(&statusLock);
            context.Status(QStringLiteral("Работаю с файлом: ") + p, k, n);
            context.Status(QStringLiteral("Смотрю информацию о формате файла ") + p, k, n);
        }
        prepareTrack(context, part[k], p, trackFiles.at(k));
    });
    if (context.cancelled())
        return stopped(report);
    for (const JobReport& prepared : parts)
        report.failures += prepared.failures;
    // A broadcast missing a track is worse than none: every source must be ready.
    if (!report.failures.isEmpty())
        return report;

    const QString listFile = temp + QStringLiteral("veskinput.txt");
    QString error;
    if (!writeConcatList(listFile, buffer, &error)) {
        addFailure(report, listFile, step::Join, -1, error);
        return report;
    }
    context.Status(QStringLiteral("Собираю итоговый трек"), -1, -1);
    if (!runStep(context, report, QStringLiteral("пауза %1 с").arg(options.pause), step::Pause,
                 QStringLiteral("ffmpeg"), silenceArguments(options.pause, silent), silent))
        return context.cancelled() ? stopped(report) : report;

    StagedOutput output(outputFile);
    if (!output.open(&error)) {
        addFailure(report, outputFile, step::Deliver, -1, error);
        return report;
    }
    ToolRun tagRun;
    const bool joined =
        runStep(context, report, outputFile, step::Join, QStringLiteral("ffmpeg"),
                concatJoinArguments(listFile, output.path()), output.path()) &&
        runStep(context, report, outputFile, step::Level, QStringLiteral("mp3gain"),
                mp3gainArguments(output.path())) &&
        runStep(context, report, outputFile, step::Tag, QStringLiteral("mid3v2"),
                {QStringLiteral("--USLT"), joinTags(sources), output.path()}, QString(), &tagRun);
    if (!joined)
        return context.cancelled() ? stopped(report) : report;
    if (context.cancelled())
        return stopped(report);
    if (!output.commit(&error)) {
        addFailure(report, outputFile, step::Deliver, -1, error);
        return report;
    }
    report.files << outputFile;
    report.done = 1;
    report.note = tagRun.output.trimmed();
    context.Status(report.note, 0, 0);
    return report;
}

} // namespace tarvo
