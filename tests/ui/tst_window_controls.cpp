// Controls a newcomer meets first: the pause of "Склейка", the tool buttons that apply, the
// folder picker and a missing output folder, the result box's keys and the second help page.
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/dialogs.h"
#include "ui/help_window.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

using namespace tarvo;

namespace
{

// A window whose jobs run: a private home and temporary folder, the tools on PATH.
using JobWindow = JobWindowFixture;

// Enabled buttons of the tool page shown, by tooltip, in panel order.
QStringList enabledTools(const TForm1& window)
{
    QStringList tips;
    for (const QToolButton* button :
         window.ToolPanel->currentWidget()->findChildren<QToolButton*>())
        if (button->isEnabled() && button->toolTip() != "Справка")
            tips << button->toolTip();
    return tips;
}

} // namespace

class TestWindowControls : public QObject
{
    Q_OBJECT
private slots:
    // What is typed into the pause is what the join puts between the tracks.
    void pauseFieldDrivesTheJoin_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("seconds"); // of the joined file: two 1 s tones and the pause
        QTest::newRow("comma typed as on a Russian keyboard") << "2,5" << 4.5;
        QTest::newRow("whole seconds") << "3" << 5.0;
    }
    void pauseFieldDrivesTheJoin()
    {
        QFETCH(QString, typed);
        QFETCH(double, seconds);
        JobWindow w;
        const QString a = test::makeTone(w.root.filePath("a.wav"), 1, 44100, 1);
        const QString b = test::makeTone(w.root.filePath("b.wav"), 1, 44100, 1);
        w.dialogs.fileAnswers << QStringList{a, b};
        w.window.BtnLoadClick();
        w.window.LabeledExport->setText(w.out());
        w.window.SplitSEdit->clear();
        typeText(w.window.SplitSEdit, typed);
        w.window.BtnConvert->click();
        QVERIFY(w.window.isJobRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.messages.isEmpty(), 60000);
        QCOMPARE(w.dialogs.firstLines(), QStringList{"Процесс завершен!"});
        QCOMPARE(w.made().size(), 1);
        const double made = test::duration(w.out() + "/" + w.made().first());
        // The encoder's padding adds about a tenth of a second; a pause read as 25 or 2
        // would be far off.
        QVERIFY2(qAbs(made - seconds) < 0.2, qPrintable(QString::number(made)));
    }

    // A target typed by loudness that is no target is refused before anything runs, with
    // what is wrong; it is never levelled to a default instead.
    void typedTargetChecked_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::newRow("join: the sign left out") << 0 << "CommercialTarget"
                                                 << "12";
        QTest::newRow("rotation: music too quiet") << 1 << "MusicTarget"
                                                   << "-50";
        QTest::newRow("converter: a word") << 4 << "CommercialTarget"
                                           << "громко";
    }
    void typedTargetChecked()
    {
        QFETCH(int, tab);
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        WindowFixture f;
        f.window.PageControl1->setCurrentIndex(tab);
        QWidget* page = f.window.PageControl1->currentWidget();
        page->findChild<QComboBox*>("LevelMode")->setCurrentIndex(1);
        page->findChild<QLineEdit*>(edit)->setText(typed);
        QPushButton* build = tab == 0   ? f.window.BtnConvert
                             : tab == 1 ? f.window.BtnConvert4
                                        : f.window.BtnConvertStart;
        build->click();
        QVERIFY(!f.window.isJobRunning());
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(f.dialogs.messages.first().startsWith("Неверный уровень громкости: " + typed +
                                                       " (нужно число от -40 до -5 LUFS)"),
                 qPrintable(f.dialogs.messages.first()));
    }

    // Digits and one decimal point; a comma becomes the point, anything else is refused.
    void pauseKeys()
    {
        WindowFixture f;
        f.window.SplitSEdit->clear();
        typeText(f.window.SplitSEdit, "1,5,x-2.");
        QCOMPARE(f.window.SplitSEdit->text(), QString("1.52"));
    }

    // A pause outside what the join takes is said before anything runs.
    void pauseOutOfRange_data()
    {
        QTest::addColumn<QString>("pause");
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("below a tenth") << "0.05";
        QTest::newRow("past an hour") << "3601";
        QTest::newRow("point only") << ".";
    }
    void pauseOutOfRange()
    {
        QFETCH(QString, pause);
        WindowFixture f;
        f.load({"/m/a.mp3", "/m/b.mp3"});
        f.window.LabeledExport->setText(f.home.path());
        f.window.SplitSEdit->setText(pause);
        f.window.BtnConvert->click();
        QVERIFY(!f.window.isJobRunning());
        QCOMPARE(f.dialogs.messages.size(), 1);
        QVERIFY2(f.dialogs.messages.first().startsWith("Неверная длина паузы: " + pause + " ("),
                 qPrintable(f.dialogs.messages.first()));
        QVERIFY(f.dialogs.messages.first().contains("от 0.1 до 3600"));
    }

    // Each tool button is enabled only when its command would change something.
    void toolButtonsThatApply_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("enabled");
        const QString toTop = "Переместить в начало списка", up = "На 1 элемент выше",
                      copy = "Скопировать элемент", remove = "Удалить элемент",
                      down = "На 1 элемент ниже", toBottom = "Переместить в конец списка",
                      all = "Выделить всё", none = "Снять выделение", shuffle = "Перемешать",
                      clear = "Очистить список", listen = "Прослушать выбранный файл";
        QTest::newRow("empty list") << 0 << 0 << -1 << QStringList{};
        QTest::newRow("one file, none selected") << 0 << 1 << -1 << QStringList{all, none, clear};
        QTest::newRow("one file selected")
            << 0 << 1 << 0 << QStringList{copy, remove, all, none, clear, listen};
        QTest::newRow("first of three")
            << 0 << 3 << 0
            << QStringList{copy, remove, down, toBottom, all, none, shuffle, clear, listen};
        QTest::newRow("middle of three")
            << 0 << 3 << 1 << QStringList{toTop, up,   copy,    remove, down,  toBottom,
                                          all,   none, shuffle, clear,  listen};
        QTest::newRow("last of three")
            << 0 << 3 << 2
            << QStringList{toTop, up, copy, remove, all, none, shuffle, clear, listen};
        QTest::newRow("converter, last of two")
            << 4 << 2 << 1
            << QStringList{toTop, up, copy, remove, all, none, shuffle, clear, listen};
        QTest::newRow("jingle, empty") << 2 << 0 << -1 << QStringList{};
        QTest::newRow("jingle, two") << 2 << 2 << -1 << QStringList{all, none, clear};
    }
    void toolButtonsThatApply()
    {
        QFETCH(int, tab);
        QFETCH(int, files);
        QFETCH(int, selected);
        WindowFixture f;
        f.window.PageControl1->setCurrentIndex(tab);
        const QStringList names{"a.mp3", "b.mp3", "c.mp3"};
        if (files > 0) {
            f.dialogs.fileAnswers << paths("/m", names.mid(0, files));
            if (tab == 2)
                f.window.BtnLoad_JingleClick();
            else
                f.window.BtnLoadClick();
        }
        f.select(selected);
        QTEST(enabledTools(f.window), "enabled");
    }

    // The buttons follow the list as it changes, and stay locked while a job runs.
    void toolButtonsFollowTheList()
    {
        WindowFixture f;
        f.load(paths("/m", {"a.mp3", "b.mp3"}));
        f.select(1);
        QVERIFY(!f.window.BtnLoad8->isEnabled());
        f.window.BtnLoad3->click(); // up: the moved row stays selected, now first
        QCOMPARE(f.window.selectedRow(), 0);
        QVERIFY(!f.window.BtnLoad3->isEnabled());
        QVERIFY(f.window.BtnLoad8->isEnabled());
        f.window.BtnLoad11->click();
        QVERIFY(!f.window.BtnLoad11->isEnabled());
        QVERIFY(!f.window.BtnLoad6->isEnabled());

        f.load(paths("/m", {"a.mp3", "b.mp3"}));
        f.select(0);
        f.window.setJobRunning(true);
        QVERIFY(!f.window.BtnLoad8->isEnabled());
        f.select(1);
        QVERIFY(!f.window.BtnLoad3->isEnabled());
        f.window.setJobRunning(false);
        QVERIFY(f.window.BtnLoad3->isEnabled());
        QVERIFY(!f.window.BtnLoad8->isEnabled());
    }

    // "Архив": each clear button only while there is something of its kind to clear.
    void rotationClearButtons()
    {
        WindowFixture f;
        f.window.PageControl1->setCurrentIndex(1);
        QVERIFY(!f.window.BtnLoad13->isEnabled());
        QVERIFY(!f.window.BtnLoad15->isEnabled());
        QVERIFY(!f.window.BtnLoad16->isEnabled());
        f.dialogs.fileAnswers << paths("/m", {"song.mp3"});
        f.window.BtnLoad12Click();
        QVERIFY(f.window.BtnLoad13->isEnabled());
        QVERIFY(f.window.BtnLoad15->isEnabled());
        QVERIFY(!f.window.BtnLoad16->isEnabled());
        f.window.BtnLoad15->click();
        QVERIFY(!f.window.BtnLoad15->isEnabled());
        QVERIFY(!f.window.BtnLoad13->isEnabled());
    }

    // The folder picker opens in the folder its field names, while there is one.
    void folderPickerStartsInTheOutputFolder()
    {
        WindowFixture f;
        const QString output = f.home.path() + "/эфир";
        QVERIFY(QDir().mkpath(output));
        f.window.LabeledExportMP4->setText(output);
        f.window.SpeedButton5->click();
        QCOMPARE(f.dialogs.calls.last().startFolder, output);
        f.dialogs.folderAnswers << "/srv/elsewhere/folder";
        f.window.LabeledExportMP4->setText(f.home.path() + "/нет такой");
        f.window.SpeedButton5->click();
        QCOMPARE(f.window.LabeledExportMP4->text(), QString("/srv/elsewhere/folder"));
        f.window.SpeedButton5->click(); // no folder there: where the last one was chosen
        QCOMPARE(f.dialogs.calls.last().startFolder, QString("/srv/elsewhere/"));
    }

    // A missing output folder is offered to be made; declining is one box, and nothing
    // more is said.
    void missingOutputFolderOffered_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("made") << true;
        QTest::newRow("declined") << false;
    }
    void missingOutputFolderOffered()
    {
        QFETCH(bool, create);
        JobWindow w;
        const QString a = test::makeTone(w.root.filePath("a.wav"), 1, 44100, 1);
        w.window.PageControl1->setCurrentIndex(4);
        w.dialogs.fileAnswers << QStringList{a};
        w.window.BtnLoadClick();
        const QString folder = w.root.path() + "/флешка/эфир";
        w.window.LabeledDirectoryConvert->setText(folder);
        w.dialogs.questionAnswers << create;
        w.window.BtnConvertStart->click();
        const auto asked =
            std::find_if(w.dialogs.calls.cbegin(), w.dialogs.calls.cend(),
                         [](const FakeDialogs::Call& call) { return call.kind == "question"; });
        QVERIFY(asked != w.dialogs.calls.cend());
        QVERIFY(asked->title.contains("«" + folder + "»"));
        QCOMPARE(QFileInfo(folder).isDir(), create);
        QCOMPARE(w.window.isJobRunning(), create);
        if (create) {
            QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.messages.isEmpty(), 60000);
            QCOMPARE(w.dialogs.firstLines(), QStringList{"Готово!"});
            QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"a.mp3"});
        } else {
            QCOMPARE(w.dialogs.calls.size(), 2); // the file dialog, the question
            QCOMPARE(w.dialogs.messages, QStringList());
        }
    }

    // On a result box with details, Enter is OK (not "Показать подробности…") and Escape
    // closes it; neither opens the folder.
    void resultBoxKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void resultBoxKeys()
    {
        QFETCH(int, key);
        QtDialogs dialogs;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString("Обработка файлов mp3"));
            // The details button is where a keyboard user's focus may well be.
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::ActionRole &&
                    button->text() != "Открыть папку")
                    button->setFocus();
            QTest::keyClick(box, Qt::Key(key));
            stayedOpen = box->isVisible();
            if (stayedOpen)
                box->reject();
        });
        const bool openFolder =
            dialogs.result(nullptr, ResultBox{false, "Процесс завершен!", "подробности", true});
        QVERIFY(!stayedOpen);
        QVERIFY(!openFolder);
    }

    // The bar says when nothing runs, and while a job runs its settings cannot be changed
    // (the texts stay selectable) until it ends; the edits look it, on the window's
    // background instead of the white of a box that takes typing.
    void idleBarAndLockedSettings()
    {
        WindowFixture f;
        f.window.show();
        const QColor typing = f.window.LabeledExport->palette().color(QPalette::Base);
        const QImage editable = f.window.LabeledExport->grab().toImage();
        QVERIFY(f.window.ProgressBar->isTextVisible());
        QCOMPARE(f.window.ProgressBar->text(), QString("Ожидание"));
        f.window.setJobRunning(true);
        f.window.Status("Работаю с файлом: a.wav", 1, 4);
        QCOMPARE(f.window.ProgressBar->text(), QString("25%"));
        for (const QLineEdit* edit :
             {f.window.SplitSEdit, f.window.LabeledExport, f.window.LabeledExportFile,
              f.window.LabeledExportZIP, f.window.LabeledJingleFile, f.window.LabeledExportMP4,
              f.window.TimeFrameImage, f.window.LabeledDirectoryConvert}) {
            QVERIFY2(edit->isReadOnly(), qPrintable(edit->objectName()));
            QVERIFY2(edit->palette().color(QPalette::Base) != typing,
                     qPrintable(edit->objectName()));
            QCOMPARE(edit->palette().color(QPalette::Base),
                     edit->palette().color(QPalette::Window));
        }
        QVERIFY(f.window.LabeledExport->grab().toImage() != editable);
        // On the running job's tab the texts stay readable and selectable.
        QVERIFY(f.window.SplitSEdit->isEnabled() && f.window.LabeledExport->isEnabled());
        QVERIFY(!f.window.ConvertType->isEnabled());
        QVERIFY(!f.window.NOTZIPCheckBox->isEnabled());
        QVERIFY(!f.window.RotateSelector->isEnabled());
        // The levelling it was started with, too.
        QVERIFY(!f.window.TabSheet2->findChild<QComboBox*>("LevelMode")->isEnabled());
        QVERIFY(f.window.TabSheet2->findChild<QLineEdit*>("MusicTarget")->isReadOnly());
        f.window.setJobRunning(false);
        f.window.Status("", 0, 0);
        QCOMPARE(f.window.ProgressBar->text(), QString("Ожидание"));
        QVERIFY(!f.window.LabeledExport->isReadOnly());
        QCOMPARE(f.window.LabeledExport->palette().color(QPalette::Base), typing);
        QCOMPARE(f.window.LabeledExport->grab().toImage(), editable);
        QVERIFY(f.window.ConvertType->isEnabled());
        QVERIFY(f.window.RotateSelector->isEnabled());
        QVERIFY(f.window.TabSheet2->findChild<QComboBox*>("LevelMode")->isEnabled());
        // MP3 is the converter's first format: the picture controls stay as the rule says.
        QVERIFY(!f.window.RotateSelectorConvertor->isEnabled());
    }

    // The help keeps its text on the first page and says the rest on a second one.
    void helpSecondPage()
    {
        THelpForm help;
        QCOMPARE(help.Pages->count(), 2);
        QCOMPARE(help.Pages->widget(0), help.Memo1);
        QCOMPARE(help.Memo1->toPlainText(), THelpForm::helpText());
        const QString more = help.Memo2->toPlainText();
        QVERIFY(help.Memo2->isReadOnly());
        for (const char* subject : {"Пауза между треками", "LUFS", "Кэш", "Ctrl+Z", "перетащить",
                                    "tarvo-cli", "Прослушивание", "заменить"})
            QVERIFY2(more.contains(QString::fromUtf8(subject)), subject);
    }
};

QTEST_MAIN(TestWindowControls)
#include "tst_window_controls.moc"
