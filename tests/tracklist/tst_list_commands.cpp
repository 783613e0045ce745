/*
 * Checks the commands that move, delete, copy, shuffle and check rows of a track list while
 * parallel lists follow along. Most cases start from the same five rows, run one command through a
 * function pointer, and compare rows, paths and returned selection with a table. Both lists are
 * first boiled down to short strings, so a row that parted from its path shows up as two different
 * orders. The shuffle is tested apart, against a second generator with the same seed.
 */
#include "tracklist/list_commands.h"
#include "tracklist/path_lists.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tarvo;

namespace
{

// Five rows a..e mirrored by /p/a.mp3.., row 1 ("b") unchecked so marks can be followed.
struct Fixture {
    // Must stay declared before rows: members are initialised in declaration order, and rows is
    // built from this list.
    QStringList paths{"/p/a.mp3", "/p/b.mp3", "/p/c.mp3", "/p/d.mp3", "/p/e.mp3"};
    TrackRows rows = Lister_Repaint(paths);
    Fixture() { rows[1].checked = false; }
};

// One letter per row, with '-' after an unchecked one: the untouched fixture gives "ab-cde", and
// moving row 2 up gives "acb-de", b keeping its mark.
QString order(const TrackRows& rows)
{
    QString text;
    for (const TrackRow& row : rows)
        text += row.text.at(0) + QString(row.checked ? "" : "-");
    return text;
}

QString order(const QStringList& paths)
{
    QString text;
    for (const QString& path : paths)
        text += fileNamePart(path).at(0);
    return text;
}

using Command = int (*)(TrackRows&, int, const Mirrors&);

} // namespace

// The test table stores the function pointer in a column, which needs a type known to Qt's
// meta-type system; the macro specialises a Qt template, so it stands outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Command)

class TestListCommands : public QObject
{
    Q_OBJECT
private slots:
    void fileNames_data();
    void fileNames();
    void commands_data();
    void commands();
    void mirrorsOnlyWhereThePositionsExist();
    void shuffleKeepsEntries();
    void repaintAndChecks();
};

void TestListCommands::fileNames_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "/home/anna/Music/a b.mp3"
                           << "a b.mp3";
    QTest::newRow("backslash") << "C:\\music\\x.wav"
                               << "x.wav";
    // Whichever separator comes last decides, here the backslash before d, even though slashes
    // occur earlier in the path.
    QTest::newRow("mixed") << "/a\\b/c\\d.mp3"
                           << "d.mp3";
    QTest::newRow("bare") << "song.mp3"
                          << "song.mp3";
}

void TestListCommands::fileNames()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(fileNamePart(path), name);
}

void TestListCommands::commands_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("paths");
    QTest::addColumn<int>("selected");

    // The last column is the index the command returns: the moved row stays selected, so c going
    // from 2 to 1 gives 1. At an edge nothing moves and the index comes back as it was; -1 means
    // no selection and changes nothing.
    QTest::newRow("up, middle") << Command(MoveUp) << 2 << "acb-de"
                                << "acbde" << 1;
    QTest::newRow("up, checked mark travels") << Command(MoveUp) << 1 << "b-acde"
                                              << "bacde" << 0;
    QTest::newRow("up, first row") << Command(MoveUp) << 0 << "ab-cde"
                                   << "abcde" << 0;
    QTest::newRow("up, no selection") << Command(MoveUp) << -1 << "ab-cde"
                                      << "abcde" << -1;
    QTest::newRow("pull up") << Command(MovePullUp) << 3 << "dab-ce"
                             << "dabce" << 0;
    QTest::newRow("pull up, first row") << Command(MovePullUp) << 0 << "ab-cde"
                                        << "abcde" << 0;
    QTest::newRow("pull up, none") << Command(MovePullUp) << -1 << "ab-cde"
                                   << "abcde" << -1;
    QTest::newRow("down") << Command(MoveDown) << 1 << "acb-de"
                          << "acbde" << 2;
    QTest::newRow("down, last row") << Command(MoveDown) << 4 << "ab-cde"
                                    << "abcde" << 4;
    QTest::newRow("down, none") << Command(MoveDown) << -1 << "ab-cde"
                                << "abcde" << -1;
    QTest::newRow("pull down") << Command(MovePullDown) << 1 << "acdeb-"
                               << "acdeb" << 4;
    QTest::newRow("pull down, last") << Command(MovePullDown) << 4 << "ab-cde"
                                     << "abcde" << 4;
    QTest::newRow("pull down, none") << Command(MovePullDown) << -1 << "ab-cde"
                                     << "abcde" << -1;
    // The selection stays at the same index, now holding the next row (d at 2). Deleting index 4
    // of five leaves 3 as the highest index, so the selection steps back to 3.
    QTest::newRow("delete middle") << Command(ItemDeleted) << 2 << "ab-de"
                                   << "abde" << 2;
    QTest::newRow("delete last") << Command(ItemDeleted) << 4 << "ab-cd"
                                 << "abcd" << 3;
    QTest::newRow("delete first") << Command(ItemDeleted) << 0 << "b-cde"
                                  << "bcde" << 0;
    QTest::newRow("delete, none") << Command(ItemDeleted) << -1 << "ab-cde"
                                  << "abcde" << -1;
    // The copy goes to the end and the selection is dropped. The expected rows hold no '-', so b
    // comes back checked; with nothing selected, as in the next case, its mark stays.
    QTest::newRow("copy first") << Command(ItemCopy) << 0 << "abcdea"
                                << "abcdea" << -1;
    QTest::newRow("copy, none") << Command(ItemCopy) << -1 << "ab-cde"
                                << "abcde" << -1;
}

void TestListCommands::commands()
{
    QFETCH(Command, command);
    QFETCH(int, current);
    Fixture fixture;
    // The command changes the fixture's own path list through the mirrors, which is why the list
    // can be compared after the call.
    const int selected = command(fixture.rows, current, Mirrors().add(fixture.paths));
    QTEST(order(fixture.rows), "rows");
    QTEST(order(fixture.paths), "paths");
    QTEST(selected, "selected");
}

void TestListCommands::mirrorsOnlyWhereThePositionsExist()
{
    // The plan and its marks and sources move together; a shorter list is left alone.
    QStringList plan{"/r/1", "/m/1", "/m/2"};
    QStringList types{"R", "M", "M"};
    QList<int> sources{0, 0, 1};
    QStringList shorter{"x"};
    TrackRows rows = Lister_Repaint(plan);
    const Mirrors mirrors = Mirrors().add(plan).add(types).add(sources).add(shorter);

    // Moving row 0 down needs positions 0 and 1, and the one-entry list has no position 1, so it
    // is skipped while the others follow. The sources look the same afterwards because the two
    // swapped entries are both 0.
    QCOMPARE(MoveDown(rows, 0, mirrors), 1);
    QCOMPARE(plan, QStringList({"/m/1", "/r/1", "/m/2"}));
    QCOMPARE(types, QStringList({"M", "R", "M"}));
    QCOMPARE(sources, QList<int>({0, 0, 1}));
    QCOMPARE(shorter, QStringList{"x"});

    // Row 2 is the last of three, so the selection falls back to 1, and the 1 at the end of
    // sources goes with it.
    QCOMPARE(ItemDeleted(rows, 2, mirrors), 1);
    QCOMPARE(types, QStringList({"M", "R"}));
    QCOMPARE(sources, QList<int>({0, 0}));

    // Deleting the only row leaves an empty list and no selection.
    TrackRows one = Lister_Repaint({"/a"});
    QStringList single{"/a"};
    QCOMPARE(ItemDeleted(one, 0, Mirrors().add(single)), -1);
    QVERIFY(one.isEmpty());
    QVERIFY(single.isEmpty());
}

void TestListCommands::shuffleKeepsEntries()
{
    // A constant seed makes every run of the test draw the same numbers, so its outcome can't vary
    // by chance.
    QRandomGenerator random(7);
    QStringList empty;
    ItemShuffle(empty, random);
    QVERIFY(empty.isEmpty());
    QStringList one{"/only"};
    ItemShuffle(one, random);
    QCOMPARE(one, QStringList{"/only"});

    const QStringList original{"a", "b", "c", "d", "e", "f", "g", "h"};
    bool changed = false;
    // A single shuffle may happen to give back the starting order, so one differing round out of
    // twenty is enough. The entries start out sorted, so sorting the result must restore them
    // exactly, with none lost or doubled.
    for (int round = 0; round < 20; ++round) {
        QStringList list = original;
        ItemShuffle(list, random);
        changed = changed || list != original;
        QStringList sorted = list;
        sorted.sort();
        QCOMPARE(sorted, original);
    }
    QVERIFY(changed);

    // The order is that of the described moves, draw for draw, whatever the list's length.
    for (const int count : {2, 3, 10, 257}) {
        QStringList list;
        for (int k = 0; k < count; ++k)
            list << QString::number(k);
        QStringList moved = list;
        // Both generators get the same seed, so this loop spells out the expected algorithm: per
        // entry, move the front one to a drawn position. With three entries and draws 1, 2, 0, the
        // order 0 1 2 becomes 1 0 2, then 0 2 1, and stays so.
        QRandomGenerator drawn(count);
        for (int draw = 0; draw < count; ++draw)
            moved.move(0, int(drawn.bounded(count)));
        QRandomGenerator same(count);
        ItemShuffle(list, same);
        QCOMPARE(list, moved);
        // Equal next numbers show that both generators have advanced equally far.
        QCOMPARE(same.generate(), drawn.generate()); // as many draws as entries
    }
}

void TestListCommands::repaintAndChecks()
{
    // The same path twice gives two rows, each with its own mark: unchecking row 1 below leaves
    // row 0 checked.
    TrackRows rows = Lister_Repaint({"/x/a.mp3", "/x/a.mp3", "/y/b.wav"});
    QCOMPARE(order(rows), QString("aab"));
    QCOMPARE(rows.at(2).text, QString("b.wav"));
    ItemNonCheched(rows);
    QCOMPARE(order(rows), QString("a-a-b-"));
    ItemCheched(rows);
    rows[1].checked = false;
    QCOMPARE(order(rows), QString("aa-b"));
}

// Starts without a GUI application, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestListCommands)
#include "tst_list_commands.moc"
