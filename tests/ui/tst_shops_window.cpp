/*
 * Drives the build of many shops from a real window whose dialogs are replaced by scripted
 * answers, and checks what the user would see and what lands on disk. Each test queues its dialog
 * answers first, starts the run, then waits in the event loop until the window reports no job
 * running. The shared temporary folder is filled once before the tests and holds one shop that can
 * be built and one that cannot. Two further tests feed the same settings file to the window and to
 * the command line path and require equal requests, files and plans.
 */
#include "jobs/engine/job_controller.h"
#include "jobs/job_table.h"
#include "jobs/rotation/chain/shops_run.h"
#include "jobs/rotation/rotation_build.h"
#include "services/media_lengths.h"
#include "support/cli_run.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/shops_run_dialog.h"

#include <QAbstractButton>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// A window over a home whose settings file holds `settings` before it starts.
struct SettledWindow {
    // Members are destroyed in reverse order, so the window goes first, then the dialogs and the
    // session it was given, and the folder under them last.
    QTemporaryDir root;
    // A pointer, like the window below, because it can only be made once the constructor has
    // written the settings file and built the environment.
    std::unique_ptr<Session> session;
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> window;

    explicit SettledWindow(const QByteArray& settings)
    {
        QDir(root.path()).mkpath(".config/tarvotools");
        QFile file(root.filePath(".config/tarvotools/tarvo-tool.cfg"));
        if (file.open(QIODevice::WriteOnly))
            file.write(settings);
        // Closing flushes the text to disk before the session and the window read it by name.
        file.close();
        QProcessEnvironment environment = isolatedEnvironment(root.path());
        environment.insert("TEMP", root.path());
        session = std::make_unique<Session>(environment);
        session->prepare();
        window = std::make_unique<TForm1>(*session, dialogs);
        window->Config_Load(); // as the program's start does
    }

    QString configFile() const { return session->ConfigFile(); }
};

} // namespace

// "Собрать для всех магазинов…" on "Архив": the shops file through the dialog, the shops
// built off the window's thread as tarvo-cli rotations builds them, the run's progress
// naming each shop, and its table at the end.
class TestShopsWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    QString path(const QString& name) const { return m_root.filePath(name); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = test::environmentWithTemp(m_root.path());
        environment.insert("HOME", m_root.path());
        // Without this variable the XDG default applies, which is a folder under HOME, so an
        // inherited value cannot lead the test to the real user's cache.
        environment.remove("XDG_CACHE_HOME");
        environment.insert("TARVO_VERSION_URL", QString());
        return environment;
    }

    // False on a short write as well as on a failed open; the file is closed, and so flushed, when
    // the function returns.
    bool writeFile(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

private slots:
    // Qt Test runs this once before the other slots, and a failed check here keeps them from
    // running.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Only "out" is made. The second shop below names "none", which stays absent, and that is
        // what makes it fail.
        QVERIFY(QDir(m_root.path()).mkdir("out"));
        QVERIFY(!test::makeTone(path("a.wav"), 1, 44100, 1).isEmpty());
        // The names are relative and are resolved against the folder of shops.ini: the first
        // shop's folder is later expected as path("out").
        QVERIFY(writeFile("shops.ini", "[Хороший]\nout = out\nloose = 1\nmusic = a.wav\n"
                                       "[Плохой]\nout = none\nmusic = a.wav\n"));
        // A readable file with nothing but a comment line, for the case of no shops at all.
        QVERIFY(writeFile("empty.ini", "; ещё никого\n"));
    }

    void everyShopInOneRun()
    {
        Session session(environment());
        QVERIFY(session.prepare());
        FakeDialogs dialogs;
        TForm1 window(session, dialogs);
        window.show();
        window.PageControl1->setCurrentIndex(1);
        auto* jobs = window.findChild<JobController*>();
        QVERIFY(jobs);
        QStringList progress;
        // Connected before the click, or the first progress lines would be lost.
        connect(jobs, &JobController::progress, this,
                [&progress](const QString& text) { progress << text; });
        // The click asks for the file at once, so the answer has to be waiting by then.
        dialogs.openFileAnswers.append(path("shops.ini"));
        QTest::mouseClick(window.BtnShops, Qt::LeftButton);
        QVERIFY(window.isJobRunning());
        QVERIFY(!window.BtnConvert4->isEnabled());
        // The macro keeps the event loop turning while it waits, which lets the run's progress and
        // its end reach the window.
        QTRY_VERIFY_WITH_TIMEOUT(!window.isJobRunning(), 60000);

        // Every step of a shop's build says which shop of how many it is.
        QVERIFY2(progress.contains("Магазин 1 из 2: Хороший"), qPrintable(progress.join('\n')));
        // A pattern, because the path between the fixed words and the file name depends on the
        // temporary folder.
        QVERIFY2(!progress
                      .filter(QRegularExpression("^Магазин 1 из 2: Хороший — Работаю с "
                                                 "файлом: .*a\\.wav$"))
                      .isEmpty(),
                 qPrintable(progress.join('\n')));
        QVERIFY2(progress.contains("Магазин 2 из 2: Плохой"), qPrintable(progress.join('\n')));

        // No message box of notes: the run ends with its own table, counting shops.
        QCOMPARE(dialogs.messages, QStringList());
        QCOMPARE(dialogs.shopsResults.size(), 1);
        const ShopsBox& box = dialogs.shopsResults.first();
        // One failed shop marks the whole run as failed, although the other was built.
        QVERIFY(box.failure);
        QVERIFY2(box.text.startsWith("Собрано магазинов: 1 из 2"), qPrintable(box.text));
        QCOMPARE(window.statusText(), QString("Собрано магазинов: 1 из 2"));
        QCOMPARE(box.shops.size(), 2);
        const JobPart& good = box.shops.at(0);
        QCOMPARE(good.name, QString("Хороший"));
        QCOMPARE(good.folder, path("out"));
        QCOMPARE(good.entries, 1);
        // The tone lasts one second, but its length as MP3 need not be exactly that, hence the
        // margin of a tenth either way.
        QVERIFY(good.seconds > 0.9 && good.seconds < 1.1);
        QCOMPARE(good.result, QString("собрано"));
        QVERIFY(good.done);
        const JobPart& bad = box.shops.at(1);
        QCOMPARE(bad.name, QString("Плохой"));
        QCOMPARE(bad.entries, 0);
        // The reason comes first, then the folder it is about.
        QCOMPARE(bad.result, "Рабочая директория не найдена! — " + path("none"));
        QVERIFY(!bad.done);
        QVERIFY2(box.details.contains("Рабочая директория не найдена!"), qPrintable(box.details));
        // The list is exact: one numbered track, since the shop has one song and no commercials,
        // and the reports and playlist named after the shop.
        QCOMPARE(test::entries(path("out")), QStringList({"00000_a.wav.mp3", "Хороший.airplay.csv",
                                                          "Хороший.airplay.html", "Хороший.m3u8"}));
        // The run also leaves one report beside the shops file, named after that file and not
        // after a shop.
        QVERIFY(QFile::exists(path("shops.airplay.csv")));
    }

    // The table as shown: a row per shop, its remarks in full, and a button that asks for
    // the shop's folder (through the dialogs' seam, which opens it); a folder that is not
    // there has none to offer.
    void theTableOfShops()
    {
        // Made by hand, so the table is tested without a run. Only the two folders touch the disk:
        // "out" exists since initTestCase and "none" does not.
        ShopsBox box{
            true,
            "Собрано магазинов: 1 из 2",
            {JobPart{"Центр", path("out"), 4, 125, {"первое замечание", "второе"}, "собрано", true},
             JobPart{"Север", path("none"), 0, -1, {}, "перевод в MP3: нет звука", false}},
            "слова инструмента"};
        ShopsRunDialog dialog(box);
        QCOMPARE(dialog.text(), box.text);
        QTableWidget* table = dialog.table();
        QCOMPARE(table->rowCount(), 2);
        const auto text = [table](int row, int column) { return table->item(row, column)->text(); };
        QCOMPARE(text(0, ShopsRunDialog::Shop), QString("Центр"));
        QCOMPARE(text(0, ShopsRunDialog::Folder), path("out"));
        QCOMPARE(text(0, ShopsRunDialog::Entries), QString("4"));
        // 125 seconds are 2 * 60 + 5, shown as 2:05 with the seconds padded to two digits.
        QCOMPARE(text(0, ShopsRunDialog::Loop), QString("2:05"));
        QCOMPARE(text(0, ShopsRunDialog::Remarks), QString("первое замечание\nвторое"));
        QCOMPARE(text(0, ShopsRunDialog::Result), QString("собрано"));
        // A length of -1 means there is none to show, and the cell holds a dash instead of a time.
        QCOMPARE(text(1, ShopsRunDialog::Loop), QString("—"));
        QCOMPARE(text(1, ShopsRunDialog::Result), QString("перевод в MP3: нет звука"));

        QSignalSpy asked(&dialog, &ShopsRunDialog::openFolderAsked);
        QVERIFY(dialog.openButton(0)->isEnabled());
        QVERIFY(!dialog.openButton(1)->isEnabled());
        dialog.openButton(0)->click();
        QCOMPARE(asked.size(), 1);
        // The first emission's first argument: the signal carries the folder itself, not the row.
        QCOMPARE(asked.first().first().toString(), path("out"));
    }

    // What the run takes from the settings file, not from "Архив"'s controls: the request
    // tarvo-cli rotations makes of the same file. Built both ways, the shops' folders hold
    // the same files.
    void buildsWhatTarvoCliBuilds()
    {
        QTemporaryDir root;
        QDir folder(root.path());
        // Both output folders must exist beforehand, because a shop whose folder is missing is
        // refused.
        QVERIFY(folder.mkpath("home/.config/tarvotools") && folder.mkpath("music") &&
                folder.mkpath("window") && folder.mkpath("cli") && folder.mkpath("tmp"));
        const QByteArray settings = "[mixer]\ninterval=1\nstart=music\nartistgap=1\n"
                                    "[loudness]\nmode=lufs\nmusic=-16\n";
        QFile config(root.filePath("home/.config/tarvotools/tarvo-tool.cfg"));
        QVERIFY(config.open(QIODevice::WriteOnly) && config.write(settings) == settings.size());
        config.close();
        // Two songs by A and one by B, so that an artist gap of 1 has something to keep apart.
        for (const char* name : {"music/A - 1.wav", "music/A - 2.wav", "music/B - 1.wav"})
            QVERIFY(!test::makeTone(root.filePath(name), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(root.filePath("sale.wav"), 1, 44100, 1).isEmpty());
        // The two shops files differ only in the output folder, so any other difference in the
        // results comes from the way of building.
        for (const char* shop : {"window", "cli"}) {
            QFile shops(root.filePath(QString(shop) + ".ini"));
            QVERIFY(shops.open(QIODevice::WriteOnly));
            shops.write(QString("[Магазин]\nout = %1\nloose = 1\nmusic = music\nad = sale.wav\n")
                            .arg(shop)
                            .toUtf8());
        }

        QProcessEnvironment environment = isolatedEnvironment(root.filePath("home"));
        environment.insert("TEMP", root.filePath("tmp"));
        Session session(environment);
        QVERIFY(session.prepare());
        FakeDialogs dialogs;
        TForm1 window(session, dialogs);
        window.PageControl1->setCurrentIndex(1);
        // Both controls are set against the file, 9 against interval=1 and 0 against artistgap=1,
        // so a request that read them would differ below.
        window.StepEdit->setText("9"); // the controls do not count for the shops
        window.ArtistGapSpin->setValue(0);

        const JobRequest request = window.shopsRequest(root.filePath("window.ini"));
        // Holds just what a user would type, the file name; withDefaults fills in the rest from
        // the settings.
        JobRequest typed;
        typed.files = {root.filePath("window.ini")};
        const AppSettings read = loadAppSettings(
            root.filePath("home/.config/tarvotools/tarvo-tool.cfg"), root.filePath("home") + "/");
        const JobRequest cli = withDefaults(*findJob(RotationsCommand), typed, read);
        QCOMPARE(request.values, cli.values);
        QCOMPARE(request.files, cli.files);
        // The same shop as in cli.ini, put together by hand to compare the single rotation each
        // side's settings lead to.
        Shop shop;
        shop.name = "Магазин";
        shop.outputDir = root.filePath("cli");
        shop.music = {root.filePath("music")};
        shop.commercials = {{root.filePath("sale.wav"), {}}};
        QString problem;
        const JobRequest fromWindow = shopRotationRequest(shop, {}, request.settings, &problem);
        const JobRequest fromCli = shopRotationRequest(shop, {}, cli.settings, &problem);
        QCOMPARE(fromWindow.values, fromCli.values);
        // Equal requests could still both be wrong, so the values are also checked against the
        // file: interval=1, artistgap=1 and mode=lufs.
        QCOMPARE(fromWindow.value("every"), QString("1"));
        QCOMPARE(fromWindow.value("artist-gap"), QString("1"));
        QCOMPARE(fromWindow.value("level"), QString("lufs"));

        dialogs.openFileAnswers.append(root.filePath("window.ini"));
        window.BtnShopsClick();
        QTRY_VERIFY_WITH_TIMEOUT(!window.isJobRunning(), 120000);
        QCOMPARE(dialogs.shopsResults.size(), 1);
        // Started after the window's run has ended and with the same environment, so it reads the
        // same settings file.
        const test::CliResult built =
            test::runCli({"rotations", root.filePath("cli.ini")}, environment);
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
        const QStringList made = test::entries(root.filePath("window"));
        // Three songs with a commercial after every track, starting with music: song, ad, song,
        // ad, song. The one commercial is used twice, which gives 5 numbered files.
        QCOMPARE(made.filter(QRegularExpression("^\\d{5}_")).size(), 5);
        QCOMPARE(made, test::entries(root.filePath("cli")));
        // The playlists must match byte for byte although their folders differ, so they cannot
        // contain the folder's name.
        QCOMPARE(test::readAll(root.filePath("window/Магазин.m3u8")),
                 test::readAll(root.filePath("cli/Магазин.m3u8")));
    }

    // The window's plan, read from the settings file into its controls, is the plan tarvo-cli
    // rotation builds from the same file: by tracks, by minutes, spaced by artist.
    void windowAndCliReadTheSettingsAlike_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::newRow("the step") << QByteArray("[mixer]\ninterval=2\n");
        // The tones below last 25, 40, 30 and 20 seconds. The first two make 65, so a one-minute
        // limit is passed inside the list and not only at its end.
        QTest::newRow("the minutes rule")
            << QByteArray("[mixer]\ninterval=2\nrule=minutes\nminutes=1\n");
        QTest::newRow("the artist gap") << QByteArray("[mixer]\ninterval=1\nartistgap=1\n");
        // Both sides must treat the unreadable value alike; the test does not say which gap they
        // settle on.
        QTest::newRow("an artist gap that is no number")
            << QByteArray("[mixer]\ninterval=1\nartistgap=x\n");
    }
    void windowAndCliReadTheSettingsAlike()
    {
        QFETCH(QByteArray, settings);
        QStringList music;
        // Only the first element spells out std::pair: the list's type is deduced from it and the
        // others convert to it.
        for (const auto& [name, seconds] : {std::pair{"A - 1.mp3", 25},
                                            {"A - 2.mp3", 40},
                                            {"B - 1.mp3", 30},
                                            {"C - 1.mp3", 20}}) {
            const QString file = path(QString("tones/") + name);
            // The folder outlives a single data row, so the tones are encoded for the first row
            // and reused by the rest.
            if (!QFile::exists(file)) {
                QVERIFY(QDir(m_root.path()).mkpath("tones"));
                QVERIFY(!test::makeTone(file, seconds, 8000, 1, {"-b:a", "8k"}).isEmpty());
            }
            music << file;
        }
        // The second commercial lies in "tones", which the loop above creates, so it has to come
        // after the songs.
        const QStringList ads{path("a.wav"), path("tones/R2.wav")};
        if (!QFile::exists(ads.last()))
            QVERIFY(!test::makeTone(ads.last(), 1, 8000, 1).isEmpty());

        SettledWindow f(settings);
        f.window->PageControl1->setCurrentIndex(1);
        f.dialogs.fileAnswers.append(music);
        f.window->BtnLoad12Click();
        f.dialogs.fileAnswers.append(ads);
        f.window->BtnLoad14Click();
        // Lengths are measured in the background, and a plan by minutes depends on them, so the
        // rows are read only once measuring is over.
        QTRY_VERIFY_WITH_TIMEOUT(!f.window->mediaLengths().busy(), 60000);
        QStringList shown;
        for (int row = 0; row < f.window->FileList->count(); ++row)
            shown << f.window->FileList->item(row)->text();

        JobRequest request;
        request.values["music"] = music;
        request.values["ad"] = ads;
        // With this set, the prepared job's listing holds the plan's lines, which are read below
        // without running the job.
        request.set("plan", "1");
        const JobDefinition rotation = rotationJob();
        const PreparedJob planned = prepareJob(
            rotation,
            withDefaults(rotation, request, loadAppSettings(f.configFile(), f.root.path() + "/")));
        QVERIFY2(planned.refusal.isEmpty(), qPrintable(planned.refusal));
        QStringList built;
        // Takes everything from the third space-separated field on, so a path with spaces stays
        // whole: from "x y /t/A - 1.mp3" it keeps "/t/A - 1.mp3", and fileName() leaves "A -
        // 1.mp3".
        for (const QString& line : planned.listing)
            built << QFileInfo(line.section(' ', 2)).fileName();
        // Joined into one string, so a failure prints both orders in full instead of the first
        // differing index.
        QCOMPARE(shown.join(" | "), built.join(" | "));
    }

    // A file without shops is refused before anything runs; a cancelled dialog does nothing.
    void refusedOrCancelled()
    {
        Session session(environment());
        QVERIFY(session.prepare());
        FakeDialogs dialogs;
        TForm1 window(session, dialogs);
        dialogs.openFileAnswers.append(path("empty.ini"));
        window.BtnShopsClick();
        QVERIFY(!window.isJobRunning());
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.messages.first().startsWith("в файле нет ни одного магазина"),
                 qPrintable(dialogs.messages.first()));
        // The one queued answer was used up by the first call, so this time the dialog returns as
        // if cancelled; the message count must stay at 1.
        window.BtnShopsClick();
        QVERIFY(!window.isJobRunning());
        QCOMPARE(dialogs.messages.size(), 1);
    }
};

// The class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// here, after the declaration.
QTEST_MAIN(TestShopsWindow)
#include "tst_shops_window.moc"
