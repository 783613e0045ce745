/*
 * Checks how buildRotationPlan and Lister_Mixer weave music and commercials by a count of tracks.
 * Expected orders are written as labels such as "R1 M1 M2" and compared with orderOf of the
 * finished plan, whose paths, types and sources run in parallel, one item per entry. The other
 * tests follow each source index back into its list and check that a refused step leaves the
 * caller's lists as they were.
 */
#include "jobs/rotation/rotation_plan.h"

#include "support/rotation_names.h"

#include <QTest>

using namespace tarvo;

namespace
{

using test::named;
using test::orderOf;

} // namespace

class TestRotationPlan : public QObject
{
    Q_OBJECT
private slots:
    void interleaving_data();
    void interleaving();
    void sourcesPointBack();
    void unusableStepKeepsLists();
    void listerMixerFillsBothLists();
};

// With r commercials, step N and m tracks, r*N <= m is music-led: each track plays once and the
// commercials take turns. Above that the commercials are gone through once and the music repeats
// as needed: 3 * 2 = 6 > 4 gives the rolic-led rows.
void TestRotationPlan::interleaving_data()
{
    QTest::addColumn<int>("music");
    QTest::addColumn<int>("rolics");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("primaryRolic");
    QTest::addColumn<QString>("order");

    QTest::newRow("music-led, start R") << 7 << 2 << 3 << true << "R1 M1 M2 M3 R2 M4 M5 M6 R1 M7";
    QTest::newRow("music-led, start M") << 7 << 2 << 3 << false << "M1 M2 M3 R2 M4 M5 M6 R1 M7";
    // Start M leaves out the opening R1, so the first block is already R2. Six tracks at step 3
    // have room for one block between them, and R1 does not play at all.
    QTest::newRow("first commercial dropped") << 6 << 2 << 3 << false << "M1 M2 M3 R2 M4 M5 M6";
    QTest::newRow("rolic-led, start R") << 4 << 3 << 2 << true << "R1 M1 M2 R2 M3 M4 R3";
    QTest::newRow("rolic-led, start M") << 4 << 3 << 2 << false << "M1 M2 R1 M3 M4 R2 M1 M2 R3";
    QTest::newRow("both empty") << 0 << 0 << 5 << true << "";
    QTest::newRow("only music, start R") << 3 << 0 << 2 << true << "M1 M2 M3";
    QTest::newRow("only music, start M") << 3 << 0 << 2 << false << "M1 M2 M3";
    QTest::newRow("only commercials, start R") << 0 << 3 << 1 << true << "R1 R2 R3";
    QTest::newRow("only commercials, start M") << 0 << 3 << 1 << false << "R1 R2 R3";
    QTest::newRow("r*N == m is music-led") << 4 << 2 << 2 << true << "R1 M1 M2 R2 M3 M4";
    // The commercial-led order would hold R1 alone: the music follows it once instead.
    QTest::newRow("one commercial, N > m, start R") << 2 << 1 << 5 << true << "R1 M1 M2";
    QTest::newRow("one commercial, N > m by one, start R")
        << 4 << 1 << 5 << true << "R1 M1 M2 M3 M4";
    QTest::newRow("one commercial, N > m, start M") << 2 << 1 << 5 << false << "M1 M2 M1 M2 M1 R1";
    QTest::newRow("one commercial, music-led, start M") << 4 << 1 << 2 << false << "M1 M2 R1 M3 M4";
    // The music goes on from where it stopped at a commercial: M1 before R1, then M2 after it.
    QTest::newRow("music cycles between commercials")
        << 3 << 2 << 4 << false << "M1 M2 M3 M1 R1 M2 M3 M1 M2 R2";
}

void TestRotationPlan::interleaving()
{
    QFETCH(int, music);
    QFETCH(int, rolics);
    QFETCH(int, step);
    QFETCH(bool, primaryRolic);
    QFETCH(QString, order);

    RotationPlan plan;
    QVERIFY(buildRotationPlan(named("M", music), named("R", rolics), primaryRolic, step, plan));
    QCOMPARE(orderOf(plan), order);
    QCOMPARE(plan.types.size(), plan.paths.size());
    QCOMPARE(plan.sources.size(), plan.paths.size());
    // Paths from named look like "/in/M1.mp3", so the character at index 4 is the letter of the
    // list.
    for (int k = 0; k < plan.paths.size(); ++k)
        QCOMPARE(plan.types.at(k), plan.paths.at(k).mid(4, 1));
}

void TestRotationPlan::sourcesPointBack()
{
    // The same file twice in a list occurs twice, and each entry names its own position.
    const QStringList music{"/in/a.mp3", "/in/b.mp3", "/in/a.mp3"};
    const QStringList rolics{"/in/ad.mp3", "/in/ad2.mp3"};
    RotationPlan plan;
    QVERIFY(buildRotationPlan(music, rolics, true, 1, plan));
    QCOMPARE(plan.paths, QStringList({"/in/ad.mp3", "/in/a.mp3", "/in/ad2.mp3", "/in/b.mp3",
                                      "/in/ad.mp3", "/in/a.mp3"}));
    // 2 commercials * step 1 <= 3 tracks is music-led: the third block wraps to index 0, while the
    // second a.mp3 has index 2, not 0.
    QCOMPARE(plan.sources, QList<int>({0, 0, 1, 1, 0, 2}));
    for (int k = 0; k < plan.paths.size(); ++k) {
        const QStringList& source = plan.types.at(k) == "R" ? rolics : music;
        QCOMPARE(source.at(plan.sources.at(k)), plan.paths.at(k));
    }
}

void TestRotationPlan::unusableStepKeepsLists()
{
    QStringList types{"M"};
    QStringList result{"/in/old.mp3"};
    // Zero, a negative number, one past the bound and a huge number are all refused before either
    // output list is touched.
    QVERIFY(!Lister_Mixer(named("M", 3), named("R", 1), types, result, true, 0));
    QVERIFY(!Lister_Mixer(named("M", 3), named("R", 1), types, result, true, -4));
    QVERIFY(!Lister_Mixer(named("M", 3), named("R", 1), types, result, true, MaxRotationStep + 1));
    QVERIFY(!Lister_Mixer(named("M", 3), named("R", 2), types, result, true, 30000000));
    QCOMPARE(result, QStringList{"/in/old.mp3"});
    QCOMPARE(types, QStringList{"M"});
}

void TestRotationPlan::listerMixerFillsBothLists()
{
    const QStringList music = named("M", 2);
    const QStringList rolics = named("R", 1);
    QStringList types{"stale"};
    QStringList result{"stale"};
    // Both output lists are replaced, not appended to: "stale" must be gone from each.
    QVERIFY(Lister_Mixer(music, rolics, types, result, true, 1));
    QCOMPARE(types, QStringList({"R", "M", "R", "M"}));
    QCOMPARE(result, QStringList({"/in/R1.mp3", "/in/M1.mp3", "/in/R1.mp3", "/in/M2.mp3"}));
    QCOMPARE(music, named("M", 2)); // sources untouched
}

QTEST_GUILESS_MAIN(TestRotationPlan)
#include "tst_rotation_plan.moc"
