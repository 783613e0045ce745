// "Период показа…": a day typed into a date is taken, and ticks its date.
#include "ui/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tarvo;

class TestCampaignDialog : public QObject
{
    Q_OBJECT
private slots:
    void typedDayIsTaken();
};

// A click on the day of "по" and two digits: the campaign ends that day, without a double
// click first and without ticking the box by hand.
void TestCampaignDialog::typedDayIsTaken()
{
    const QDate today = QDate::currentDate();
    const int day = today.day() == 10 ? 11 : 10;
    QtDialogs dialogs;
    bool ticked = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        auto* until = dialog->findChild<QDateEdit*>("CampaignUntil");
        QVERIFY(until);
        auto* line = until->findChild<QLineEdit*>();
        QVERIFY(line);
        // The field has the focus already; the click lands between the day's two digits
        // ("1|8.12.2026"), as a click into a date does as often as not.
        until->setFocus();
        line->deselect();
        line->setCursorPosition(1);
        const QPoint between = line->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        line->setCursorPosition(0);
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, between);
        QTimer::singleShot(0, [&, dialog, until, line] {
            QTest::keyClicks(line, QString::number(day));
            ticked = dialog->findChild<QCheckBox*>("CampaignUntilGiven")->isChecked();
            QCOMPARE(until->date().day(), day);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    });
    const std::optional<Campaign> chosen = dialogs.campaignPeriod(nullptr, "ad.mp3", Campaign{});
    QVERIFY(chosen);
    QVERIFY(ticked);
    QCOMPARE(chosen->until, QDate(today.year(), today.month(), day));
    QVERIFY(!chosen->from.isValid());
}

QTEST_MAIN(TestCampaignDialog)
#include "tst_campaign_dialog.moc"
