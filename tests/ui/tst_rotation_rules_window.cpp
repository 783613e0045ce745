// "Архив"'s rules in the window: the minutes rule beside the step box, artist spacing, and
// "Период показа…" with the commercials the day leaves out.
#include "services/media_lengths.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/rotation_tab.h"

#include <QAction>
#include <QSpinBox>

using namespace tarvo;

// Each slot builds its own window and works it through the controls, while QTest runs them all on
// one object. So m_media outlives a slot: it holds the tones of the first and is the export folder
// of the last.
class TestRotationRulesWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_media;

private slots:
    void minutesRuleFollowsTheLengths();
    void artistSpacingFromNames();
    void campaignLeavesACommercialOut();
};

// Follows one list through three states: lengths unknown, lengths measured, and back to the rule
// by tracks, with the number of each rule checked on the way.
void TestRotationRulesWindow::minutesRuleFollowsTheLengths()
{
    const QDir media(m_media.path());
    QStringList music;
    // Only the first element spells out std::pair; the type is deduced from it, and the plain
    // braces after it convert.
    for (const auto& [name, seconds] : {std::pair{"T1.mp3", 25}, {"T2.mp3", 40}, {"T3.mp3", 30}})
        music << test::makeTone(media.filePath(name), seconds, 8000, 1, {"-b:a", "8k"});
    const QString spot = test::makeTone(media.filePath("R.wav"), 1, 8000, 1);
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    QCOMPARE(f.window.StepEdit->text(), QString("5"));
    f.window.RotationRuleBox->setCurrentIndex(1); // each rule keeps its own number
    QCOMPARE(f.window.StepEdit->text(), QString("15"));
    // Typed while the minutes rule is chosen, so it changes 15 to 1 and must leave the 5 of the
    // tracks rule alone.
    f.window.StepEdit->setText("1");
    f.dialogs.fileAnswers.append(music);
    f.window.BtnLoad12->click();
    f.dialogs.fileAnswers.append({spot});
    f.window.BtnLoad14->click();
    // Without lengths the minutes rule cannot place a block, so the preview stays empty although
    // the files are loaded, and the summary says why.
    QVERIFY2(f.window.rotation().RotationSummary->text().startsWith(
                 "Длительность треков ещё измеряется"),
             qPrintable(f.window.rotation().RotationSummary->text()));
    QCOMPARE(f.rows(), QString());
    f.window.BtnConvert4->click(); // nothing to build until the lengths are known
    QVERIFY(f.dialogs.messages.last().startsWith("Длительность треков ещё измеряется"));

    QTRY_VERIFY_WITH_TIMEOUT(!f.window.mediaLengths().busy(), 60000);
    // 25 + 40 s reach the minute; the 30 s after the last block run on into the first.
    QCOMPARE(f.rows(), QString("R.wav T1.mp3 T2.mp3 R.wav T3.mp3"));
    // The music between blocks lasts 65 s and 30 s, that is 1.08 and 0.5 min; the median of two
    // values is their mean, 47.5 s, shown as 0,8.
    QVERIFY2(f.window.rotation().RotationSummary->text().endsWith(
                 "\nМежду блоками роликов: от 0,5 до 1,1 мин, медиана 0,8 мин"),
             qPrintable(f.window.rotation().RotationSummary->text()));

    f.window.Config_Save();
    // Both numbers are saved side by side: interval keeps the 5 although the box shows 1 at this
    // moment.
    const QByteArray saved = test::readAll(f.session.ConfigFile());
    QVERIFY2(saved.contains("[mixer]\ninterval=5\n") && saved.contains("rule=minutes\nminutes=1\n"),
             saved.constData());
    f.window.RotationRuleBox->setCurrentIndex(0);
    QCOMPARE(f.window.StepEdit->text(), QString("5"));
    // By tracks: 1 commercial × 5 > 3 tracks, and the music follows the one commercial once.
    QCOMPARE(f.rows(), QString("R.wav T1.mp3 T2.mp3 T3.mp3"));
}

void TestRotationRulesWindow::artistSpacingFromNames()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    // At least one track of another artist is wanted between two of the same; the artist is the
    // part of the name before the dash.
    f.window.ArtistGapSpin->setValue(1);
    f.dialogs.fileAnswers.append(paths("/m", {"A - 1.mp3", "A - 2.mp3", "B - 1.mp3", "A - 3.mp3"}));
    f.window.BtnLoad12->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.mediaLengths().busy(), 60000);
    // Three of four tracks: no order keeps them apart, so none is forced on the list.
    QCOMPARE(f.rows(), QString("A - 1.mp3 A - 2.mp3 B - 1.mp3 A - 3.mp3"));
    // Three tracks by A need two others between them, and the list has only "B - 1.mp3". The order
    // stays as loaded, where A - 1 and A - 2 are neighbours, hence the 0 reached.
    QVERIFY2(f.window.rotation().RotationSummary->text().endsWith(
                 "\nИсполнитель «A»: 3 из 4 треков, интервал не меньше 1 недостижим, получилось 0"),
             qPrintable(f.window.rotation().RotationSummary->text()));
}

// Takes the commercials off the air one by one, then brings the first back; each step changes
// which rows the preview holds, so the row numbers passed to openRowMenu depend on the order of
// steps.
void TestRotationRulesWindow::campaignLeavesACommercialOut()
{
    const QDate today = QDate::currentDate();
    Campaign ended;
    // Yesterday as the last day makes the campaign over whatever day the test runs; no other date
    // is set.
    ended.until = today.addDays(-1);
    {
        WindowFixture f;
        f.window.show();
        f.window.PageControl1->setCurrentIndex(1);
        f.window.StepEdit->setText("1");
        f.dialogs.fileAnswers.append(paths("/m", {"M1.mp3", "M2.mp3"}));
        f.window.BtnLoad12->click();
        f.dialogs.fileAnswers.append(paths("/r", {"R1.mp3", "R2.mp3"}));
        f.window.BtnLoad14->click();
        QCOMPARE(f.rows(), QString("R1.mp3 M1.mp3 R2.mp3 M2.mp3"));
        QMenu* menu = openRowMenu(f.window.FileList, 1);
        QVERIFY(!menuAction(menu, "CampaignAction")); // music has no campaign
        menu->close();
        menu = openRowMenu(f.window.FileList, 0);
        QVERIFY(menuAction(menu, "CampaignAction"));
        // The answer must be queued before the action is triggered, because the dialog asks for it
        // during the trigger.
        f.dialogs.campaignAnswers.append(ended);
        menuAction(menu, "CampaignAction")->trigger();
        menu->close();
        QCOMPARE(f.dialogs.calls.last().kind, QString("campaignPeriod"));
        QCOMPARE(f.dialogs.calls.last().title, QString("R1.mp3"));
        // The preview is planned anew at once: with a step of 1 a commercial precedes each track,
        // so R2 alone now fills both places.
        QCOMPARE(f.rows(), QString("R2.mp3 M1.mp3 R2.mp3 M2.mp3"));
        QListWidget* resting = f.window.rotation().RotationResting;
        QVERIFY(resting->isVisibleTo(&f.window));
        QCOMPARE(resting->count(), 1);
        QCOMPARE(resting->item(0)->text(),
                 QString("Ролик «R1.mp3» не в эфире %1: кампания закончилась %2")
                     .arg(today.toString("dd.MM.yyyy"), ended.until.toString("dd.MM.yyyy")));
        // The test has not called Config_Save yet, but the period must already be in the file. The
        // end date stands between two bars, with nothing on either side as nothing else was set.
        QVERIFY(test::readAll(f.session.ConfigFile())
                    .contains("[campaigns]\n/r/R1.mp3=|" +
                              ended.until.toString(Qt::ISODate).toUtf8() + "|\n"));

        // Both out: nothing is built, and the user is told before any tool runs.
        menu = openRowMenu(f.window.FileList, 0);
        // Row 0 is R2 by now, so this takes the last commercial off the air.
        f.dialogs.campaignAnswers.append(ended);
        menuAction(menu, "CampaignAction")->trigger();
        menu->close();
        QCOMPARE(f.rows(), QString("M1.mp3 M2.mp3"));
        f.window.LabeledExportZIP->setText(m_media.path());
        f.window.BtnConvert4->click();
        QCOMPARE(f.dialogs.messages.last(),
                 QString("Ни один ролик не выходит в эфир %1: собирать нечего")
                     .arg(today.toString("dd.MM.yyyy")));
        QVERIFY(!f.window.isJobRunning());

        // Back on the air from its greyed row.
        menu = openRowMenu(resting, 0);
        // A Campaign without dates lifts the limit, so R1 plays again.
        f.dialogs.campaignAnswers.append(Campaign{});
        menuAction(menu, "CampaignAction")->trigger();
        menu->close();
        QCOMPARE(f.rows(), QString("R1.mp3 M1.mp3 R1.mp3 M2.mp3"));
        // R2 is still resting, which is why R1 takes both places above.
        QCOMPARE(resting->count(), 1);
        f.window.Config_Save();
    }
}

QTEST_MAIN(TestRotationRulesWindow)
#include "tst_rotation_rules_window.moc"
