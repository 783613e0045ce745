#include "jobs/rotation/artist_spacing.h"

#include "services/russian_plural.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <functional>
#include <queue>
#include <tuple>
#include <vector>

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

// A track that fits anywhere: its artist is unknown, has no other track, or is let off.
constexpr int Free = -1;

// The loop to fill: per track the artist kept apart (an index) or Free, and per artist how
// many positions at least lie from one of its tracks to its next, round the loop too.
struct Room {
    int total = 0;
    std::vector<int> artistOf;
    std::vector<int> distance;
    std::vector<int> tracks;
    int freeTracks = 0;
};

// What the positions before `position` hold.
struct Placed {
    int position = 0;
    std::vector<int> left;
    std::vector<int> first; // -1 until the artist's first track is placed
    std::vector<int> last;
    int freeLeft = 0;
};

Placed nothingPlaced(const Room& room)
{
    const std::size_t artists = room.tracks.size();
    return {0, room.tracks, std::vector<int>(artists, -1), std::vector<int>(artists, -1),
            room.freeTracks};
}

int earliestNext(const Room& room, const Placed& placed, int artist)
{
    const int last = placed.last[artist];
    return last < 0 ? 0 : last + room.distance[artist];
}

// The last position the artist's next track may take and still leave its other tracks
// their distance, the last of them that distance before its first comes round again.
int latestNext(const Room& room, const Placed& placed, int artist)
{
    const int distance = room.distance[artist];
    const int first = placed.first[artist];
    const int end =
        first < 0 ? room.total - 1 : std::min(room.total - 1, room.total + first - distance);
    return end - (placed.left[artist] - 1) * distance;
}

void place(Placed& placed, int artist)
{
    if (artist == Free) {
        --placed.freeLeft;
    } else {
        --placed.left[artist];
        if (placed.first[artist] < 0)
            placed.first[artist] = placed.position;
        placed.last[artist] = placed.position;
    }
    ++placed.position;
}

// Fills the rest of the loop, earliest deadline first: at each position, of the artists
// whose distance allows them, the one whose next track can wait least; a free track when
// none may go. The artist (or Free) per position from placed.position on, or false when
// the rest cannot be filled so. `steps` counts the positions tried.
bool fillRest(const Room& room, Placed placed, std::vector<int>& chosen, qint64& steps)
{
    chosen.clear();
    // By how long the next track can wait, then by most tracks left, then list order.
    using Ready = std::tuple<int, int, int>;
    std::priority_queue<Ready, std::vector<Ready>, std::greater<Ready>> ready;
    using Waiting = std::pair<int, int>; // from where, artist
    std::priority_queue<Waiting, std::vector<Waiting>, std::greater<Waiting>> waiting;
    const auto readyOf = [&](int artist) {
        return Ready{latestNext(room, placed, artist), -placed.left[artist], artist};
    };
    for (int artist = 0; artist < int(room.tracks.size()); ++artist)
        if (placed.left[artist] > 0)
            waiting.push({earliestNext(room, placed, artist), artist});
    for (; placed.position < room.total; ++steps) {
        while (!waiting.empty() && waiting.top().first <= placed.position) {
            ready.push(readyOf(waiting.top().second));
            waiting.pop();
        }
        if (!ready.empty()) {
            const auto [latest, more, artist] = ready.top();
            if (latest < placed.position)
                return false;
            ready.pop();
            chosen.push_back(artist);
            place(placed, artist);
            if (placed.left[artist] > 0)
                waiting.push({earliestNext(room, placed, artist), artist});
        } else if (placed.freeLeft > 0) {
            chosen.push_back(Free);
            place(placed, Free);
        } else {
            return false;
        }
    }
    return true;
}

// Positions tried in all before the order stops trying the list's own order and follows
// the filling found last: a few milliseconds, so the preview keeps up with typing.
constexpr qint64 StepBudget = 400000;

// Track by track, the first track in list order that leaves the rest of the loop a way to
// be filled; false when the loop cannot be filled from the start.
bool placeInListOrder(const Room& room, QList<int>& order)
{
    Placed placed = nothingPlaced(room);
    qint64 steps = 0;
    std::vector<int> schedule; // from position `from` on
    if (!fillRest(room, placed, schedule, steps))
        return false;
    int from = 0;
    std::vector<int> pending(room.total);
    for (int track = 0; track < room.total; ++track)
        pending[track] = track;
    std::vector<int> triedAt(room.tracks.size() + 1, -1); // per artist, Free last
    std::vector<int> rest;
    order.clear();
    while (placed.position < room.total) {
        const int position = placed.position;
        const int planned = schedule[position - from];
        std::size_t take = pending.size();
        for (std::size_t k = 0; k < pending.size(); ++k) {
            const int artist = room.artistOf[pending[k]];
            int& tried = triedAt[artist == Free ? room.tracks.size() : std::size_t(artist)];
            if (tried == position)
                continue; // only the artist's first track waiting can go
            tried = position;
            if (artist == planned) {
                take = k;
                break;
            }
            if (steps > StepBudget)
                continue;
            if (artist != Free && (position < earliestNext(room, placed, artist) ||
                                   position > latestNext(room, placed, artist)))
                continue;
            Placed next = placed;
            place(next, artist);
            if (fillRest(room, next, rest, steps)) {
                schedule.swap(rest);
                from = position + 1;
                take = k;
                break;
            }
        }
        // The planned artist always has a track waiting: the filling found holds one.
        if (take == pending.size())
            take = 0;
        order << pending[take];
        place(placed, room.artistOf[pending[take]]);
        pending.erase(pending.begin() + std::ptrdiff_t(take));
    }
    return true;
}

// Each artist's tracks one per row of as many rows as the largest artist has tracks,
// largest artists first, read row after row: rows at least `distance` long keep every
// artist that far apart round the loop (whenever its tracks times the distance fit the
// loop). Used only where the filling above misses an order that exists.
QList<int> placeByRows(const Room& room, const std::vector<int>& artistOrder)
{
    int rows = 1;
    for (const int tracks : room.tracks)
        rows = std::max(rows, tracks);
    std::vector<std::vector<int>> byArtist(room.tracks.size());
    std::vector<int> free;
    for (int track = 0; track < room.total; ++track) {
        const int artist = room.artistOf[track];
        (artist == Free ? free : byArtist[artist]).push_back(track);
    }
    std::vector<int> column;
    for (const int artist : artistOrder)
        column.insert(column.end(), byArtist[artist].begin(), byArtist[artist].end());
    column.insert(column.end(), free.begin(), free.end());
    std::vector<std::vector<int>> grid(rows);
    for (std::size_t k = 0; k < column.size(); ++k)
        grid[k % rows].push_back(column[k]);
    QList<int> order;
    for (const std::vector<int>& row : grid)
        for (const int track : row)
            order << track;
    return order;
}

// The least number of other entries between two entries of each key with two or more,
// the loop's end to its start included; keys in order of first appearance.
QList<std::pair<QString, int>> reachedGaps(const QStringList& keys, const QList<int>& order)
{
    QHash<QString, int> firstAt;
    QHash<QString, int> lastAt;
    QHash<QString, int> reached;
    QStringList seen;
    const int total = int(order.size());
    for (int position = 0; position < total; ++position) {
        const QString& key = keys.at(order.at(position));
        if (key.isEmpty())
            continue;
        const auto last = lastAt.constFind(key);
        if (last == lastAt.cend()) {
            firstAt.insert(key, position);
            seen << key;
        } else {
            const int wait = position - *last - 1;
            reached[key] = std::min(reached.value(key, wait), wait);
        }
        lastAt[key] = position;
    }
    QList<std::pair<QString, int>> gaps;
    for (const QString& key : seen) {
        if (!reached.contains(key))
            continue;
        const int round = total - 1 - lastAt.value(key) + firstAt.value(key);
        gaps.append({key, std::min(reached.value(key), round)});
    }
    return gaps;
}

// Artists kept apart: every key with two tracks or more, in order of first appearance.
struct Artists {
    QStringList keys;    // per track
    QStringList spelled; // per artist, as first written
    QStringList firstSeen;
    QHash<QString, int> tracks;
};

Artists artistsOf(const QStringList& names)
{
    Artists artists;
    for (const QString& name : names) {
        artists.keys << artistKey(name);
        const QString& key = artists.keys.last();
        if (key.isEmpty())
            continue;
        if (!artists.tracks.contains(key)) {
            artists.firstSeen << key;
            artists.spelled << name.simplified();
        }
        ++artists.tracks[key];
    }
    return artists;
}

Room roomFor(const Artists& artists, const QHash<QString, int>& aims, QStringList& spaced)
{
    Room room;
    room.total = int(artists.keys.size());
    QHash<QString, int> index;
    spaced.clear();
    for (const QString& key : artists.firstSeen) {
        if (aims.value(key) < 1)
            continue;
        index.insert(key, int(spaced.size()));
        spaced << key;
        room.distance.push_back(aims.value(key) + 1);
        room.tracks.push_back(artists.tracks.value(key));
    }
    for (const QString& key : artists.keys) {
        const auto found = index.constFind(key);
        room.artistOf.push_back(found == index.cend() ? Free : *found);
        room.freeTracks += found == index.cend();
    }
    return room;
}

} // namespace

ArtistSpacing spaceArtists(const QStringList& names, int gap)
{
    ArtistSpacing spacing;
    const int total = int(names.size());
    const Artists artists = artistsOf(names);
    bool anyTwice = false;
    for (const QString& key : artists.firstSeen)
        anyTwice = anyTwice || artists.tracks.value(key) > 1;
    if (gap < 1 || !anyTwice) {
        for (int track = 0; track < total; ++track)
            spacing.order << track;
        return spacing;
    }
    // Each artist aims at the gap or, when its share of the loop cannot have it, at the
    // most its share allows: k tracks need k × (aim + 1) positions round the loop.
    QHash<QString, int> aims;
    bool everyAimIsTheGap = true;
    for (const QString& key : artists.firstSeen) {
        const int tracks = artists.tracks.value(key);
        aims[key] = tracks < 2 ? 0 : std::min(gap, total / tracks - 1);
        everyAimIsTheGap = everyAimIsTheGap && (tracks < 2 || aims.value(key) == gap);
    }
    QStringList spaced;
    Room room = roomFor(artists, aims, spaced);
    if (!placeInListOrder(room, spacing.order)) {
        if (everyAimIsTheGap) {
            // Every artist's share fits: rows always meet the gap.
            std::vector<int> bySize(room.tracks.size());
            for (std::size_t artist = 0; artist < bySize.size(); ++artist)
                bySize[artist] = int(artist);
            std::stable_sort(bySize.begin(), bySize.end(),
                             [&room](int a, int b) { return room.tracks[a] > room.tracks[b]; });
            spacing.order = placeByRows(room, bySize);
        } else {
            // Shares that fit one by one may not fit together: the artist asking most gives
            // way first (the one with most tracks among equals), until the loop can be filled.
            do {
                QString lowered;
                for (const QString& key : spaced) {
                    if (lowered.isEmpty() || aims.value(key) > aims.value(lowered) ||
                        (aims.value(key) == aims.value(lowered) &&
                         artists.tracks.value(key) > artists.tracks.value(lowered)))
                        lowered = key;
                }
                --aims[lowered];
                room = roomFor(artists, aims, spaced);
            } while (!placeInListOrder(room, spacing.order));
        }
    }
    for (const auto& [key, reached] : reachedGaps(artists.keys, spacing.order)) {
        if (reached >= gap)
            continue;
        const int artist = int(artists.firstSeen.indexOf(key));
        spacing.shortfalls << ArtistShortfall{artists.spelled.at(artist), artists.tracks.value(key),
                                              total, gap, reached};
    }
    return spacing;
}

QList<ArtistShortfall> loopShortfalls(const QStringList& playedArtists, int gap)
{
    QList<ArtistShortfall> shortfalls;
    if (gap < 1)
        return shortfalls;
    const Artists artists = artistsOf(playedArtists);
    QList<int> asPlayed;
    for (int play = 0; play < playedArtists.size(); ++play)
        asPlayed << play;
    for (const auto& [key, reached] : reachedGaps(artists.keys, asPlayed)) {
        if (reached >= gap)
            continue;
        const int artist = int(artists.firstSeen.indexOf(key));
        shortfalls << ArtistShortfall{artists.spelled.at(artist),
                                      artists.tracks.value(key),
                                      int(playedArtists.size()),
                                      gap,
                                      reached,
                                      true};
    }
    return shortfalls;
}

QString shortfallText(const ArtistShortfall& shortfall)
{
    // "из 1 трека", "из 21 трека", "из 5 треков": the genitive after "из".
    const QString text =
        shortfall.inPlan
            ? QStringLiteral("Исполнитель «%1»: %2 из %3 %4 цикла, интервал не меньше %5 "
                             "не выдержан, получилось %6")
            : QStringLiteral("Исполнитель «%1»: %2 из %3 %4, интервал не меньше %5 "
                             "недостижим, получилось %6");
    return text.arg(shortfall.artist)
        .arg(shortfall.tracks)
        .arg(shortfall.total)
        .arg(pluralRu(shortfall.total, QStringLiteral("трека"), QStringLiteral("треков"),
                      QStringLiteral("треков")))
        .arg(shortfall.gap)
        .arg(shortfall.reached);
}

} // namespace tarvo
