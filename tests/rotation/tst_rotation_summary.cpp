/*
 * Checks the texts and track lists that describe a rotation plan: play times, the summary line,
 * the hint of left-out tracks and the build's remarks. Each test slot takes its rows from the slot
 * of the same name ending in _data. Most tests turn a row's short notation into two parallel
 * lists, paths and types, where index k of both is one play, and pass them to the functions under
 * test. The expected texts are compared whole, so wording, order of parts and Russian plural forms
 * are all fixed by the rows.
 */
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/rotation_summary.h"

#include "support/rotation_names.h"

#include <QHash>
#include <QTest>

using namespace tarvo;

namespace
{

using test::named;

// {"M1", "M2"} for those paths.
QStringList names(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << test::shortName(path);
    return shown;
}

} // namespace

// QtTest pairs slots by name: X_data runs first and fills the table, then X runs once per row.
// Renaming one slot of a pair without the other separates the test from its rows.
class TestRotationSummary : public QObject
{
    Q_OBJECT
private slots:
    void playTime_data();
    void playTime();
    void summaryLine_data();
    void summaryLine();
    void filesApartFromPlays_data();
    void filesApartFromPlays();
    void coverageOfTheRule_data();
    void coverageOfTheRule();
    void coverageOfAnEditedPlan_data();
    void coverageOfAnEditedPlan();
    void coverageRemarks_data();
    void coverageRemarks();
};

void TestRotationSummary::playTime_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << 0.0 << "0:00";
    // Rounding comes before the split into minutes and seconds: 59.5 becomes 60 and shows as 1:00,
    // not 0:60. In the next row 3599.4 rounds down to 3599, which is 59 * 60 + 59, so no hour
    // appears.
    QTest::newRow("rounded up to a minute") << 59.5 << "1:00";
    QTest::newRow("just under an hour") << 3599.4 << "59:59";
    QTest::newRow("an hour") << 3600.0 << "1:00:00";
    // 36005 = 10 * 3600 + 5. Once there are hours, minutes and seconds both take two digits; below
    // an hour the minutes are not padded, as 0:00 shows.
    QTest::newRow("ten hours and five seconds") << 36005.0 << "10:00:05";
}

void TestRotationSummary::playTime()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(playTimeText(seconds), text);
    // A single entry's length and the total must read alike, so one column serves both functions.
    QCOMPARE(entryLengthText(seconds), text);
}

// A plan written as "R:a=30 M:b=? M:c" (kind, name, seconds; "?" unreadable, none:
// still being measured) and the line under the preview.
void TestRotationSummary::summaryLine_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("line");
    QTest::newRow("empty plan")
        << ""
        << "Музыка: 0 выходов в эфир; ролики: 0 выходов в эфир; время звучания: 0:00";
    // Each play counts towards the time, repeats included: 15 + 20.4 + 15 + 14.9 = 65.3 seconds,
    // shown as 1:05.
    QTest::newRow("repeats counted")
        << "R:r=15 M:a=20.4 R:r=15 M:b=14.9"
        << "Музыка: 2 выхода в эфир; ролики: 2 выхода в эфир; время звучания: 1:05";
    // Plays and files are counted differently here: a is played twice and adds two to the music
    // plays, but it is one file still to measure. The known 15 and 1 seconds are not shown while a
    // length is missing.
    QTest::newRow("being measured, each file once")
        << "R:r=15 M:a R:r=15 M:a M:b=1"
        << "Музыка: 3 выхода в эфир; ролики: 2 выхода в эфир; время звучания: измеряется (осталось "
           "1 файл)";
    // An unreadable file still counts as a play (a, bad, bad make three) but adds no time, so 60 +
    // 5 = 65 seconds is given as a lower bound.
    QTest::newRow("unreadable named once")
        << "M:a=60 M:bad=? R:r=5 M:bad=?"
        << "Музыка: 3 выхода в эфир; ролики: 1 выход в эфир; время звучания: не менее 1:05. Не "
           "удалось прочитать: bad";
    // At most five unreadable names are written out; the other 7 - 5 = 2 become a number.
    QTest::newRow("many unreadable") << "M:u1=? M:u2=? M:u3=? M:u4=? M:u5=? M:u6=? M:u7=?"
                                     << "Музыка: 7 выходов в эфир; ролики: 0 выходов в эфир; время "
                                        "звучания: не менее 0:00. Не удалось прочитать: "
                                        "u1, u2, u3, u4, u5 и ещё 2";
    QTest::newRow("over an hour")
        << "M:a=3000 M:b=1205"
        << "Музыка: 2 выхода в эфир; ролики: 0 выходов в эфир; время звучания: 1:10:05";
}

void TestRotationSummary::summaryLine()
{
    QFETCH(QString, plan);
    QFETCH(QString, line);
    QStringList paths;
    QStringList types;
    QHash<QString, double> lengths;
    for (const QString& entry : plan.split(' ', Qt::SkipEmptyParts)) {
        const QString kind = entry.section(':', 0, 0);
        // For "M:a=20.4" the first section leaves "a=20.4" and the second "a". An entry without
        // "=" passes through the second cut unchanged.
        const QString name = entry.section(':', 1).section('=', 0, 0);
        const QString seconds = entry.section('=', 1);
        paths << "/in/" + name;
        types << kind;
        // Three states are kept in one table: -1 for unreadable, a number for measured, and no key
        // at all for still being measured. The key is the path, so plays of one name share one
        // length, and a later value replaces an earlier one.
        if (seconds == "?")
            lengths.insert(paths.last(), -1);
        else if (!seconds.isEmpty())
            lengths.insert(paths.last(), seconds.toDouble());
    }
    const RotationTotals totals =
        rotationTotals(paths, types, [&lengths](const QString& path) -> std::optional<double> {
            // The absent key has to be told apart first: QHash::value would give 0.0 for it, and a
            // file still being measured would pass for one of zero length.
            if (!lengths.contains(path))
                return std::nullopt;
            return lengths.value(path);
        });
    QCOMPARE(rotationSummaryText(totals), line);
}

// The files of the lists and their plays in the plan, each named as what it is.
void TestRotationSummary::filesApartFromPlays_data()
{
    QTest::addColumn<int>("musicFiles");
    QTest::addColumn<int>("commercialFiles");
    QTest::addColumn<int>("musicPlays");
    QTest::addColumn<int>("commercialPlays");
    QTest::addColumn<QString>("line");
    // Each play lasts 60 seconds, so the time in minutes is the sum of the plays, 10 + 4 = 14
    // here; the file counts have no part in it.
    QTest::newRow("eight songs played ten times")
        << 8 << 3 << 10 << 4
        << "Музыка: 8 файлов, 10 выходов в эфир; ролики: 3 файла, 4 выхода в эфир; время "
           "звучания: 14:00";
    QTest::newRow("one of each")
        << 1 << 1 << 1 << 1
        << "Музыка: 1 файл, 1 выход в эфир; ролики: 1 файл, 1 выход в эфир; время звучания: 2:00";
    // With neither files nor plays the commercials read "нет" instead of two zeros. 21 takes the
    // singular form, while 11 in the next row takes the plural of many.
    QTest::newRow("no commercials")
        << 21 << 0 << 21 << 0
        << "Музыка: 21 файл, 21 выход в эфир; ролики: нет; время звучания: 21:00";
    QTest::newRow("eleven")
        << 11 << 2 << 11 << 12
        << "Музыка: 11 файлов, 11 выходов в эфир; ролики: 2 файла, 12 выходов в эфир; время "
           "звучания: 23:00";
}

void TestRotationSummary::filesApartFromPlays()
{
    QFETCH(int, musicFiles);
    QFETCH(int, commercialFiles);
    QFETCH(int, musicPlays);
    QFETCH(int, commercialPlays);
    QStringList paths;
    QStringList types;
    // The same path is added every time, so the play count must come from the entries, not from
    // the distinct files.
    for (int k = 0; k < musicPlays; ++k)
        paths << "/in/m", types << "M";
    for (int k = 0; k < commercialPlays; ++k)
        paths << "/in/r", types << "R";
    RotationTotals totals =
        rotationTotals(paths, types, [](const QString&) -> std::optional<double> { return 60; });
    // The plan knows only plays, so the sizes of the lists are set on the totals afterwards. Where
    // they are not set, as in summaryLine, the line speaks of plays alone.
    totals.musicFiles = musicFiles;
    totals.commercialFiles = commercialFiles;
    QTEST(rotationSummaryText(totals), "line");
}

// What the interleaving rule leaves out or repeats, with music M1..Mm and commercials R1..Rr.
void TestRotationSummary::coverageOfTheRule_data()
{
    QTest::addColumn<int>("music");
    QTest::addColumn<int>("rolics");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("primaryRolic");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QStringList>("repeated");
    const QStringList none;

    QTest::newRow("music-led, start R") << 7 << 2 << 3 << true << none << none;
    QTest::newRow("music-led, start M") << 7 << 2 << 3 << false << none << none;
    QTest::newRow("first commercial dropped") << 6 << 2 << 3 << false << none << none;
    QTest::newRow("rolic-led, start R, music fits") << 4 << 3 << 2 << true << none << none;
    // Three commercials, each after two tracks, need six plays from four tracks, so the list
    // starts over and M1 and M2 are heard twice.
    QTest::newRow("rolic-led, start M: two repeat")
        << 4 << 3 << 2 << false << none << QStringList{"M1", "M2"};
    // Two commercials with the first in front leave one gap of five tracks between them, which M1
    // to M5 fill; M6 finds no place.
    QTest::newRow("rolic-led, start R: the last track left out")
        << 6 << 2 << 5 << true << QStringList{"M6"} << none;
    // Three commercials with the first in front have two gaps of two tracks, four plays in all, so
    // M5 is left over.
    QTest::newRow("rolic-led, start R: the tail left out")
        << 5 << 3 << 2 << true << QStringList{"M5"} << none;
    QTest::newRow("one commercial, N > m, start R: the music once after it")
        << 3 << 1 << 5 << true << none << none;
    QTest::newRow("one commercial, N > m, start M: cycled")
        << 2 << 1 << 5 << false << none << QStringList{"M1", "M2"};
    QTest::newRow("only music") << 3 << 0 << 2 << true << none << none;
    QTest::newRow("only commercials") << 0 << 3 << 1 << false << none << none;
}

void TestRotationSummary::coverageOfTheRule()
{
    QFETCH(int, music);
    QFETCH(int, rolics);
    QFETCH(int, step);
    QFETCH(bool, primaryRolic);
    const QStringList musicList = named("M", music);
    RotationPlan plan;
    QVERIFY(buildRotationPlan(musicList, named("R", rolics), primaryRolic, step, plan));
    // The coverage is worked out from the list and the finished plan, without the step or the
    // starting kind, so the same function serves plans edited by hand.
    const MusicCoverage coverage = musicCoverage(musicList, plan.paths, plan.types);
    QTEST(names(coverage.leftOut), "leftOut");
    QTEST(names(coverage.repeated), "repeated");
}

// The plan as the preview holds it, written as "M:a R:x ..." over the music list "a b ...";
// every file plays a minute.
void TestRotationSummary::coverageOfAnEditedPlan_data()
{
    QTest::addColumn<QString>("music");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QStringList>("repeated");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("hint");
    const QStringList none;

    QTest::newRow("every track once")
        << "a b"
        << "R:x M:a M:b" << none << none
        << "Музыка: 2 выхода в эфир; ролики: 1 выход в эфир; время звучания: 3:00"
        << "";
    QTest::newRow("one deleted, one copied")
        << "a b c"
        << "M:a R:x M:b M:a" << QStringList{"c"} << QStringList{"a"}
        << "Музыка: 3 выхода в эфир; ролики: 1 выход в эфир; не войдут: 1 трек; повторятся: 1 "
           "трек; время звучания: 4:00"
        << "c.mp3";
    // Coverage compares how often a track is listed with how often it plays: a is listed twice and
    // played once, so one occurrence is left out.
    QTest::newRow("listed twice, played once") << "a b a"
                                               << "M:a M:b" << QStringList{"a"} << none
                                               << "Музыка: 2 выхода в эфир; ролики: 0 выходов в "
                                                  "эфир; не войдут: 1 трек; время звучания: 2:00"
                                               << "a.mp3";
    // Three plays against two listings exceed the list, and the track is named once among the
    // repeated. The hint stays empty because it names only left-out tracks.
    QTest::newRow("listed twice, played three times")
        << "a a"
        << "M:a M:a M:a" << none << QStringList{"a"}
        << "Музыка: 3 выхода в эфир; ролики: 0 выходов в эфир; повторятся: 1 трек; время звучания: "
           "3:00"
        << "";
    // Only entries of type M count as plays of music: a and c are in the plan as commercials and
    // are still left out.
    QTest::newRow("a commercial of the same file is no play")
        << "a b c"
        << "R:a M:b R:c" << QStringList{"a", "c"} << none
        << "Музыка: 1 выход в эфир; ролики: 2 выхода в эфир; не войдут: 2 трека; время звучания: "
           "3:00"
        << "a.mp3\nc.mp3";

    QStringList many;
    QStringList hinted;
    for (int index = 1; index <= 32; ++index) {
        many << QStringLiteral("t%1").arg(index);
        // The hint stops at thirty names, so t31 and t32 appear only as the "ещё 2" at its end,
        // while the coverage itself lists all 32.
        if (index <= 30)
            hinted << many.last() + ".mp3";
    }
    QTest::newRow("many left out, the hint names thirty")
        << many.join(' ') << "R:x" << many << none
        << "Музыка: 0 выходов в эфир; ролики: 1 выход в эфир; не войдут: 32 трека; время звучания: "
           "1:00"
        << hinted.join('\n') + "\nи ещё 2";
}

void TestRotationSummary::coverageOfAnEditedPlan()
{
    QFETCH(QString, music);
    QFETCH(QString, plan);
    QStringList musicList;
    for (const QString& name : music.split(' ', Qt::SkipEmptyParts))
        musicList << "/in/" + name + ".mp3";
    QStringList paths;
    QStringList types;
    for (const QString& entry : plan.split(' ', Qt::SkipEmptyParts)) {
        types << entry.section(':', 0, 0);
        paths << "/in/" + entry.section(':', 1) + ".mp3";
    }

    const MusicCoverage coverage = musicCoverage(musicList, paths, types);
    // The columns hold bare names such as "c", while the hint keeps the extension, "c.mp3".
    QTEST(names(coverage.leftOut), "leftOut");
    QTEST(names(coverage.repeated), "repeated");
    const RotationTotals totals =
        rotationTotals(paths, types, [](const QString&) -> std::optional<double> { return 60.0; });
    // Passing the coverage adds the left-out and repeated counts before the time, each only when
    // its list is not empty.
    QTEST(rotationSummaryText(totals, coverage), "line");
    QTEST(leftOutHint(coverage), "hint");
}

// Music "a b ...", commercials "x y ...", the plan "R:x M:a ...": the remarks the build
// says and keeps in its journal record.
void TestRotationSummary::coverageRemarks_data()
{
    QTest::addColumn<QString>("music");
    QTest::addColumn<QString>("rolics");
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QStringList>("remarks");
    QTest::newRow("everything once") << "a b"
                                     << "x"
                                     << "R:x M:a M:b" << QStringList();
    QTest::newRow("the tail after the last commercial")
        << "a b c d e"
        << "x y"
        << "R:x M:a M:b M:c R:y" << QStringList{"Не войдут в ротацию 2 трека: «d.mp3», «e.mp3»"};
    // The order of the remarks is part of the expectation: music left out, music repeated, then
    // commercials left out.
    QTest::newRow("one left out, one repeated, a commercial left out")
        << "a b c"
        << "x y"
        << "M:a M:b R:y M:a"
        << QStringList{"Не войдёт в ротацию 1 трек: «c.mp3»",
                       "Повторится в ротации 1 трек: «a.mp3»",
                       "Не войдёт в ротацию 1 ролик: «x.mp3»"};
    QTest::newRow("commercials only in the plan")
        << ""
        << "x y z"
        << "R:x" << QStringList{"Не войдут в ротацию 2 ролика: «y.mp3», «z.mp3»"};
    QStringList many;
    QStringList named;
    for (int index = 1; index <= 21; ++index) {
        many << QStringLiteral("t%1").arg(index);
        // Remarks name ten files, fewer than the hint's thirty, and count the rest: 21 - 10 = 11.
        // The verb follows the number's last word, so 21 takes the singular like 1.
        if (index <= 10)
            named << QStringLiteral("«t%1.mp3»").arg(index);
    }
    QTest::newRow("twenty-one left out: ten named")
        << many.join(' ') << "x"
        << "R:x" << QStringList{"Не войдёт в ротацию 21 трек: " + named.join(", ") + " и ещё 11"};
}

void TestRotationSummary::coverageRemarks()
{
    QFETCH(QString, music);
    QFETCH(QString, rolics);
    QFETCH(QString, plan);
    const auto listed = [](const QString& names) {
        QStringList paths;
        for (const QString& name : names.split(' ', Qt::SkipEmptyParts))
            paths << "/in/" + name + ".mp3";
        return paths;
    };
    QStringList paths;
    QStringList types;
    for (const QString& entry : plan.split(' ', Qt::SkipEmptyParts)) {
        types << entry.section(':', 0, 0);
        paths << "/in/" + entry.section(':', 1) + ".mp3";
    }
    // The namespace is needed: inside the class the plain name finds this test slot first, which
    // takes no arguments, and the call would not compile.
    QTEST(tarvo::coverageRemarks(listed(music), listed(rolics), paths, types), "remarks");
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include after it
// supplies the code Q_OBJECT requires for a class defined in a source file.
QTEST_GUILESS_MAIN(TestRotationSummary)
#include "tst_rotation_summary.moc"
