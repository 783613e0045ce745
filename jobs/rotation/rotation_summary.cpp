/*
 * Counts what a rotation plan plays, leaves out and repeats, and words the outcome in Russian. The
 * plan arrives as parallel lists of paths and marks, where "R" means a commercial and any other or
 * absent mark counts as music. Lengths come through the caller's callback, so no file is opened
 * here. rotationTotals and musicCoverage give the figures that rotationSummaryText and leftOutHint
 * turn into text, while coverageRemarks does its own counting. Long lists of names are cut, each
 * text with its own limit, and the rest is given as a number.
 */
#include "jobs/rotation/rotation_summary.h"

#include "services/russian_plural.h"
#include "tracklist/path_lists.h"

#include <QHash>
#include <QSet>
#include <QtGlobal>

namespace tarvo
{

// Plays and seconds count each entry, while files still being measured count once per path. With a
// at 200 s and b not yet known, the plan a, b, b, a gives 400 seconds and measuring 1. The file
// counts stay at -1, because the plan alone does not tell how many entries the lists have.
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
            // An unreadable file adds nothing to the seconds, which is why the summary then words
            // the time as a lower bound.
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

namespace
{

// The list's entries against the plan's entries of one kind (commercials, or all else).
MusicCoverage coverageOf(const QStringList& list, const QStringList& paths,
                         const QStringList& types, bool commercials)
{
    QHash<QString, qsizetype> plays;
    // The comparison with the flag keeps one kind only, so a file present in both lists has its
    // music plays and commercial plays counted apart.
    for (qsizetype entry = 0; entry < paths.size(); ++entry)
        if ((entry < types.size() && types.at(entry) == QLatin1String("R")) == commercials)
            ++plays[paths.at(entry)];
    QHash<QString, qsizetype> listed;
    for (const QString& path : list)
        ++listed[path];
    // The k-th entry of a file (k from 1) is left out when the file plays fewer than k
    // times, and repeated when it plays at least listed + k times.
    MusicCoverage coverage;
    // List A, A, B with A played once and B three times: the first A is covered, the second (k =
    // 2) is left out, and B is repeated since 3 >= 1 + 1. Were A played three times, only its
    // first entry would be repeated: 3 >= 2 + 1 holds, 3 >= 2 + 2 does not.
    QHash<QString, qsizetype> seen;
    for (const QString& path : list) {
        const qsizetype k = ++seen[path];
        // A file the plan never plays gives 0, so its first entry already counts as left out.
        const qsizetype played = plays.value(path);
        if (played < k)
            coverage.leftOut.append(path);
        else if (played >= listed.value(path) + k)
            coverage.repeated.append(path);
    }
    return coverage;
}

// "Не войдут в ротацию 2 трека: «M4.mp3», «M5.mp3»", the verb agreeing with the count.
QString remark(const QString& one, const QString& many, const QString& noun,
               const QStringList& paths)
{
    // The whole list would make a remark nobody reads to its end.
    constexpr int Named = 10;
    QStringList names;
    for (const QString& path : paths.mid(0, Named))
        names << QStringLiteral("«%1»").arg(fileNamePart(path));
    // The verb has one plural form, so it is passed for both plural cases. The three values go in
    // through a single arg call, which keeps a file name containing "%1" from being taken for a
    // placeholder.
    QString text = QStringLiteral("%1 %2: %3")
                       .arg(pluralRu(paths.size(), one, many, many), noun, names.join(", "));
    // Twelve paths give ten names and "и ещё 2"; the count at the start still says twelve.
    if (paths.size() > Named)
        text += QStringLiteral(" и ещё %1").arg(paths.size() - Named);
    return text;
}

} // namespace

MusicCoverage musicCoverage(const QStringList& music, const QStringList& paths,
                            const QStringList& types)
{
    return coverageOf(music, paths, types, false);
}

QStringList coverageRemarks(const QStringList& music, const QStringList& rolics,
                            const QStringList& paths, const QStringList& types)
{
    // Both calls read the same plan, and the last argument picks the kind of entry compared with
    // each list.
    const MusicCoverage tracks = coverageOf(music, paths, types, false);
    const MusicCoverage commercials = coverageOf(rolics, paths, types, true);
    const auto tracksText = [](qsizetype n) {
        return countRu(n, QStringLiteral("трек"), QStringLiteral("трека"),
                       QStringLiteral("треков"));
    };
    QStringList remarks;
    if (!tracks.leftOut.isEmpty())
        remarks << remark(QStringLiteral("Не войдёт в ротацию"),
                          QStringLiteral("Не войдут в ротацию"), tracksText(tracks.leftOut.size()),
                          tracks.leftOut);
    if (!tracks.repeated.isEmpty())
        remarks << remark(QStringLiteral("Повторится в ротации"),
                          QStringLiteral("Повторятся в ротации"),
                          tracksText(tracks.repeated.size()), tracks.repeated);
    // Unlike tracks, commercials that play more than once bring no remark.
    if (!commercials.leftOut.isEmpty())
        remarks << remark(QStringLiteral("Не войдёт в ротацию"),
                          QStringLiteral("Не войдут в ротацию"),
                          countRu(commercials.leftOut.size(), QStringLiteral("ролик"),
                                  QStringLiteral("ролика"), QStringLiteral("роликов")),
                          commercials.leftOut);
    return remarks;
}

QString entryLengthText(std::optional<double> seconds)
{
    // The empty optional has to be ruled out before the value is read. A length of zero is a known
    // length and is shown as a time.
    if (!seconds)
        return QStringLiteral("…");
    if (*seconds < 0)
        return QStringLiteral("?");
    return playTimeText(*seconds);
}

QString levelSummaryText(int measuring, int peakBound, const QStringList& unmeasurable)
{
    // Each part is added on its own and joined by line breaks, so with nothing to report the
    // result is an empty string.
    QStringList said;
    if (measuring > 0)
        said << QStringLiteral("Громкость измеряется: осталось %1")
                    .arg(countRu(measuring, QStringLiteral("файл"), QStringLiteral("файла"),
                                 QStringLiteral("файлов")));
    // This phrase needs the noun in the dative, so the forms differ from those in filesText.
    if (peakBound > 0)
        said << QStringLiteral("Пик не даст дотянуть до цели %1 (помечены «пик»)")
                    .arg(countRu(peakBound, QStringLiteral("файлу"), QStringLiteral("файлам"),
                                 QStringLiteral("файлам")));
    if (!unmeasurable.isEmpty())
        said << QStringLiteral("Не удалось измерить громкость: ") +
                    unmeasurable.join(QStringLiteral(", "));
    return said.join(QLatin1Char('\n'));
}

namespace
{

QString tracksText(qsizetype n)
{
    return countRu(n, QStringLiteral("трек"), QStringLiteral("трека"), QStringLiteral("треков"));
}

QString filesText(qsizetype n)
{
    return countRu(n, QStringLiteral("файл"), QStringLiteral("файла"), QStringLiteral("файлов"));
}

// "8 файлов, 10 выходов в эфир"; "нет" for none at all; without files given, the plays.
QString filesAndPlays(int files, int plays)
{
    const QString played = countRu(plays, QStringLiteral("выход"), QStringLiteral("выхода"),
                                   QStringLiteral("выходов")) +
                           QStringLiteral(" в эфир");
    // The -1 of a count not given has to be caught before the files are worded.
    if (files < 0)
        return played;
    // Both must be zero: a list with no files whose plan still has plays shows both figures.
    if (files == 0 && plays == 0)
        return QStringLiteral("нет");
    return filesText(files) + QStringLiteral(", ") + played;
}

} // namespace

QString rotationSummaryText(const RotationTotals& totals, const MusicCoverage& coverage)
{
    QString time;
    // Files still being measured take precedence, since a sum without them would mislead. With
    // none waiting but some unreadable, the sum is only a minimum: two files of 200 s and one
    // unreadable read as no less than 400 s.
    if (totals.measuring > 0)
        time = QStringLiteral("измеряется (осталось %1)").arg(filesText(totals.measuring));
    else if (!totals.unreadable.isEmpty())
        time = QStringLiteral("не менее ") + playTimeText(totals.seconds);
    else
        time = playTimeText(totals.seconds);
    QString text = QStringLiteral("Музыка: %1; ролики: %2; ")
                       .arg(filesAndPlays(totals.musicFiles, totals.music),
                            filesAndPlays(totals.commercialFiles, totals.commercials));
    if (!coverage.leftOut.isEmpty())
        text += QStringLiteral("не войдут: ") + tracksText(coverage.leftOut.size()) +
                QStringLiteral("; ");
    if (!coverage.repeated.isEmpty())
        text += QStringLiteral("повторятся: ") + tracksText(coverage.repeated.size()) +
                QStringLiteral("; ");
    // The time comes after the optional coverage counts, and the unreadable names close the line
    // even while other files are still being measured.
    text += QStringLiteral("время звучания: ") + time;
    if (!totals.unreadable.isEmpty()) {
        // A long list of names would push the line past the window's edge.
        constexpr int Shown = 5;
        text += QStringLiteral(". Не удалось прочитать: ") +
                totals.unreadable.mid(0, Shown).join(QStringLiteral(", "));
        // Seven unreadable files show five names and "и ещё 2".
        if (totals.unreadable.size() > Shown)
            text += QStringLiteral(" и ещё %1").arg(totals.unreadable.size() - Shown);
    }
    return text;
}

QString leftOutHint(const MusicCoverage& coverage)
{
    // A hint taller than the screen shows nothing useful.
    constexpr int Named = 30;
    QStringList lines;
    // One line per list entry, so a track listed twice and never played appears twice. With the
    // closing line for the remainder, the hint has at most 31 lines.
    for (const QString& path : coverage.leftOut.mid(0, Named))
        lines << fileNamePart(path);
    if (coverage.leftOut.size() > Named)
        lines << QStringLiteral("и ещё %1").arg(coverage.leftOut.size() - Named);
    return lines.join(QLatin1Char('\n'));
}

} // namespace tarvo
