#include "tests/ui/window_fixture.h"
#include "ui/edit_widgets.h"
#include "ui/help_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QThread>
#include <cstdlib>

using namespace tarvo;

// Qt Test runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot with the rest of its name, and only the name ties them, so both must be renamed
// together.
class TestMainWindow : public QObject
{
    Q_OBJECT
private slots:
    void tabsAndToolPages();
    void tabSwitchEmptiesListsKeepsEdits_data();
    void tabSwitchEmptiesListsKeepsEdits();
    void everyToolButtonHasIconAndTip();
    void parametersReadWholeAtSmallestSize_data();
    void parametersReadWholeAtSmallestSize();
    void keyFilters_data();
    void keyFilters();
    void folderPickers_data();
    void folderPickers();
    void jingleFilePicker();
    void helpButtonsShowOneWindow();
    void status_data();
    void status();
    void statusFromAnotherThread();
    void jobRunningLocksInput();
    void closeWaitsForARunningJob();
};

void TestMainWindow::tabsAndToolPages()
{
    WindowFixture f;
    const QStringList captions{"Склейка", "Архив", "Джингл", "Склейка mp4", "Конвертор"};
    QCOMPARE(f.window.PageControl1->count(), 5);
    for (int tab = 0; tab < 5; ++tab)
        QCOMPARE(f.window.PageControl1->tabText(tab), captions.at(tab));
    QCOMPARE(f.window.activeTabCaption(), QString("Склейка"));
    // The tool page belongs to the tab, so the first tab must come up with its own page without
    // any switch.
    QCOMPARE(f.window.ToolPanel->currentWidget(), f.window.Glue);
    QCOMPARE(f.window.ToolPanel->width(), 65);
    // The sizes are read before the window is shown, while no window manager can have changed
    // them.
    QCOMPARE(f.window.size(), QSize(1206, 764));
    QCOMPARE(f.window.minimumSize(), QSize(1016, 682));
    QCOMPARE(f.window.windowTitle(), QString("Обработка файлов mp3"));
    QCOMPARE(f.window.SearchEdit->placeholderText(), QString("Поиск по трекам"));
    // The pause is shown with its unit (it was once hidden, set in the settings file only).
    QVERIFY(f.window.SplitSEdit->isVisibleTo(&f.window));
    // The cast is unchecked and holds only as long as SplitSEdit is created as a SuffixLineEdit.
    // The unit sits in a label of its own, so it is no part of the edit's text.
    QCOMPARE(static_cast<SuffixLineEdit*>(f.window.SplitSEdit)->suffixLabel()->text(),
             QString("с"));
    QCOMPARE(f.window.RotateSelector->count(), 4);
    QCOMPARE(f.window.RotateSelector->itemText(3), QString("↻ 270 градусов"));
    QCOMPARE(f.window.ConvertType->itemText(1), QString("Видео - mp4"));
    QVERIFY(f.window.RadioButtonIsRolic->isChecked());
    QVERIFY(!f.window.NOTZIPCheckBox->isChecked());
    QCOMPARE(f.window.BtnConvertStart->text(), QString("Конвертировать"));
    QVERIFY(f.window.BtnConvert->font().bold());
    QCOMPARE(f.window.TimeFrameImage->toolTip(),
             QString("Длительность фрагмента с картинкой в итоговом видео"));

    // The tool panel is first in the focus order: a shown window starts with focus there.
    f.window.show();
    // Focus is settled when the window becomes active, so checking it sooner could find none.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QVERIFY(f.window.focusWidget());
    // Only the page is checked, so any widget placed directly on Glue may be the first.
    QCOMPARE(f.window.focusWidget()->parentWidget(), f.window.Glue);
}

void TestMainWindow::tabSwitchEmptiesListsKeepsEdits_data()
{
    // The numbers are tab indexes in the order of the captions, from 0. Tabs 3 and 4 share the
    // page "Convertor", so two rows with different targets expect the same name.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("page");
    QTest::newRow("Склейка to Архив") << 0 << 1 << "Mixer";
    QTest::newRow("Архив to Джингл") << 1 << 2 << "Page1";
    QTest::newRow("Джингл to Склейка mp4") << 2 << 3 << "Convertor";
    QTest::newRow("Архив to Конвертор") << 1 << 4 << "Convertor";
    QTest::newRow("Конвертор to Склейка") << 4 << 0 << "Glue";
}

void TestMainWindow::tabSwitchEmptiesListsKeepsEdits()
{
    QFETCH(int, from);
    QFETCH(int, to);
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(from);
    PathLists& lists = f.window.lists();
    // The four path lists get the same single path. The types and sources below get one entry each
    // too, so they match the mixed list in length.
    lists.JoinMList = lists.MusicList = lists.RolicList = lists.MixedList = {"/x/a.mp3"};
    lists.TypesList = {"M"};
    lists.MixedSources = {0};
    lists.JingleList = {"/x/j.mp3"};
    // Without rows in the list now, finding none after the switch would prove nothing.
    f.window.Lister_Repaint(lists.JoinMList);
    f.window.LabeledExport->setText("/out");
    f.window.LabeledExportZIPfile->setText("name");

    f.window.PageControl1->setCurrentIndex(to);
    // QTEST compares with the named column of the current row, so "page" needs no QFETCH.
    QTEST(f.window.ToolPanel->currentWidget()->objectName(), "page");
    QCOMPARE(f.window.FileList->count(), 0);
    for (const QStringList* list : {&lists.JoinMList, &lists.MusicList, &lists.RolicList,
                                    &lists.MixedList, &lists.TypesList, &lists.JingleList})
        QVERIFY(list->isEmpty());
    QVERIFY(lists.MixedSources.isEmpty());
    // Only the lists are emptied by a switch. What was entered in the edits must survive it.
    QCOMPARE(f.window.LabeledExport->text(), QString("/out"));
    QCOMPARE(f.window.LabeledExportZIPfile->text(), QString("name"));
}

void TestMainWindow::everyToolButtonHasIconAndTip()
{
    WindowFixture f;
    // The loop passes trivially for a page on which it finds no button. The total of 35 below
    // rules that out, and it has to be raised when a button is added.
    int buttons = 0;
    for (QWidget* page : {f.window.Glue, f.window.Mixer, f.window.Page1, f.window.Convertor})
        for (const QToolButton* button : page->findChildren<QToolButton*>()) {
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
            // A button may have a text as long as its style hides it.
            QVERIFY(button->text().isEmpty() ||
                    button->toolButtonStyle() == Qt::ToolButtonIconOnly);
            ++buttons;
        }
    // The described buttons, then listening: one per page and the joint on "Архив".
    QCOMPARE(buttons, 11 + 4 + 4 + 11 + 4 + 1);
    QCOMPARE(f.window.BtnLoad2->toolTip(), QString("Переместить в начало списка"));
    QCOMPARE(f.window.BtnLoad36->toolTip(), QString("Перемешать"));
    QCOMPARE(f.window.BtnLoad16->toolTip(), QString("Очистить список роликов"));
    QCOMPARE(f.window.BtnLoad3->height(), 58); // the one-step moves are the tall ones
}

void TestMainWindow::parametersReadWholeAtSmallestSize_data()
{
    QTest::addColumn<int>("tab");
    for (int tab = 0; tab < 5; ++tab)
        QTest::newRow(qPrintable(QString::number(tab))) << tab;
}

// At the smallest window every caption, button, list and figure of a tab's parameters
// shows whole: a squeezed row once cut "Громкость" short and hid the targets' figures.
void TestMainWindow::parametersReadWholeAtSmallestSize()
{
    QFETCH(int, tab);
    WindowFixture f;
    f.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // The window shrinks on the first tab and the tab is chosen afterwards, so the page under test
    // is laid out at the smallest size.
    f.window.resize(f.window.minimumSize());
    f.window.PageControl1->setCurrentIndex(tab);
    // A resize of a shown window may take effect later, so this waits instead of comparing at
    // once.
    QTRY_COMPARE(f.window.size(), f.window.minimumSize());
    QWidget* page = f.window.PageControl1->currentWidget();
    QTRY_VERIFY(page->isVisible());
    // Handles layout requests still queued after the switch, so that the widths read below are
    // final.
    QApplication::processEvents();
    QStringList cut;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        // Widgets hidden on purpose take no room and would report widths that mean nothing.
        if (!widget->isVisibleTo(page))
            continue;
        // Stays 0 for kinds of widget not named below and for labels that wrap, which can be
        // narrower than their text. No width is less than 0, so these pass.
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->wordWrap())
            needed = label->minimumSizeHint().width();
        else if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
                 qobject_cast<SuffixLineEdit*>(widget))
            needed = widget->minimumSizeHint().width();
        // The cut widgets are collected, not failed one by one, so a single run names them all,
        // each with its width and the width it needs.
        if (widget->width() < needed)
            cut << QString("%1 %2 < %3")
                       .arg(widget->objectName(), QString::number(widget->width()),
                            QString::number(needed));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join("; ")));
    // The header fits the shown tab, not the tallest (give or take the stack's frame).
    QVERIFY2(std::abs(page->height() - page->sizeHint().height()) <= 4,
             qPrintable(QString("%1 for %2").arg(page->height()).arg(page->sizeHint().height())));
}

void TestMainWindow::keyFilters_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("name: extension dropped") << "LabeledExportFile"
                                             << "my.track"
                                             << "mytrack";
    QTest::newRow("name: slash, colon, quote") << "LabeledExportZIPfile"
                                               << "a/b:c\"d"
                                               << "abcd";
    // With every character refused the edit stays empty, and the Backspace that follows has
    // nothing to delete.
    QTest::newRow("name: all refused") << "LabeledExportFileMP4"
                                       << "+=[]:;,./\\*«<>|\""
                                       << "";
    // The two guillemets are treated differently: the closing one passes even as the first
    // character, the opening one is dropped.
    QTest::newRow("name: guillemet and space pass") << "LabeledExportFile"
                                                    << "»x y«"
                                                    << "»x y";
    QTest::newRow("name: cyrillic passes") << "LabeledExportFileMP4"
                                           << "Запись 1"
                                           << "Запись 1";
    // A refused character does not end the input: the 5 after the point is still taken, so "2.5"
    // becomes "25".
    QTest::newRow("digits: point dropped") << "TimeFrameImage"
                                           << "2.5"
                                           << "25";
    QTest::newRow("digits: minus refused") << "TimeFrameImageConvertor"
                                           << "-7"
                                           << "7";
    // The fourth digit is refused and the first three stay, so the text does not shift to "234".
    QTest::newRow("digits: three at most") << "StepEdit"
                                           << "1234"
                                           << "123";
    QTest::newRow("digits: letters refused") << "StepEdit"
                                             << "a1b"
                                             << "1";
}

void TestMainWindow::keyFilters()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    WindowFixture f;
    f.window.ConvertType->setCurrentIndex(1); // the converter's interval applies to MP4 only
    auto* line = f.window.findChild<QLineEdit*>(edit);
    // The edit may start with a value of its own, which would otherwise mix with the typed text.
    line->clear();
    // Typed as keys because setText sends no key events, so a key filter would never see the
    // characters.
    typeText(line, typed);
    QCOMPARE(line->text(), result);
    QTest::keyClick(line, Qt::Key_Backspace); // editing keys pass every filter
    // One character goes from the end, "mytrack" to "mytrac". An empty result is compared as it
    // is.
    QCOMPARE(line->text(), result.isEmpty() ? result : result.chopped(1));
}

void TestMainWindow::folderPickers_data()
{
    // An empty button name means that the picker is opened by a double click on the edit.
    // SpeedButton4 has no row because it picks a file, which jingleFilePicker covers.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("edit");
    QTest::newRow("1") << "SpeedButton1"
                       << "LabeledExport";
    QTest::newRow("2") << "SpeedButton2"
                       << "LabeledExportZIP";
    QTest::newRow("3") << "SpeedButton3"
                       << "LabeledJingleExportDir";
    QTest::newRow("5") << "SpeedButton5"
                       << "LabeledExportMP4";
    QTest::newRow("6") << "SpeedButton6"
                       << "LabeledDirectoryConvert";
    QTest::newRow("5, double click") << ""
                                     << "LabeledExportMP4";
    QTest::newRow("6, double click") << ""
                                     << "LabeledDirectoryConvert";
}

void TestMainWindow::folderPickers()
{
    QFETCH(QString, button);
    QFETCH(QString, edit);
    WindowFixture f;
    auto* line = f.window.findChild<QLineEdit*>(edit);
    const auto open = [&] {
        if (button.isEmpty())
            QTest::mouseDClick(line, Qt::LeftButton);
        else
            f.window.findChild<QToolButton*>(button)->click();
    };
    // A known text, so that a cancel which cleared or replaced it would show.
    line->setText("old");
    open(); // cancelled
    QCOMPARE(line->text(), QString("old"));
    // One answer for two more openings: the first uses it up, and the last is a cancel again, made
    // only to see where the dialog starts.
    f.dialogs.folderAnswers << "/srv/out/mp3";
    open();
    QCOMPARE(line->text(), QString("/srv/out/mp3"));
    open();
    QCOMPARE(f.dialogs.calls.size(), 3);
    QCOMPARE(f.dialogs.calls.at(0).kind, QString("chooseFolder"));
    QCOMPARE(f.dialogs.calls.at(0).title, QString("Выберите каталог "));
    // The next dialog starts in the parent of the chosen folder, with a slash at the end: after
    // "/srv/out/mp3" that is "/srv/out/". The chosen folder itself is then there to be seen in the
    // list.
    QCOMPARE(f.dialogs.calls.at(2).startFolder, QString("/srv/out/"));
    QCOMPARE(f.window.openCommercialDialogFolder(), QString("/srv/out/"));
}

void TestMainWindow::jingleFilePicker()
{
    WindowFixture f;
    // An open dialog for one existing file, sounds offered first, never a save dialog.
    QCOMPARE(f.window.LabeledJingleFile->text(), QString());
    QCOMPARE(f.window.LabeledJingleFile->placeholderText(),
             QString("выберите файл джингла кнопкой справа"));
    f.dialogs.openFileAnswers << "/home/anna/jingle.mp3";
    f.window.SpeedButton4->click();
    QCOMPARE(f.dialogs.calls.at(0).kind, QString("openFile"));
    QCOMPARE(f.dialogs.calls.at(0).title, QString("Выберите файл джингла "));
    const QString filter = f.dialogs.calls.at(0).filter;
    // Qt separates the filters with ";;" and offers the first at the start, so the sounds must
    // come first and "all files" last.
    QVERIFY2(filter.startsWith("Звуковые файлы (") && filter.contains("*.mp3") &&
                 filter.contains("*.wav") && filter.endsWith(";;Все файлы (*)"),
             qPrintable(filter));
    QCOMPARE(f.window.LabeledJingleFile->text(), QString("/home/anna/jingle.mp3"));
    // No answer is left, so this is a cancel: the file stays, and the dialog starts in that file's
    // folder.
    f.window.SpeedButton4->click();
    QCOMPARE(f.dialogs.calls.at(1).startFolder, QString("/home/anna/"));
    QCOMPARE(f.window.LabeledJingleFile->text(), QString("/home/anna/jingle.mp3"));
}

void TestMainWindow::helpButtonsShowOneWindow()
{
    WindowFixture f;
    f.window.show();
    // The help window exists before any button is clicked, but hidden. The pointer is kept to
    // check later that the same window is used each time.
    THelpForm* help = f.window.HelpForm();
    QVERIFY(help && !help->isVisible());
    QCOMPARE(help->windowTitle(), QString("Справка"));
    const QStringList lines = help->Memo1->toPlainText().split('\n');
    QCOMPARE(lines.size(), 77);
    QCOMPARE(lines.at(0), QString(82, '='));
    QVERIFY(lines.at(76).startsWith(QString(10, ' ') + "http"));
    QVERIFY(lines.at(76).endsWith("/download-tarvo-tool/"));
    QVERIFY(help->Memo1->isReadOnly());
    // The key goes straight to the memo, so only its read-only state keeps the text unchanged.
    QTest::keyClicks(help->Memo1, "x");
    QCOMPARE(help->Memo1->toPlainText().split('\n').size(), 77);
    QCOMPARE(help->Memo1->toPlainText(), THelpForm::helpText());

    for (QToolButton* button :
         {f.window.BtnHealp, f.window.BtnHealp1, f.window.BtnHealp2, f.window.BtnHealp4}) {
        QVERIFY(!button->toolTip().isEmpty());
        // The click must return while the help is open. If it were run with exec(), the test would
        // hang here, since nothing would close the window.
        button->click();
        QVERIFY(help->isVisible());
        QVERIFY(help->isModal());
        QCOMPARE(QApplication::activeModalWidget(), help);
        // Closing must only hide the window: the next round uses the same pointer, and the last
        // check expects HelpForm() to return it again.
        help->close();
        QVERIFY(!help->isVisible());
        QCOMPARE(f.window.HelpForm(), help);
    }
}

void TestMainWindow::status_data()
{
    // The first two columns are passed to Status, the other two are what the bar must show
    // afterwards. A -1 leaves that part of the bar as it was, so "text only" still shows 5 of 20.
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    // The bar starts at 5 of 20.
    QTest::newRow("3 of 10") << 3 << 10 << 3 << 10;
    // The value is held at the maximum, so 12 of 10 shows as 10.
    QTest::newRow("beyond the maximum fills") << 12 << 10 << 10 << 10;
    QTest::newRow("text only") << -1 << -1 << 5 << 20;
    QTest::newRow("new maximum only") << -1 << 40 << 5 << 40;
    // The maximum becomes 1, not 0: Qt draws a bar whose minimum and maximum are both 0 as busy,
    // moving without end, where an empty bar is wanted.
    QTest::newRow("end of a job is empty") << 0 << 0 << 0 << 1;
}

void TestMainWindow::status()
{
    QFETCH(int, progress);
    QFETCH(int, max);
    WindowFixture f;
    // Gives the bar a known state, without which the rows with -1 would have nothing to keep.
    f.window.Status("start", 5, 20);
    f.window.Status("Обработка", progress, max);
    QCOMPARE(f.window.statusText(), QString("Обработка"));
    QTEST(f.window.ProgressBar->value(), "value");
    QTEST(f.window.ProgressBar->maximum(), "maximum");
    QCOMPARE(f.window.ProgressBar->minimum(), 0);
}

void TestMainWindow::statusFromAnotherThread()
{
    WindowFixture f;
    // The worker knows the window only as a ProgressSink, the way in for progress reports.
    ProgressSink* sink = &f.window;
    QThread* worker = QThread::create([sink] {
        for (int step = 1; step <= 4; ++step)
            sink->Status(QString("Файл %1 из 4").arg(step), step, 4);
    });
    worker->start();
    // This keeps handling events while it waits, so updates passed on to this thread can arrive. A
    // plain blocking wait here would hold them up.
    QTRY_COMPARE(f.window.statusText(), QString("Файл 4 из 4"));
    // Read without another wait, so the bar has to be up to date by the time the text is.
    QCOMPARE(f.window.ProgressBar->value(), 4);
    // A QThread must have finished before it is deleted, since destroying a running one ends the
    // program.
    QVERIFY(worker->wait(5000));
    delete worker;
}

void TestMainWindow::jobRunningLocksInput()
{
    WindowFixture f;
    f.window.show();
    // Set up before the job state changes, so a cancel sent merely by locking the window would be
    // counted too.
    QSignalSpy cancels(&f.window, &TForm1::cancelRequested);
    QVERIFY(!f.window.BtnCancel->isVisible());
    f.window.setJobRunning(true);
    QVERIFY(f.window.isJobRunning());
    for (QWidget* widget :
         QList<QWidget*>{f.window.BtnConvert,      f.window.BtnConvert4,
                         f.window.BtnConvert2,     f.window.BtnConvertMP4,
                         f.window.BtnConvertStart, f.window.BtnLoad,
                         f.window.BtnLoad12,       f.window.BtnLoad14,
                         f.window.BtnLoad_Jingle,  f.window.BtnLoad1,
                         f.window.BtnLoad17,       f.window.SpeedButton1,
                         f.window.SpeedButton4,    f.window.SpeedButton6,
                         f.window.BtnLoad3,        f.window.BtnLoad11,
                         f.window.BtnLoad13,       f.window.BtnLoad27,
                         f.window.BtnLoad40,       f.window.PageControl1->tabBar()})
        QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
    // Two buttons have to work during a job: help, and Cancel, which is shown only now.
    QVERIFY(f.window.BtnHealp->isEnabled());
    QVERIFY(f.window.BtnCancel->isVisible());
    QCOMPARE(f.window.BtnCancel->text(), QString("Отмена"));
    // When no job runs, this double click opens the folder picker. Here not even a cancelled
    // dialog may be recorded.
    QTest::mouseDClick(f.window.LabeledExportMP4, Qt::LeftButton);
    QVERIFY(f.dialogs.calls.isEmpty());
    // Ctrl+Tab from an edit of the tab would switch tabs and empty the lists.
    QTest::keyClick(f.window.LabeledExport, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(f.window.PageControl1->currentIndex(), 0);

    // Cancel only asks: it sends the signal, and the window stays locked until
    // setJobRunning(false) tells it that the job has ended.
    f.window.BtnCancel->click();
    QCOMPARE(cancels.size(), 1);
    f.window.setJobRunning(false);
    QVERIFY(!f.window.BtnCancel->isVisible());
    QVERIFY(f.window.BtnConvert->isEnabled());
    QVERIFY(f.window.PageControl1->tabBar()->isEnabled());
    // The tabs are checked one by one besides the bar, since a tab can be disabled while its bar
    // is enabled.
    for (int tab = 0; tab < f.window.PageControl1->count(); ++tab)
        QVERIFY(f.window.PageControl1->isTabEnabled(tab));
}

void TestMainWindow::closeWaitsForARunningJob()
{
    WindowFixture f;
    f.window.show();
    QSignalSpy cancels(&f.window, &TForm1::cancelRequested);
    f.window.setJobRunning(true);
    // Taken in this order, one for each attempt to close: first "no", then "yes".
    f.dialogs.questionAnswers = {false, true};
    QVERIFY(!f.window.close()); // "no": the job goes on
    QCOMPARE(cancels.size(), 0);
    QVERIFY(!f.window.close()); // "yes": the job is stopped, the close waits for it
    QCOMPARE(f.dialogs.calls.size(), 2);
    QCOMPARE(f.dialogs.calls.at(1).kind, QString("question"));
    // Even after "yes" the window stays open. The close is remembered, one cancel is requested,
    // and the job is given time to stop.
    QVERIFY(f.window.isVisible());
    QCOMPARE(cancels.size(), 1);
    // Neither attempt has closed the window, so no settings file may be there yet. It is written
    // when the close goes through, as the last check shows.
    QVERIFY(!QFile::exists(f.session.ConfigFile()));
    f.window.setJobRunning(false); // the job has stopped: the close goes through
    QVERIFY(!f.window.isVisible());
    QVERIFY(QFile::exists(f.session.ConfigFile()));
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
