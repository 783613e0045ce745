/*
 * Lays out the play order of a looped rotation, mixing commercials into music either by a number
 * of tracks or by minutes of play, and measures how far apart the commercial blocks end up. Both
 * builders first decide which list runs out: that one is played once and the other cycles. They
 * check their limits before touching the caller's plan, then hand over to one of two fill
 * functions, which add entries through append. The spacing functions work on a finished plan's
 * marks and lengths.
 */
#include "jobs/rotation/rotation_plan.h"

#include <QLocale>
#include <QQueue>
#include <algorithm>
#include <cmath>

namespace tarvo
{

namespace
{

// blockSpacing compares marks with these exact strings; an entry with any other mark neither
// starts a block nor counts as music.
const QString Rolic = QStringLiteral("R");
const QString Music = QStringLiteral("M");

// Adds to all three lists at once, which keeps them parallel. `index` must be valid in `list`, and
// is kept as the entry's source.
void append(RotationPlan& plan, const QStringList& list, const QString& type, int index)
{
    plan.paths.append(list.at(index));
    plan.types.append(type);
    plan.sources.append(index);
}

// Every commercial once; the music cycles in list order between them.
void rolicLed(const QStringList& music, const QStringList& rolics, bool primaryRolic, int step,
              RotationPlan& plan)
{
    // Taking an index from the front and putting it back at the end makes the cycle, so the music
    // goes on after a commercial where it stopped. With tracks a b c, commercials X Y and a step
    // of 2 the order is a b X c a Y, or X a b Y when a commercial opens.
    QQueue<int> musicQueue;
    for (int index = 0; index < music.size(); ++index)
        musicQueue.enqueue(index);
    int next = 0;
    if (primaryRolic && next < rolics.size())
        append(plan, rolics, Rolic, next++);
    for (; next < rolics.size(); ++next) {
        for (int track = 0; track < step && !musicQueue.isEmpty(); ++track) {
            const int index = musicQueue.dequeue();
            musicQueue.enqueue(index);
            append(plan, music, Music, index);
        }
        append(plan, rolics, Rolic, next);
    }
}

// Every track once; a commercial before each `step` tracks, the commercials cycling.
void musicLed(const QStringList& music, const QStringList& rolics, bool primaryRolic, int step,
              RotationPlan& plan)
{
    QQueue<int> rolicQueue;
    for (int index = 0; index < rolics.size(); ++index)
        rolicQueue.enqueue(index);
    for (int track = 0; track < music.size(); ++track) {
        // Track 0 always meets this condition, so the loop first comes out opening with a
        // commercial. Five tracks, commercials X Y and a step of 2 give X 1 2 Y 3 4 X 5.
        if (track % step == 0 && !rolicQueue.isEmpty()) {
            const int index = rolicQueue.dequeue();
            rolicQueue.enqueue(index);
            append(plan, rolics, Rolic, index);
        }
        append(plan, music, Music, track);
    }
    // Drops that opening commercial, from all three lists so they stay in step. buildRotationPlan
    // comes here with commercials only when there is also music, so the first entry is a
    // commercial.
    if (!primaryRolic && !rolics.isEmpty()) {
        plan.paths.removeFirst();
        plan.types.removeFirst();
        plan.sources.removeFirst();
    }
}

// Every commercial once, each with at least `limit` seconds of music, cycling, beside it.
void rolicLedByLength(const QStringList& music, const QList<double>& seconds,
                      const QStringList& rolics, bool primaryRolic, double limit, double total,
                      RotationPlan& plan)
{
    // Kept across commercials, so each stretch of music continues from the track after the last
    // one used.
    int next = 0;
    for (int rolic = 0; rolic < rolics.size(); ++rolic) {
        if (primaryRolic)
            append(plan, rolics, Rolic, rolic);
        // Silent music would never reach the limit.
        for (double since = 0; total > 0 && since < limit; next = (next + 1) % music.size()) {
            // Whole tracks are added until the limit is reached, so a stretch may overshoot: with
            // a limit of 600 seconds, tracks of 240 give three, 720 seconds.
            append(plan, music, Music, next);
            since += seconds.at(next);
        }
        if (!primaryRolic)
            append(plan, rolics, Rolic, rolic);
    }
}

// The entries rolicLedByLength would make, counted only up to just past MaxPlanEntries:
// tracks of a few milliseconds would otherwise make a loop no memory holds.
qint64 rolicLedLength(const QList<double>& seconds, int rolics, double limit, double total)
{
    // Must walk the tracks exactly as rolicLedByLength does, or the check in buildMinutesPlan
    // would count a different plan from the one built.
    qint64 entries = rolics;
    int next = 0;
    for (int rolic = 0; rolic < rolics && total > 0 && entries <= MaxPlanEntries; ++rolic) {
        for (double since = 0; since < limit && entries <= MaxPlanEntries;
             next = (next + 1) % int(seconds.size())) {
            ++entries;
            since += seconds.at(next);
        }
    }
    return entries;
}

// Every track once; a block whenever the music since the last one reaches `limit`.
void musicLedByLength(const QStringList& music, const QList<double>& seconds,
                      const QStringList& rolics, bool primaryRolic, double limit,
                      RotationPlan& plan)
{
    int next = 0;
    const auto block = [&] {
        append(plan, rolics, Rolic, next);
        next = (next + 1) % rolics.size();
    };
    if (primaryRolic && !rolics.isEmpty())
        block();
    double since = 0;
    for (int track = 0; track < music.size(); ++track) {
        append(plan, music, Music, track);
        // The overshoot is not carried over: with a limit of 900 seconds and tracks of 400, a
        // block comes after the third track, at 1200, and counting restarts from zero.
        since += seconds.at(track);
        const bool last = track + 1 == music.size();
        // A loop that opens with a commercial already has one following its last track when it
        // wraps, so no block is added there.
        if (since >= limit && !rolics.isEmpty() && !(last && primaryRolic)) {
            block();
            since = 0;
        }
    }
}

} // namespace

bool buildMinutesPlan(const QStringList& music, const QList<double>& seconds,
                      const QStringList& rolics, bool primaryRolic, int minutes, RotationPlan& plan)
{
    // !(length >= 0) also catches NaN, which a plain length < 0 would let through. The size check
    // is what lets the fill functions index `seconds` by track.
    if (minutes < 1 || minutes > MaxRotationMinutes || seconds.size() != music.size() ||
        std::any_of(seconds.cbegin(), seconds.cend(),
                    [](double length) { return !(length >= 0) || !std::isfinite(length); }))
        return false;
    const double limit = 60.0 * minutes;
    double total = 0;
    for (const double length : seconds)
        total += length;
    // Four commercials at 15 minutes need 3600 seconds; with 3000 seconds of music the commercials
    // lead and the music repeats. An exact match goes to the order led by music.
    const bool byRolics = double(rolics.size()) * limit > total;
    if (byRolics && rolicLedLength(seconds, int(rolics.size()), limit, total) > MaxPlanEntries)
        return false;
    // The plan is cleared only after the last check that can fail, so a false return leaves it as
    // it was.
    plan = {};
    if (byRolics)
        rolicLedByLength(music, seconds, rolics, primaryRolic, limit, total, plan);
    else
        musicLedByLength(music, seconds, rolics, primaryRolic, limit, plan);
    return true;
}

QList<double> blockSpacing(const QStringList& types, const QList<double>& seconds)
{
    // Where each block starts, and the music after each entry.
    QList<int> starts;
    for (int entry = 0; entry < types.size(); ++entry) {
        const bool rolic = types.at(entry) == Rolic;
        const bool after = entry > 0 && types.at(entry - 1) == Rolic;
        // A commercial at entry 0 continues the block at the loop's end when the last entry is one
        // too. R M M R therefore has a single block, starting at entry 3.
        const bool wrapped = entry == 0 && types.size() > 1 && types.last() == Rolic;
        if (rolic && !after && !wrapped)
            starts << entry;
    }
    if (starts.isEmpty() && types.contains(Rolic))
        starts << 0; // nothing but commercials
    QList<double> minutes;
    for (int block = 0; block < starts.size(); ++block) {
        const int from = starts.at(block);
        // The last block runs past the end to the first block's start in the next round. In R M M
        // R it covers 3 to 6, read modulo 4 as entries 3, 0, 1 and 2.
        const int to =
            block + 1 < starts.size() ? starts.at(block + 1) : starts.first() + int(types.size());
        double music = 0;
        for (int entry = from; entry < to; ++entry) {
            const int at = entry % int(types.size());
            // A missing length counts as zero, and so does a negative one.
            if (types.at(at) == Music)
                music += std::max(0.0, seconds.value(at));
        }
        minutes << music / 60.0;
    }
    return minutes;
}

QString blockSpacingText(const QList<double>& minutes)
{
    if (minutes.isEmpty())
        return {};
    QList<double> sorted = minutes;
    std::sort(sorted.begin(), sorted.end());
    const qsizetype middle = sorted.size() / 2;
    // An even count takes the mean of the two middle values: 14, 15, 16 and 20 give 15.5.
    const double median =
        sorted.size() % 2 ? sorted.at(middle) : (sorted.at(middle - 1) + sorted.at(middle)) / 2;
    const QLocale russian(QLocale::Russian);
    const auto text = [&russian](double value) { return russian.toString(value, 'f', 1); };
    return QStringLiteral("Между блоками роликов: от %1 до %2 мин, медиана %3 мин")
        .arg(text(sorted.first()), text(sorted.last()), text(median));
}

bool buildRotationPlan(const QStringList& music, const QStringList& rolics, bool primaryRolic,
                       int step, RotationPlan& plan)
{
    if (step < 1 || step > MaxRotationStep)
        return false;
    // One commercial opening the loop leaves the order by commercials no room for music.
    const bool loneOpening = primaryRolic && rolics.size() == 1 && !music.isEmpty();
    // Counted in 64 bits, so the products below cannot overflow int.
    const qint64 tracks = music.size();
    const qint64 commercials = rolics.size();
    const bool byRolics = commercials * step > tracks && !loneOpening;
    // Counted before anything is built.
    const qint64 entries =
        byRolics
            ? (tracks == 0 ? commercials : commercials * (step + 1) - (primaryRolic ? step : 0))
            : tracks + (commercials > 0 ? (tracks + step - 1) / step : 0) -
                  (!primaryRolic && commercials > 0 ? 1 : 0);
    // Two commercials, three tracks and a step of 2 make 2 × 3 = 6 entries, or 4 when a commercial
    // opens, as no music precedes it. Led by music, five tracks at that step take three
    // commercials, the division rounding up: 8 entries, or 7 without the opening one.
    if (entries > MaxPlanEntries)
        return false;
    plan = {};
    if (byRolics)
        rolicLed(music, rolics, primaryRolic, step, plan);
    else
        musicLed(music, rolics, primaryRolic, step, plan);
    return true;
}

bool Lister_Mixer(const QStringList& MusicList, const QStringList& RolicList,
                  QStringList& TypesList, QStringList& ResultList, bool PrimaryRolic, int Step)
{
    RotationPlan plan;
    // Built into a local plan, so both lists stay untouched on any refusal, including a step above
    // MaxRotationStep or a plan that is too long.
    if (!buildRotationPlan(MusicList, RolicList, PrimaryRolic, Step, plan))
        return false;
    ResultList = plan.paths;
    TypesList = plan.types;
    return true;
}

} // namespace tarvo
