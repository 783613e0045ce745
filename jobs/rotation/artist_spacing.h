#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// The most other tracks asked between two tracks of one artist: the "Исполнитель через"
// box's limit; 99 tracks are some six hours of music.
constexpr int MaxArtistGap = 99;

// Who performs a track: its tags' performer, else the part before " - " of its file name
// ("Исполнитель - Название.mp3"); empty when neither tells.
QString trackArtist(const QString& path, const QString& taggedPerformer);

// An artist whose tracks could not be kept `gap` tracks apart.
struct ArtistShortfall {
    QString artist; // as first spelled in the list
    int tracks = 0; // the artist's tracks (in the plan's loop: its plays there)
    int total = 0;  // music tracks in all (in the plan's loop: music plays there)
    int gap = 0;    // asked: at least this many other tracks between two of theirs
    int reached = 0;
    // Measured on the plan's loop, where the music repeats or is cut short: missed there,
    // which does not say that no order of the list could meet it.
    bool inPlan = false;
};

struct ArtistSpacing {
    QList<int> order; // the music's positions in their new order: each exactly once
    QList<ArtistShortfall> shortfalls;
};

// Reorders music (one artist per track, empty: unknown, never spaced) so that at least
// `gap` other tracks lie between two tracks of one artist (artists compared without
// letter case), also from the last track round to the first, as the player loops;
// keeping the given order wherever the rule leaves the choice. The same inputs give the
// same order. Such an order exists exactly when every artist with k tracks of n has
// k × (gap + 1) <= n, and then one is found. Otherwise each artist is kept as far apart as
// its share allows where the others leave room, and each one short of the gap is named
// with the least gap reached; no track is dropped or repeated. A gap below 1 keeps the
// order.
ArtistSpacing spaceArtists(const QStringList& artists, int gap);

// The artists of a loop as it plays (one artist per play, in play order, round from the
// last play to the first) whose plays come closer than `gap` other plays, each with the
// least gap reached there (marked inPlan).
QList<ArtistShortfall> loopShortfalls(const QStringList& playedArtists, int gap);

// "Исполнитель «…»: 6 из 14 треков, интервал не меньше 3 недостижим, получилось 2"; on the
// plan's loop "… 6 из 20 треков цикла, интервал не меньше 3 не выдержан, получилось 2".
QString shortfallText(const ArtistShortfall& shortfall);

} // namespace tarvo
