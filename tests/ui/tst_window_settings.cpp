#include "tests/ui/window_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

using namespace tarvo;

namespace
{

void writeConfig(const Session& session, const QByteArray& text)
{
    QDir().mkpath(session.WorkDir());
    QFile file(session.ConfigFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

QString readConfig(const Session& session)
{
    QFile file(session.ConfigFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestWindowSettings : public QObject
{
    Q_OBJECT
private slots:
    void firstStartDefaults();
    void handEditedFile();
    void startingFolders();
    void fileAfterClose();
};

void TestWindowSettings::firstStartDefaults()
{
    WindowFixture f;
    f.window.Config_Load();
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

void TestWindowSettings::handEditedFile()
{
    WindowFixture f;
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

void TestWindowSettings::startingFolders()
{
    WindowFixture f;
    const QString kept = f.home.path() + "/music/";
    QVERIFY(QDir().mkpath(kept));
    writeConfig(f.session, QString("[folders]\nOpenDialogFiles=%1\nOpenRolicDialog=%2\n")
                               .arg(kept, f.home.path() + "/gone/")
                               .toUtf8());
    f.window.Config_Load();
    QCOMPARE(f.window.openDialogFilesFolder(), kept);
    QCOMPARE(f.window.openCommercialDialogFolder(), QString());

    f.window.BtnLoadClick();
    // The folder picker starts in its field's folder while there is one; here there is not.
    f.window.LabeledExport->setText(f.home.path() + "/gone");
    f.window.SpeedButton1Click();
    QCOMPARE(f.dialogs.calls.at(0).startFolder, kept);
    QCOMPARE(f.dialogs.calls.at(1).startFolder, QString());

    // Saving without using a dialog writes what start-up restored, the vanished one empty.
    f.window.Config_Save();
    const QString saved = readConfig(f.session);
    QVERIFY(saved.contains("OpenDialogFiles=" + kept + "\n"));
    QVERIFY(saved.contains("OpenRolicDialog=\n"));
    QVERIFY(saved.contains("OpenMusicDialog=\n"));
}

void TestWindowSettings::fileAfterClose()
{
    WindowFixture f;
    f.window.Config_Load();
    f.window.LabeledExport->setText("/out/mp3");
    f.window.StepEdit->setText("12");
    f.window.LabeledJingleFile->setText("/j/jingle.mp3");
    f.window.TimeFrameImage->setText("9"); // not stored
    // The levelling chosen on one tab is every tab's, greyed targets and all.
    auto* joinTarget = f.window.TabSheet1->findChild<QLineEdit*>("CommercialTarget");
    QVERIFY(joinTarget && !joinTarget->isEnabled());
    f.window.TabSheet2->findChild<QLineEdit*>("MusicTarget")->setText("-16");
    f.window.TabSheet2->findChild<QComboBox*>("LevelMode")->setCurrentIndex(1);
    QVERIFY(joinTarget->isEnabled());
    f.dialogs.fileAnswers.append({f.home.path() + "/a.mp3"});
    f.window.BtnLoadClick();
    f.window.show();
    QVERIFY(f.window.close());

    const QString home = f.home.path() + "/";
    const QString expected = QString("[glue]\ninterval=1.5\nworkdir=/out/mp3\nexpfile=outfile\n\n"
                                     "[mixer]\ninterval=12\nworkdir=%1\nexpfile=outfile\n\n"
                                     "[jingle]\njnfile=/j/jingle.mp3\nworkdir=%1\n\n"
                                     "[folders]\nOpenDialogFiles=%1\nOpenRolicDialog=\n"
                                     "OpenMusicDialog=\n\n"
                                     "[gluemp4]\nworkdir=%1\nexpfile=output\n\n"
                                     "[convert]\nworkdir=%1\ninterval=5\n\n"
                                     "[loudness]\nmode=lufs\nmusic=-16\ncommercial=-12\n"
                                     "ceiling=-1\n")
                                 .arg(home);
    QCOMPARE(readConfig(f.session), expected);

    // The next run finds the values again.
    WindowFixture next;
    next.window.Config_Load();
    QCOMPARE(next.window.StepEdit->text(), QString("5")); // a different home: defaults
    Session again(isolatedEnvironment(f.home.path()));
    TForm1 restarted(again, next.dialogs);
    restarted.Config_Load();
    QCOMPARE(restarted.LabeledExport->text(), QString("/out/mp3"));
    QCOMPARE(restarted.StepEdit->text(), QString("12"));
    QCOMPARE(restarted.TimeFrameImage->text(), QString("5"));
    QCOMPARE(restarted.openDialogFilesFolder(), home);
}

QTEST_MAIN(TestWindowSettings)
#include "tst_window_settings.moc"
