#include "jobs/engine/delivery.h"
#include "jobs/engine/per_input_runner.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/zip/zip_assembly.h"
#include "jobs/rotation/zip/zip_listing.h"
#include "services/folders.h"
#include "services/media_probe.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <future>

namespace tarvo
{

namespace
{

// Contiguous runs of the files, about equal in bytes, one per worker: each is packed by a
// zip run of its own and the archives joined after, which is the archive one run makes.
struct PackingGroup {
    QStringList files;
    qint64 bytes = 0;
};

QList<PackingGroup> packingGroups(const QStringList& files, const QList<qint64>& sizes,
                                  qint64 total, int workers)
{
    // Past 2 GiB the archive may need ZIP64, which the joining does not write.
    constexpr qint64 JoinedAtMost = qint64(2) << 30;
    const int groups = total > JoinedAtMost ? 1 : std::min<int>(workers, files.size());
    QList<PackingGroup> grouped(std::max(1, groups));
    qint64 packed = 0;
    int group = 0;
    for (int k = 0; k < files.size(); ++k) {
        // Move on once this group holds its share, leaving a file for each group after it.
        if (group + 1 < grouped.size() && !grouped[group].files.isEmpty() &&
            (packed >= total * (group + 1) / grouped.size() ||
             files.size() - k <= grouped.size() - 1 - group))
            ++group;
        grouped[group].files << files.at(k);
        grouped[group].bytes += sizes.at(k);
        packed += sizes.at(k);
    }
    return grouped;
}

} // namespace

bool Directoty_ZIPing(const QStringList& files, const QString& OutputFile, JobContext& context,
                      JobReport& report)
{
    QList<qint64> sizes;
    qint64 total = 0;
    for (const QString& file : files) {
        sizes << QFileInfo(file).size();
        total += sizes.back();
    }
    const QList<PackingGroup> groups =
        packingGroups(files, sizes, total, workerCount(context.workers()));

    // The files named one by one, in play order: zip stores them in the order given, and a
    // player that plays an unpacked stick in directory order plays that order.
    QStringList archives;
    for (int k = 0; k < groups.size(); ++k)
        archives << (k == 0 ? OutputFile : OutputFile + QStringLiteral(".part%1").arg(k));
    std::vector<JobReport> reports(size_t(groups.size()));
    std::vector<std::future<bool>> runs;
    for (int k = 0; k < groups.size(); ++k) {
        runs.push_back(std::async(std::launch::async, [&, k] {
            JobContext packing = context;
            packing.setTimeBoundMs(toolTimeBoundMs(ToolWork{-1, groups.at(k).bytes}));
            const QStringList arguments = QStringList{QStringLiteral("-1"), QStringLiteral("-D"),
                                                      QStringLiteral("-j"), archives.at(k)} +
                                          groups.at(k).files;
            return runStep(packing, reports[size_t(k)], OutputFile,
                           ToolStep{Tool::Zip, arguments, RotationPackStep});
        }));
    }
    bool zipped = true;
    for (std::future<bool>& run : runs)
        zipped = run.get() && zipped;
    // One archive, one failure: the first zip's words say why.
    for (const JobReport& part : reports) {
        if (!part.failures.isEmpty()) {
            report.failures << part.failures.first();
            break;
        }
    }
    QString error;
    if (zipped && archives.size() > 1 && !appendZipArchives(OutputFile, archives.mid(1), &error)) {
        addFailure(report, OutputFile, RotationPackStep, -1, error);
        zipped = false;
    }
    for (const QString& part : archives.mid(1))
        QFile::remove(part);
    return zipped;
}

std::optional<PackedArchive>
packArchive(const RotationBuildOptions& options, const QStringList& plan,
            const QList<RotationEntry>& entries, const QString& numbered, const QString& temp,
            JobContext& context, JobReport& report, const std::function<void()>& whilePacking)
{
    context.Status(QStringLiteral("Собираю архив..."), -1, -1);
    const QString playlist = writeRotationPlaylist(options, plan, entries, temp, report);
    if (playlist.isEmpty())
        return std::nullopt;
    const QStringList airplay = writeAirplayReport(options, plan, entries, temp, report);
    if (airplay.isEmpty())
        return std::nullopt;
    // The playlist and the report last: an unpacked stick played in name order plays the
    // numbered files.
    const QStringList files =
        placedFiles(numbered, plan, entries) + QStringList{playlist} + airplay;
    const QString packed = temp + QStringLiteral("archive.zip");
    std::future<void> alongside;
    if (whilePacking)
        alongside = std::async(std::launch::async, whilePacking);
    // With every entry's prepared form in the cache, its zip stream is kept there too: a
    // rotation over the same music then packs without compressing it again.
    QList<QByteArray> keys;
    for (int position = 0; position < plan.size(); ++position) {
        if (entries.at(position).placed)
            keys << entries.at(position).cacheKey;
    }
    const bool cached = std::none_of(keys.cbegin(), keys.cend(),
                                     [](const QByteArray& key) { return key.isEmpty(); });
    // The files after the numbered ones (the playlist) have no entry: zipped alone.
    while (keys.size() < files.size())
        keys << QByteArray();
    const bool zipped = (cached && packFromStreams(files, keys, packed,
                                                   temp + QStringLiteral("zipped/"), context)) ||
                        Directoty_ZIPing(files, packed, context, report);
    if (alongside.valid())
        alongside.get();
    if (!zipped)
        return std::nullopt;

    // Checked where zip wrote it, before it is called made.
    const QString archive = joinPath(options.outputDir, QFileInfo(options.baseName).fileName() +
                                                            QStringLiteral(".zip"));
    QByteArrayList listed;
    QString error;
    if (!readZipEntryNames(packed, listed, &error)) {
        addFailure(report, archive, RotationPackStep, -1, error);
        return std::nullopt;
    }
    QByteArrayList expected;
    for (const QString& file : files)
        expected << QFile::encodeName(QFileInfo(file).fileName());
    if (listed != expected) {
        QStringList absent;
        for (const QByteArray& name : expected) {
            if (!listed.contains(name))
                absent << QFile::decodeName(name);
        }
        addFailure(report, archive, RotationPackStep, -1,
                   !absent.isEmpty()
                       ? QStringLiteral("в архиве нет файлов: ") + absent.join(QStringLiteral(", "))
                   : listed.size() != expected.size()
                       ? QStringLiteral("в архиве лишние файлы")
                       : QStringLiteral("файлы в архиве не в порядке воспроизведения"));
        return std::nullopt;
    }
    return PackedArchive{packed, airplay};
}

void archiveOutputs(const RotationBuildOptions& options, const QStringList& plan,
                    const QList<RotationEntry>& entries, JobReport& report)
{
    report.done = 0;
    for (int position = 0; position < plan.size(); ++position) {
        if (!entries.at(position).placed)
            continue;
        ++report.done;
        report.outputs << madeEntry(rotationFileName(position, plan.at(position)),
                                    options.types.value(position), entries.at(position));
    }
}

void deliverStampedArchive(const RotationBuildOptions& options, const QStringList& plan,
                           const QList<RotationEntry>& entries, const PackedArchive& packed,
                           JobContext& context, JobReport& report)
{
    const QString archive =
        rotationArchiveFile(options.outputDir, options.baseName, QDateTime::currentDateTime());
    const JobReport delivered = deliverOnlyOutput(context, report, packed.archive, archive,
                                                  InputIdentities(options.plan), true);
    if (delivered.files.isEmpty())
        return;
    // The report also beside the archive, where the office reads it without unpacking.
    deliverBeside(packed.airplay, options, InputIdentities(options.plan), context, report);
    archiveOutputs(options, plan, entries, report);
}

std::optional<PackedArchive> packMeasuredArchive(const RotationBuildOptions& options,
                                                 const QStringList& plan,
                                                 QList<RotationEntry>& entries,
                                                 const QString& numbered, const QString& temp,
                                                 JobContext& context, JobReport& report)
{
    JobReport measured;
    const auto measure = [&] {
        measureEntries(plan, options.types, numbered, entries, context, measured);
    };
    const std::optional<PackedArchive> packed = packArchive(
        options, plan, entries, numbered, temp, context, report,
        options.loudness && !options.level.byLoudness() ? std::function<void()>(measure) : nullptr);
    report.notices += measured.notices;
    return packed;
}

} // namespace tarvo
