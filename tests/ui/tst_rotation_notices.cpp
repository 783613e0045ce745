// What "Архив" says of its commercials off the air belongs to its lists: it goes with them
// and comes back with them, and a build says it once, in its result.
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/rotation_tab.h"

using namespace tarvo;

namespace
{

// "Архив" with two songs and two commercials, the first commercial's campaign over.
struct RestingWindow : WindowFixture {
    RestingWindow()
    {
        window.show();
        window.PageControl1->setCurrentIndex(1);
        window.StepEdit->setText("1");
        dialogs.fileAnswers.append(paths("/m", {"M1.mp3", "M2.mp3"}));
        window.BtnLoad12->click();
        dialogs.fileAnswers.append(paths("/r", {"R1.mp3", "R2.mp3"}));
        window.BtnLoad14->click();
        Campaign ended;
        ended.until = QDate(2020, 3, 9);
        dialogs.campaignAnswers.append(ended);
        window.rotation().editCampaign("/r/R1.mp3");
    }
    QListWidget* resting() { return window.rotation().RotationResting; }
    bool shown() { return resting()->isVisibleTo(&window); }
};

} // namespace

class TestRotationNotices : public QObject
{
    Q_OBJECT
private slots:
    void noticeGoesWithItsTab_data();
    void noticeGoesWithItsTab();
    void datesAsPeopleReadThem();
    void buildSaysItOnce();
};

void TestRotationNotices::noticeGoesWithItsTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("Склейка") << 0;
    QTest::newRow("Джингл") << 2;
    QTest::newRow("Склейка mp4") << 3;
    QTest::newRow("Конвертор") << 4;
}

void TestRotationNotices::noticeGoesWithItsTab()
{
    QFETCH(int, tab);
    RestingWindow f;
    QVERIFY(f.shown());
    QCOMPARE(f.resting()->count(), 1);
    f.window.PageControl1->setCurrentIndex(tab);
    QVERIFY(!f.shown());
    QVERIFY(!f.window.rotation().RotationSummary->isVisibleTo(&f.window));
    // Back on "Архив" its lists are empty, and so is what was said of them...
    f.window.PageControl1->setCurrentIndex(1);
    QCOMPARE(f.rows(), QString());
    QVERIFY(!f.shown());
    // ...until Ctrl+Z brings the lists back.
    f.window.undoTabSwitch();
    QCOMPARE(f.rows(), QString("R2.mp3 M1.mp3 R2.mp3 M2.mp3"));
    QVERIFY(f.shown());
    QCOMPARE(f.resting()->count(), 1);
    // "Очистить список" takes it too.
    f.window.BtnLoad13->click();
    QVERIFY(!f.shown());
    QCOMPARE(f.resting()->count(), 0);
}

// The notice gives its dates as people read them; the settings file keeps ISO.
void TestRotationNotices::datesAsPeopleReadThem()
{
    RestingWindow f;
    QCOMPARE(f.resting()->item(0)->text(),
             QString("Ролик «R1.mp3» не в эфире %1: кампания закончилась 09.03.2020")
                 .arg(QDate::currentDate().toString("dd.MM.yyyy")));
    QVERIFY(test::readAll(f.session.ConfigFile()).contains("/r/R1.mp3=|2020-03-09|\n"));
}

// The build's notices, the commercial off the air among them, come once: in its result.
void TestRotationNotices::buildSaysItOnce()
{
    JobWindowFixture w;
    w.rotation();
    const QString ad = w.window.lists().RolicList.first();
    w.dialogs.fileAnswers.append({test::makeTone(w.root.filePath("off.wav"), 1, 44100, 1)});
    w.window.BtnLoad14Click();
    Campaign ended;
    ended.until = QDate(2020, 3, 9);
    w.dialogs.campaignAnswers.append(ended);
    w.window.rotation().editCampaign(w.root.filePath("off.wav"));
    QCOMPARE(w.window.lists().RolicList, QStringList({ad, w.root.filePath("off.wav")}));
    w.buildRotation();
    QCOMPARE(w.dialogs.messages.size(), 1);
    const QString result = w.dialogs.messages.first();
    QVERIFY2(result.startsWith("Процесс завершен!\n"), qPrintable(result));
    QCOMPARE(result.count("Ролик «off.wav» не в эфире"), 1);
}

QTEST_MAIN(TestRotationNotices)
#include "tst_rotation_notices.moc"
