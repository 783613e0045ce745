#include "tests/ui/window_fixture.h"
#include "ui/rotation_tab.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>

using namespace tarvo;

namespace
{

const QString Offer = "Списки очищены при смене вкладки. Вернуть: Ctrl+Z на вкладке «Архив»";

// A shown window with the user's ways in: tab clicks and Ctrl+Z where the focus is.
struct UndoWindow : WindowFixture {
    UndoWindow()
    {
        window.show();
        window.activateWindow();
    }

    void clickTab(int tab)
    {
        QTabBar* bar = window.PageControl1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QCOMPARE(window.PageControl1->currentIndex(), tab);
    }

    void ctrlZ(QWidget* target = nullptr)
    {
        if (!target) {
            window.FileList->setFocus();
            target = window.FileList;
        }
        QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    }

    // "Архив" with six tracks and two commercials: R1 M1 .. M5 R2 at step 5.
    void fillRotation()
    {
        clickTab(1);
        dialogs.fileAnswers.append(paths("/m", {"M1", "M2", "M3", "M4", "M5", "M6"}));
        window.BtnLoad12->click();
        dialogs.fileAnswers.append(paths("/r", {"R1", "R2"}));
        window.BtnLoad14->click();
    }
};

} // namespace

class TestTabSwitchUndo : public QObject
{
    Q_OBJECT
private slots:
    void restoresWhatTheSwitchEmptied();
    void anyListChangeEndsTheChance_data();
    void anyListChangeEndsTheChance();
    void focusedLineEditKeepsItsOwnUndo();
};

// The plan comes back as it was shown: the user's move, check marks and selection; only
// on "Архив", and once.
void TestTabSwitchUndo::restoresWhatTheSwitchEmptied()
{
    UndoWindow f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.clickTab(2); // nothing to empty: nothing offered
    QCOMPARE(f.window.statusText(), QString());

    f.fillRotation();
    // The plan follows the step as it is typed; the edits come after it.
    f.window.StepEdit->setFocus();
    QTest::keyClick(f.window.StepEdit, Qt::Key_End);
    QTest::keyClick(f.window.StepEdit, Qt::Key_Backspace);
    QTest::keyClick(f.window.StepEdit, Qt::Key_4);
    QCOMPARE(f.rows(), QString("R1 M1 M2 M3 M4 R2"));
    f.select(1);
    QTest::keyClick(f.window.FileList, Qt::Key_Down); // an edit the rule would not make
    f.window.FileList->item(0)->setCheckState(Qt::Unchecked);
    f.select(4);
    QCOMPARE(f.rows(), QString("R1- M2 M1 M3 M4 R2"));
    const PathLists lists = f.window.lists();
    const QString summary = f.window.rotation().RotationSummary->text();
    QVERIFY(summary.contains("не войдут: 2 трека"));

    f.clickTab(0);
    QCOMPARE(f.window.FileList->count(), 0);
    QVERIFY(f.window.lists().isEmpty());
    QCOMPARE(f.window.statusText(), Offer);
    f.ctrlZ(); // not the tab the lists belong to
    QCOMPARE(f.window.FileList->count(), 0);
    QVERIFY(f.window.lists().isEmpty());
    f.clickTab(3); // empty lists: the offer stays
    QCOMPARE(f.window.statusText(), Offer);

    f.clickTab(1);
    QCOMPARE(f.window.FileList->count(), 0);
    f.ctrlZ();
    QCOMPARE(f.rows(), QString("R1- M2 M1 M3 M4 R2"));
    QCOMPARE(f.window.selectedRow(), 4);
    QVERIFY(f.window.lists() == lists);
    QCOMPARE(f.window.rotation().RotationSummary->text(), summary);
    QCOMPARE(f.window.statusText(), QString());
    QCOMPARE(f.window.StepEdit->text(), QString("4")); // edits keep their texts as ever

    f.select(0);
    QTest::keyClick(f.window.FileList, Qt::Key_Down);
    f.ctrlZ(); // nothing left to bring back
    QCOMPARE(f.rows(), QString("M2 R1- M1 M3 M4 R2"));
}

void TestTabSwitchUndo::anyListChangeEndsTheChance_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("rows"); // "Архив" after the change and Ctrl+Z there
    QTest::newRow("a load") << "load"
                            << "X1";
    QTest::newRow("a clear") << "clear"
                             << "";
    QTest::newRow("a rebuild by the start choice") << "start"
                                                   << "";
    QTest::newRow("a rebuild by the step") << "step"
                                           << "";
    QTest::newRow("a drop") << "drop"
                            << "tone.mp3";
    QTest::newRow("a job start") << "job"
                                 << "";
}

void TestTabSwitchUndo::anyListChangeEndsTheChance()
{
    QFETCH(QString, change);
    UndoWindow f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.fillRotation();
    f.clickTab(0);
    QCOMPARE(f.window.statusText(), Offer);
    f.clickTab(1);
    QTemporaryDir folder;
    if (change == "load") {
        f.dialogs.fileAnswers.append({"/x/X1"});
        f.window.BtnLoad12->click();
    } else if (change == "clear") {
        // The button is disabled over an empty list; its command still ends the chance.
        f.window.BtnLoad13Click();
    } else if (change == "start") {
        f.window.RadioButton2->click();
    } else if (change == "step") {
        f.window.StepEdit->setText("3");
        emit f.window.StepEdit->editingFinished();
    } else if (change == "drop") {
        QFile file(folder.filePath("tone.mp3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f.window.addFilesFromOutside({file.fileName()});
    } else if (change == "job") {
        f.window.setJobRunning(true);
        f.window.setJobRunning(false);
    }
    QVERIFY(!f.window.statusText().contains("Ctrl+Z"));
    f.ctrlZ();
    QTEST(f.rows(), "rows");
    QVERIFY(f.window.lists().RolicList.isEmpty());
}

// Ctrl+Z in a focused edit undoes its typing and leaves the lists alone.
void TestTabSwitchUndo::focusedLineEditKeepsItsOwnUndo()
{
    UndoWindow f;
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.fillRotation();
    f.clickTab(4);
    f.clickTab(1);
    for (QLineEdit* edit : {f.window.LabeledExportZIPfile, f.window.SearchEdit}) {
        const QString before = edit->text();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(edit->text(), before + "x");
        f.ctrlZ(edit);
        QCOMPARE(edit->text(), before);
        QCOMPARE(f.window.FileList->count(), 0);
    }
    f.ctrlZ();
    QCOMPARE(f.rows(), QString("R1 M1 M2 M3 M4 M5 R2"));
}

QTEST_MAIN(TestTabSwitchUndo)
#include "tst_tab_switch_undo.moc"
