#include "jobs/rotation/rotation_summary.h"

#include "tracklist/path_lists.h"

#include <QSet>
#include <QtGlobal>

namespace tarvo
{

RotationTotals rotationTotals(const QStringList& paths, const QStringList& types,
                              const LengthOf& lengthOf)
{
    RotationTotals totals;
    QSet<QString> measuring;
    for (qsizetype entry = 0; entry < paths.size(); ++entry) {
        if (entry < types.size() && types.at(entry) == QLatin1String("R"))
            ++totals.commercials;
        else
            ++totals.music;
        const std::optional<double> seconds = lengthOf(paths.at(entry));
        if (!seconds) {
            measuring.insert(paths.at(entry));
        } else if (*seconds < 0) {
            const QString name = fileNamePart(paths.at(entry));
            if (!totals.unreadable.contains(name))
                totals.unreadable.append(name);
        } else {
            totals.seconds += *seconds;
        }
    }
    totals.measuring = int(measuring.size());
    return totals;
}

QString entryLengthText(std::optional<double> seconds)
{
    if (!seconds)
        return QStringLiteral("…");
    if (*seconds < 0)
        return QStringLiteral("?");
    return playTimeText(*seconds);
}

QString rotationSummaryText(const RotationTotals& totals)
{
    QString time;
    if (totals.measuring > 0)
        time = QStringLiteral("измеряется, осталось файлов: %1").arg(totals.measuring);
    else if (!totals.unreadable.isEmpty())
        time = QStringLiteral("не менее ") + playTimeText(totals.seconds);
    else
        time = playTimeText(totals.seconds);
    QString text = QStringLiteral("Музыка: %1, ролики: %2, время звучания: %3")
                       .arg(totals.music)
                       .arg(totals.commercials)
                       .arg(time);
    if (!totals.unreadable.isEmpty()) {
        // A long list of names would push the line past the window's edge.
        constexpr int Shown = 5;
        text += QStringLiteral(". Не удалось прочитать: ") +
                totals.unreadable.mid(0, Shown).join(QStringLiteral(", "));
        if (totals.unreadable.size() > Shown)
            text += QStringLiteral(" и ещё %1").arg(totals.unreadable.size() - Shown);
    }
    return text;
}

} // namespace tarvo
