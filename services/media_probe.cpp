/*
 * Runs mediainfo over media files and turns its text output into answers: how long a file plays,
 * which kinds of track it has, and whether an MP3 already has the one form that can be joined
 * without conversion. Questions about a report go through parseReport, which splits the text anew
 * on each call, so nothing is cached between them. The single and the batch probe both pair a
 * report with the seconds reportSeconds reads from it, but the batch must first cut the joint
 * output into one report per file. The rest is arithmetic on lengths and time bounds, where a
 * negative length means unknown.
 */
#include "services/media_probe.h"

#include "services/command_runner.h"
#include "services/tools.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo
{

namespace
{

struct ReportSection {
    QString kind; // "General", "Audio", "Video", ...
    QHash<QString, QString> fields;
};

// mediainfo's text report: a section title alone on a line, then "Name : value" lines.
QList<ReportSection> parseReport(const QString& report)
{
    // Sections stay in a list because a report may hold several of one kind, and their order
    // matters to callers that take the first.
    QList<ReportSection> sections;
    for (const QString& rawLine : report.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        // The first separator splits the line, so a value may contain " : " itself.
        const int colon = line.indexOf(QLatin1String(" : "));
        if (colon < 0) {
            ReportSection section;
            // Only the first word counts: "Audio #2" becomes "Audio", so numbered tracks compare
            // equal to a single one.
            section.kind = line.section(QLatin1Char(' '), 0, 0);
            sections << section;
            continue;
        }
        // A value before any title belongs to no section, and last() below needs a list that is
        // not empty.
        if (sections.isEmpty())
            continue;
        const QString name = line.left(colon).trimmed();
        // A name repeated within a section keeps its first value.
        if (!sections.last().fields.contains(name))
            sections.last().fields.insert(name, line.mid(colon + 3).trimmed());
    }
    return sections;
}

} // namespace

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
    // A cheap text search spares most of the parsing work; both strings are needed by the exact
    // comparisons below, so nothing acceptable is lost here.
    if (!report.contains(QLatin1String("192 kb/s")) || !report.contains(QLatin1String("1 channel")))
        return false;
    const QList<ReportSection> sections = parseReport(report);
    int audioTracks = 0;
    bool general = false;
    for (const ReportSection& section : sections) {
        const auto field = [&](const char* name) {
            return section.fields.value(QString::fromLatin1(name));
        };
        if (section.kind == QLatin1String("General")) {
            // The file itself must be bare MPEG audio: an MP3 track inside another container does
            // not pass.
            general = field("Format") == QLatin1String("MPEG Audio");
        } else if (section.kind == QLatin1String("Audio")) {
            ++audioTracks;
            // One audio track out of form refuses the whole file. A missing field reads as an
            // empty string, which equals none of these values, so it refuses too.
            if (field("Format") != QLatin1String("MPEG Audio") ||
                field("Format profile") != QLatin1String("Layer 3") ||
                field("Bit rate") != QLatin1String("192 kb/s") ||
                field("Channel(s)") != QLatin1String("1 channel") ||
                field("Sampling rate") != QLatin1String("44.1 kHz"))
                return false;
        } else if (section.kind == QLatin1String("Video") ||
                   section.kind == QLatin1String("Image")) {
            return false;
        }
    }
    return general && audioTracks == 1;
}

bool reportHasTrack(const QString& report, const QString& kind)
{
    const QList<ReportSection> sections = parseReport(report);
    return std::any_of(sections.cbegin(), sections.cend(),
                       [&kind](const ReportSection& section) { return section.kind == kind; });
}

bool isActualBitrate(const QString& FileName, ToolRunner& runner)
{
    return isCommonMp3Report(GetMediaInfo(FileName, runner));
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
    // A failed run gives the default probe, an empty report and -1 seconds, even if the tool
    // printed something.
    if (!run.ok())
        return {};
    return {run.output, reportSeconds(run.output)};
}

QList<std::optional<MediaProbe>> probeMediaTogether(const QStringList& paths, ToolRunner& runner)
{
    // One empty slot per path, in the order of the paths. Each early return below hands back all
    // slots empty, so a doubtful split never gives a file another's report.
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
    // For each path the line its report starts at, or -1 while none is found.
    QList<int> starts(paths.size(), -1);
    for (int k = 0; k + 1 < lines.size(); ++k) {
        // The loop stops one line early because the title is confirmed by the line after it.
        if (lines.at(k) != QLatin1String("General") || (k > 0 && !lines.at(k - 1).isEmpty()))
            continue;
        const QString& name = lines.at(k + 1);
        const qsizetype colon = name.indexOf(QLatin1String(" : "));
        if (colon < 0 || name.left(colon).trimmed() != QLatin1String("Complete name"))
            continue;
        // The name is not trimmed, so spaces at its end still count. It is compared with the
        // targets, which carry the "./" put before a leading dash.
        const qsizetype target = targets.indexOf(name.mid(colon + 3));
        // Twice named, or a path given twice: whose lines are whose is no longer certain.
        if (target < 0 || starts.at(target) >= 0 ||
            targets.lastIndexOf(targets.at(target)) != target)
            return probes;
        starts[target] = k;
    }
    // The starts are collected in path order, leaving out files without a report, so being sorted
    // means the reports came in the order asked.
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
        // Joining restores one line end after the last text line; the two added below give an
        // inner report the longer ending a run of its own prints.
        QString report = lines.mid(start, end - start).join(QLatin1Char('\n'));
        if (next != ordered.cend())
            report += QStringLiteral("\n\n");
        probes[k] = MediaProbe{report, reportSeconds(report)};
    }
    return probes;
}

// The first section of the asked kind decides, even when its duration is missing or unreadable;
// later ones are not tried.
double reportSeconds(const QString& report, const QString& track)
{
    for (const ReportSection& section : parseReport(report)) {
        if (section.kind != track)
            continue;
        // The value must be pairs of number and unit: "3 min 25 s" gives 3 * 60 + 25 = 205. A
        // missing field leaves no parts and so counts as unknown.
        const QStringList parts = section.fields.value(QStringLiteral("Duration"))
                                      .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty() || parts.size() % 2 != 0)
            return -1;
        static const QHash<QString, double> units{{QStringLiteral("day"), 86400},
                                                  {QStringLiteral("h"), 3600},
                                                  {QStringLiteral("min"), 60},
                                                  {QStringLiteral("s"), 1},
                                                  {QStringLiteral("ms"), 0.001}};
        double seconds = 0;
        for (int k = 0; k < parts.size(); k += 2) {
            bool number = false;
            const double value = parts.at(k).toDouble(&number);
            // Written as a negated comparison so that NaN is refused along with negative numbers.
            if (!number || !units.contains(parts.at(k + 1)) || !(value >= 0))
                return -1;
            seconds += value * units.value(parts.at(k + 1));
        }
        // "inf s" reads as a number, and "1e308 day" overflows: no length either.
        return std::isfinite(seconds) ? seconds : -1;
    }
    return -1;
}

double GetMediaSeconds(const QString& path, ToolRunner& runner)
{
    const QString target = probeTarget(path);
    // Asks for the bare duration instead of the full report, so there are no sections or units to
    // parse.
    const ToolRun run = runner.run(QStringLiteral("mediainfo"),
                                   {QStringLiteral("--Inform=General;%Duration%"), target},
                                   NoRunOptions, mediaProbeTimeBoundMs);
    if (!run.ok())
        return -1;
    // Milliseconds, sometimes with a fraction ("2037.500"); nothing for a non-media file.
    bool number = false;
    // Empty output fails the conversion and ends as -1; "2037.500" ends as 2.0375 seconds.
    const double milliseconds = run.output.trimmed().toDouble(&number);
    if (!number || !std::isfinite(milliseconds) || milliseconds < 0)
        return -1;
    return milliseconds / 1000.0;
}

double totalMediaSeconds(const QList<double>& lengths)
{
    double total = 0;
    for (const double length : lengths) {
        // A single unknown length, NaN included, makes the whole sum unknown. An empty list sums
        // to 0.
        if (!(length >= 0))
            return -1;
        total += length;
    }
    return total;
}

int toolTimeBoundMs(const ToolWork& work)
{
    // Computed as a double so that huge inputs cannot overflow before the clamp at the end. Known
    // bytes take precedence over seconds: 5,000,000 bytes give 65,000 ms, while 200 seconds of
    // media give 2,060,000 ms.
    double bound = 0;
    if (work.bytes >= 0) // packing: a megabyte a second is far below any drive's pace
        bound = 60 * 1000.0 + double(work.bytes) / 1000.0;
    else if (!(work.seconds >= 0)) // negative or NaN: unknown
        bound = 10 * 60 * 1000.0;
    else
        bound = std::round(60 * 1000.0 + 10 * 1000.0 * work.seconds);
    // Media beyond about 59 hours reaches the largest int and stays there, as converting a larger
    // double would be undefined.
    return bound >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                            : int(bound);
}

int toolTimeBoundMs(double mediaSeconds)
{
    // Bytes of -1 select the media branch.
    return toolTimeBoundMs(ToolWork{mediaSeconds, -1});
}

bool IsImage(const QString& Ext)
{
    // The dot is part of the extension: ".JPG" matches, "jpg" does not.
    static const QStringList images{QStringLiteral(".jpeg"), QStringLiteral(".jpg"),
                                    QStringLiteral(".png"), QStringLiteral(".bmp"),
                                    QStringLiteral(".gif")};
    return images.contains(Ext, Qt::CaseInsensitive);
}

} // namespace tarvo
