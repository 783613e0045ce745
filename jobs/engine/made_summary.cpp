/*
 * Turns a job's report into the lines shown to the user: what was made and where, how long it
 * plays, how loud it is and how much came from the cache. Names and file counts come from the
 * report's files, while play time, kinds and loudness come from its outputs, and the two lists
 * need not be of equal length. The summary and the per-file loudness lines judge peaks by the same
 * test against the report's ceiling, so their warnings agree. The report itself is only read.
 */
#include "jobs/engine/made_summary.h"

#include "jobs/engine/prepared_cache.h"
#include "services/russian_plural.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvo
{

namespace
{

// Takes its list by value because it sorts it. The list must not be empty, which the caller
// checks. An odd count gives the middle value; for an even one, such as -20, -18, -16, -14, it is
// the mean of the middle two, -17.
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2.0;
}

bool mayClip(const Loudness& loudness, double ceiling)
{
    return loudness.truePeak > ceiling;
}

QString clipWarning(const Loudness& loudness)
{
    return QStringLiteral("возможны искажения: пик %1 dBTP")
        .arg(loudnessFigure(loudness.truePeak, true));
}

// Commercials against music, each by its median: what the split levels are meant to give.
QString rotationDifference(const JobReport& report)
{
    QList<double> commercials;
    QList<double> music;
    for (const MadeOutput& output : report.outputs) {
        // An infinite or NaN loudness has no place in a median and would spoil the difference, so
        // such an output is left out.
        if (!output.loudness || !std::isfinite(output.loudness->integrated))
            continue;
        if (output.kind == QLatin1String("R"))
            commercials << output.loudness->integrated;
        else if (output.kind == QLatin1String("M"))
            music << output.loudness->integrated;
    }
    // A comparison needs both sides; a job whose outputs have no kind ends here with no line.
    if (commercials.isEmpty() || music.isEmpty())
        return {};
    const double r = median(commercials);
    const double m = median(music);
    // Positive when the commercials are louder: medians of -14 and -17 give a difference of 3.
    return QStringLiteral("Ролики громче музыки на %1 LU (медианы: ролики %2 LUFS, музыка %3 LUFS)")
        .arg(loudnessFigure(r - m, true), loudnessFigure(r), loudnessFigure(m));
}

// "у 1 файла", "у 2 файлов", "из 21 файла": the genitive after "у" and "из".
QString filesAfterFrom(int n)
{
    return pluralRu(n, QStringLiteral("файла"), QStringLiteral("файлов"), QStringLiteral("файлов"));
}

// What lies beside the sound or video a job made: a rotation's playlist and its airplay
// report. Named apart, so "Сделано" counts what the shop plays.
enum class Beside { None, Playlist, Report };

Beside besideKind(const QString& file)
{
    // The suffix is what follows the last dot, so "efir.airplay.csv" is judged by "csv"; lower
    // case makes "M3U8" count as well.
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QLatin1String("m3u") || suffix == QLatin1String("m3u8"))
        return Beside::Playlist;
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("html"))
        return Beside::Report;
    return Beside::None;
}

// "Рядом: список воспроизведения efir.m3u8, эфирная справка efir.airplay.csv и
// efir.airplay.html"; empty when nothing lies beside.
QString besideLine(const QStringList& files)
{
    QStringList playlists;
    QStringList reports;
    for (const QString& file : files) {
        const Beside kind = besideKind(file);
        if (kind == Beside::Playlist)
            playlists << QFileInfo(file).fileName();
        else if (kind == Beside::Report)
            reports << QFileInfo(file).fileName();
    }
    // Three names become "a, b и c"; a single name stands alone, and value(0) yields an empty
    // string for an empty list.
    const auto named = [](const QStringList& names) {
        return names.size() < 2 ? names.value(0)
                                : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                      QStringLiteral(" и ") + names.last();
    };
    QStringList said;
    if (!playlists.isEmpty())
        said << QStringLiteral("список воспроизведения ") + named(playlists);
    if (!reports.isEmpty())
        said << QStringLiteral("эфирная справка ") + named(reports);
    return said.isEmpty() ? QString() : QStringLiteral("Рядом: ") + said.join(QStringLiteral(", "));
}

} // namespace

QString playTimeText(double seconds)
{
    // Rounded to whole seconds before it is split, so 59.6 gives "1:00" and not "0:60". A negative
    // time counts as zero.
    const qint64 total = qint64(std::llround(std::max(0.0, seconds)));
    const qint64 hours = total / 3600;
    // Minutes are padded to two digits only when hours stand before them: 65 seconds give "1:05",
    // 3725 give "1:02:05".
    const QString minutesSeconds =
        QStringLiteral("%1:%2")
            .arg(hours ? (total / 60) % 60 : total / 60, hours ? 2 : 1, 10, QLatin1Char('0'))
            .arg(total % 60, 2, 10, QLatin1Char('0'));
    return hours ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
}

QString madeFolder(const JobReport& report)
{
    // The first file stands for them all; where the outputs lie in several folders, the others are
    // not named.
    return report.files.isEmpty() ? QString() : QFileInfo(report.files.first()).absolutePath();
}

QStringList madeSummary(const JobReport& report)
{
    QStringList lines;
    if (report.files.isEmpty())
        return lines;
    double seconds = 0;
    bool known = false;
    for (const MadeOutput& output : report.outputs) {
        // An unknown length is -1 and is skipped rather than subtracted: lengths of 60, -1 and 90
        // add up to 150. The total then covers just the known ones, and with none known no
        // duration is shown.
        if (output.seconds >= 0) {
            seconds += output.seconds;
            known = true;
        }
    }
    QStringList made;
    for (const QString& file : report.files)
        if (besideKind(file) == Beside::None)
            made << file;
    // When the job made nothing but playlists or reports, neither branch applies and the line
    // about what lies beside stands without a count or duration.
    if (made.size() == 1) {
        lines << QStringLiteral("Сделан файл: ") + made.first();
        if (known)
            lines << QStringLiteral("Длительность: ") + playTimeText(seconds);
    } else if (made.size() > 1) {
        lines << QStringLiteral("Сделано: %1 в папке %2")
                     .arg(countRu(made.size(), QStringLiteral("файл"), QStringLiteral("файла"),
                                  QStringLiteral("файлов")),
                          QFileInfo(made.first()).absolutePath());
        if (known)
            lines << QStringLiteral("Общая длительность: ") + playTimeText(seconds);
    }
    if (const QString beside = besideLine(report.files); !beside.isEmpty())
        lines << beside;
    if (report.plannedEntries > 0) {
        // Rotation entries are told by their non-empty kind, so other outputs do not count towards
        // the plan. With 118 entries of 120 planned the line appears; a plan met in full adds
        // nothing.
        const qsizetype entries =
            std::count_if(report.outputs.cbegin(), report.outputs.cend(),
                          [](const MadeOutput& o) { return !o.kind.isEmpty(); });
        if (entries < report.plannedEntries)
            lines << QStringLiteral("Вошло записей плана: %1 из %2")
                         .arg(entries)
                         .arg(report.plannedEntries);
    }
    int measured = 0;
    int clipping = 0;
    const Loudness* only = nullptr;
    // Starts at minus infinity so that the first finite peak replaces it; if it is still infinite
    // after the loop, no usable peak was found.
    double highestPeak = -std::numeric_limits<double>::infinity();
    for (const MadeOutput& output : report.outputs) {
        if (!output.loudness)
            continue;
        ++measured;
        // Points into the report's own list and is overwritten at each measured output, so it is
        // meaningful below just when exactly one was measured.
        only = &*output.loudness;
        if (std::isfinite(output.loudness->truePeak))
            highestPeak = std::max(highestPeak, output.loudness->truePeak);
        if (mayClip(*output.loudness, report.peakCeiling))
            ++clipping;
    }
    // The highest peak measured, not the limit it kept under.
    const QString highest =
        std::isfinite(highestPeak)
            ? QStringLiteral("наибольший пик %1 dBTP").arg(loudnessFigure(highestPeak, true))
            : QStringLiteral("пики не измерены");
    // The single file comes first because it gets its own figures instead of "1 из 1". With
    // several, a warning takes the place of the plain count, and with none measured no line is
    // added.
    if (measured == 1)
        lines << QStringLiteral("Громкость %1 LUFS, %2")
                     .arg(loudnessFigure(only->integrated),
                          mayClip(*only, report.peakCeiling)
                              ? clipWarning(*only)
                              : QStringLiteral("пик %1 dBTP").arg(loudnessFigure(only->truePeak)));
    else if (clipping > 0)
        lines << QStringLiteral("Возможны искажения: пик выше %1 dBTP у %2 из %3 %4, %5")
                     .arg(loudnessFigure(report.peakCeiling))
                     .arg(clipping)
                     .arg(measured)
                     .arg(filesAfterFrom(measured))
                     .arg(highest);
    else if (measured > 1)
        lines << QStringLiteral("Громкость измерена у %1 %2, %3")
                     .arg(measured)
                     .arg(filesAfterFrom(measured))
                     .arg(highest);
    if (const QString difference = rotationDifference(report); !difference.isEmpty())
        lines << difference;
    // A run that asked the cache but found nothing there stays silent.
    if (report.cachedInputs > 0)
        lines << QStringLiteral("Подготовлено заранее, %1")
                     .arg(cacheHitsText(report.cachedInputs, report.preparedInputs));
    return lines;
}

// One line per measured output, in the order of the outputs; those without a measurement are
// passed over, so the list may be shorter than the number of files made.
QStringList loudnessLines(const JobReport& report)
{
    QStringList lines;
    for (const MadeOutput& output : report.outputs) {
        if (!output.loudness)
            continue;
        QString line = QStringLiteral("%1 LUFS  %2 dBTP  %3")
                           .arg(loudnessFigure(output.loudness->integrated),
                                loudnessFigure(output.loudness->truePeak, true), output.name);
        if (mayClip(*output.loudness, report.peakCeiling))
            line += QStringLiteral("  — ") + clipWarning(*output.loudness);
        lines << line;
    }
    return lines;
}

} // namespace tarvo
