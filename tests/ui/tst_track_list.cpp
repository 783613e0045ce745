/*
 * Drives the main window's track list through simulated keys, button clicks and scripted dialog
 * answers, then compares what the rows show with the path lists kept behind them. Each test builds
 * its own WindowFixture, so no state carries over from one test or data row to the next. A test
 * picks a tab, queues file answers or calls load(), triggers a command, and reads back rows(),
 * lists() and selectedRow(). In rows() a trailing "-" marks an unchecked row; the lists hold paths
 * without marks. Checking both sides catches a command that updates the view but not the data a
 * job would use, or the reverse.
 */
#include "tests/ui/window_fixture.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

using namespace tarvo;

namespace
{

const QStringList Five = paths("/p", {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"});

// Reduces paths to file names joined by spaces, the same form rows() has when every row is
// checked, so the two can be compared directly.
QString names(const QStringList& list)
{
    QStringList names;
    for (const QString& path : list)
        names << fileNamePart(path);
    return names.join(QLatin1Char(' '));
}

} // namespace

class TestTrackList : public QObject
{
    Q_OBJECT
private slots:
    void commandsOnJoinTabs_data();
    void commandsOnJoinTabs();
    void loadAppendsAndRechecks();
    void copyAndShuffleRefill();
    void arrowsMoveTheMirroredListOnEveryTab();
    void rotationPreviewFollowsItsInputs();
    void rotationUnusableStepKeepsPlan();
    void rotationDeleteRemovesItsSource();
    void jingleLoader();
    void searchWalk();
    void rowCountTooltip();
    void commandsIdleWhileAJobRuns();
};

// Rows a..e with b unchecked; an action; the resulting rows, mirror and selection.
void TestTrackList::commandsOnJoinTabs_data()
{
    // A negative "selected" means no row is selected before the action, and a negative "after"
    // means none may be selected afterwards. An action starting with "Btn" is a button's object
    // name; otherwise it is a key, with "S-" standing for Shift.
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("after");

    // The untouched starting state, expected wherever a command has nothing to do: moving past
    // either end, or acting with no selection.
    const QString all = "a.mp3 b.mp3- c.mp3 d.mp3 e.mp3";
    QTest::newRow("up key, row 3") << 0 << "Up" << 3 << "a.mp3 b.mp3- d.mp3 c.mp3 e.mp3" << 2;
    QTest::newRow("up key, first row") << 0 << "Up" << 0 << all << 0;
    // b starts unchecked in row 1, so "b.mp3-" in row 0 shows that the check state moves with the
    // item instead of staying with the row.
    QTest::newRow("up key, mark travels")
        << 3 << "Up" << 1 << "b.mp3- a.mp3 c.mp3 d.mp3 e.mp3" << 0;
    QTest::newRow("shift+down key") << 4 << "S-Down" << 1 << "a.mp3 c.mp3 b.mp3- d.mp3 e.mp3" << 2;
    QTest::newRow("down key, last row") << 0 << "Down" << 4 << all << 4;
    // Deleting keeps the row number: c leaves row 2, d slides into it and is selected. When the
    // last row goes, as in the next case, the selection falls back from 4 to 3.
    QTest::newRow("delete key") << 0 << "Delete" << 2 << "a.mp3 b.mp3- d.mp3 e.mp3" << 2;
    QTest::newRow("delete key, last row") << 3 << "Delete" << 4 << "a.mp3 b.mp3- c.mp3 d.mp3" << 3;
    QTest::newRow("delete key, none") << 0 << "Delete" << -1 << all << -1;
    QTest::newRow("to top button") << 0 << "BtnLoad2" << 3 << "d.mp3 a.mp3 b.mp3- c.mp3 e.mp3" << 0;
    QTest::newRow("to top, convertor page")
        << 4 << "BtnLoad31" << 4 << "e.mp3 a.mp3 b.mp3- c.mp3 d.mp3" << 0;
    QTest::newRow("up button") << 3 << "BtnLoad32" << 2 << "a.mp3 c.mp3 b.mp3- d.mp3 e.mp3" << 1;
    QTest::newRow("down button") << 0 << "BtnLoad8" << 0 << "b.mp3- a.mp3 c.mp3 d.mp3 e.mp3" << 1;
    QTest::newRow("to bottom button")
        << 0 << "BtnLoad9" << 1 << "a.mp3 c.mp3 d.mp3 e.mp3 b.mp3-" << 4;
    QTest::newRow("to bottom, last row") << 0 << "BtnLoad9" << 4 << all << 4;
    QTest::newRow("to bottom, none") << 3 << "BtnLoad34" << -1 << all << -1;
    QTest::newRow("delete button") << 0 << "BtnLoad6" << 1 << "a.mp3 c.mp3 d.mp3 e.mp3" << 1;
    // Checking or unchecking all rows must leave the selection as it was: row 2 here, none in the
    // next case.
    QTest::newRow("check all") << 0 << "BtnLoad10" << 2 << "a.mp3 b.mp3 c.mp3 d.mp3 e.mp3" << 2;
    QTest::newRow("uncheck all") << 4 << "BtnLoad37" << -1 << "a.mp3- b.mp3- c.mp3- d.mp3- e.mp3-"
                                 << -1;
    QTest::newRow("clear") << 0 << "BtnLoad11" << 2 << "" << -1;
    QTest::newRow("clear, convertor page") << 3 << "BtnLoad40" << -1 << "" << -1;
}

void TestTrackList::commandsOnJoinTabs()
{
    QFETCH(int, tab);
    QFETCH(QString, action);
    QFETCH(int, selected);
    QFETCH(QString, rows);
    QFETCH(int, after);

    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(tab);
    f.load(Five);
    // Has to come after the load, because loading checks the rows again.
    f.window.FileList->item(1)->setCheckState(Qt::Unchecked);
    if (selected >= 0)
        f.select(selected);
    if (action.startsWith("Btn")) {
        auto* button = f.window.findChild<QToolButton*>(action);
        // The tabs have their own tool pages, so this makes sure that the named button sits on the
        // page shown for this tab. isVisibleTo() gives the answer even though the window itself
        // has not been shown.
        QVERIFY(button && button->isVisibleTo(f.window.ToolPanel->currentWidget()));
        button->click();
    } else {
        const bool shifted = action.startsWith("S-");
        const QString key = shifted ? action.mid(2) : action;
        // Any name other than Up or Down becomes Delete, so a new key in the table needs its own
        // branch here.
        const Qt::Key code = key == "Up"     ? Qt::Key_Up
                             : key == "Down" ? Qt::Key_Down
                                             : Qt::Key_Delete;
        QTest::keyClick(f.window.FileList, code, shifted ? Qt::ShiftModifier : Qt::NoModifier);
    }
    QCOMPARE(f.rows(), rows);
    // The mirror keeps no check state, so the marks are stripped before comparing. This works only
    // while the file names themselves contain no "-".
    QCOMPARE(names(f.window.lists().JoinMList), QString(rows).remove('-'));
    QCOMPARE(f.window.selectedRow(), after);
}

void TestTrackList::loadAppendsAndRechecks()
{
    WindowFixture f;
    f.load(paths("/p", {"a.mp3", "b.mp3"}));
    // The same name from another folder, and the same path twice in one answer, are both kept:
    // loading does not remove duplicates.
    f.load(paths("/q", {"b.mp3", "b.mp3"}));
    QCOMPARE(f.rows(), QString("a.mp3 b.mp3 b.mp3 b.mp3"));
    QCOMPARE(f.window.lists().JoinMList,
             QStringList({"/p/a.mp3", "/p/b.mp3", "/q/b.mp3", "/q/b.mp3"}));
    QCOMPARE(f.dialogs.calls.at(0).title, QString("Открыть существующий файл "));
    // The second dialog opens in the folder the first load took its files from.
    QCOMPARE(f.dialogs.calls.at(1).startFolder, QString("/p/"));

    // Cancelling the dialog adds nothing but checks every row again.
    f.window.FileList->item(0)->setCheckState(Qt::Unchecked);
    f.load({});
    QCOMPARE(f.rows(), QString("a.mp3 b.mp3 b.mp3 b.mp3"));
    QCOMPARE(f.window.lists().JoinMList.size(), 4);
}

void TestTrackList::copyAndShuffleRefill()
{
    WindowFixture f;
    f.load(paths("/p", {"a.mp3", "b.mp3", "c.mp3"}));
    // c is unchecked so that the refill after copying can be seen: the copy of a lands at the end,
    // c comes back checked and the selection is dropped.
    f.window.FileList->item(2)->setCheckState(Qt::Unchecked);
    f.select(0);
    f.window.BtnLoad7->click();
    QCOMPARE(f.rows(), QString("a.mp3 b.mp3 c.mp3 a.mp3"));
    QCOMPARE(names(f.window.lists().JoinMList), QString("a.mp3 b.mp3 c.mp3 a.mp3"));
    QCOMPARE(f.window.selectedRow(), -1);

    f.window.FileList->item(1)->setCheckState(Qt::Unchecked);
    f.window.BtnLoad4->click();
    // A copy, so the sort below does not reorder the window's own list. The shuffled order is
    // random, so the test checks only that the rows agree with the mirror and that sorting gives
    // back the same four paths, including the duplicate a.
    QStringList shuffled = f.window.lists().JoinMList;
    QCOMPARE(names(shuffled), f.rows()); // rows follow the shuffled list, all checked
    shuffled.sort();
    QCOMPARE(shuffled, QStringList({"/p/a.mp3", "/p/a.mp3", "/p/b.mp3", "/p/c.mp3"}));

    f.window.BtnLoad11->click();
    f.window.BtnLoad4->click(); // empty list: nothing happens
    QCOMPARE(f.rows(), QString());
}

void TestTrackList::arrowsMoveTheMirroredListOnEveryTab()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(2);
    // The queued answer is consumed by the next file dialog. With nothing queued, the dialog
    // counts as cancelled, which later tests rely on.
    f.dialogs.fileAnswers.append(paths("/ads", {"x.mp3", "y.mp3", "z.mp3"}));
    f.window.BtnLoad_Jingle->click();
    f.window.FileList->item(0)->setCheckState(Qt::Unchecked);
    f.select(0);
    QTest::keyClick(f.window.FileList, Qt::Key_Down);
    QCOMPARE(f.rows(), QString("y.mp3 x.mp3- z.mp3"));
    QCOMPARE(names(f.window.lists().JingleList), QString("y.mp3 x.mp3 z.mp3"));
    // The jingle build takes what the rows show.
    QCOMPARE(f.window.checkedPaths(), QStringList({"/ads/y.mp3", "/ads/z.mp3"}));

    f.window.PageControl1->setCurrentIndex(1);
    // Set before loading, because each load rebuilds the plan with the step then in the field. One
    // track per commercial gives r1 m1 r1 m2.
    f.window.StepEdit->setText("1");
    f.dialogs.fileAnswers.append(paths("/m", {"m1", "m2"}));
    f.window.BtnLoad12->click();
    f.dialogs.fileAnswers.append(paths("/r", {"r1"}));
    f.window.BtnLoad14->click();
    QCOMPARE(f.rows(), QString("r1 m1 r1 m2"));
    f.select(1);
    QTest::keyClick(f.window.FileList, Qt::Key_Up);
    QCOMPARE(f.rows(), QString("m1 r1 r1 m2"));
    // MixedList and TypesList are parallel, so a move must swap both. If only the paths moved, row
    // 0 would be m1 still typed as "R".
    QCOMPARE(f.window.lists().MixedList, QStringList({"/m/m1", "/r/r1", "/r/r1", "/m/m2"}));
    QCOMPARE(f.window.lists().TypesList, QStringList({"M", "R", "R", "M"}));
}

void TestTrackList::rotationPreviewFollowsItsInputs()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    QCOMPARE(f.window.ToolPanel->currentWidget(), f.window.Mixer);
    f.dialogs.fileAnswers.append(paths("/m", {"M1", "M2", "M3", "M4", "M5", "M6", "M7"}));
    f.window.BtnLoad12->click();
    QCOMPARE(f.rows(), QString("M1 M2 M3 M4 M5 M6 M7")); // only music
    f.dialogs.fileAnswers.append(paths("/r", {"R1", "R2"}));
    f.window.BtnLoad14->click();
    // With seven tracks and a step of 5, the expected plan is R1, five tracks, then R2; M6 and M7
    // do not appear.
    QCOMPARE(f.rows(), QString("R1 M1 M2 M3 M4 M5 R2")); // step 5: commercial-led

    f.window.StepEdit->setText("3");
    // setText() does not emit editingFinished, so the signal is sent by hand to trigger the
    // rebuild.
    emit f.window.StepEdit->editingFinished();
    QCOMPARE(f.rows(), QString("R1 M1 M2 M3 R2 M4 M5 M6 R1 M7"));
    // One letter per row: R1, three tracks, R2, three tracks, R1 again because the commercials
    // wrap around, then M7.
    QCOMPARE(f.window.lists().TypesList.join(""), QString("RMMMRMMMRM"));

    // Switching to music-led drops only the leading R1. The first commercial is therefore R2, not
    // R1.
    f.window.RadioButton2->setChecked(true);
    QCOMPARE(f.rows(), QString("M1 M2 M3 R2 M4 M5 M6 R1 M7"));

    f.window.FileList->item(0)->setCheckState(Qt::Unchecked);
    f.window.BtnLoad14->click(); // cancelled load still rebuilds and re-checks
    QCOMPARE(f.rows(), QString("M1 M2 M3 R2 M4 M5 M6 R1 M7"));

    // Clears the music only, which leaves the commercials listed by themselves. BtnLoad16 below
    // does the opposite, and BtnLoad13 empties what is left.
    f.window.BtnLoad15->click();
    QCOMPARE(f.rows(), QString("R1 R2"));
    f.dialogs.fileAnswers.append(paths("/m", {"M1"}));
    f.window.BtnLoad12->click();
    f.window.BtnLoad16->click();
    QCOMPARE(f.rows(), QString("M1"));
    f.window.BtnLoad13->click();
    QCOMPARE(f.rows(), QString());
    QVERIFY(f.window.lists().MixedList.isEmpty());
}

void TestTrackList::rotationUnusableStepKeepsPlan()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    f.dialogs.fileAnswers.append(paths("/m", {"M1", "M2"}));
    f.window.BtnLoad12->click();
    f.dialogs.fileAnswers.append(paths("/r", {"R1"}));
    f.window.BtnLoad14->click();
    f.window.RadioButton2->setChecked(true);
    const QString plan = f.rows();
    // The step is still 5 here. Two tracks cannot fill it, so the music wraps around: M1 M2 M1 M2
    // M1, then R1.
    QCOMPARE(plan, QString("M1 M2 M1 M2 M1 R1"));
    // An empty or zero step gives no usable plan, so the old rows stay and the typed text is not
    // rewritten. Delete is ignored as well.
    for (const QString step : {"", "0", "000"}) {
        f.window.StepEdit->setText(step);
        emit f.window.StepEdit->editingFinished();
        QCOMPARE(f.rows(), plan);
        QCOMPARE(f.window.StepEdit->text(), step);
        f.select(0);
        QTest::keyClick(f.window.FileList, Qt::Key_Delete);
        QCOMPARE(f.rows(), plan);
    }
    f.window.StepEdit->setText("007");
    emit f.window.StepEdit->editingFinished();
    // "007" is read as 7, giving seven music rows before R1. M1, M2 and R1 all being present also
    // shows that the ignored Delete presses left the source lists intact.
    QCOMPARE(f.rows(), QString("M1 M2 M1 M2 M1 M2 M1 R1"));
}

void TestTrackList::rotationDeleteRemovesItsSource()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    f.window.StepEdit->setText("1");
    f.dialogs.fileAnswers.append(paths("/m", {"M1", "M2", "M3"}));
    f.window.BtnLoad12->click();
    f.dialogs.fileAnswers.append(paths("/r", {"R1", "R2"}));
    f.window.BtnLoad14->click();
    QCOMPARE(f.rows(), QString("R1 M1 R2 M2 R1 M3"));

    // Row 4 is the second occurrence of R1: R1 goes, the music stays whole.
    f.select(4);
    QTest::keyClick(f.window.FileList, Qt::Key_Delete);
    QCOMPARE(f.window.lists().RolicList, paths("/r", {"R2"}));
    QCOMPARE(f.window.lists().MusicList, paths("/m", {"M1", "M2", "M3"}));
    // The plan is rebuilt from the remaining sources, so R2 now fills all three commercial slots.
    QCOMPARE(f.rows(), QString("R2 M1 R2 M2 R2 M3"));
    QCOMPARE(f.window.selectedRow(), 4);

    // A music row: that track goes; the last row stays selected when the list shrinks.
    f.select(5);
    QTest::keyClick(f.window.FileList, Qt::Key_Delete);
    QCOMPARE(f.window.lists().MusicList, paths("/m", {"M1", "M2"}));
    QCOMPARE(f.rows(), QString("R2 M1 R2 M2"));
    QCOMPARE(f.window.selectedRow(), 3);
}

void TestTrackList::jingleLoader()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(2);
    QCOMPARE(f.window.ToolPanel->currentWidget(), f.window.Page1);
    f.dialogs.fileAnswers.append(paths("/ads", {"a.wav", "b.wav"}));
    f.window.BtnLoad_Jingle->click();
    f.window.BtnLoad25->click();
    QCOMPARE(f.rows(), QString("a.wav- b.wav-"));
    f.window.FileList->item(1)->setCheckState(Qt::Checked);
    QCOMPARE(f.window.checkedPaths(), QStringList{"/ads/b.wav"});
    // Unlike the join and rotation loads, a cancelled jingle load does not check the rows again. A
    // load that adds files does, as the next step shows with a.wav.
    f.window.BtnLoad_Jingle->click(); // cancelled: the marks stay
    QCOMPARE(f.rows(), QString("a.wav- b.wav"));
    f.dialogs.fileAnswers.append(paths("/ads", {"c.wav"}));
    f.window.BtnLoad_Jingle->click();
    QCOMPARE(f.rows(), QString("a.wav b.wav c.wav"));
    f.window.BtnLoad27->click();
    QCOMPARE(f.rows(), QString());
    QVERIFY(f.window.lists().JingleList.isEmpty());
}

void TestTrackList::searchWalk()
{
    WindowFixture f;
    f.load(paths("/p", {"Alpha.mp3", "beta.mp3", "ALPHA-2.mp3"}));
    f.window.SearchEdit->setText("alpha");
    // Each Return moves the search one hit further, starting after the remembered position.
    const auto enter = [&] { QTest::keyClick(f.window.SearchEdit, Qt::Key_Return); };
    enter();
    QCOMPARE(f.window.selectedRow(), 0);
    // Matching ignores case and skips beta.mp3, so the second hit is row 2.
    enter();
    QCOMPARE(f.window.selectedRow(), 2);
    enter(); // nothing further: selection kept, position reset
    QCOMPARE(f.window.selectedRow(), 2);
    QCOMPARE(f.window.searchPosition(), -1);
    enter();
    QCOMPARE(f.window.selectedRow(), 0);

    // The position survives a refill: the first search starts after the old hit.
    f.window.SearchEdit->setText("mp3");
    enter();
    enter();
    QCOMPARE(f.window.searchPosition(), 2);
    f.window.BtnLoad11->click();
    f.load(paths("/p", {"x.mp3", "y.mp3"}));
    // The position is still 2 and the new list has only rows 0 and 1, so this search finds nothing
    // and resets. The next one starts from the top.
    enter();
    QCOMPARE(f.window.selectedRow(), -1);
    enter();
    QCOMPARE(f.window.selectedRow(), 0);

    f.window.SearchEdit->setText("песня");
    f.load(paths("/p", {"Песня.mp3"}));
    enter();
    enter();
    QCOMPARE(f.window.searchPosition(), -1);
}

void TestTrackList::rowCountTooltip()
{
    WindowFixture f;
    QCOMPARE(f.window.FileListShowHint(), QString("Количество позиций: 0"));
    f.load(paths("/p", {"a", "b", "c"}));
    f.window.FileList->item(1)->setCheckState(Qt::Unchecked);
    // The hint counts rows, not checked rows: b is unchecked and the total is still 3.
    QCOMPARE(f.window.FileListShowHint(), QString("Количество позиций: 3"));
}

void TestTrackList::commandsIdleWhileAJobRuns()
{
    WindowFixture f;
    f.load(paths("/p", {"a", "b", "c"}));
    f.select(1);
    // Sets the running state without starting a real job. With row 1 selected, both keys would
    // otherwise change the list, so unchanged rows and mirror show that the commands are blocked.
    f.window.setJobRunning(true);
    QTest::keyClick(f.window.FileList, Qt::Key_Delete);
    QTest::keyClick(f.window.FileList, Qt::Key_Up);
    QCOMPARE(f.rows(), QString("a b c"));
    QCOMPARE(f.window.lists().JoinMList.size(), 3);
}

// Generates main() with the application object that widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestTrackList)
#include "tst_track_list.moc"
