/*
 * Checks the rules laid over the plain weaving: blocks by minutes of music, a gap between tracks
 * of one artist, campaigns by date, and the texts that say what a plan leaves out, repeats or
 * cannot reach. Single rules are tested through their own functions, then together through
 * ruleRotation, which takes RotationInputs and RotationRules and returns the plan with its
 * shortfalls, resting commercials and problem text. Table rows hold orders worked out by hand. The
 * exhaustive tests instead go through small inputs and compare the result with the slow,
 * independent counts of someOrderMeets and leastGaps, so those helpers must not borrow from the
 * code they judge.
 */
#include "jobs/rotation/artist_spacing.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/rotation_rules.h"
#include "jobs/rotation/rotation_summary.h"

#include "support/rotation_names.h"

#include <QFileInfo>
#include <QHash>
#include <QTest>
#include <algorithm>
#include <functional>

using namespace tarvo;

namespace
{

using test::named;
using test::orderOf;

// An empty text gives an empty list, not one zero length, because empty parts are skipped. The
// "only commercials" row relies on this to have no tracks.
QList<double> secondsOf(const QString& text)
{
    QList<double> seconds;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        seconds << word.toDouble();
    return seconds;
}

// Each music track's plays in the plan, by its position in the list.
QList<int> playsOf(const RotationPlan& plan, int music)
{
    // Starts with a zero for each track, so one that the plan leaves out shows as 0 instead of
    // being absent.
    QList<int> plays(music, 0);
    // Commercial entries are skipped because their sources index the other list.
    for (int entry = 0; entry < plan.types.size(); ++entry)
        if (plan.types.at(entry) == QLatin1String("M"))
            ++plays[plan.sources.at(entry)];
    return plays;
}

// Each list of n artists up to renaming ("A B A", "- A A" ...; "-" unknown) for n from 1 to
// `most`: every arrangement of every mix of artists, up to their names.
QList<QStringList> everyArtistList(int most)
{
    QList<QStringList> lists;
    QList<int> labels;
    // Grows one shared list of labels, depth first. `used` counts the artists named so far, and
    // the next label may be unknown (-1), one already used, or the first unused one. So "B A" is
    // not made beside "A B". For most = 2 the lists are "-", "- -", "- A", "A", "A -", "A A" and
    // "A B".
    std::function<void(int, int)> extend = [&](int length, int used) {
        // Each prefix is stored on the way down, which is how the lists shorter than `most` get
        // in; only the empty one is left out.
        if (length > 0) {
            QStringList artists;
            for (const int label : labels)
                artists << (label < 0 ? QString() : QString(QChar(u'A' + label)));
            lists << artists;
        }
        if (length == most)
            return;
        for (int label = -1; label <= used; ++label) {
            labels << label;
            extend(length + 1, std::max(used, label + 1));
            // Takes the label back, so that the next one tried stands at the same position.
            labels.removeLast();
        }
    };
    extend(0, 0);
    return lists;
}

// Whether some order of the artists keeps `gap` others between two of one artist round the
// loop: every arrangement tried, one position after another.
bool someOrderMeets(QHash<QString, int>& left, QStringList& placed, int total, int gap)
{
    // The search places one artist per call: `left` holds how many tracks of each are still to be
    // placed, `placed` the order so far. Tracks of one artist are interchangeable, so trying
    // artists instead of tracks loses no arrangement.
    const int position = int(placed.size());
    // Only a full order shows the way round the loop, so both distances are checked here. For "A -
    // - A" with a = 0 and b = 3 there are 3 - 0 - 1 = 2 others along the list but 4 - 3 - 1 = 0
    // across the seam, which fails a gap of 1.
    if (position == total) {
        for (int a = 0; a < total; ++a)
            for (int b = a + 1; b < total; ++b)
                if (!placed.at(a).isEmpty() && placed.at(a) == placed.at(b) &&
                    (b - a - 1 < gap || total - (b - a) - 1 < gap))
                    return false;
        return true;
    }
    for (auto artist = left.begin(); artist != left.end(); ++artist) {
        if (artist.value() == 0)
            continue;
        bool close = false;
        // Looking back over the last `gap` positions cuts hopeless branches early; it cannot see
        // the seam, which waits for the full order. Unknown artists have an empty key and do not
        // block each other.
        for (int before = std::max(0, position - gap); before < position; ++before)
            close = close || (!artist.key().isEmpty() && placed.at(before) == artist.key());
        if (close)
            continue;
        // The key is already in the hash, so the operator[] below adds no element while the loop
        // still holds its iterator.
        const QString key = artist.key();
        --left[key];
        placed << key;
        const bool met = someOrderMeets(left, placed, total, gap);
        // Undone before the result is looked at, so `left` and `placed` come back as they were
        // given, on success too. The caller goes on reading its track counts after the search.
        placed.removeLast();
        ++left[key];
        if (met)
            return true;
    }
    return false;
}

// The least number of others between two plays of each artist as `played` loops, counted
// pair by pair apart from the code; artists with one play left out.
QHash<QString, int> leastGaps(const QStringList& played)
{
    QHash<QString, int> least;
    const int total = int(played.size());
    for (int a = 0; a < total; ++a)
        for (int b = 0; b < total; ++b) {
            // An entry is not compared with itself, so an artist with one play gets no key. Letter
            // case is folded here and in the key, which is why callers look artists up in lower
            // case.
            if (a == b || played.at(a).isEmpty() ||
                played.at(a).toLower() != played.at(b).toLower())
                continue;
            const QString key = played.at(a).toLower();
            // Counts forward from a to b, wrapping at the end: with 4 plays, a = 3 and b = 0 give
            // (0 - 3 + 4) % 4 - 1 = 0, neighbours across the seam. Both orders of each pair are
            // visited, so both ways round are measured.
            const int between = (b - a + total) % total - 1;
            // The default passed to value() is the gap just measured, so the first pair of an
            // artist sets the minimum.
            least[key] = std::min(least.value(key, between), between);
        }
    return least;
}

// The artist of each music play of a ruled plan, in play order.
QStringList playedArtistsOf(const RuledRotation& ruled, const QStringList& artists)
{
    // Commercials are dropped, so a gap counted on this list is a number of music plays; a
    // commercial between two tracks does not add to it.
    QStringList played;
    for (int entry = 0; entry < ruled.plan.types.size(); ++entry)
        if (ruled.plan.types.at(entry) == QLatin1String("M"))
            played << artists.at(ruled.plan.sources.at(entry));
    return played;
}

} // namespace

// Qt Test runs a slot once for each row of the slot of the same name ending in _data. The last
// tests have no rows: they loop over their cases themselves and put the case at hand into the
// failure message.
class TestRotationRules : public QObject
{
    Q_OBJECT
private slots:
    void minutesOrder_data();
    void minutesOrder();
    void minutesSpacingOnMixedLengths_data();
    void minutesSpacingOnMixedLengths();
    void minutesRefusesUnknownLengths();
    void spacingAroundTheLoop();
    void artistSpacingMet_data();
    void artistSpacingMet();
    void artistSpacingUnmeetable_data();
    void artistSpacingUnmeetable();
    void trackArtistFromTagsOrName_data();
    void trackArtistFromTagsOrName();
    void campaignsLeaveCommercialsOut_data();
    void campaignsLeaveCommercialsOut();
    void describedRuleUnchanged_data();
    void describedRuleUnchanged();
    void spacingFoundWheneverOneExists();
    void spacingKeptRoundThePlayedLoop_data();
    void spacingKeptRoundThePlayedLoop();
    void spacingAsPlayedOrSaid();
    void everyTrackPlaysOrIsSaid();
    void rulesOutOfBoundsRefused();
};

// Lengths in seconds; N minutes; a block once the music since the last one reaches N.
void TestRotationRules::minutesOrder_data()
{
    // The sum restarts after each block. In the mixed list 120 + 300 + 180 = 600 s reaches 10
    // minutes at M3, 420 + 240 = 660 s at M5, and 360 + 150 = 510 s is left over without a block.
    QTest::addColumn<QString>("lengths");
    QTest::addColumn<int>("rolics");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("primaryRolic");
    QTest::addColumn<QString>("order");

    // 2, 5, 3 | 7, 4 | 6, 2.5 minutes
    const QString mixed = "120 300 180 420 240 360 150";
    QTest::newRow("music-led, start R")
        << mixed << 2 << 10 << true << "R1 M1 M2 M3 R2 M4 M5 R1 M6 M7";
    // Unlike the order by count of tracks, start M here begins the commercials at R1, not R2.
    QTest::newRow("music-led, start M")
        << mixed << 2 << 10 << false << "M1 M2 M3 R1 M4 M5 R2 M6 M7";
    QTest::newRow("exactly N closes a block, start M: one after the last track too")
        << "300 300" << 1 << 5 << false << "M1 R1 M2 R1";
    // The second track reaches 5 minutes as well, but the loop comes round to the opening R1, so a
    // block at the end would put two together.
    QTest::newRow("start R: no block after the last track, the first one follows it")
        << "300 300" << 1 << 5 << true << "R1 M1 R1 M2";
    // Three tracks of a minute fill each stretch and two commercials need two stretches, so two
    // tracks are played over 6 places. The second stretch goes on with M2, where the first
    // stopped.
    QTest::newRow("music shorter than the commercials need, start R")
        << "60 60" << 2 << 3 << true << "R1 M1 M2 M1 R2 M2 M1 M2";
    QTest::newRow("music shorter than the commercials need, start M")
        << "60 60" << 2 << 3 << false << "M1 M2 M1 R1 M2 M1 M2 R2";
    QTest::newRow("only music") << "60 600" << 0 << 1 << true << "M1 M2";
    QTest::newRow("only commercials") << "" << 2 << 5 << true << "R1 R2";
    // Lengths of zero are known lengths and are accepted, but their sum stays at 0. Repeating the
    // music would not end, so the plan holds the commercials alone.
    QTest::newRow("silent music never reaches a block") << "0 0" << 2 << 1 << false << "R1 R2";
}

void TestRotationRules::minutesOrder()
{
    QFETCH(QString, lengths);
    QFETCH(int, rolics);
    QFETCH(int, minutes);
    QFETCH(bool, primaryRolic);
    QFETCH(QString, order);
    const QList<double> seconds = secondsOf(lengths);
    RotationPlan plan;
    // The track list is sized from the lengths, because the plan needs one length for each track.
    QVERIFY(buildMinutesPlan(named("M", int(seconds.size())), seconds, named("R", rolics),
                             primaryRolic, minutes, plan));
    QCOMPARE(orderOf(plan), order);
    QCOMPARE(plan.types.size(), plan.paths.size());
    QCOMPARE(plan.sources.size(), plan.paths.size());
}

// Tracks of 2 to 7 minutes: between two blocks the music reaches N minutes and passes it
// by less than the track that reached it; every track plays once.
void TestRotationRules::minutesSpacingOnMixedLengths_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("primaryRolic");
    QTest::newRow("15 min, start R") << 15 << true;
    QTest::newRow("15 min, start M") << 15 << false;
    QTest::newRow("7 min: about every track") << 7 << true;
    QTest::newRow("40 min") << 40 << false;
}

void TestRotationRules::minutesSpacingOnMixedLengths()
{
    QFETCH(int, minutes);
    QFETCH(bool, primaryRolic);
    QList<double> seconds;
    // 97 and 301 share no factor, so the 40 lengths all differ: track 1 gets 120 + 97 = 217 s,
    // track 4 gets 120 + 388 % 301 = 207 s. The values stay between 120 and 420 s.
    for (int track = 0; track < 40; ++track)
        seconds << 120 + (track * 97) % 301; // 2:00 to 7:00, in no order
    const QStringList music = named("M", 40);
    RotationPlan plan;
    QVERIFY(buildMinutesPlan(music, seconds, named("R", 3), primaryRolic, minutes, plan));
    // There is enough music here for all three commercials, so no track has to repeat to make room
    // for them.
    QCOMPARE(playsOf(plan, 40), QList<int>(40, 1));
    const double limit = 60.0 * minutes;
    double since = 0;
    double lastTrack = 0;
    int blocks = 0;
    for (int entry = 0; entry < plan.types.size(); ++entry) {
        if (plan.types.at(entry) == QLatin1String("M")) {
            lastTrack = seconds.at(plan.sources.at(entry));
            since += lastTrack;
            continue;
        }
        // With start R the entry at 0 has no music before it and is not measured.
        if (entry > 0) {
            QVERIFY2(since >= limit,
                     qPrintable(QString("block %1 after %2 s").arg(entry).arg(since)));
            // Without its last track the stretch must still be under the limit, or the block came
            // a track late. At 15 minutes the limit is 900 s: a stretch of 1000 s ending in a 207
            // s track had 793 s before it, which is right.
            QVERIFY(since - lastTrack < limit);
        }
        // Two commercials in a row would fail the check above, since the second would find 0
        // seconds of music.
        since = 0;
        ++blocks;
    }
    // Asked of start R only. There the tail could reach the limit just when the last track closes
    // a block, as in the "300 300" row, where that block is left to the loop's first entry.
    QVERIFY(since < limit || !primaryRolic); // the rest before the loop starts again
    QVERIFY(blocks >= 2);
}

void TestRotationRules::minutesRefusesUnknownLengths()
{
    RotationPlan plan;
    // A marker that shows whether a refused call has touched the plan.
    plan.paths = QStringList{"kept"};
    // A negative length stands for an unknown one. It is refused, as are fewer lengths than tracks
    // and a limit of 0 minutes, since no point for a block could be worked out.
    QVERIFY(!buildMinutesPlan(named("M", 2), {180, -1}, named("R", 1), true, 5, plan));
    QVERIFY(!buildMinutesPlan(named("M", 2), {180}, named("R", 1), true, 5, plan));
    QVERIFY(!buildMinutesPlan(named("M", 2), {180, 180}, named("R", 1), true, 0, plan));
    QCOMPARE(plan.paths, QStringList{"kept"});
}

// The loop plays over and over: the music after the last block runs on into the first.
void TestRotationRules::spacingAroundTheLoop()
{
    const QStringList types{"R", "M", "M", "R", "R", "M", "M", "M"};
    const QList<double> seconds{30, 60, 120, 30, 30, 300, 60, 180};
    // Only music counts, in minutes: 60 + 120 s gives 3.0 and 300 + 60 + 180 s gives 9.0. The two
    // adjacent commercials are one block and add no spacing of 0.
    QCOMPARE(blockSpacing(types, seconds), (QList<double>{3.0, 9.0}));
    // A single block is measured against itself round the loop: 120 s after it and 60 s before it
    // make 3.0 minutes. With no block at all there is nothing to measure, and the list is empty.
    QCOMPARE(blockSpacing({"M", "R", "M"}, {60, 10, 120}), QList<double>{3.0});
    QCOMPARE(blockSpacing({"M", "M"}, {60, 60}), QList<double>());
    // The values come unsorted: 14.24 is the least and is shown rounded with a decimal comma, and
    // 15.0 is the middle one once sorted.
    QCOMPARE(blockSpacingText({15.0, 14.24, 16.9}),
             QString("Между блоками роликов: от 14,2 до 16,9 мин, медиана 15,0 мин"));
    QCOMPARE(blockSpacingText({}), QString());
}

// Artists one letter each, "-" unknown; the order as list positions.
void TestRotationRules::artistSpacingMet_data()
{
    QTest::addColumn<QString>("artists");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QString>("order");
    QTest::newRow("already spaced: kept") << "A B A B" << 1 << "0 1 2 3";
    // Tracks of one artist keep their listed order: both A tracks, 0 and 1, are pulled apart, yet
    // 0 still comes first.
    QTest::newRow("pairs pulled apart") << "A A B B" << 1 << "0 2 1 3";
    // Three tracks with 2 others after each need 3 * (2 + 1) = 9 places, exactly the length of the
    // list. So A can stand only at every third place, here 0, 3 and 6.
    QTest::newRow("one artist tight: evenly spread")
        << "A A A - - - - - -" << 2 << "0 3 4 1 5 6 2 7 8";
    // The player loops: the last track comes round to the first.
    QTest::newRow("the loop's end meets its start") << "A - - A" << 1 << "0 1 3 2";
    QTest::newRow("letter case is one artist") << "A a - -" << 1 << "0 2 1 3";
    QTest::newRow("unknown artists are not spaced") << "- - - -" << 3 << "0 1 2 3";
    QTest::newRow("gap 0: as listed") << "A A B B" << 0 << "0 1 2 3";
    // Both artists fill half of the loop, so strict alternation is the only order that fits,
    // across the seam too.
    QTest::newRow("two artists sharing the room") << "A A A B B B" << 1 << "0 3 1 4 2 5";
}

void TestRotationRules::artistSpacingMet()
{
    QFETCH(QString, artists);
    QFETCH(int, gap);
    QFETCH(QString, order);
    QStringList names = artists.split(' ');
    // The dash is only the table's sign; an unknown artist is an empty string for spaceArtists.
    for (QString& name : names)
        if (name == "-")
            name.clear();
    const ArtistSpacing spacing = spaceArtists(names, gap);
    QStringList positions;
    for (const int track : spacing.order)
        positions << QString::number(track);
    QCOMPARE(positions.join(' '), order);
    QVERIFY(spacing.shortfalls.isEmpty());
    // Counted here apart from the code: every two tracks of an artist, round the loop too.
    const int total = int(names.size());
    for (int a = 0; a < total; ++a)
        for (int b = 0; b < total; ++b) {
            // spacing.order holds list positions in play order, so names has to be read through it
            // to learn who plays at a.
            const QString& one = names.at(spacing.order.at(a));
            if (a == b || one.isEmpty() || one.toLower() != names.at(spacing.order.at(b)).toLower())
                continue;
            QVERIFY2((b - a + total) % total - 1 >= gap,
                     qPrintable(QString("%1 at %2 and %3").arg(one).arg(a).arg(b)));
        }
    QCOMPARE(spaceArtists(names, gap).order, spacing.order); // the same inputs, the same order
}

// Said with the best gap reached; every track still plays exactly once.
void TestRotationRules::artistSpacingUnmeetable_data()
{
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QStringList>("said");
    QStringList six(6, "Кино");
    // 6 * (3 + 1) = 24 places do not fit in 14. The best that 6 tracks can have is 14 / 6 = 2
    // places each, rounded down, which leaves 1 other between them.
    QTest::newRow("6 of 14 by one artist")
        << (six + QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}) << 3
        << QStringList{"Исполнитель «Кино»: 6 из 14 треков, интервал не меньше 3 недостижим, "
                       "получилось 1"};
    // With nobody else in the list, 4 / 4 = 1 place each leaves a gap of 0.
    QTest::newRow("only one artist") << QStringList(4, "A") << 1
                                     << QStringList{"Исполнитель «A»: 4 из 4 треков, интервал "
                                                    "не меньше 1 недостижим, получилось 0"};
    // Around the loop A can only alternate, and then B's two tracks are never 2 apart.
    QTest::newRow("two artists, one of them short")
        << QStringList{"A", "A", "A", "B", "B", "C"} << 2
        << QStringList{"Исполнитель «A»: 3 из 6 треков, интервал не меньше 2 недостижим, "
                       "получилось 1",
                       "Исполнитель «B»: 2 из 6 треков, интервал не меньше 2 недостижим, "
                       "получилось 1"};
    // Along the list 0 3 6 would do; the loop brings the last round next to the first.
    QTest::newRow("met along the list, not around the loop")
        << QStringList{"A", "A", "A", "", "", "", ""} << 2
        << QStringList{"Исполнитель «A»: 3 из 7 треков, интервал не меньше 2 недостижим, "
                       "получилось 1"};
}

void TestRotationRules::artistSpacingUnmeetable()
{
    QFETCH(QStringList, artists);
    QFETCH(int, gap);
    QFETCH(QStringList, said);
    const ArtistSpacing spacing = spaceArtists(artists, gap);
    // The order must be a permutation of the list positions: sorted, it has to read 0, 1, 2 and so
    // on, with no track lost or doubled even when the gap cannot be met.
    QList<int> sorted = spacing.order;
    std::sort(sorted.begin(), sorted.end());
    QList<int> every;
    for (int track = 0; track < artists.size(); ++track)
        every << track;
    QCOMPARE(sorted, every);
    QStringList texts;
    for (const ArtistShortfall& shortfall : spacing.shortfalls)
        texts << shortfallText(shortfall);
    // The whole lists are compared, so an extra shortfall, or the same ones in another order,
    // fails too.
    QVERIFY2(texts == said, qPrintable(texts.join(" / ")));
}

void TestRotationRules::trackArtistFromTagsOrName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("performer");
    QTest::addColumn<QString>("artist");
    // A performer from the tags wins over the file name. It is trimmed and its inner runs of
    // spaces become one, so that differently spaced tags name the same artist.
    QTest::newRow("tags first") << "/m/Кино - Группа крови.mp3"
                                << "  Виктор  Цой "
                                << "Виктор Цой";
    // With no performer given, the artist is the part of the file name before " - ".
    QTest::newRow("file name") << "/m/Кино - Группа крови.mp3"
                               << ""
                               << "Кино";
    QTest::newRow("no dash") << "/m/Группа крови.mp3"
                             << ""
                             << "";
    // A dash counts as the separator only with spaces around it, so hyphenated names are not cut
    // in two.
    QTest::newRow("dash without spaces") << "/m/Кино-Группа.mp3"
                                         << ""
                                         << "";
    // Nothing stands before the separator, so the artist stays unknown instead of taking the
    // title.
    QTest::newRow("name starting with the dash") << "/m/ - Группа.mp3"
                                                 << ""
                                                 << "";
}

void TestRotationRules::trackArtistFromTagsOrName()
{
    QFETCH(QString, path);
    QFETCH(QString, performer);
    QFETCH(QString, artist);
    QCOMPARE(trackArtist(path, performer), artist);
}

// Commercials whose campaign does not run on the day are left out; sources still point
// at the lists given.
void TestRotationRules::campaignsLeaveCommercialsOut_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("said");
    // R1 always, R2 from 2026-12-10 until 2026-12-20, R3 on weekdays only.
    QTest::newRow("all run (Wednesday)") << "2026-12-16"
                                         << "R1 M1 M2 R2 M3 M4 R3 M5 M6" << QStringList();
    // Only R1 is left to run, and it fills all three blocks alone. R2 and R3 are each named with
    // the reason that applies to them.
    QTest::newRow("before R2's campaign, a Saturday")
        << "2026-12-05"
        << "R1 M1 M2 R1 M3 M4 R1 M5 M6"
        << QStringList{"Ролик «R2.mp3» не в эфире 05.12.2026: кампания начнётся 10.12.2026",
                       "Ролик «R3.mp3» не в эфире 05.12.2026: не по этим дням недели: только "
                       "пн–пт"};
    // R1 and R3 take turns over three blocks, so the third goes back to R1.
    QTest::newRow("after R2's campaign, a Monday")
        << "2026-12-21"
        << "R1 M1 M2 R3 M3 M4 R1 M5 M6"
        << QStringList{"Ролик «R2.mp3» не в эфире 21.12.2026: кампания закончилась 20.12.2026"};
    QTest::newRow("the last day still runs") << "2026-12-20"
                                             << "R1 M1 M2 R2 M3 M4 R1 M5 M6"
                                             << QStringList{"Ролик «R3.mp3» не в эфире 20.12.2026: "
                                                            "не по этим дням недели: только пн–пт"};
}

void TestRotationRules::campaignsLeaveCommercialsOut()
{
    QFETCH(QString, date);
    QFETCH(QString, order);
    QFETCH(QStringList, said);
    RotationInputs inputs;
    inputs.music = named("M", 6);
    inputs.rolics = named("R", 3);
    Campaign r2;
    // An empty day list puts no limit on weekdays; for r3 below, empty dates leave the campaign
    // open at both ends.
    QVERIFY(parseCampaign("2026-12-10", "2026-12-20", "", r2));
    Campaign r3;
    QVERIFY(parseCampaign("", "", "1-5", r3));
    // Campaigns are matched to the commercials by position: the first belongs to R1, where a
    // default Campaign runs on any day.
    inputs.campaigns = {Campaign{}, r2, r3};
    RotationRules rules;
    rules.step = 2;
    rules.date = QDate::fromString(date, Qt::ISODate);
    const RuledRotation ruled = ruleRotation(inputs, rules);
    QVERIFY(ruled.built);
    QCOMPARE(orderOf(ruled.plan), order);
    QCOMPARE(ruledNotices(ruled, rules.date), said);
    QVERIFY(!ruled.noCommercialRuns);
    // The index must survive the filtering: on the Monday row R3 is the second of two running
    // commercials, yet its source has to be 2, its place in inputs.rolics.
    for (int entry = 0; entry < ruled.plan.paths.size(); ++entry) {
        const QStringList& list = ruled.plan.types.at(entry) == "R" ? inputs.rolics : inputs.music;
        QCOMPARE(list.at(ruled.plan.sources.at(entry)), ruled.plan.paths.at(entry));
    }

    Campaign over;
    QVERIFY(parseCampaign("", "2026-01-01", "", over));
    // With every campaign over, the result raises noCommercialRuns, a case apart from a list given
    // without commercials.
    inputs.campaigns = {over, over, over};
    const RuledRotation none = ruleRotation(inputs, rules);
    QVERIFY(none.noCommercialRuns);
    QCOMPARE(noCommercialRunsText(rules.date), "Ни один ролик не выходит в эфир " +
                                                   rules.date.toString("dd.MM.yyyy") +
                                                   ": собирать нечего");
    QVERIFY(restingReasons(none.resting)
                .startsWith("R1.mp3: кампания закончилась 01.01.2026; R2.mp3: "));
}

// No minutes, no gap, no campaigns: the plan of the described rule, row for row.
void TestRotationRules::describedRuleUnchanged_data()
{
    QTest::addColumn<int>("music");
    QTest::addColumn<int>("rolics");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("primaryRolic");
    // Both starts are tried for each shape of plan: music-led, rolic-led, a lone commercial with
    // too little music, and the border r*N == m.
    for (const bool primary : {true, false}) {
        const char* start = primary ? "R" : "M";
        QTest::addRow("music-led, start %s", start) << 7 << 2 << 3 << primary;
        QTest::addRow("rolic-led, start %s", start) << 4 << 3 << 2 << primary;
        QTest::addRow("one commercial, N > m, start %s", start) << 2 << 1 << 5 << primary;
        QTest::addRow("r*N == m, start %s", start) << 4 << 2 << 2 << primary;
    }
}

void TestRotationRules::describedRuleUnchanged()
{
    QFETCH(int, music);
    QFETCH(int, rolics);
    QFETCH(int, step);
    QFETCH(bool, primaryRolic);
    // The plan built directly from the lists is the reference; ruleRotation has to reproduce its
    // paths, types and sources.
    RotationPlan described;
    QVERIFY(
        buildRotationPlan(named("M", music), named("R", rolics), primaryRolic, step, described));
    RotationInputs inputs;
    inputs.music = named("M", music);
    inputs.rolics = named("R", rolics);
    inputs.campaigns = QList<Campaign>(rolics);              // always
    inputs.musicArtists = QStringList(music, "Одна группа"); // no gap asked: not spaced
    // The minutes and the artist gap are left at their defaults, which leave the order by tracks
    // as it is.
    RotationRules rules;
    rules.primaryRolic = primaryRolic;
    rules.step = step;
    rules.date = QDate(2026, 12, 16);
    const RuledRotation ruled = ruleRotation(inputs, rules);
    QCOMPARE(ruled.plan.paths, described.paths);
    QCOMPARE(ruled.plan.types, described.types);
    QCOMPARE(ruled.plan.sources, described.sources);
    // Nothing rests, nothing is spaced: only what the order itself leaves out or repeats.
    QCOMPARE(ruledNotices(ruled, rules.date),
             coverageRemarks(inputs.music, inputs.rolics, described.paths, described.types));
}

// Every list of up to 7 tracks, every mix of artists, gaps 1 to 3: an order keeping the gap
// is found exactly when one exists (all arrangements tried), and then keeps it; otherwise
// the artists short of it are named with the gap the order reaches. Every track once.
void TestRotationRules::spacingFoundWheneverOneExists()
{
    // There are 5294 such lists, each tried with three gaps. An eighth track would multiply the
    // number of lists about fivefold and lengthen every search, so the bound is what keeps the
    // test quick.
    for (const QStringList& artists : everyArtistList(7)) {
        const int total = int(artists.size());
        for (int gap = 1; gap <= 3; ++gap) {
            const QString asked = artists.join(',') + QString(" gap %1").arg(gap);
            const ArtistSpacing spacing = spaceArtists(artists, gap);
            QList<int> sorted = spacing.order;
            std::sort(sorted.begin(), sorted.end());
            // Reading with a default of -1 makes an order that is too short fail with the case
            // named, instead of stopping on an index out of range.
            for (int track = 0; track < total; ++track)
                QVERIFY2(sorted.value(track, -1) == track, qPrintable(asked));
            QStringList played;
            for (const int track : spacing.order)
                played << artists.at(track);
            // Unknown artists are counted together under the empty key; the search treats them as
            // tracks that may stand anywhere.
            QHash<QString, int> tracks;
            for (const QString& artist : artists)
                ++tracks[artist];
            QStringList none;
            const bool exists = someOrderMeets(tracks, none, total, gap);
            // Holds in both directions: a shortfall where the search finds an order is as much a
            // failure as silence where none exists.
            QVERIFY2(spacing.shortfalls.isEmpty() == exists, qPrintable(asked));
            const QHash<QString, int> least = leastGaps(played);
            QHash<QString, int> said;
            for (const ArtistShortfall& shortfall : spacing.shortfalls) {
                // Shortfalls that come straight from spaceArtists concern the list itself; the
                // flag marks those that appear once a plan repeats or cuts the music.
                QVERIFY(!shortfall.inPlan);
                said.insert(shortfall.artist.toLower(), shortfall.reached);
                QCOMPARE(shortfall.tracks, int(tracks.value(shortfall.artist)));
            }
            // Each artist under the gap must be named with exactly the gap measured. An artist not
            // named reads as -1, which no measured gap equals.
            for (auto artist = least.cbegin(); artist != least.cend(); ++artist)
                if (artist.value() < gap)
                    QVERIFY2(said.value(artist.key(), -1) == artist.value(), qPrintable(asked));
            // Equal counts close the other side: nobody is named who has the gap. The cast brings
            // the count to the type that QCOMPARE needs on both sides.
            QCOMPARE(said.size(), int(std::count_if(least.cbegin(), least.cend(),
                                                    [gap](int reached) { return reached < gap; })));
            QCOMPARE(spaceArtists(artists, gap).order, spacing.order);
        }
    }
}

// The order by commercials plays the spaced music over and over and cuts it where the
// commercials end: the seam from the loop's last track to its first counts too.
void TestRotationRules::spacingKeptRoundThePlayedLoop_data()
{
    QTest::addColumn<QStringList>("artists");
    QTest::addColumn<int>("rolics");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("primaryRolic");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QStringList>("said");
    // 15 plays of 4 tracks: A B A C three times and A B A would meet A at the seam.
    QTest::newRow("a turn of the order meets the seam")
        << QStringList{"A", "B", "A", "C"} << 3 << 5 << false << 1 << QStringList();
    // 2 * 3 = 6 > 5 is rolic-led, and with start R only the 3 plays between R1 and R2 are heard. A
    // full order such as A B A C D keeps the gap over five tracks but is cut to A B A, where A
    // meets A at the seam.
    QTest::newRow("music cut short by the commercials")
        << QStringList{"A", "A", "B", "C", "D"} << 2 << 3 << true << 1 << QStringList();
    // The only track of its artist comes round every other play.
    QTest::newRow("one track repeated too often")
        << QStringList{"A", ""} << 1 << 5 << false << 2
        << QStringList{"Исполнитель «A»: 2 из 5 треков цикла, интервал не меньше 2 не "
                       "выдержан, получилось 1"};
    // The two A tracks need 2 * (1 + 1) = 4 places and the list has 3. The shortfall is therefore
    // stated for the list, not for the loop.
    QTest::newRow("unreachable on the list already")
        << QStringList{"A", "A", "B"} << 2 << 3 << false << 1
        << QStringList{"Исполнитель «A»: 2 из 3 треков, интервал не меньше 1 недостижим, "
                       "получилось 0"};
}

void TestRotationRules::spacingKeptRoundThePlayedLoop()
{
    QFETCH(QStringList, artists);
    QFETCH(int, rolics);
    QFETCH(int, step);
    QFETCH(bool, primaryRolic);
    QFETCH(int, gap);
    QFETCH(QStringList, said);
    // Campaigns and lengths stay empty here: without campaigns no commercial is held back, and the
    // order by tracks needs no lengths.
    RotationInputs inputs;
    inputs.music = named("M", int(artists.size()));
    inputs.rolics = named("R", rolics);
    inputs.musicArtists = artists;
    RotationRules rules;
    rules.primaryRolic = primaryRolic;
    rules.step = step;
    rules.artistGap = gap;
    const RuledRotation ruled = ruleRotation(inputs, rules);
    QVERIFY(ruled.built);
    QStringList texts;
    for (const ArtistShortfall& shortfall : ruled.shortfalls)
        texts << shortfallText(shortfall);
    QVERIFY2(texts == said, qPrintable(texts.join(" / ")));
    // Silence is not taken on trust: the gaps are measured again on the music as the finished plan
    // plays it.
    if (said.isEmpty()) {
        const QHash<QString, int> least = leastGaps(playedArtistsOf(ruled, artists));
        for (auto artist = least.cbegin(); artist != least.cend(); ++artist)
            QVERIFY2(artist.value() >= gap, qPrintable(orderOf(ruled.plan)));
    }
}

// Small lists woven by tracks with every start, step and gap: as the loop plays the music,
// each artist short of the gap is named with the gap it gets, and no other; an artist
// said to be unreachable on the list truly is (its tracks cannot fit the loop).
void TestRotationRules::spacingAsPlayedOrSaid()
{
    // Five tracks at most give 277 lists, and the loops below make 48 plans from each, both
    // music-led and rolic-led ones.
    for (const QStringList& artists : everyArtistList(5)) {
        const int total = int(artists.size());
        for (int rolics = 1; rolics <= 3; ++rolics)
            for (int step = 1; step <= 4; ++step)
                for (const bool primaryRolic : {true, false})
                    for (int gap = 1; gap <= 2; ++gap) {
                        RotationInputs inputs;
                        inputs.music = named("M", total);
                        inputs.rolics = named("R", rolics);
                        inputs.musicArtists = artists;
                        RotationRules rules;
                        rules.primaryRolic = primaryRolic;
                        rules.step = step;
                        rules.artistGap = gap;
                        const RuledRotation ruled = ruleRotation(inputs, rules);
                        const QString asked = artists.join(',') + " " + orderOf(ruled.plan);
                        QHash<QString, int> said;
                        for (const ArtistShortfall& shortfall : ruled.shortfalls) {
                            said.insert(shortfall.artist.toLower(), shortfall.reached);
                            // Each track needs its own place and `gap` others after it round the
                            // loop, so n tracks fit only if n * (gap + 1) <= total. Two tracks at
                            // gap 1 fit into 4 places but not into 3, and only then may the list
                            // itself be blamed.
                            if (!shortfall.inPlan)
                                QVERIFY2(int(artists.count(shortfall.artist)) * (gap + 1) > total,
                                         qPrintable(asked));
                        }
                        const QHash<QString, int> least =
                            leastGaps(playedArtistsOf(ruled, artists));
                        // Counts the artists under the gap. Compared with the number of names
                        // said, it shows that no artist with a sufficient gap was named.
                        int short_ = 0;
                        for (auto artist = least.cbegin(); artist != least.cend(); ++artist) {
                            if (artist.value() >= gap)
                                continue;
                            ++short_;
                            QVERIFY2(said.value(artist.key(), -1) == artist.value(),
                                     qPrintable(asked));
                        }
                        QVERIFY2(said.size() == short_, qPrintable(asked));
                    }
    }
}

// Small lists by tracks and by minutes, with a commercial out of its campaign or not: a
// plan with music to play holds some, and every music track or running commercial it
// leaves out, and every track it plays more than once, is named in its remarks.
void TestRotationRules::everyTrackPlaysOrIsSaid()
{
    Campaign over;
    // This campaign ended long before the rules' date, so the commercial that carries it rests.
    QVERIFY(parseCampaign("", "2026-01-01", "", over));
    const QList<double> lengths{200, 70, 130, 45, 310, 95};
    for (int music = 0; music <= 6; ++music)
        for (int rolics = 0; rolics <= 3; ++rolics)
            for (int rule = 1; rule <= 12; ++rule)
                for (const bool primaryRolic : {true, false})
                    for (const bool resting : {false, true}) {
                        RotationInputs inputs;
                        inputs.music = named("M", music);
                        inputs.rolics = named("R", rolics);
                        // Cut to the number of tracks, since each track needs its own length.
                        inputs.musicSeconds = lengths.mid(0, music);
                        // Applied only from two commercials on, so that R1 still runs and the plan
                        // has something to weave. With three commercials the list of campaigns is
                        // shorter than theirs, and R3 counts as running.
                        if (resting && rolics > 1)
                            inputs.campaigns = {Campaign{}, over};
                        RotationRules rules;
                        rules.primaryRolic = primaryRolic;
                        rules.step = rule <= 6 ? rule : 5;
                        rules.minutes = rule <= 6 ? 0 : rule - 6;
                        rules.date = QDate(2026, 12, 16);
                        const RuledRotation ruled = ruleRotation(inputs, rules);
                        // Even two empty lists give a built plan, an empty one.
                        QVERIFY(ruled.built);
                        const QStringList notices = ruledNotices(ruled, rules.date);
                        const QString asked = orderOf(ruled.plan) + " / " + notices.join(" / ");
                        QVERIFY2(music == 0 || ruled.plan.types.contains("M"), qPrintable(asked));
                        // Matches the start of a notice and a whole file name in its quotes. The
                        // starts used below are word stems, so one check accepts the singular and
                        // the plural wording.
                        const auto saidAs = [&notices](const QString& start, const QString& path) {
                            const QString name = "«" + QFileInfo(path).fileName() + "»";
                            return std::any_of(
                                notices.cbegin(), notices.cend(), [&](const QString& notice) {
                                    return notice.startsWith(start) && notice.contains(name);
                                });
                        };
                        // A track played once must be in neither kind of remark, one left out only
                        // in the first, one played again only in the second. Each comparison
                        // therefore also fails on a remark without cause.
                        for (int track = 0; track < music; ++track) {
                            const qsizetype plays = ruled.plan.paths.count(inputs.music.at(track));
                            QVERIFY2((plays == 0) == saidAs("Не войд", inputs.music.at(track)),
                                     qPrintable(asked));
                            QVERIFY2((plays > 1) == saidAs("Повтор", inputs.music.at(track)),
                                     qPrintable(asked));
                        }
                        for (int rolic = 0; rolic < rolics; ++rolic) {
                            const QString& path = inputs.rolics.at(rolic);
                            // R2 is the one given the finished campaign above. With a single
                            // commercial this index does not occur, so `resting` changes nothing
                            // there.
                            const bool runs = !(resting && rolic == 1);
                            QVERIFY2(runs == !saidAs("Ролик", path), qPrintable(asked));
                            // A resting commercial is absent from the plan too, but it must be
                            // reported once, as resting, and not again as left out by the order.
                            QVERIFY2((runs && !ruled.plan.paths.contains(path)) ==
                                         saidAs("Не войд", path),
                                     qPrintable(asked));
                        }
                    }
}

// Numbers past their bounds are refused by the rules themselves, before anything grows
// with them.
void TestRotationRules::rulesOutOfBoundsRefused()
{
    RotationPlan plan;
    // The refusals up to the next comparison must all leave this marker in place; the accepted
    // calls after it overwrite the plan.
    plan.paths = QStringList{"kept"};
    QVERIFY(!buildRotationPlan(named("M", 3), named("R", 2), true, MaxRotationStep + 1, plan));
    QVERIFY(!buildRotationPlan(named("M", 3), named("R", 2), true, 30000000, plan));
    QVERIFY(!buildMinutesPlan(named("M", 2), {180, 180}, named("R", 1), true,
                              MaxRotationMinutes + 1, plan));
    QVERIFY(!buildMinutesPlan(named("M", 2), {180, 180}, named("R", 1), true, 100000000, plan));
    // Tracks of a millisecond: the loop would need millions of entries.
    QVERIFY(!buildMinutesPlan(named("M", 2), {0.001, 0.001}, named("R", 2), true, 999, plan));
    QCOMPARE(plan.paths, QStringList{"kept"});
    // The bounds themselves are still allowed, here and for the step below.
    QVERIFY(
        buildMinutesPlan(named("M", 2), {180, 180}, named("R", 1), true, MaxRotationMinutes, plan));
    QVERIFY(buildRotationPlan(named("M", 3), named("R", 2), true, MaxRotationStep, plan));
    // Counted before building: up to five-digit positions, and not one more.
    QVERIFY(buildRotationPlan(named("M", 3), named("R", 100), false, MaxRotationStep, plan));
    // With start M each of the 100 commercials follows 999 tracks: 100 * (999 + 1) = 100000
    // entries, exactly the limit.
    QCOMPARE(plan.paths.size(), MaxPlanEntries);
    plan.paths = QStringList{"kept"};
    // Start R has no music after the last commercial: 100 * 999 + 101 = 100001, one entry too
    // many. Start M below would need 101 * 1000 = 101000.
    QVERIFY(!buildRotationPlan(named("M", 3), named("R", 101), true, MaxRotationStep, plan));
    QVERIFY(!buildRotationPlan(named("M", 3), named("R", 101), false, MaxRotationStep, plan));
    // Here the music alone fills the limit, and a commercial before each track would double it.
    QVERIFY(!buildRotationPlan(named("M", MaxPlanEntries), named("R", 1), true, 1, plan));
    QCOMPARE(plan.paths, QStringList{"kept"});

    RotationInputs inputs;
    inputs.music = named("M", 2);
    inputs.rolics = named("R", 2);
    // The tiny lengths matter only for the last case, once the rules ask for minutes.
    inputs.musicSeconds = {0.001, 0.001};
    inputs.musicArtists = {"A", "A"};
    RotationRules rules;
    rules.step = 30000000;
    QCOMPARE(ruleRotation(inputs, rules).problem,
             "неверный шаг ротации: 30000000 (нужно целое число от 1 до 999)");
    // The step is put right again, so that the next refusal can come only from the artist gap.
    rules.step = 5;
    rules.artistGap = MaxArtistGap + 1;
    QCOMPARE(ruleRotation(inputs, rules).problem,
             "неверный интервал исполнителя: 100 (нужно целое число от 0 до 99)");
    // Likewise the gap goes back to 0 before the minutes are tried.
    rules.artistGap = 0;
    // 999 minutes are 59940 s, which at a millisecond a track would take almost 60 million plays
    // for a single block. The refusal therefore speaks of too little music, not of a wrong number
    // of minutes.
    rules.minutes = 999;
    const RuledRotation tooLong = ruleRotation(inputs, rules);
    QVERIFY(!tooLong.built);
    QCOMPARE(tooLong.problem, "музыка звучит слишком мало для блока роликов каждые 999 мин: в "
                              "цикле вышло бы больше 100000 файлов, и их имена перестали бы "
                              "идти в порядке воспроизведения");
}

QTEST_GUILESS_MAIN(TestRotationRules)
#include "tst_rotation_rules.moc"
