#pragma once

#include "jobs/rotation/artist_spacing.h"
#include "jobs/rotation/chain/campaign.h"
#include "jobs/rotation/rotation_plan.h"

#include <QDate>
#include <QList>
#include <QStringList>

namespace tarvo
{

// How the "Архив" tab and tarvo-cli rotation weave music and commercials.
struct RotationRules {
    bool primaryRolic = true; // start with a commercial
    int step = 5;             // a commercial every `step` tracks, when minutes is 0
    int minutes = 0;          // a block every `minutes` of music; 0: by tracks
    int artistGap = 0;        // other tracks between two of one artist; 0: music as listed
    QDate date;               // the day the rotation is for; invalid: every commercial plays
};

struct RotationInputs {
    QStringList music;
    QStringList rolics;
    QList<Campaign> campaigns;  // one per commercial; missing ones always run
    QList<double> musicSeconds; // one per track, for the minutes rule
    QStringList musicArtists;   // one per track (empty: unknown), for artist spacing
};

// A commercial left out of the day's plan, and why.
struct RestingCommercial {
    QString path;
    QString reason; // Campaign::notRunningReason
};

struct RuledRotation {
    bool built = false; // false: the rules or the lengths did not allow a plan
    QString problem;    // why not, a usage error in Russian
    RotationPlan plan;  // its sources index the lists given, music and commercials alike
    QList<RestingCommercial> resting;
    QStringList coverage; // coverageRemarks: what the plan leaves out or repeats
    // Artists short of the gap, as the plan's loop plays the music.
    QList<ArtistShortfall> shortfalls;
    bool noCommercialRuns = false; // commercials were given and none runs that day
};

// The plan for the rules' day: commercials not running then left out, the music spaced by
// artist, then woven by tracks or by minutes. Where the weave repeats the music or leaves
// some out, the spacing is kept as the loop plays where a turn of the spaced order allows,
// and said where it does not.
RuledRotation ruleRotation(const RotationInputs& inputs, const RotationRules& rules);

// The commercials of `rolics` that do not run on `date` (campaigns parallel to them).
QList<RestingCommercial> restingCommercials(const QStringList& rolics,
                                            const QList<Campaign>& campaigns, const QDate& date);

// "Ролик «ad.mp3» не в эфире 16.12.2026: кампания закончилась 01.12.2026".
QString restingText(const RestingCommercial& resting, const QDate& date);

// "Ни один ролик не выходит в эфир 16.12.2026: собирать нечего".
QString noCommercialRunsText(const QDate& date);

// "ad.mp3: кампания закончилась 01.12.2026; ad2.mp3: …": what the refusal is about.
QString restingReasons(const QList<RestingCommercial>& resting);

// What the preview and the build say of the rules' outcome, one notice each: the
// commercials resting that day, what the plan leaves out or repeats, then the artists
// whose spacing is not met.
QStringList ruledNotices(const RuledRotation& ruled, const QDate& date);

// A notice as a line of the job's journal record, apart from the record's file paths.
QString journalRemark(const QString& notice);

} // namespace tarvo
