#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// Who performs a track: its tags' performer, else the part before " - " of its file name
// ("Исполнитель - Название.mp3"); empty when neither tells.
QString trackArtist(const QString& path, const QString& taggedPerformer);

// An artist whose tracks could not be kept `gap` tracks apart.
struct ArtistShortfall {
    QString artist; // as first spelled in the list
    int tracks = 0; // the artist's tracks
    int total = 0;  // music tracks in all
    int gap = 0;    // asked: at least this many other tracks between two of theirs
    int reached = 0;
};

struct ArtistSpacing {
    QList<int> order; // the music's positions in their new order: each exactly once
    QList<ArtistShortfall> shortfalls;
};

// Reorders music (one artist per track, empty: unknown, never spaced) so that at least
// `gap` other tracks lie between two tracks of one artist (artists compared without
// letter case), also from the last track round to the first, as the player loops;
// keeping the given order wherever the rule leaves the choice. The same
// inputs give the same order. Where the rule cannot be met, the closest order found is
// kept and each artist it fails is named with the least gap reached; no track is dropped
// or repeated. A gap below 1 keeps the order.
ArtistSpacing spaceArtists(const QStringList& artists, int gap);

// "Исполнитель «…»: 6 из 14 треков, интервал не меньше 3 недостижим, получилось 2".
QString shortfallText(const ArtistShortfall& shortfall);

} // namespace tarvo
