#include "jobs/rotation/zip/zip_listing.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/fake_dialogs.h"
#include "ui/desktop_notice.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace tarvo;

namespace
{

// A window over a private home and temporary folder; extraPath goes first on PATH.
struct JobWindow {
    QTemporaryDir root;
    Session session;
    FakeDialogs dialogs;
    TForm1 window;

    explicit JobWindow(const QString& extraPath = QString(), const QString& display = QString())
        : session(environment(root.path(), extraPath, display)), window(session, dialogs)
    {
        session.prepare();
        QDir(root.path()).mkdir("out");
        window.show();
    }

    static QProcessEnvironment environment(const QString& root, const QString& extraPath,
                                           const QString& display)
    {
        QProcessEnvironment environment = test::environmentWithTemp(root);
        if (!display.isEmpty())
            environment.insert("DISPLAY", display);
        environment.insert("HOME", root);
        environment.remove("XDG_CACHE_HOME"); // the cache under the test's home
        environment.insert("TARVO_VERSION_URL", QString());
        if (!extraPath.isEmpty())
            environment.insert("PATH", extraPath + ":" + environment.value("PATH"));
        return environment;
    }

    QString out() const { return root.path() + "/out"; }

    void load(const QStringList& paths)
    {
        dialogs.fileAnswers.append(paths);
        if (window.PageControl1->currentIndex() == 2)
            window.BtnLoad_JingleClick();
        else
            window.BtnLoadClick();
    }

    QString journal() const { return QString::fromUtf8(test::readAll(session.journalFile())); }
};

// Desktop notices as "summary | body", instead of the session bus.
struct RecordingNotice : DesktopNotice {
    QStringList shown;
    void show(const QString& summary, const QString& body) override
    {
        shown << summary + " | " + body;
    }
};

// What the window looked like at each turn of its event loop while a job ran.
struct Sampler {
    QTimer timer;
    int ticks = 0;
    QStringList statuses;
    bool inputsEverEnabled = false;

    Sampler(TForm1& window)
    {
        QObject::connect(&timer, &QTimer::timeout, [this, &window] {
            if (!window.isJobRunning())
                return;
            ++ticks;
            statuses << window.statusText();
            inputsEverEnabled = inputsEverEnabled || window.BtnConvert->isEnabled() ||
                                window.BtnConvert2->isEnabled() ||
                                window.PageControl1->tabBar()->isEnabled();
        });
        timer.start(5);
    }
};

} // namespace

class TestWindowJobs : public QObject
{
    Q_OBJECT
private slots:
    // The join runs while the window keeps turning, with every input locked, and ends
    // with the file, the journal record and the completion message.
    void joinKeepsWindowAliveAndLocked()
    {
        JobWindow w;
        const QString a = test::makeTone(w.root.filePath("a.wav"), 1, 44100, 2);
        const QString b = test::makeTone(w.root.filePath("b.mp3"), 1, 48000, 1);
        w.load({a, b});
        w.window.LabeledExport->setText(w.out());
        w.window.LabeledExportFile->setText("efir");

        Sampler sampler(w.window);
        QTest::mouseClick(w.window.BtnConvert, Qt::LeftButton);
        QVERIFY(w.window.isJobRunning());
        QVERIFY(!w.window.BtnConvert->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.messages.isEmpty(), 60000);

        QCOMPARE(w.dialogs.firstLines(), QStringList{"Процесс завершен!"});
        QVERIFY(sampler.ticks > 0);
        QVERIFY(!sampler.inputsEverEnabled);
        QVERIFY(sampler.statuses.filter("Работаю с файлом: ").size() +
                    sampler.statuses.filter("Смотрю информацию о формате файла ").size() +
                    sampler.statuses.filter("Собираю итоговый трек").size() >
                0);
        QVERIFY(w.window.BtnConvert->isEnabled());
        QCOMPARE(w.window.statusText(), QString());
        const QStringList made = QDir(w.out()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(made.size(), 1);
        QVERIFY(QRegularExpression("^efir_\\d{14}\\.mp3$").match(made.first()).hasMatch());
        QVERIFY(w.journal().startsWith("===========[Склейка]==== "));
        QVERIFY(w.journal().endsWith(a + "\n" + b + "\n\n"));
    }

    // A failed source is reported with the tool's words, never as success; the journal
    // still records the job.
    void failureIsReportedHonestly()
    {
        JobWindow w;
        const QString text = test::makeText(w.root.filePath("notes.mp3"));
        w.load({text});
        w.window.LabeledExport->setText(w.out());
        w.window.BtnConvertClick();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 30000);
        QCOMPARE(w.dialogs.calls.last().kind, QString("failure"));
        QVERIFY(!w.dialogs.firstLines().contains("Процесс завершен!"));
        QVERIFY(w.dialogs.messages.last().contains("notes.mp3"));
        QVERIFY(w.dialogs.calls.last().startFolder.contains(text)); // details name the path
        QVERIFY(QDir(w.out()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(w.journal().contains("]==== "));
    }

    void inputChecks_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("outputExists");
        QTest::addColumn<QString>("message");
        // A missing folder is offered to be made; "Нет" is the end of it, with no further box.
        QTest::newRow("join without output folder") << 0 << false << "";
        QTest::newRow("jingle without output folder") << 2 << false << "";
        QTest::newRow("jingle without jingle file") << 2 << true << "Файл джингла не найден";
        QTest::newRow("rotation without output folder") << 1 << false << "";
        QTest::newRow("rotation of nothing") << 1 << true << "Список ротации пуст: собирать нечего";
        QTest::newRow("mp4 join without output folder") << 3 << false << "";
        QTest::newRow("converter without output folder") << 4 << false << "";
        QTest::newRow("converter without a type") << -4 << true << "Некорректный выбор типа!";
    }
    void inputChecks()
    {
        QFETCH(int, tab);
        QFETCH(bool, outputExists);
        QFETCH(QString, message);
        JobWindow w;
        if (tab < 0) { // the converter with no type chosen
            tab = -tab;
            w.window.ConvertType->setCurrentIndex(-1);
        }
        w.window.PageControl1->setCurrentIndex(tab);
        const QString folder = outputExists ? w.out() : w.root.filePath("missing");
        for (QLineEdit* edit :
             {w.window.LabeledExport, w.window.LabeledJingleExportDir, w.window.LabeledExportZIP,
              w.window.LabeledExportMP4, w.window.LabeledDirectoryConvert})
            edit->setText(folder);
        w.window.LabeledJingleFile->setText(w.root.filePath("no-jingle.mp3"));
        const QList<QPushButton*> buttons{w.window.BtnConvert, w.window.BtnConvert4,
                                          w.window.BtnConvert2, w.window.BtnConvertMP4,
                                          w.window.BtnConvertStart};
        buttons.at(tab)->click();
        QCOMPARE(w.dialogs.messages, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(w.dialogs.calls.last().kind, QString(outputExists ? "information" : "question"));
        QVERIFY(!w.window.isJobRunning());
        QVERIFY(!QFile::exists(w.session.journalFile()));
    }

    void nothingChecked_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("loaded"); // rows there, every one unticked; else no rows
        QTest::newRow("join, every row unticked") << 0 << true;
        QTest::newRow("join, no rows") << 0 << false;
        QTest::newRow("jingle, every row unticked") << 2 << true;
        QTest::newRow("mp4 join, every row unticked") << 3 << true;
        QTest::newRow("converter, every row unticked") << 4 << true;
        QTest::newRow("converter, no rows") << 4 << false;
    }
    // "Собрать" with nothing ticked makes nothing: it says so, runs no tool, shows no
    // "Процесс завершен!" and records nothing.
    void nothingChecked()
    {
        QFETCH(int, tab);
        QFETCH(bool, loaded);
        JobWindow w;
        w.window.PageControl1->setCurrentIndex(tab);
        for (QLineEdit* edit : {w.window.LabeledExport, w.window.LabeledJingleExportDir,
                                w.window.LabeledExportMP4, w.window.LabeledDirectoryConvert})
            edit->setText(w.out());
        w.window.LabeledJingleFile->setText(test::makeText(w.root.filePath("jingle.mp3")));
        if (loaded) {
            w.load({test::makeText(w.root.filePath("a.mp3")),
                    test::makeText(w.root.filePath("b.mp3"))});
            QCOMPARE(w.window.FileList->count(), 2);
            for (int row = 0; row < w.window.FileList->count(); ++row)
                w.window.FileList->item(row)->setCheckState(Qt::Unchecked);
        }
        const QList<QPushButton*> buttons{w.window.BtnConvert, w.window.BtnConvert4,
                                          w.window.BtnConvert2, w.window.BtnConvertMP4,
                                          w.window.BtnConvertStart};
        buttons.at(tab)->click();
        QCOMPARE(w.dialogs.messages, QStringList{"Не отмечено ни одного файла"});
        QVERIFY(!w.window.isJobRunning());
        QVERIFY(!QFile::exists(w.session.journalFile()));
        QCOMPARE(QDir(w.out()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void closeWhileTheJobEnds_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("yes: closes at once") << true;
        QTest::newRow("no: nothing stays pending") << false;
    }
    // The job ends while "stop and close?" is open: "yes" closes the window at once, "no"
    // leaves no close waiting for the next job, whose report is then shown as usual.
    void closeWhileTheJobEnds()
    {
        QFETCH(bool, stop);
        JobWindow w;
        w.load({test::makeText(w.root.filePath("notes.mp3"))});
        w.window.LabeledExport->setText(w.out());
        w.window.BtnConvertClick();
        QVERIFY(w.window.isJobRunning());
        w.dialogs.calls.clear();
        w.dialogs.questionAnswers = {stop};
        w.dialogs.whileAsking = [&w] { QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 30000); };

        QCOMPARE(w.window.close(), stop);
        QStringList kinds;
        for (const FakeDialogs::Call& call : w.dialogs.calls)
            kinds << call.kind;
        QCOMPARE(kinds, QStringList({"question", "failure"})); // the ended job's report
        QVERIFY(w.journal().contains("notes.mp3"));
        QCOMPARE(w.window.isVisible(), !stop);
        QCOMPARE(QFile::exists(w.session.ConfigFile()), stop);
        if (stop)
            return;

        w.dialogs.whileAsking = nullptr;
        w.window.BtnConvertClick();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 30000);
        QCOMPARE(w.dialogs.calls.size(), 3);
        QCOMPARE(w.dialogs.calls.last().kind, QString("failure"));
        QVERIFY(w.window.isVisible());
    }

    // "Собрать" on "Архив" packs the plan as the preview shows it, records it and reports
    // success.
    void rotationButtonBuilds()
    {
        JobWindow w;
        w.window.PageControl1->setCurrentIndex(1);
        const QString music = test::makeTone(w.root.filePath("song.wav"), 1, 44100, 2);
        const QString ad = test::makeTone(w.root.filePath("ad.wav"), 1, 44100, 1);
        w.window.StepEdit->setText("1");
        w.dialogs.fileAnswers.append({music});
        w.window.BtnLoad12Click();
        w.dialogs.fileAnswers.append({ad});
        w.window.BtnLoad14Click();
        QCOMPARE(w.window.FileList->count(), 2);
        w.window.LabeledExportZIP->setText(w.out());
        w.window.LabeledExportZIPfile->setText("efir");
        w.dialogs.openFolderAnswers = {true};

        QTest::mouseClick(w.window.BtnConvert4, Qt::LeftButton);
        QVERIFY(w.window.isJobRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.messages.isEmpty(), 60000);
        QCOMPARE(w.dialogs.firstLines(), QStringList{"Процесс завершен!"});
        QCOMPARE(w.window.StepEdit->text(), QString("1"));
        // The archive, and the airplay report beside it.
        const QStringList made = QDir(w.out()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(made.size(), 3);
        QCOMPARE(made.mid(0, 2), QStringList({"efir.airplay.csv", "efir.airplay.html"}));
        QVERIFY(QRegularExpression("^efir_\\d{14}\\.zip$").match(made.last()).hasMatch());
        // The result names the folder and the play time, the loudness of each entry is in
        // its details, and "Открыть папку" opens the output folder.
        const ResultBox& result = w.dialogs.lastResult;
        // The archive is what was made; the report beside it is named apart.
        QVERIFY2(result.text.contains("\nСделан файл: " + QDir(w.out()).filePath(made.last()) +
                                      "\nДлительность: 0:02\nРядом: эфирная справка "
                                      "efir.airplay.csv и efir.airplay.html\n"),
                 qPrintable(result.text));
        QVERIFY(result.offerFolder);
        QVERIFY2(result.details.contains(QRegularExpression(" LUFS  -[0-9]+,[0-9] dBTP  "
                                                            "00001_song\\.wav\\.mp3")),
                 qPrintable(result.details));
        QCOMPARE(w.dialogs.openedFolders, QStringList{QFileInfo(w.out()).absoluteFilePath()});
        QVERIFY(w.journal().startsWith("===========[Архив]==== "));
        QVERIFY(w.journal().endsWith(ad + "\n" + music + "\n\n"));
    }

    // The plan follows the step box key by key; a box that holds no step is said to under
    // the list and refused by "Собрать" before any tool runs (it does not become 5 while
    // the plan stays); the archive holds the plan the preview shows.
    void stepBoxIsWhatIsBuilt()
    {
        JobWindow w;
        w.window.PageControl1->setCurrentIndex(1);
        QStringList music;
        for (const char* name : {"m1.wav", "m2.wav", "m3.wav"})
            music << test::makeTone(w.root.filePath(name), 1, 44100, 1);
        w.dialogs.fileAnswers.append(music);
        w.window.BtnLoad12Click();
        w.dialogs.fileAnswers.append({test::makeTone(w.root.filePath("ad.wav"), 1, 44100, 1)});
        w.window.BtnLoad14Click();
        w.window.LabeledExportZIP->setText(w.out());
        w.window.LabeledExportZIPfile->setText("efir");
        QLineEdit* step = w.window.StepEdit;
        const auto rows = [&w] {
            QStringList texts;
            for (int row = 0; row < w.window.FileList->count(); ++row)
                texts << w.window.FileList->item(row)->text();
            return texts.join(' ');
        };
        const auto retype = [step](const QString& text) {
            QTest::keyClick(step, Qt::Key_End);
            while (!step->text().isEmpty())
                QTest::keyClick(step, Qt::Key_Backspace);
            QTest::keyClicks(step, text);
            QCOMPARE(step->text(), text);
        };

        retype("1");
        QCOMPARE(rows(), QString("ad.wav m1.wav ad.wav m2.wav ad.wav m3.wav"));
        const QString atOne = rows();
        const struct {
            QString typed;
            QString said;
        } refused[] = {
            {"", "Не указан шаг ротации (нужно целое число от 1 до 999)"},
            {"0", "Неверный шаг ротации: 0 (нужно целое число от 1 до 999)"},
            {"00", "Неверный шаг ротации: 00 (нужно целое число от 1 до 999)"},
        };
        for (const auto& [typed, said] : refused) {
            retype(typed);
            QCOMPARE(rows(), atOne);
            QVERIFY2(w.window.rotation().RotationSummary->text().startsWith(said),
                     qPrintable(w.window.rotation().RotationSummary->text()));
            w.dialogs.messages.clear();
            QTest::mouseClick(w.window.BtnConvert4, Qt::LeftButton);
            QCOMPARE(w.dialogs.messages, QStringList{said});
            QVERIFY(!w.window.isJobRunning());
            QCOMPARE(step->text(), typed);
        }
        QVERIFY(QDir(w.out()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!QFile::exists(w.session.journalFile()));

        retype("2");
        QVERIFY(!w.window.rotation().RotationSummary->text().contains("шаг ротации"));
        const QStringList shown = rows().split(' ');
        QCOMPARE(shown.size(), 5); // a commercial after every two tracks
        w.dialogs.messages.clear();
        QTest::mouseClick(w.window.BtnConvert4, Qt::LeftButton);
        QVERIFY(w.window.isJobRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!w.dialogs.messages.isEmpty(), 60000);
        QCOMPARE(w.dialogs.firstLines(), QStringList{"Процесс завершен!"});
        const QStringList made = QDir(w.out()).entryList({"*.zip"}, QDir::Files);
        QCOMPARE(made.size(), 1);
        QByteArrayList names;
        QString error;
        QVERIFY2(readZipEntryNames(QDir(w.out()).filePath(made.first()), names, &error),
                 qPrintable(error));
        QStringList packed;
        for (const QByteArray& name : names)
            if (name.endsWith(".mp3"))
                packed << QString::fromUtf8(name);
        QStringList previewed;
        for (int position = 0; position < shown.size(); ++position)
            previewed
                << QString("%1_%2.mp3").arg(position, 5, 10, QChar('0')).arg(shown.at(position));
        QCOMPARE(packed, previewed);
    }

    // The MP4 join takes its controls: an empty picture interval becomes 5 seconds (shown),
    // the rotation its filter, and a video's clip is made in a terminal window with a
    // Russian title, unless the settings file turns the window off.
    void mp4JoinTakesTheControls_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("terminalRuns");
        QTest::newRow("terminal window") << QByteArray() << 1;
        QTest::newRow("terminal off in the settings file")
            << QByteArray("[gluemp4]\nterminal=0\n") << 0;
    }
    void mp4JoinTakesTheControls()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, terminalRuns);
        QTemporaryDir bin;
        const auto script = [&bin](const QString& name, const QByteArray& body) {
            QFile file(bin.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\necho \"$*\" >> '" + bin.filePath(name).toUtf8() + ".log'\n" +
                       body);
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        };
        // Every made clip is checked, so the stand-in records and leaves the work to ffmpeg.
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        QVERIFY(!ffmpeg.isEmpty());
        script("ffmpeg", "exec '" + ffmpeg.toUtf8() + "' \"$@\"\n");
        script("x-terminal-emulator", "shift 3\nexec \"$@\"\n"); // -T title -e

        JobWindow w(bin.path(), ":99");
        if (!settings.isEmpty()) {
            QFile config(w.session.ConfigFile());
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write(settings);
            config.close();
            w.window.Config_Load();
        }
        w.window.PageControl1->setCurrentIndex(3);
        const QString picture = test::makePicture(w.root.filePath("photo.png"));
        const QString video = test::makeFlatVideo(w.root.filePath("video.mp4"), 1);
        w.load({picture, video});
        w.window.LabeledExportMP4->setText(w.out());
        w.window.LabeledExportFileMP4->setText("film");
        w.window.TimeFrameImage->clear();
        w.window.RotateSelector->setCurrentIndex(2);
        w.window.BtnConvertMP4->click();
        QCOMPARE(w.window.TimeFrameImage->text(), QString("5"));
        // A loaded machine (two cores, several builds) encodes the clips slowly.
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 120000);

        QCOMPARE(w.dialogs.firstLines(), QStringList{"Процесс завершен!"});
        // The picture's clip of the one form, made in one run, the video's clip, the join and
        // the rotation; only the video's clip in the terminal. (The cache asks the version.)
        QStringList runs = QString::fromUtf8(test::readAll(bin.filePath("ffmpeg.log")))
                               .split('\n', Qt::SkipEmptyParts);
        runs.removeIf([](const QString& run) { return run.trimmed() == "-version"; });
        QCOMPARE(runs.size(), 4);
        // The picture itself under a plain name in the input's folder, straight to 1920x1080.
        const QRegularExpression pictureClip(
            "^-loop 1 -i \\S+/picture\\.png -f lavfi -i anullsrc\\S* .* -s 1920x1080 .* -t 5 ");
        QCOMPARE(runs.filter(pictureClip).size(), 1);
        QVERIFY2(runs.last().contains(" -vf hflip,vflip "), qPrintable(runs.last()));
        const QStringList terminal =
            QString::fromUtf8(test::readAll(bin.filePath("x-terminal-emulator.log")))
                .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(terminal.size(), terminalRuns);
        if (terminalRuns > 0) {
            QVERIFY2(terminal.first().startsWith(
                         "-T Обработка файлов mp3: работает ffmpeg, окно закроется само -e "),
                     qPrintable(terminal.first()));
            QVERIFY2(terminal.first().contains("/ffmpeg -i " + video + " "),
                     qPrintable(terminal.first()));
        }
        const QStringList made = QDir(w.out()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(made.size(), 1);
        QVERIFY(QRegularExpression("^film_\\d{14}\\.mp4$").match(made.first()).hasMatch());
        QVERIFY(w.journal().startsWith("===========[Склейка mp4]==== "));
        QVERIFY(w.journal().endsWith(picture + "\n" + video + "\n\n"));
    }

    // The converter ends with its own "Готово!"; the title stays the window's caption.
    void converterFromTheWindow()
    {
        JobWindow w;
        w.window.PageControl1->setCurrentIndex(4);
        const QString song = test::makeTone(w.root.filePath("song.wav"), 1, 44100, 1);
        w.load({song});
        w.window.LabeledDirectoryConvert->setText(w.out());
        w.window.ConvertType->setCurrentIndex(0);
        w.window.BtnConvertStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 30000);

        QCOMPARE(w.dialogs.firstLines(), QStringList{"Готово!"});
        QCOMPARE(w.window.windowTitle(), QString("Обработка файлов mp3"));
        QCOMPARE(QDir(w.out()).entryList(QDir::Files | QDir::Hidden), QStringList{"song.mp3"});
        QVERIFY(w.journal().startsWith("===========[Конвертор]==== "));
    }

    void controlRulesAndCaption_data()
    {
        QTest::addColumn<bool>("loose");      // "Выгрузить без сжатия"
        QTest::addColumn<int>("type");        // "Выходной формат": 0 MP3, 1 MP4
        QTest::addColumn<QString>("convert"); // what the converter runs on first, if anything
        QTest::addColumn<bool>("pictures");   // the converter's picture interval and turn
        QTest::newRow("archive, MP3") << false << 0 << "" << false;
        QTest::newRow("loose files, MP4") << true << 1 << "" << true;
        QTest::newRow("after converting to MP3") << true << 0 << "song.wav" << false;
        QTest::newRow("after converting a picture to MP4") << false << 1 << "photo.png" << true;
    }
    // Controls that do not apply are disabled, and stay so after the job lock; the title
    // never changes during a job. "Имя файла (zip)" names the playlist and the reports of
    // loose files too: it is never disabled.
    void controlRulesAndCaption()
    {
        QFETCH(bool, loose);
        QFETCH(int, type);
        QFETCH(QString, convert);
        JobWindow w;
        w.window.PageControl1->setCurrentIndex(4);
        // Each the other way first, so the rules follow a change both ways.
        w.window.NOTZIPCheckBox->setChecked(!loose);
        w.window.NOTZIPCheckBox->setChecked(loose);
        w.window.ConvertType->setCurrentIndex(1 - type);
        w.window.ConvertType->setCurrentIndex(type);
        const QString caption = w.window.windowTitle();
        QStringList titles;
        connect(&w.window, &QWidget::windowTitleChanged,
                [&titles](const QString& title) { titles << title; });

        if (!convert.isEmpty()) {
            const QString source = convert.endsWith(".png")
                                       ? test::makePicture(w.root.filePath(convert))
                                       : test::makeTone(w.root.filePath(convert), 1, 44100, 1);
            w.load({source});
            w.window.LabeledDirectoryConvert->setText(w.out());
            w.window.BtnConvertStart->click();
            QVERIFY(w.window.isJobRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 60000);
            QCOMPARE(w.dialogs.firstLines(), QStringList{"Готово!"});
        }
        QCOMPARE(titles, QStringList());
        QCOMPARE(w.window.windowTitle(), caption);
        QVERIFY(w.window.LabeledExportZIPfile->isEnabled());
        QTEST(w.window.TimeFrameImageConvertor->isEnabled(), "pictures");
        QTEST(w.window.RotateSelectorConvertor->isEnabled(), "pictures");
        QTEST(w.window.Label3->isEnabled(), "pictures"); // captions go grey with their controls
        // A video's sound is not levelled: its levelling is grey when pictures are not.
        QFETCH(bool, pictures);
        QCOMPARE(levellingControlsIn({w.window.TabSheet5}).first()->isEnabled(), !pictures);
    }

    void noticeWhileTheUserIsElsewhere_data()
    {
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("notice");
        QTest::newRow("elsewhere, done") << true << "done"
                                         << "Склейка: готово | Сделано: efir_1.mp3, b.mp3";
        QTest::newRow("elsewhere, a failure")
            << true << "failed"
            << "Склейка: есть ошибки | Сделано: efir_1.mp3, b.mp3\nНе удалось (1): c.wav";
        QTest::newRow("elsewhere, stopped") << true << "stopped"
                                            << "Склейка: остановлено | Ничего не сделано.";
        QTest::newRow("in the window") << false << "done"
                                       << "";
    }
    // A job that ends while another window has the focus is announced on the desktop.
    void noticeWhileTheUserIsElsewhere()
    {
        QFETCH(bool, elsewhere);
        QFETCH(QString, outcome);
        QFETCH(QString, notice);
        JobWindow w;
        RecordingNotice notices;
        w.window.setDesktopNotice(&notices);
        QWidget other;
        QWidget* active = elsewhere ? &other : static_cast<QWidget*>(&w.window);
        active->show();
        active->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(active));

        JobReport report;
        report.title = "Склейка";
        report.total = 3;
        if (outcome != "stopped")
            report.files = QStringList{"/out/efir_1.mp3", "/out/b.mp3"};
        report.done = int(report.files.size());
        report.cancelled = outcome == "stopped";
        if (outcome == "failed")
            report.failures.append({"/in/c.wav", "перевод в MP3", 1, "c.wav: Invalid data"});
        w.window.jobFinished(report);
        QCOMPARE(notices.shown.join("; "), notice);
    }

    // "Отмена" kills the running tool at once and leaves nothing behind.
    void cancelStopsTheRunningTool()
    {
        QTemporaryDir bin;
        const QString marker = bin.filePath("ffmpeg-started");
        QFile fake(bin.filePath("ffmpeg"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\ntouch '" + marker.toUtf8() + "'\nexec sleep 60\n");
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        JobWindow w(bin.path());
        w.window.PageControl1->setCurrentIndex(2);
        const QString jingle = test::makeTone(w.root.filePath("jingle.wav"), 1, 44100, 1);
        const QString ad = test::makeTone(w.root.filePath("ad.wav"), 1, 44100, 1);
        w.load({ad});
        w.window.LabeledJingleFile->setText(jingle);
        w.window.LabeledJingleExportDir->setText(w.out());
        w.window.BtnConvert2Click();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 10000);

        QElapsedTimer timer;
        timer.start();
        QVERIFY(w.window.BtnCancel->isVisible());
        w.window.BtnCancel->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 10000);
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(w.dialogs.messages.last().startsWith("Задание остановлено."));
        QVERIFY(!w.dialogs.firstLines().contains("Процесс завершен!"));
        QVERIFY(QDir(w.out()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!QFileInfo::exists(w.session.temp().path()));
        QVERIFY(w.window.BtnConvert2->isEnabled());
    }
};

QTEST_MAIN(TestWindowJobs)
#include "tst_window_jobs.moc"
