#include "services/media_probe.h"

#include "services/command_runner.h"
#include "services/media_facts.h"
#include "services/tools.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo
{

QString GetMediaInfo(const QString& FileName, ToolRunner& runner)
{
    return runner.run(programName(Tool::Mediainfo), {FileName}, NoRunOptions, mediaProbeTimeBoundMs)
        .output;
}

QString GetMediaInfo(const QString& FileName)
{
    ToolRunner runner;
    return GetMediaInfo(FileName, runner);
}

bool isCommonMp3Report(const QString& report)
{
    return factsFromReport(report).isCommonMp3();
}

bool isActualBitrate(const QString& FileName, ToolRunner& runner)
{
    return readMediaFacts(FileName, GetMediaInfo(FileName, runner)).isCommonMp3();
}

bool isActualBitrate(const QString& FileName)
{
    ToolRunner runner;
    return isActualBitrate(FileName, runner);
}

namespace
{

// A name starting with "-" would be read as an option.
QString probeTarget(const QString& path)
{
    return path.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + path : path;
}

} // namespace

MediaProbe probeMedia(const QString& path, ToolRunner& runner)
{
    const QString target = probeTarget(path);
    const ToolRun run =
        runner.run(programName(Tool::Mediainfo), {target}, NoRunOptions, mediaProbeTimeBoundMs);
    if (!run.ok())
        return {};
    return {run.output, factsFromReport(run.output).length.seconds};
}

QList<std::optional<MediaProbe>> probeMediaTogether(const QStringList& paths, ToolRunner& runner)
{
    QList<std::optional<MediaProbe>> probes(paths.size());
    if (paths.isEmpty())
        return probes;
    QStringList targets;
    for (const QString& path : paths)
        targets << probeTarget(path);
    const ToolRun run =
        runner.run(programName(Tool::Mediainfo), targets, NoRunOptions, mediaProbeTimeBoundMs);
    if (!run.ok())
        return probes;

    // Each file's report starts with its "General" section naming the file as it was
    // given, after an empty line; a report ends with one empty line, the last with three.
    const QStringList lines = run.output.split(QLatin1Char('\n'));
    QList<int> starts(paths.size(), -1);
    for (int k = 0; k + 1 < lines.size(); ++k) {
        if (lines.at(k) != QLatin1String("General") || (k > 0 && !lines.at(k - 1).isEmpty()))
            continue;
        const QString& name = lines.at(k + 1);
        const qsizetype colon = name.indexOf(QLatin1String(" : "));
        if (colon < 0 || name.left(colon).trimmed() != QLatin1String("Complete name"))
            continue;
        const qsizetype target = targets.indexOf(name.mid(colon + 3));
        // Twice named, or a path given twice: whose lines are whose is no longer certain.
        if (target < 0 || starts.at(target) >= 0 ||
            targets.lastIndexOf(targets.at(target)) != target)
            return probes;
        starts[target] = k;
    }
    QList<int> ordered;
    for (const int start : starts) {
        if (start >= 0)
            ordered << start;
    }
    // mediainfo prints the files in the order given; anything else is not its report.
    if (ordered.isEmpty() || ordered.first() != 0 ||
        !std::is_sorted(ordered.cbegin(), ordered.cend()))
        return probes;
    for (int k = 0; k < paths.size(); ++k) {
        const int start = starts.at(k);
        if (start < 0)
            continue;
        const auto next = std::upper_bound(ordered.cbegin(), ordered.cend(), start);
        const int end = next == ordered.cend() ? int(lines.size()) : *next;
        QString report = lines.mid(start, end - start).join(QLatin1Char('\n'));
        if (next != ordered.cend())
            report += QStringLiteral("\n\n");
        probes[k] = MediaProbe{report, factsFromReport(report).length.seconds};
    }
    return probes;
}

double GetMediaSeconds(const QString& path, ToolRunner& runner)
{
    return probeMediaFacts(path, runner).length.seconds;
}

double totalMediaSeconds(const QList<double>& lengths)
{
    double total = 0;
    for (const double length : lengths) {
        if (!(length >= 0))
            return -1;
        total += length;
    }
    return total;
}

int toolTimeBoundMs(const ToolWork& work)
{
    double bound = 0;
    if (work.bytes >= 0) // packing: a megabyte a second is far below any drive's pace
        bound = 60 * 1000.0 + double(work.bytes) / 1000.0;
    else if (!(work.seconds >= 0)) // negative or NaN: unknown
        bound = 10 * 60 * 1000.0;
    else
        bound = std::round(60 * 1000.0 + 10 * 1000.0 * work.seconds);
    return bound >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                            : int(bound);
}

int toolTimeBoundMs(double mediaSeconds)
{
    return toolTimeBoundMs(ToolWork{mediaSeconds, -1});
}

bool IsImage(const QString& Ext)
{
    static const QStringList images{QStringLiteral(".jpeg"), QStringLiteral(".jpg"),
                                    QStringLiteral(".png"), QStringLiteral(".bmp"),
                                    QStringLiteral(".gif")};
    return images.contains(Ext, Qt::CaseInsensitive);
}

} // namespace tarvo
