// The list's context menu acts on the row it was asked for on, whatever row was selected
// before: listening on every tab, on "Архив" the joint and, for a commercial only, its
// campaign.
#include "jobs/rotation/rotation_rules.h"
#include "tests/ui/window_fixture.h"
#include "ui/rotation_tab.h"

using namespace tarvo;

namespace
{

// "Архив" with two songs and two commercials, a commercial every track, shown.
struct RotationWindow : WindowFixture {
    RotationWindow()
    {
        window.show();
        window.PageControl1->setCurrentIndex(1);
        window.StepEdit->setText("1");
        dialogs.fileAnswers.append(paths("/m", {"M1.mp3", "M2.mp3"}));
        window.BtnLoad12->click();
        dialogs.fileAnswers.append(paths("/r", {"R1.mp3", "R2.mp3"}));
        window.BtnLoad14->click();
    }
};

QStringList actionNames(QMenu* menu)
{
    QStringList names;
    if (menu)
        for (const QAction* action : menu->actions())
            names << action->objectName();
    return names;
}

} // namespace

class TestRowMenu : public QObject
{
    Q_OBJECT
private slots:
    void menuFollowsTheClickedRow_data();
    void menuFollowsTheClickedRow();
    void campaignOfTheClickedCommercial();
    void menuKeyUsesTheCurrentRow();
    void restingRowHasItsCampaign();
    void otherTabsListen();
};

void TestRowMenu::menuFollowsTheClickedRow_data()
{
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QStringList>("actions");
    const QStringList music{"ListenAction", "JointAction"};
    const QStringList commercial{"ListenAction", "JointAction", "CampaignAction"};
    // The plan: R1 M1 R2 M2.
    QTest::newRow("commercial after music") << 1 << 0 << commercial;
    QTest::newRow("music after commercial") << 0 << 1 << music;
    QTest::newRow("commercial, nothing selected") << -1 << 2 << commercial;
    QTest::newRow("music after music") << 3 << 1 << music;
    QTest::newRow("commercial after commercial") << 0 << 2 << commercial;
}

void TestRowMenu::menuFollowsTheClickedRow()
{
    QFETCH(int, selected);
    QFETCH(int, clicked);
    QFETCH(QStringList, actions);
    RotationWindow f;
    QCOMPARE(f.rows(), QString("R1.mp3 M1.mp3 R2.mp3 M2.mp3"));
    f.select(selected);
    QMenu* menu = openRowMenu(f.window.FileList, clicked);
    QVERIFY(menu);
    QCOMPARE(actionNames(menu), actions);
    // The row the menu is about is the one shown selected.
    QCOMPARE(f.window.selectedRow(), clicked);
    menu->close();
}

void TestRowMenu::campaignOfTheClickedCommercial()
{
    RotationWindow f;
    f.select(1); // a song: the menu is not about it
    QMenu* menu = openRowMenu(f.window.FileList, 2);
    QAction* campaign = menuAction(menu, "CampaignAction");
    QVERIFY(campaign);
    QCOMPARE(campaign->text(), QString("Период показа…"));
    campaign->trigger();
    menu->close();
    QCOMPARE(f.dialogs.calls.last().kind, QString("campaignPeriod"));
    QCOMPARE(f.dialogs.calls.last().title, QString("R2.mp3"));
}

void TestRowMenu::menuKeyUsesTheCurrentRow()
{
    RotationWindow f;
    f.select(0);
    QMenu* menu = openRowMenu(f.window.FileList, -1, true);
    QAction* campaign = menuAction(menu, "CampaignAction");
    QVERIFY(campaign);
    campaign->trigger();
    menu->close();
    QCOMPARE(f.dialogs.calls.last().title, QString("R1.mp3"));
    f.select(3);
    menu = openRowMenu(f.window.FileList, -1, true);
    QCOMPARE(actionNames(menu), QStringList({"ListenAction", "JointAction"}));
    menu->close();
}

// A greyed row under the list: its own campaign, not the row selected there.
void TestRowMenu::restingRowHasItsCampaign()
{
    RotationWindow f;
    Campaign ended;
    ended.until = QDate::currentDate().addDays(-1);
    for (const int row : {0, 0}) { // R1, then R2 (now first)
        QMenu* menu = openRowMenu(f.window.FileList, row);
        f.dialogs.campaignAnswers.append(ended);
        menuAction(menu, "CampaignAction")->trigger();
        menu->close();
    }
    QListWidget* resting = f.window.rotation().RotationResting;
    QCOMPARE(resting->count(), 2);
    resting->setCurrentRow(0);
    QMenu* menu = openRowMenu(resting, 1);
    QVERIFY(menuAction(menu, "CampaignAction"));
    menuAction(menu, "CampaignAction")->trigger();
    menu->close();
    QCOMPARE(f.dialogs.calls.last().title, QString("R2.mp3"));
}

void TestRowMenu::otherTabsListen()
{
    WindowFixture f;
    f.window.show();
    f.load(paths("/m", {"a.mp3", "b.mp3"}));
    f.select(0);
    QMenu* menu = openRowMenu(f.window.FileList, 1);
    QCOMPARE(actionNames(menu), QStringList{"ListenAction"});
    QCOMPARE(f.window.selectedRow(), 1);
    menu->close();
    // Below the last row there is no row to act on.
    f.window.FileList->clear();
    QVERIFY(!openRowMenu(f.window.FileList, -1, true));
}

QTEST_MAIN(TestRowMenu)
#include "tst_row_menu.moc"
