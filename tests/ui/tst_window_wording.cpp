// What the window says agrees with what it counts: the step box's word follows its number
// and its rule, the replace question its files; hints and choices are in Russian.
#include "tests/ui/window_fixture.h"
#include "ui/dialogs.h"
#include "ui/edit_widgets.h"
#include "ui/job_questions.h"

#include <QMessageBox>
#include <QTimer>

using namespace tarvo;

// Most expected texts are whole Russian phrases, so a change of wording in the window has to be
// repeated here.
class TestWindowWording : public QObject
{
    Q_OBJECT
private slots:
    void stepBoxWord_data();
    void stepBoxWord();
    void replaceQuestionAgrees_data();
    void replaceQuestionAgrees();
    void russianHintsAndChoices();
    void questionBoxIsTheWindows();
};

// Russian picks the form by the last digit, except that 11 to 14 go by the last two. So 1 and 21
// take "трек", 2 takes "трека", 5 and 11 take "треков".
void TestWindowWording::stepBoxWord_data()
{
    QTest::addColumn<bool>("minutes");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("word");
    QTest::newRow("1 трек") << false << "1"
                            << "трек";
    QTest::newRow("2 трека") << false << "2"
                             << "трека";
    QTest::newRow("5 треков") << false << "5"
                              << "треков";
    QTest::newRow("11 треков") << false << "11"
                               << "треков";
    QTest::newRow("21 трек") << false << "21"
                             << "трек";
    QTest::newRow("empty: треков") << false << ""
                                   << "треков";
    // The same rule for minutes: 21 ends in 1 and takes "минута", but 112 ends in 12 and takes
    // "минут".
    QTest::newRow("1 минута") << true << "1"
                              << "минута";
    QTest::newRow("3 минуты") << true << "3"
                              << "минуты";
    QTest::newRow("15 минут") << true << "15"
                              << "минут";
    QTest::newRow("21 минута") << true << "21"
                               << "минута";
    QTest::newRow("112 минут") << true << "112"
                               << "минут";
}

// The word inside "Ролик каждые" agrees with the number under either rule, and is shown
// whole after switching back and forth.
void TestWindowWording::stepBoxWord()
{
    QFETCH(bool, minutes);
    QFETCH(QString, typed);
    QFETCH(QString, word);
    WindowFixture f;
    f.window.show();
    // The step box is on this tab. A hidden page is not laid out, so the widths measured below
    // need the window shown and this page in front.
    f.window.PageControl1->setCurrentIndex(1);
    auto* step = qobject_cast<SuffixLineEdit*>(f.window.StepEdit);
    QVERIFY(step);
    // Both ways first: the word must follow each switch.
    f.window.RotationRuleBox->setCurrentIndex(minutes ? 0 : 1);
    f.window.RotationRuleBox->setCurrentIndex(minutes ? 1 : 0);
    // Set after the switches, because each rule keeps its own number and the text would otherwise
    // belong to the other one.
    step->setText(typed);
    QCOMPARE(step->suffixLabel()->text(), word);
    // A label narrower than its size hint would cut the word, which can happen when a longer form
    // such as "треков" replaces "трек". The next check keeps its right edge inside the box.
    QVERIFY(step->suffixLabel()->width() >= step->suffixLabel()->sizeHint().width());
    QVERIFY(step->suffixLabel()->geometry().right() < step->width());
    f.window.RotationRuleBox->setCurrentIndex(minutes ? 0 : 1);
    f.window.RotationRuleBox->setCurrentIndex(minutes ? 1 : 0);
    QCOMPARE(step->text(), typed);
    QCOMPARE(step->suffixLabel()->text(), word);
    QVERIFY(step->suffixLabel()->width() >= step->suffixLabel()->sizeHint().width());
}

// Noun and pronoun follow different rules: 21 takes the singular "файл" but still the plural "их",
// so it is a row apart from both 1 and 3.
void TestWindowWording::replaceQuestionAgrees_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("asked");
    QTest::newRow("one") << 1 << "уже есть файл с тем же именем:"
                         << "Заменить его или сохранить новый рядом";
    QTest::newRow("three") << 3 << "уже есть 3 файла с теми же именами:"
                           << "Заменить их или сохранить новые рядом";
    QTest::newRow("twenty-one") << 21 << "уже есть 21 файл с теми же именами:"
                                << "Заменить их или сохранить новые рядом";
}

void TestWindowWording::replaceQuestionAgrees()
{
    QFETCH(int, files);
    QFETCH(QString, said);
    QFETCH(QString, asked);
    QStringList existing;
    for (int k = 0; k < files; ++k)
        existing << QString("/out/song%1.mp3").arg(k);
    const QString question = existingFilesQuestion(existing);
    QVERIFY2(question.contains(said) && question.contains(asked), qPrintable(question));
    // Of 21 files ten are named and 11 are only counted. The comparison also requires that this
    // line be absent for 1 and 3 files.
    QCOMPARE(question.contains("… и ещё 11"), files == 21);
}

void TestWindowWording::russianHintsAndChoices()
{
    WindowFixture f;
    QCOMPARE(f.window.LabeledJingleFile->placeholderText(),
             QString("выберите файл джингла кнопкой справа"));
    // Each of these tabs has its own list named LevelMode, so each is searched separately; a
    // search from the window would return just one.
    for (QWidget* tab :
         {f.window.TabSheet1, f.window.TabSheet2, f.window.TabSheet3, f.window.TabSheet5}) {
        auto* mode = tab->findChild<QComboBox*>("LevelMode");
        QVERIFY(mode);
        QCOMPARE(mode->itemText(0), QString("по ReplayGain (mp3gain)"));
        QCOMPARE(mode->itemText(1), QString("по громкости (LUFS)"));
    }
    // No English left on a control a person reads.
    for (QLineEdit* edit : f.window.findChildren<QLineEdit*>())
        QVERIFY2(!edit->placeholderText().contains("output"), qPrintable(edit->objectName()));
}

// The question with its own answers carries the window's caption, as every other box does,
// not the program's name.
void TestWindowWording::questionBoxIsTheWindows()
{
    // The real dialogs, not the scripted ones, since the caption of an actual message box is what
    // is tested.
    QtDialogs dialogs;
    QString title;
    // Queued before choose() because that call blocks in the box's own event loop, where this then
    // runs. The title is read before reject() ends the box, and the captured variable outlives the
    // call.
    QTimer::singleShot(0, [&title] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        title = box->windowTitle();
        box->reject();
    });
    const int answer = dialogs.choose(nullptr, "В папке выгрузки уже есть файл", "",
                                      {"Заменить", "Сохранить рядом с номером", "Отмена"});
    // Answers count from 0, so 2 is "Отмена": dismissing the box gives the same result as choosing
    // to cancel.
    QCOMPARE(answer, 2);
    QCOMPARE(title, QString("Обработка файлов mp3"));
}

QTEST_MAIN(TestWindowWording)
#include "tst_window_wording.moc"
