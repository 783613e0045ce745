/*
 * Prepares each distinct pair of path and mark once and writes the result into a folder as one
 * numbered file per plan position. Lister_Convert groups the plan with sourcesOf, and its workers
 * fill one shared array of entries; the groups hold separate positions, so no two workers write
 * the same element. Once the workers are done, the new failures are reworded to name the positions
 * left empty. measureEntries groups the plan again and relies on the placed flags and the file
 * names from the conversion, so it needs the same plan in the same order.
 */
#include "jobs/common/loudness_check.h"
#include "jobs/common/mp3_form.h"
#include "jobs/common/output_check.h"
#include "jobs/common/prepared_form.h"
#include "jobs/engine/delivery.h"
#include "jobs/engine/per_input_runner.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"

#include <QFile>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <numeric>

namespace tarvo
{

namespace
{

QString positionsText(const QList<int>& positions)
{
    QStringList numbers;
    for (const int position : positions)
        numbers << rotationPosition(position);
    return (positions.size() == 1 ? QStringLiteral("позиция ") : QStringLiteral("позиции ")) +
           numbers.join(QStringLiteral(", "));
}

// One source with one mark, and the plan positions it holds.
struct PlanSource {
    QString path;
    QString type;
    QList<int> positions;
};

// Groups come in order of first appearance, with their positions ascending. Plan a, b, a marked M,
// M, M gives a {0, 2} and b {1}; marked M, M, R it gives three groups, because the mark decides
// the level a file is prepared at.
QList<PlanSource> sourcesOf(const QStringList& plan, const QStringList& types)
{
    QList<PlanSource> sources;
    for (int position = 0; position < plan.size(); ++position) {
        // A types list shorter than the plan yields an empty mark here, not an out-of-range
        // access.
        const QString type = types.value(position);
        const auto same = std::find_if(sources.begin(), sources.end(), [&](const PlanSource& s) {
            return s.path == plan.at(position) && s.type == type;
        });
        if (same != sources.end())
            same->positions << position;
        else
            sources.append({plan.at(position), type, {position}});
    }
    return sources;
}

// The prepared track becomes the file of every position its source holds.
bool placeAtPositions(InputWork& work, const QString& track, const PlanSource& source,
                      const QString& folder, const RotationEntry& made, RotationEntry* entries)
{
    bool all = true;
    for (const int position : source.positions) {
        const QString target = folder + rotationFileName(position, source.path);
        QString error;
        // The last position takes the track itself: both lie in the temporary folder,
        // and a rename saves writing the file once more.
        const bool last = position == source.positions.last();
        // The rename must wait for the last position, since the earlier copies still read the
        // track: positions 0, 4 and 7 take two copies and one rename. If the rename fails, the
        // copy is tried in its place.
        if ((last && QFile::rename(track, target)) ||
            copyFile(track, target, &work.context, &error)) {
            entries[position] = made;
            entries[position].placed = true;
            continue;
        }
        all = false;
        // A copy stopped by cancelling is no fault of the source, so it leaves the position
        // unplaced without a failure. Either way the loop goes on to the other positions.
        if (!work.context.cancelled())
            addFailure(work.report, source.path, step::Copy, -1, error);
    }
    return all;
}

// Each failure of a source names the plan positions left without a file; a source that
// is unreadable under both marks is reported once.
void namePositions(JobReport& report, int firstNew, const QStringList& plan,
                   const QList<RotationEntry>& entries)
{
    QList<JobFailure> named;
    for (int k = firstNew; k < report.failures.size(); ++k) {
        JobFailure failure = report.failures.at(k);
        QList<int> missing;
        for (int position = 0; position < plan.size(); ++position) {
            // A failure carries the path but no mark, so a file used under both marks names the
            // missing positions of both. This also gives its two failures the same step text,
            // which lets the check below merge them.
            if (plan.at(position) == failure.input && !entries.at(position).placed)
                missing << position;
        }
        if (!missing.isEmpty())
            failure.step += QStringLiteral(" (%1)").arg(positionsText(missing));
        const bool repeated = std::any_of(named.cbegin(), named.cend(), [&](const JobFailure& f) {
            return f.input == failure.input && f.step == failure.step && f.words == failure.words;
        });
        if (!repeated)
            named << failure;
    }
    // Failures from before firstNew belong to earlier work and stay as they were.
    report.failures = report.failures.mid(0, firstNew) + named;
}

} // namespace

void measureEntries(const QStringList& plan, const QStringList& types, const QString& numbered,
                    QList<RotationEntry>& entries, JobContext& context, JobReport& report)
{
    QList<PlanSource> sources = sourcesOf(plan, types);
    // Only positions with a file; a source with none is not measured.
    for (PlanSource& source : sources)
        source.positions.removeIf([&](int position) { return !entries.at(position).placed; });
    // The worker below calls first() on the positions, which needs a list that is not empty.
    sources.removeIf([](const PlanSource& source) { return source.positions.isEmpty(); });
    // One report per source, so that workers never append to the same one.
    QList<JobReport> reports(sources.size());
    JobReport* const reportOf = reports.data(); // written from the workers, no detach there
    RotationEntry* const entryAt = entries.data();
    QList<int> indexes(sources.size());
    std::iota(indexes.begin(), indexes.end(), 0);
    QThreadPool pool;
    pool.setMaxThreadCount(workerCount(context.workers()));
    QtConcurrent::blockingMap(&pool, indexes, [&](int index) {
        const PlanSource& source = sources.at(index);
        // Every position of a source holds the same prepared track, so measuring the first file
        // serves them all.
        const int first = source.positions.first();
        const std::optional<Loudness> loudness =
            measureOutputLoudness(context, reportOf[index], source.path,
                                  numbered + rotationFileName(first, source.path), false);
        for (const int position : source.positions)
            entryAt[position].loudness = loudness;
    });
    // Merged after blockingMap returns, so notices follow the plan's order and not the order in
    // which workers finish.
    for (const JobReport& measured : reports)
        report.notices += measured.notices;
}

QList<RotationEntry> Lister_Convert(const QStringList& FList, const QStringList& TList,
                                    const QString& folder, JobContext& context, JobReport& report,
                                    bool loudness, const LevelTargets& level)
{
    QList<RotationEntry> entries(FList.size());
    RotationEntry* const entryAt = entries.data(); // written from the workers, no detach there
    const QList<PlanSource> sources = sourcesOf(FList, TList);
    QStringList paths;
    // Parallel to sources: work.index in the worker picks the group through this order.
    for (const PlanSource& source : sources)
        paths << source.path;
    const int firstNew = int(report.failures.size());
    // Probed only when prepared here: a source taken from the cache needs no probe.
    PerInputOptions perInput;
    perInput.probeLength = false;
    runPerInput(
        context, report, paths,
        [&](InputWork& work) {
            JobContext& job = work.context;
            const PlanSource& source = sources.at(work.index);
            const QString track = work.folder + QStringLiteral("track.mp3");
            RotationEntry entry;
            PreparedFacts facts;
            const auto probe = [&] {
                job.Status(QStringLiteral("Смотрю информацию о формате файла ") + source.path, -1,
                           -1);
                probeInput(work);
                return work.facts;
            };
            // Under either method the mark sets the level: "R" takes the commercial target and any
            // other mark the music one, or the mark goes to rotationGain.
            const bool prepared =
                level.byLoudness()
                    ? preparedAtLoudness(
                          job, work.report, source.path, track,
                          source.type == QLatin1String("R") ? level.commercial : level.music,
                          level.ceiling, facts, probe, &entry.cacheKey, level.silenceTrim())
                    : preparedByMp3gain(job, work.report, source.path, track,
                                        rotationGain(source.type), true, facts, probe,
                                        &entry.cacheKey, level.silenceTrim());
            entry.seconds = facts.prepared.length.seconds;
            entry.sound = facts.prepared.sound;
            // The entry is still local here, so a failed source leaves its positions in the result
            // at their defaults, with placed unset.
            if (!prepared)
                return false;
            // A level already known from the preparation saves a measurement. Otherwise the track
            // is measured now, because placeAtPositions may rename it away.
            if (facts.level)
                entry.loudness = facts.level->made;
            else if (loudness)
                entry.loudness = measureOutputLoudness(job, work.report, source.path, track);
            return placeAtPositions(work, track, source, folder, entry, entryAt);
        },
        perInput);
    namePositions(report, firstNew, FList, entries);
    return entries;
}

} // namespace tarvo
