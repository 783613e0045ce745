#include "jobs/rotation/artist_spacing.h"

#include "services/russian_plural.h"

#include <QFileInfo>
#include <QHash>
#include <limits>

namespace tarvo
{

namespace
{

QString artistKey(const QString& artist)
{
    return artist.simplified().toCaseFolded();
}

} // namespace

QString trackArtist(const QString& path, const QString& taggedPerformer)
{
    if (!taggedPerformer.simplified().isEmpty())
        return taggedPerformer.simplified();
    const QString name = QFileInfo(path).completeBaseName();
    const qsizetype dash = name.indexOf(QLatin1String(" - "));
    return dash > 0 ? name.left(dash).simplified() : QString();
}

namespace
{

// One pass: at each position the first track in list order that its artist's gap allows,
// unless an artist would run out of room for its gap later (then that artist, the one
// with most tracks left first); when none is allowed, the artist waiting longest. The
// player loops: an artist's last track must leave its gap before its first comes round
// again, so each placed artist has a last position.
QList<int> placeByGaps(const QStringList& keys, const QHash<QString, int>& gaps)
{
    const int total = int(keys.size());
    QHash<QString, int> left;
    for (const QString& key : keys)
        if (!key.isEmpty())
            ++left[key];
    QList<int> pending;
    for (int track = 0; track < total; ++track)
        pending << track;
    QHash<QString, int> lastPlaced;
    QHash<QString, int> firstPlaced;
    const auto waitOf = [&](const QString& key, int position) {
        const auto last = lastPlaced.constFind(key);
        return last == lastPlaced.cend() ? std::numeric_limits<int>::max() : position - *last - 1;
    };
    // One past the last position the artist may take and still meet its first track
    // `gap` tracks after the loop's end.
    const auto endOf = [&](const QString& key, int gap) {
        const auto first = firstPlaced.constFind(key);
        return first == firstPlaced.cend() ? total : std::min(total, total - gap + *first);
    };
    QList<int> order;
    for (int position = 0; position < total; ++position) {
        const int room = total - position;
        int chosen = -1;   // in pending
        int tight = -1;    // an artist that must go now or miss its gap later
        int farthest = -1; // when nothing may go: the longest wait
        for (int k = 0; k < pending.size(); ++k) {
            const QString& key = keys.at(pending.at(k));
            const int gap = gaps.value(key);
            const bool free =
                key.isEmpty() || (waitOf(key, position) >= gap && position < endOf(key, gap));
            if (free && chosen < 0)
                chosen = k;
            if (free && !key.isEmpty() && gap > 0) {
                const int count = left.value(key);
                const bool mustGo =
                    qint64(count - 1) * (gap + 1) + 1 >= std::min(room, endOf(key, gap) - position);
                if (mustGo && (tight < 0 || count > left.value(keys.at(pending.at(tight)))))
                    tight = k;
            }
            if (!free) {
                const QString& other = farthest < 0 ? QString() : keys.at(pending.at(farthest));
                const int wait = waitOf(key, position);
                if (farthest < 0 || wait > waitOf(other, position) ||
                    (wait == waitOf(other, position) && left.value(key) > left.value(other)))
                    farthest = k;
            }
        }
        const int take = tight >= 0 ? tight : chosen >= 0 ? chosen : farthest;
        const int track = pending.takeAt(take);
        order << track;
        if (!keys.at(track).isEmpty()) {
            firstPlaced.insert(keys.at(track), firstPlaced.value(keys.at(track), position));
            lastPlaced[keys.at(track)] = position;
            --left[keys.at(track)];
        }
    }
    return order;
}

// The least number of other tracks between two tracks of each artist with two or more,
// the loop's end to its start included.
QHash<QString, int> reachedGaps(const QStringList& keys, const QList<int>& order)
{
    QHash<QString, int> reached;
    QHash<QString, int> firstPlaced;
    QHash<QString, int> lastPlaced;
    const int total = int(order.size());
    const auto note = [&reached](const QString& key, int wait) {
        reached[key] = std::min(reached.value(key, wait), wait);
    };
    for (int position = 0; position < total; ++position) {
        const QString& key = keys.at(order.at(position));
        if (key.isEmpty())
            continue;
        if (lastPlaced.contains(key))
            note(key, position - lastPlaced.value(key) - 1);
        else
            firstPlaced[key] = position;
        lastPlaced[key] = position;
    }
    for (auto last = lastPlaced.cbegin(); last != lastPlaced.cend(); ++last)
        if (reached.contains(last.key()))
            note(last.key(), total - 1 - last.value() + firstPlaced.value(last.key()));
    return reached;
}

} // namespace

ArtistSpacing spaceArtists(const QStringList& artists, int gap)
{
    ArtistSpacing spacing;
    const int total = int(artists.size());
    QStringList keys;
    QHash<QString, int> count;
    QStringList firstSeen;
    for (const QString& artist : artists) {
        keys << artistKey(artist);
        if (keys.last().isEmpty())
            continue;
        if (!count.contains(keys.last()))
            firstSeen << keys.last();
        ++count[keys.last()];
    }
    if (gap < 1 || firstSeen.isEmpty()) {
        for (int track = 0; track < total; ++track)
            spacing.order << track;
        return spacing;
    }
    // Each artist aims at the gap or, when its share of the music cannot have it around
    // the loop, at the most it can: an artist aiming too high would take its room from
    // the rest and end with its last tracks side by side.
    QHash<QString, int> aims;
    for (const QString& key : firstSeen) {
        const int tracks = count.value(key);
        aims[key] = tracks < 2 ? 0 : std::min(gap, (total - tracks) / tracks);
    }
    // Artists that share the room may still miss their aims: lower those and try again.
    QHash<QString, int> reached;
    for (int round = 0; round <= gap; ++round) {
        spacing.order = placeByGaps(keys, aims);
        reached = reachedGaps(keys, spacing.order);
        bool missed = false;
        for (const QString& key : firstSeen) {
            if (reached.contains(key) && reached.value(key) < aims.value(key)) {
                aims[key] = std::max(0, aims.value(key) - 1);
                missed = true;
            }
        }
        if (!missed)
            break;
    }
    for (const QString& key : firstSeen) {
        if (!reached.contains(key) || reached.value(key) >= gap)
            continue;
        const QString spelled = artists.at(keys.indexOf(key)).simplified();
        spacing.shortfalls << ArtistShortfall{spelled, count.value(key), total, gap,
                                              reached.value(key)};
    }
    return spacing;
}

QString shortfallText(const ArtistShortfall& shortfall)
{
    // "из 1 трека", "из 21 трека", "из 5 треков": the genitive after "из".
    return QStringLiteral("Исполнитель «%1»: %2 из %3 %4, интервал не меньше %5 "
                          "недостижим, получилось %6")
        .arg(shortfall.artist)
        .arg(shortfall.tracks)
        .arg(shortfall.total)
        .arg(pluralRu(shortfall.total, QStringLiteral("трека"), QStringLiteral("треков"),
                      QStringLiteral("треков")))
        .arg(shortfall.gap)
        .arg(shortfall.reached);
}

} // namespace tarvo
