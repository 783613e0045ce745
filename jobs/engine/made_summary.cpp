#include "jobs/engine/made_summary.h"

#include "jobs/engine/prepared_cache.h"
#include "services/russian_plural.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace tarvo
{

namespace
{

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
        if (!output.loudness || !std::isfinite(output.loudness->integrated))
            continue;
        if (output.kind == QLatin1String("R"))
            commercials << output.loudness->integrated;
        else if (output.kind == QLatin1String("M"))
            music << output.loudness->integrated;
    }
    if (commercials.isEmpty() || music.isEmpty())
        return {};
    const double r = median(commercials);
    const double m = median(music);
    return QStringLiteral("Ролики громче музыки на %1 LU (медианы: ролики %2 LUFS, музыка %3 LUFS)")
        .arg(loudnessFigure(r - m, true), loudnessFigure(r), loudnessFigure(m));
}

// "у 1 файла", "у 2 файлов", "из 21 файла": the genitive after "у" and "из".
QString filesAfterFrom(int n)
{
    return pluralRu(n, QStringLiteral("файла"), QStringLiteral("файлов"), QStringLiteral("файлов"));
}

} // namespace

QString playTimeText(double seconds)
{
    const qint64 total = qint64(std::llround(std::max(0.0, seconds)));
    const qint64 hours = total / 3600;
    const QString minutesSeconds =
        QStringLiteral("%1:%2")
            .arg(hours ? (total / 60) % 60 : total / 60, hours ? 2 : 1, 10, QLatin1Char('0'))
            .arg(total % 60, 2, 10, QLatin1Char('0'));
    return hours ? QStringLiteral("%1:%2").arg(hours).arg(minutesSeconds) : minutesSeconds;
}

QString madeFolder(const JobReport& report)
{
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
        if (output.seconds >= 0) {
            seconds += output.seconds;
            known = true;
        }
    }
    if (report.files.size() == 1) {
        lines << QStringLiteral("Сделан файл: ") + report.files.first();
        if (known)
            lines << QStringLiteral("Длительность: ") + playTimeText(seconds);
    } else {
        lines << QStringLiteral("Сделано файлов: %1 в папке %2")
                     .arg(report.files.size())
                     .arg(madeFolder(report));
        if (known)
            lines << QStringLiteral("Общая длительность: ") + playTimeText(seconds);
    }
    if (report.plannedEntries > 0) {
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
    for (const MadeOutput& output : report.outputs) {
        if (!output.loudness)
            continue;
        ++measured;
        only = &*output.loudness;
        if (mayClip(*output.loudness, report.peakCeiling))
            ++clipping;
    }
    if (measured == 1)
        lines << QStringLiteral("Громкость %1 LUFS, %2")
                     .arg(loudnessFigure(only->integrated),
                          mayClip(*only, report.peakCeiling)
                              ? clipWarning(*only)
                              : QStringLiteral("пик %1 dBTP").arg(loudnessFigure(only->truePeak)));
    else if (clipping > 0)
        lines << QStringLiteral("Возможны искажения: пик выше %1 dBTP у %2 из %3 %4")
                     .arg(loudnessFigure(report.peakCeiling))
                     .arg(clipping)
                     .arg(measured)
                     .arg(filesAfterFrom(measured));
    else if (measured > 1)
        lines << QStringLiteral("Громкость измерена у %1 %2, пики не выше %3 dBTP")
                     .arg(measured)
                     .arg(filesAfterFrom(measured))
                     .arg(loudnessFigure(report.peakCeiling));
    if (const QString difference = rotationDifference(report); !difference.isEmpty())
        lines << difference;
    if (report.cachedInputs > 0)
        lines << QStringLiteral("Подготовлено заранее, %1")
                     .arg(cacheHitsText(report.cachedInputs, report.preparedInputs));
    return lines;
}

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
