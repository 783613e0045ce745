/*
 * Drives a TForm1 over a temporary home and checks what its fields hold after loading and what the
 * settings file holds after saving. Text goes in through writeConfig and Config_Load; it comes out
 * through Config_Save, FormClose or closing the window, and is read back by readConfig or by a
 * second window over the same home. RoundTrips feeds restartRoundTrip row by row and is also the
 * list everyControlMakesTheRoundTrip holds the tabs against. Tests that save call Config_Load
 * first and set their values after it, so that loading does not overwrite them.
 */
#include "tests/ui/window_fixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace tarvo;

namespace
{

// Returns void because QVERIFY leaves a failed function by a plain return. The QFile closes at the
// end of the scope, so the text is written out before the caller loads it.
void writeConfig(const Session& session, const QByteArray& text)
{
    // QFile::open creates a file but not its folder, and WindowFixture does not call prepare().
    // mkpath also succeeds when the folder is already there.
    QDir().mkpath(session.WorkDir());
    QFile file(session.ConfigFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that cannot be opened reads as an empty string, so the caller's comparison with expected
// text is what fails.
QString readConfig(const Session& session)
{
    QFile file(session.ConfigFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A control a person sets on a tab, by its path: "TabSheet2/StepEdit".
QWidget* control(TForm1& window, const QString& path)
{
    const QString tab = path.section('/', 0, 0);
    const QString name = path.section('/', 1);
    // The name is looked up inside one sheet because names repeat across tabs: LevelMode has rows
    // for tabs 1, 2, 3 and 5. The sheet itself needs the recursive search, as QTabWidget keeps its
    // pages under an inner stack.
    QWidget* sheet = window.PageControl1->findChild<QWidget*>(tab);
    return sheet ? sheet->findChild<QWidget*>(name) : nullptr;
}

// What a control holds, as text: an edit's text, a list's entry, a box's or button's mark.
QString valueOf(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* list = qobject_cast<QComboBox*>(widget))
        return list->currentText();
    if (auto* spin = qobject_cast<QSpinBox*>(widget))
        return QString::number(spin->value());
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->isChecked() ? "1" : "0";
    // Also the answer for a null widget, since qobject_cast passes null through. No row of
    // RoundTrips has this value, so a control not found after the restart fails the comparison.
    return "?";
}

// As a person sets it: an edit's text as typed (so what follows typing follows), a radio
// button unset by choosing its partner.
void setValue(QWidget* widget, const QString& value)
{
    auto* radio = qobject_cast<QRadioButton*>(widget);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // insert() replaces the selection and emits textEdited as typing does; setText() would
        // emit only textChanged.
        edit->selectAll();
        edit->insert(value);
    } else if (radio && value == "0") {
        // Qt ignores setChecked(false) on the checked button of an exclusive group, so the mark
        // has to be moved to another button under the same parent.
        for (QRadioButton* partner : radio->parentWidget()->findChildren<QRadioButton*>())
            if (partner != radio)
                partner->setChecked(true);
    } else if (auto* list = qobject_cast<QComboBox*>(widget))
        list->setCurrentText(value);
    else if (auto* spin = qobject_cast<QSpinBox*>(widget))
        spin->setValue(value.toInt());
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setChecked(value == "1");
}

// The controls a person sets on the tabs: edits, lists, boxes, buttons that hold a mark
// (not the parts of a list or a spin box).
QStringList settableControls(TForm1& window)
{
    QStringList found;
    for (int tab = 0; tab < window.PageControl1->count(); ++tab) {
        QWidget* sheet = window.PageControl1->widget(tab);
        for (QWidget* widget : sheet->findChildren<QWidget*>()) {
            // Only checkable buttons hold a mark; a plain push button has no state to keep and is
            // left out.
            const bool settable = qobject_cast<QLineEdit*>(widget) ||
                                  qobject_cast<QComboBox*>(widget) ||
                                  qobject_cast<QSpinBox*>(widget) ||
                                  (qobject_cast<QAbstractButton*>(widget) &&
                                   static_cast<QAbstractButton*>(widget)->isCheckable());
            QWidget* parent = widget->parentWidget();
            // An editable list and a spin box each own an inner QLineEdit. It passes the test
            // above but its value is already that of its parent, so it must not ask for a row of
            // its own.
            const bool part = qobject_cast<QComboBox*>(parent) || qobject_cast<QSpinBox*>(parent);
            // The path is built in the form control() takes apart, so it can be compared directly
            // with the first column of RoundTrips.
            if (settable && !part)
                found << sheet->objectName() + '/' + widget->objectName();
        }
    }
    return found;
}

// One row per control: the value set before closing, found again after the restart.
const QList<std::pair<QString, QString>> RoundTrips{
    {"TabSheet1/SplitSEdit", "2.5"},
    {"TabSheet1/LabeledExport", "/srv/join"},
    {"TabSheet1/LabeledExportFile", "morning"},
    {"TabSheet1/LevelMode", "по громкости (LUFS)"},
    {"TabSheet1/CommercialTarget", "-13"},
    {"TabSheet1/TrimSilence", "1"},
    {"TabSheet2/StepEdit", "7"},
    {"TabSheet2/RotationRuleBox", "Ролик каждые N минут музыки"},
    {"TabSheet2/RadioButtonIsRolic", "0"},
    {"TabSheet2/RadioButton2", "1"},
    {"TabSheet2/LevelMode", "по громкости (LUFS)"},
    {"TabSheet2/MusicTarget", "-16"},
    {"TabSheet2/CommercialTarget", "-11"},
    {"TabSheet2/TrimSilence", "1"},
    {"TabSheet2/ArtistGapSpin", "3"},
    {"TabSheet2/LabeledExportZIP", "/srv/air"},
    {"TabSheet2/NOTZIPCheckBox", "1"},
    {"TabSheet2/LabeledExportZIPfile", "efir"},
    {"TabSheet3/LabeledJingleFile", "/j/jingle.mp3"},
    {"TabSheet3/LabeledJingleExportDir", "/srv/jingles"},
    {"TabSheet3/LevelMode", "по громкости (LUFS)"},
    {"TabSheet3/CommercialTarget", "-14"},
    {"TabSheet3/TrimSilence", "1"},
    {"TabSheet4/TimeFrameImage", "9"},
    {"TabSheet4/RotateSelector", "↻ 180 градусов"},
    {"TabSheet4/LabeledExportMP4", "/srv/video"},
    {"TabSheet4/LabeledExportFileMP4", "clip"},
    {"TabSheet5/TimeFrameImageConvertor", "3"},
    {"TabSheet5/RotateSelectorConvertor", "↻ 90 градусов"},
    {"TabSheet5/LabeledDirectoryConvert", "/srv/converted"},
    {"TabSheet5/ConvertType", "Видео - mp4"},
    {"TabSheet5/LevelMode", "по громкости (LUFS)"},
    {"TabSheet5/CommercialTarget", "-10"},
};

} // namespace

// Each slot makes its own temporary home, so the tests do not depend on their order. Qt Test pairs
// restartRoundTrip with its _data slot by name.
class TestWindowSettings : public QObject
{
    Q_OBJECT
private slots:
    void firstStartDefaults();
    void handEditedFile();
    void startingFolders();
    void fileAfterClose();
    void restartRoundTrip_data();
    void restartRoundTrip();
    void everyControlMakesTheRoundTrip();
    void minutesRuleAfterRestart();
};

void TestWindowSettings::firstStartDefaults()
{
    WindowFixture f;
    f.window.Config_Load();
    // The default folders end in a slash, which QTemporaryDir::path() does not add.
    const QString home = f.home.path() + "/";
    QCOMPARE(f.window.SplitSEdit->text(), QString("1.5"));
    QCOMPARE(f.window.StepEdit->text(), QString("5"));
    QCOMPARE(f.window.TimeFrameImageConvertor->text(), QString("5"));
    QCOMPARE(f.window.TimeFrameImage->text(), QString("5"));
    for (const QLineEdit* name : {f.window.LabeledExportFile, f.window.LabeledExportZIPfile})
        QCOMPARE(name->text(), QString("outfile"));
    // The jingle's default names no file: the field stays empty under its placeholder.
    QCOMPARE(f.window.LabeledJingleFile->text(), QString());
    QCOMPARE(f.window.LabeledExportFileMP4->text(), QString("output"));
    for (const QLineEdit* folder :
         {f.window.LabeledExport, f.window.LabeledExportZIP, f.window.LabeledJingleExportDir,
          f.window.LabeledExportMP4, f.window.LabeledDirectoryConvert})
        QCOMPARE(folder->text(), home);
    QCOMPARE(f.window.openDialogFilesFolder(), QString());
}

// Covers what a person may do to the file by hand: a comment line, section and key names in
// another case, blanks around names and values, an empty value, and sections left out.
void TestWindowSettings::handEditedFile()
{
    WindowFixture f;
    // "  Interval = 2  " under [GLUE] must arrive as "2", and EXPFILE=clip under [gluemp4] as
    // "clip". Both differ from the defaults "1.5" and "output", so a line that was skipped would
    // show.
    writeConfig(f.session,
                "; mine\n[GLUE]\n  Interval = 2  \nexpfile=\n\n[mixer]\nworkdir= /srv/a \n"
                "interval=7\n\n[gluemp4]\nEXPFILE=clip\n");
    f.window.Config_Load();
    QCOMPARE(f.window.SplitSEdit->text(), QString("2"));
    QCOMPARE(f.window.LabeledExportFile->text(), QString()); // present but empty
    QCOMPARE(f.window.LabeledExportZIP->text(), QString("/srv/a"));
    QCOMPARE(f.window.StepEdit->text(), QString("7"));
    QCOMPARE(f.window.LabeledExportFileMP4->text(), QString("clip"));
    QCOMPARE(f.window.LabeledJingleFile->text(), QString());
}

// A remembered dialog folder is restored only while it exists: "music" is created here, "gone"
// never is.
void TestWindowSettings::startingFolders()
{
    WindowFixture f;
    const QString kept = f.home.path() + "/music/";
    QVERIFY(QDir().mkpath(kept));
    // The two-argument arg() fills both places in one pass, so a percent sign in the first path is
    // not taken for a place marker.
    writeConfig(f.session, QString("[folders]\nOpenDialogFiles=%1\nOpenRolicDialog=%2\n")
                               .arg(kept, f.home.path() + "/gone/")
                               .toUtf8());
    f.window.Config_Load();
    QCOMPARE(f.window.openDialogFilesFolder(), kept);
    QCOMPARE(f.window.openCommercialDialogFolder(), QString());

    f.window.BtnLoadClick();
    // The folder picker starts in its field's folder while there is one; here there is not.
    f.window.LabeledExport->setText(f.home.path() + "/gone");
    // The load above is call 0 of the fake dialogs and this folder picker is call 1. A dialog
    // opened in between would shift the indexes below.
    f.window.SpeedButton1Click();
    QCOMPARE(f.dialogs.calls.at(0).startFolder, kept);
    QCOMPARE(f.dialogs.calls.at(1).startFolder, QString());

    // Saving without using a dialog writes what start-up restored, the vanished one empty.
    f.window.Config_Save();
    const QString saved = readConfig(f.session);
    // The line break is part of each search text: without it "OpenRolicDialog=" would also match a
    // line that still names a folder.
    QVERIFY(saved.contains("OpenDialogFiles=" + kept + "\n"));
    QVERIFY(saved.contains("OpenRolicDialog=\n"));
    QVERIFY(saved.contains("OpenMusicDialog=\n"));
}

// Compares the whole file, so the order of sections and keys and the blank lines between them are
// fixed here too. A key added to the file needs its line in the expected text.
void TestWindowSettings::fileAfterClose()
{
    WindowFixture f;
    f.window.Config_Load();
    f.window.LabeledExport->setText("/out/mp3");
    f.window.StepEdit->setText("12");
    f.window.LabeledJingleFile->setText("/j/jingle.mp3");
    f.window.TimeFrameImage->setText("9"); // kept too, after the first keys of its section
    // The levelling chosen on one tab is every tab's, greyed targets and all.
    auto* joinTarget = f.window.TabSheet1->findChild<QLineEdit*>("CommercialTarget");
    QVERIFY(joinTarget && !joinTarget->isEnabled());
    f.window.TabSheet2->findChild<QLineEdit*>("MusicTarget")->setText("-16");
    // Index 1 is the LUFS entry, saved below as mode=lufs. Choosing it on the second tab has to
    // enable the target on the first, which was disabled two steps earlier.
    f.window.TabSheet2->findChild<QComboBox*>("LevelMode")->setCurrentIndex(1);
    QVERIFY(joinTarget->isEnabled());
    // Picking a file in the home folder makes that folder the remembered one, hence
    // OpenDialogFiles=%1 below while the other two dialogs stay empty.
    f.dialogs.fileAnswers.append({f.home.path() + "/a.mp3"});
    f.window.BtnLoadClick();
    f.window.show();
    QVERIFY(f.window.close());

    const QString home = f.home.path() + "/";
    // One arg() call replaces every %1, so all the untouched folders become the home path.
    // interval=5 under [convert] and commercial=-12 are values this test did not set.
    const QString expected = QString("[glue]\ninterval=1.5\nworkdir=/out/mp3\nexpfile=outfile\n\n"
                                     "[mixer]\ninterval=12\nworkdir=%1\nexpfile=outfile\n\n"
                                     "[jingle]\njnfile=/j/jingle.mp3\nworkdir=%1\n\n"
                                     "[folders]\nOpenDialogFiles=%1\nOpenRolicDialog=\n"
                                     "OpenMusicDialog=\n\n"
                                     "[gluemp4]\nworkdir=%1\nexpfile=output\ninterval=9\n\n"
                                     "[convert]\nworkdir=%1\ninterval=5\n\n"
                                     "[loudness]\nmode=lufs\nmusic=-16\ncommercial=-12\n"
                                     "ceiling=-1\n")
                                 .arg(home);
    QCOMPARE(readConfig(f.session), expected);

    // The next run finds the values again.
    WindowFixture next;
    next.window.Config_Load();
    QCOMPARE(next.window.StepEdit->text(), QString("5")); // a different home: defaults
    // This session reads the home of the first fixture, so f must still be alive: its
    // QTemporaryDir deletes the folder when destroyed. The fixture above has a home of its own and
    // therefore shows the default 5.
    Session again(isolatedEnvironment(f.home.path()));
    TForm1 restarted(again, next.dialogs);
    restarted.Config_Load();
    QCOMPARE(restarted.LabeledExport->text(), QString("/out/mp3"));
    QCOMPARE(restarted.StepEdit->text(), QString("12"));
    QCOMPARE(restarted.TimeFrameImage->text(), QString("9"));
    QCOMPARE(restarted.openDialogFilesFolder(), home);
}

// The path doubles as the row's name, so a failure names the control and one control can be run
// alone.
void TestWindowSettings::restartRoundTrip_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");
    for (const auto& [path, value] : RoundTrips)
        QTest::newRow(qPrintable(path)) << path << value;
}

// A choice made on a tab is there again after the program is closed and started anew.
void TestWindowSettings::restartRoundTrip()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    // The home and the dialogs outlive both windows. The inner block destroys the first window and
    // session before the second pair is made, so a value can pass between them only through what
    // was stored.
    QTemporaryDir home;
    FakeDialogs dialogs;
    {
        Session session(isolatedEnvironment(home.path()));
        session.prepare();
        TForm1 window(session, dialogs);
        window.Config_Load();
        QWidget* widget = control(window, path);
        QVERIFY(widget);
        // If the default already equalled the value, the last comparison would pass even with
        // nothing saved.
        QVERIFY2(valueOf(widget) != value, "the value set must differ from the default");
        setValue(widget, value);
        // Catches a value the control did not take: setCurrentText() on a list that is not
        // editable ignores a text that is not among its entries.
        QCOMPARE(valueOf(widget), value);
        window.FormClose();
    }
    Session session(isolatedEnvironment(home.path()));
    TForm1 restarted(session, dialogs);
    restarted.Config_Load();
    QCOMPARE(valueOf(control(restarted, path)), value);
}

// Every control of every tab has its row above: a control added later without being kept
// fails here.
void TestWindowSettings::everyControlMakesTheRoundTrip()
{
    WindowFixture f;
    QStringList tabled;
    for (const auto& [path, value] : RoundTrips)
        tabled << path;
    const QStringList settable = settableControls(f.window);
    // Guards the loop below, which would pass without checking anything if the search found no
    // controls. The opposite slip, a row whose control is gone, fails in restartRoundTrip at the
    // null check.
    QVERIFY(settable.size() > 20);
    for (const QString& path : settable)
        QVERIFY2(tabled.contains(path), qPrintable(path + " is not in the table"));
}

// The rule shown comes back with its number, the other rule's number beside it.
void TestWindowSettings::minutesRuleAfterRestart()
{
    QTemporaryDir home;
    FakeDialogs dialogs;
    {
        Session session(isolatedEnvironment(home.path()));
        session.prepare();
        TForm1 window(session, dialogs);
        window.Config_Load();
        // A number belongs to the rule shown when it is set: 4 goes to the rule at index 0, then
        // 12 to the minutes rule at index 1. Setting both before the switch would leave only one
        // of them.
        window.StepEdit->setText("4");
        window.RotationRuleBox->setCurrentIndex(1);
        window.StepEdit->setText("12");
        window.FormClose();
    }
    Session session(isolatedEnvironment(home.path()));
    TForm1 restarted(session, dialogs);
    restarted.Config_Load();
    QCOMPARE(restarted.RotationRuleBox->currentIndex(), 1);
    QCOMPARE(restarted.StepEdit->text(), QString("12"));
    QCOMPARE(restarted.StepEdit->findChild<QLabel*>()->text(), QString("минут"));
    // Switching the rule must bring back its own 4 and change the word with it, from "минут" for
    // 12 to "трека" for 4.
    restarted.RotationRuleBox->setCurrentIndex(0);
    QCOMPARE(restarted.StepEdit->text(), QString("4"));
    QCOMPARE(restarted.StepEdit->findChild<QLabel*>()->text(), QString("трека"));
}

// The Q_OBJECT class is declared in a source file, so its moc output is included after it, at the
// end.
QTEST_MAIN(TestWindowSettings)
#include "tst_window_settings.moc"
