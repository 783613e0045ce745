/*
 * Runs tarvo-cli on shops files written into one temporary folder, then compares the exit code,
 * both output streams and the files left on disk with what is expected. The audio inputs are made
 * once before the tests and shared by them, while a test that reuses an output folder empties it
 * first. Runs share a private home and tmp below that folder, except the one that needs its own
 * settings file. One test starts no program: it calls the settings and request functions directly,
 * to compare the defaults of the single rotation with those of a shop's section.
 */
#include "jobs/rotation/chain/airplay_reading.h"
#include "jobs/rotation/chain/rotation_manifest.h"
#include "jobs/rotation/chain/shops_run.h"
#include "jobs/rotation/rotation_build.h"
#include "support/cli_run.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

// tarvo-cli rotations: every shop of the file in one run.
class TestRotations : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    // Only joins the name to the temporary root; nothing is created and the result need not exist.
    // An absolute name such as one below "home" is what the program prints back, so expected
    // output is built with this too.
    QString path(const QString& name) const { return m_root.filePath(name); }

    using Result = test::CliResult;
    // The home and tmp folders lie below m_root, so a run reads no settings of the user who starts
    // the tests, and its journal can be read back from home/.config/tarvotools.
    Result run(const QStringList& arguments) const
    {
        return test::runCli(arguments, test::cliEnvironment(path("home"), path("tmp")));
    }

    // Returns the full path of the file, or an empty string if it could not be opened or was
    // written short. Relative paths inside the text count from the folder of the shops file, which
    // is why a file in "four" reaches the shared commercial as ../ads/sale.wav.
    QString writeShops(const QString& name, const QByteArray& text) const
    {
        // The name may hold a subfolder, which must exist already: opening a QFile for writing
        // creates the file, not its folders.
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        // The file object is destroyed on return, which flushes and closes it, so the program
        // started next sees the whole text.
        return file.fileName();
    }

private slots:
    // Qt Test calls this once before the other slots, and a failure here keeps them from running.
    // The later tests count on exactly two files in "music" and one in "ads", because shops name
    // those folders as a whole: one more file would change their entry counts.
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // QDir::mkdir fails on a folder that exists already, so this also shows that the root is
        // fresh.
        for (const char* folder : {"home", "tmp", "music", "ads", "center", "north", "broken"})
            QVERIFY(QDir(m_root.path()).mkdir(folder));
        QVERIFY(!test::makeTone(path("music/a.wav"), 1, 44100, 2).isEmpty());
        QVERIFY(!test::makeTone(path("music/b.mp3"), 1, 48000, 1).isEmpty());
        QVERIFY(!test::makeTone(path("ads/sale.wav"), 1, 44100, 1).isEmpty());
        // Plain text under an audio name: the shop that takes it as music gets as far as the
        // conversion and fails there.
        QVERIFY(!test::makeText(path("bad.mp3")).isEmpty());
    }

    // Three shops, the middle one failing: the others are built all the same, the table
    // names each with what its build had to say, the run says it did not build everything,
    // and the chain's airplay report sums each commercial over the shops built.
    void aFailingShopDoesNotStopTheOthers()
    {
        // The three sections differ on purpose. The first gives a name, a folder of commercials
        // and a campaign with both dates; the second has only the unreadable track; the third is
        // built loose and lists the same commercial twice, once without dates and once from
        // 2027-01-01. Keys left out take their defaults.
        const QString shops = writeShops("shops.ini", "; сеть\n"
                                                      "[Центр]\n"
                                                      "out = center\n"
                                                      "name = efir\n"
                                                      "music = music\n"
                                                      "ad = ads | 2026-12-01 | 2026-12-31 |\n"
                                                      "every = 1\n"
                                                      "hours = 10:00-20:00\n"
                                                      "\n"
                                                      "[Сломанный]\n"
                                                      "out = broken\n"
                                                      "music = bad.mp3\n"
                                                      "\n"
                                                      "[Север]\n"
                                                      "out = north\n"
                                                      "loose = 1\n"
                                                      "music = music/b.mp3\n"
                                                      "ad = ads/sale.wav\n"
                                                      "ad = ads/sale.wav | 2027-01-01 | |\n"
                                                      "every = 1\n");
        QVERIFY(!shops.isEmpty());
        // The fixed day decides the remarks: 2026-12-28 is inside the first shop's campaign but
        // three days before its end, and before the start of the third shop's second one.
        const Result result = run({"rotations", shops, "--date", "2026-12-28"});
        // Exit code 1 means the run took place but not every shop was built; a command line or
        // shops file that is refused gives 2, as refusals() checks.
        QVERIFY2(result.exitCode == 1,
                 qPrintable(QString("exit %1\n%2").arg(result.exitCode).arg(result.err)));

        // A shop's archive has fixed names; each rotation has its manifest beside it.
        QCOMPARE(test::entries(path("center")),
                 QStringList({".efir.tarvo-rotation.json", "efir.airplay.csv", "efir.airplay.html",
                              "efir.zip"}));
        // The failed shop leaves its folder empty, without a manifest or a partial file.
        QCOMPARE(test::entries(path("broken")), QStringList());
        // In a loose build each entry is a file of its own: a five-digit position, then the
        // source's full name with .mp3 added, so b.mp3 becomes 00001_b.mp3.mp3. The manifest here
        // carries no shop name, unlike the one beside an archive, and the undated commercial
        // appears once because the dated one is off that day.
        QCOMPARE(test::entries(path("north")),
                 QStringList({".tarvo-rotation.json", "00000_sale.wav.mp3", "00001_b.mp3.mp3",
                              "Север.airplay.csv", "Север.airplay.html", "Север.m3u8"}));
        // Standard output holds one path per line. Both lists are sorted before the comparison, so
        // the order of printing is left open.
        QStringList listed = result.out.split('\n', Qt::SkipEmptyParts);
        listed.sort();
        // The chain's report takes its name from the shops file: shops.ini gives shops.airplay.csv
        // and shops.airplay.html.
        QStringList made{path("shops.airplay.csv"), path("shops.airplay.html")};
        // The expected list is read from the folders themselves, less the manifests, which the
        // program writes but does not print.
        for (const QString shop : {"center", "north"})
            for (const QString& name : test::entries(path(shop)))
                if (!isRotationManifestName(name))
                    made << path(shop + "/" + name);
        made.sort();
        QCOMPARE(listed, made);

        // The summary: a header and one row per shop, in the file's order, each with the
        // count of its remarks; then the remarks, each named by its shop; then the count.
        const QStringList lines = result.err.split('\n');
        // indexOf with a regular expression needs the whole line to match and gives -1 if none
        // does. The lines below are addressed by their distance from this one, so a line added to
        // the summary shifts those that follow; value() gives an empty string past the end instead
        // of failing hard.
        const qsizetype header =
            lines.indexOf(QRegularExpression("^Магазин +Записей +Цикл +Замечаний +Итог$"));
        QVERIFY2(header >= 0, qPrintable(result.err));
        // Four entries: two tracks with a commercial to each, as the step is 1. The cycle may be 3
        // to 5 seconds, which leaves room for the small change in length that encoding brings. The
        // one remark is the campaign that ends soon.
        QVERIFY2(QRegularExpression("^Центр +4 +0:0[3-5] +1  собрано$")
                     .match(lines.value(header + 1))
                     .hasMatch(),
                 qPrintable(result.err));
        // A failed shop keeps its row, with 0 entries, a dash for the cycle and the failing step
        // as the result. The pattern has no end mark, so details may follow the step's name.
        QVERIFY2(QRegularExpression("^Сломанный +0 +— +0  перевод в MP3")
                     .match(lines.value(header + 2))
                     .hasMatch(),
                 qPrintable(result.err));
        // Two entries, the undated commercial and the single track. The one remark comes from the
        // second mention of the commercial, which starts only in 2027.
        QVERIFY2(QRegularExpression("^Север +2 +0:0[1-3] +1  собрано$")
                     .match(lines.value(header + 3))
                     .hasMatch(),
                 qPrintable(result.err));
        QCOMPARE(lines.value(header + 4), QString());
        QCOMPARE(lines.value(header + 5), QString("Замечания:"));
        // The campaign that ends within the week the rotation may be carried.
        QCOMPARE(lines.value(header + 6),
                 QString("  Центр: кампания «sale.wav» закончится 31.12.2026: ротация изменится"));
        // The commercial off for the day.
        QVERIFY2(lines.value(header + 7).startsWith("  Север: Ролик «sale.wav» не в эфире"),
                 qPrintable(result.err));
        // Only the start of this line and the year are compared here; the full wording is checked
        // below, where the notice appears with its dates.
        QVERIFY2(lines.value(header + 7).contains("2027"), qPrintable(result.err));
        QCOMPARE(lines.value(header + 8), QString());
        QCOMPARE(lines.value(header + 9), QString("Собрано магазинов: 2 из 3"));
        // This closing message comes apart from the summary's own count, and both must say 2 of 3.
        QVERIFY2(result.err.contains("tarvo-cli: Не все файлы обработаны. Готово: 2 из 3."),
                 qPrintable(result.err.right(1500)));
        // A notice says which shop it is about.
        QVERIFY2(result.err.contains("Север: Ролик «sale.wav» не в эфире 28.12.2026: кампания "
                                     "начнётся 01.01.2027"),
                 qPrintable(result.err));

        // The shop's campaign and hours reach its report: ISO dates for programs, the day,
        // the change; the page names the shop and the day as a person reads them.
        const QString csv = QString::fromUtf8(test::readAll(path("center/efir.airplay.csv")));
        // Rows end in CRLF, so the leading \r\n pins the match to the start of a row. The 2 agrees
        // with the summary: two of the shop's four entries are the commercial.
        QVERIFY2(csv.contains("\r\nsale.wav;2026-12-01;2026-12-31;2;"), qPrintable(csv));
        // The fields between this match and the one above are not compared as text; the plays per
        // day among them are read back through readAirplayCsv below.
        QVERIFY2(csv.contains(";2026-12-28;пн–вс;закончится 2026-12-31;" + path("ads/sale.wav") +
                              "\r\n"),
                 qPrintable(csv));
        const QString page = QString::fromUtf8(test::readAll(path("center/efir.airplay.html")));
        QVERIFY(page.contains("Магазин: <b>Центр</b>"));
        QVERIFY(page.contains("Дата: 28.12.2026"));
        QVERIFY(page.contains("Часы работы: 10:00–20:00"));
        QVERIFY(page.contains("кампания «sale.wav» закончится 31.12.2026: ротация изменится"));

        // The chain's report: the commercial in both shops, its total their sum.
        QList<ShopAirplayRow> centerRows;
        // These rows come from the shops' own reports, so the chain's totals are compared with
        // what was written to disk and not with figures fixed in the test.
        QList<ShopAirplayRow> northRows;
        QString problem;
        QVERIFY(
            readAirplayCsv(test::readAll(path("center/efir.airplay.csv")), centerRows, &problem));
        QVERIFY(
            readAirplayCsv(test::readAll(path("north/Север.airplay.csv")), northRows, &problem));
        // One row for the commercial, though it plays twice in the cycle: plays are counted within
        // a row.
        QCOMPARE(centerRows.size(), 1);
        // Both figures must be above zero, or the sum checked below could be met by zeros.
        QVERIFY(centerRows.first().playsPerDay > 0 && northRows.first().playsPerDay > 0);
        const QStringList chain =
            QString::fromUtf8(test::readAll(path("shops.airplay.csv")).mid(3)).split("\r\n");
        const QString sale = path("ads/sale.wav");
        // mid(1) leaves out the header. Each shop has its row, with empty dates where the
        // commercial had none, and the total row leaves the dates, days and cycle count empty
        // because they belong to single shops. For plays a and b the total must be a + b. The
        // last, empty string shows that the file ends in CRLF.
        QCOMPARE(
            chain.mid(1),
            QStringList({QString("sale.wav;Центр;2026-12-01;2026-12-31;пн–вс;2026-12-28;2;%1;%2")
                             .arg(centerRows.first().playsPerDay)
                             .arg(sale),
                         QString("sale.wav;Север;;;пн–вс;2026-12-28;1;%1;%2")
                             .arg(northRows.first().playsPerDay)
                             .arg(sale),
                         QString("sale.wav;Итого по сети;;;;2026-12-28;;%1;%2")
                             .arg(centerRows.first().playsPerDay + northRows.first().playsPerDay)
                             .arg(sale),
                         QString()}));
        const QString chainPage = QString::fromUtf8(test::readAll(path("shops.airplay.html")));
        // The failed shop adds nothing to the sums but is still named on the page with its reason,
        // so a reader can see that the total does not cover it.
        QVERIFY(chainPage.contains("«Сломанный»: перевод в MP3"));

        // The journal keeps what the summary said of each shop.
        const QString journal =
            QString::fromUtf8(test::readAll(path("home/.config/tarvotools/journal.log")));
        // The line breaks on both sides make this a whole line of the journal, not a part of a
        // longer one.
        QVERIFY2(journal.contains("\nЦентр: кампания «sale.wav» закончится 31.12.2026: ротация "
                                  "изменится\n"),
                 qPrintable(journal.right(2000)));
        QVERIFY(journal.contains("\nСломанный: перевод в MP3"));
        QVERIFY(journal.contains("\nСевер: собрано\n"));
    }

    // One commercial and four tracks, the step (5) longer than the music: the shop either
    // plays its four tracks after the commercial or, where the plan holds no music, is
    // refused with nothing written; never "собрано" over a loop of the commercial alone.
    void oneCommercialFourTracks()
    {
        // mkpath makes the parent folders too and succeeds if they exist, which mkdir does not.
        QVERIFY(QDir(m_root.path()).mkpath("four/music"));
        QVERIFY(QDir(m_root.path()).mkpath("four/out"));
        for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav"})
            QVERIFY(!test::makeTone(path(QString("four/music/") + name), 1, 44100, 1).isEmpty());
        // No step is given, and the home used here has no settings file, so the default of 5
        // applies: one more than the four tracks.
        const QString shops =
            writeShops("four/shops.ini", "[Один ролик]\nout = out\nloose = 1\nmusic = music\n"
                                         "ad = ../ads/sale.wav\n");
        const Result result = run({"rotations", shops, "--date", "2026-12-16"});
        const QStringList lines = result.err.split('\n');
        const qsizetype header = lines.indexOf(QRegularExpression("^Магазин +Записей .*"));
        QVERIFY2(header >= 0, qPrintable(result.err));
        const QString row = lines.value(header + 1);
        const QStringList files = test::entries(path("four/out"));
        // Both outcomes are accepted, and each has to be complete. Built means five entries, the
        // commercial first and then the four tracks in order; the filter leaves the playlist,
        // reports and manifest out of the comparison.
        if (result.exitCode == 0) {
            QVERIFY2(
                QRegularExpression("^Один ролик +5 +0:05 +\\d+  собрано$").match(row).hasMatch(),
                qPrintable(result.err));
            QCOMPARE(files.filter(QRegularExpression("^0000[0-4]_")),
                     QStringList({"00000_sale.wav.mp3", "00001_1.wav.mp3", "00002_2.wav.mp3",
                                  "00003_3.wav.mp3", "00004_4.wav.mp3"}));
        } else {
            // In the refused case nothing may remain: no file in the shop's folder and, as no shop
            // was built, no chain report either.
            QCOMPARE(result.exitCode, 1);
            QVERIFY2(QRegularExpression("^Один ролик +0 +— +0  в плане ротации нет музыки")
                         .match(row)
                         .hasMatch(),
                     qPrintable(result.err));
            QCOMPARE(files, QStringList());
            QVERIFY(!QFile::exists(path("four/shops.airplay.csv")));
        }
    }

    // The plain success: one shop without commercials, exit code 0, no remarks and a count of 1
    // out of 1. No date is passed, so nothing checked here may depend on the day.
    void everyShopBuilt()
    {
        // An earlier test builds into this same folder. It is made anew so that the old manifest
        // and files can't make this run find its work already done.
        QDir(path("north")).removeRecursively();
        QVERIFY(QDir(m_root.path()).mkdir("north"));
        const QString shops = writeShops("one.ini", "[Север]\nout = north\nloose = 1\n"
                                                    "music = music\n");
        // Seven paths are to be printed: two tracks and the playlist, the shop's two reports and
        // the chain's two. The manifest is written as well but not listed, so it does not count.
        const Result result = run({"rotations", shops});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // The shop's three files and its report beside them, the chain's report beside the
        // shops file.
        QCOMPARE(result.out.split('\n', Qt::SkipEmptyParts).size(), 7);
        QVERIFY2(result.err.contains(QRegularExpression("\nСевер +2 +0:0[1-3] +0  собрано\n")),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains("\nСобрано магазинов: 1 из 1\n"), qPrintable(result.err));
        QVERIFY(QFile::exists(path("one.airplay.csv")));
    }

    // What tarvo-cli rotation and a shop's section leave out comes from the settings file,
    // each key read as the window reads it into its control; what is given stays.
    void settingsDefaults_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QStringList>("given");    // "option=value" given
        // "option=" with nothing after it compares the value with an empty string, while the bare
        // name asks that the request hold no such key.
        QTest::addColumn<QStringList>("expected"); // "option=value"; "option" alone: not set
        // With no file at all the built-in defaults show: a commercial after every 5 tracks, no
        // gap between artists, the commercial first.
        QTest::newRow("no settings file")
            << QByteArray() << QStringList{}
            << QStringList{"every=5",  "every-minutes=", "artist-gap=0",
                           "start=ad", "level=mp3gain",  "hours=09:00-21:00"};
        QTest::newRow("the step") << QByteArray("[mixer]\ninterval=7\n") << QStringList{}
                                  << QStringList{"every=7", "every-minutes="};
        // An empty value counts as left out and gives the default 5, not 0.
        QTest::newRow("an empty step")
            << QByteArray("[mixer]\ninterval=\n") << QStringList{} << QStringList{"every=5"};
        QTest::newRow("the minutes rule")
            << QByteArray("[mixer]\nrule=minutes\nminutes=20\ninterval=7\n") << QStringList{}
            << QStringList{"every-minutes=20"};
        // The rule stays on minutes even when its number is empty; the number then falls back to
        // 15.
        QTest::newRow("the minutes rule, minutes empty")
            << QByteArray("[mixer]\nrule=minutes\nminutes=\n") << QStringList{}
            << QStringList{"every-minutes=15"};
        // The step and the minutes exclude each other. A step that is given wins over the minutes
        // rule of the file, and the minutes must then be absent, not just empty.
        QTest::newRow("the minutes rule, a step given")
            << QByteArray("[mixer]\nrule=minutes\nminutes=20\n") << QStringList{"every=3"}
            << QStringList{"every=3", "every-minutes"};
        // The same the other way round: given minutes keep the file's step of 7 out of the
        // request.
        QTest::newRow("the tracks rule, minutes given")
            << QByteArray("[mixer]\ninterval=7\n") << QStringList{"every-minutes=10"}
            << QStringList{"every-minutes=10", "every"};
        QTest::newRow("a step given") << QByteArray("[mixer]\ninterval=7\n")
                                      << QStringList{"every=3"} << QStringList{"every=3"};
        QTest::newRow("the artist gap")
            << QByteArray("[mixer]\nartistgap=2\n") << QStringList{} << QStringList{"artist-gap=2"};
        // Text that is not a number gives 0, the same as no setting.
        QTest::newRow("an artist gap that is no number")
            << QByteArray("[mixer]\nartistgap=два\n") << QStringList{}
            << QStringList{"artist-gap=0"};
        QTest::newRow("an artist gap given")
            << QByteArray("[mixer]\nartistgap=2\n") << QStringList{"artist-gap=4"}
            << QStringList{"artist-gap=4"};
        QTest::newRow("start with music")
            << QByteArray("[mixer]\nstart=music\n") << QStringList{} << QStringList{"start=music"};
        // An unknown word falls back to starting with the commercial.
        QTest::newRow("a start not understood")
            << QByteArray("[mixer]\nstart=rolic\n") << QStringList{} << QStringList{"start=ad"};
        QTest::newRow("a start given") << QByteArray("[mixer]\nstart=music\n")
                                       << QStringList{"start=ad"} << QStringList{"start=ad"};
        // The three targets are expected together with the lufs mode; the row without a file
        // expects mp3gain as the level.
        QTest::newRow("levelling to loudness targets")
            << QByteArray("[loudness]\nmode=lufs\nmusic=-16\ncommercial=-11\nceiling=-2\n")
            << QStringList{}
            << QStringList{"level=lufs", "music-lufs=-16", "ad-lufs=-11", "ceiling=-2"};
        QTest::newRow("opening hours") << QByteArray("[mixer]\nhours=10:00-20:00\n")
                                       << QStringList{} << QStringList{"hours=10:00-20:00"};
    }
    // Each row builds the request twice, once from options and once from a shop's section, and
    // holds both to the same expected list, so the two ways can't drift apart unnoticed.
    void settingsDefaults()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString file = home.filePath("tarvo-tool.cfg");
        // For an empty text no file is written, so that row loads from a path that does not exist.
        if (!settings.isEmpty()) {
            QFile written(file);
            QVERIFY(written.open(QIODevice::WriteOnly));
            QCOMPARE(written.write(settings), settings.size());
        }
        const AppSettings read = loadAppSettings(file, home.path() + "/");

        // tarvo-cli rotation, as its front fills the request.
        JobRequest cli;
        Shop shop;
        shop.name = "Центр";
        shop.outputDir = home.path();
        // The track needs to exist but not to be audio, since this test builds requests and
        // converts nothing.
        shop.music = {home.filePath("a.mp3")};
        QVERIFY(!test::makeText(shop.music.first()).isEmpty());
        // Maps an option's name to the Shop field that holds it, through pointers to members. A
        // new row that gives another option must have its field added here, or the value would
        // reach only the command-line request and the two would differ.
        const QHash<QString, QString Shop::*> sectionKeys{{"every", &Shop::every},
                                                          {"every-minutes", &Shop::everyMinutes},
                                                          {"artist-gap", &Shop::artistGap},
                                                          {"start", &Shop::start}};
        for (const QString& option : given) {
            // Everything after the first '=' is the value, so a value may itself contain that
            // sign.
            const QString name = option.section('=', 0, 0);
            const QString value = option.section('=', 1);
            cli.set(name, value);
            if (sectionKeys.contains(name))
                shop.*sectionKeys.value(name) = value;
        }
        const JobRequest rotation = withDefaults(rotationJob(), cli, read);
        // The same left out of a shop's section.
        QString problem;
        const JobRequest ofShop = shopRotationRequest(shop, {}, read, &problem);
        QCOMPARE(problem, QString());

        for (const QString& option : expected) {
            const QString name = option.section('=', 0, 0);
            for (const JobRequest& request : {rotation, ofShop}) {
                // An option without '=' is looked up in the stored values themselves, because
                // value() alone would not tell an empty entry from a missing one.
                if (!option.contains('='))
                    QVERIFY2(!request.values.contains(name), qPrintable(name));
                else
                    QCOMPARE(request.value(name), option.section('=', 1));
            }
        }
    }

    // The settings file's step and start reach what is built: the plan tarvo-cli rotation
    // prints, and the entries of a shop that names neither.
    void settingsReachTheBuild()
    {
        // This test has a home of its own, so that its settings file does not change the defaults
        // other tests rely on.
        QVERIFY(QDir(m_root.path()).mkpath("set/home/.config/tarvotools"));
        QVERIFY(QDir(m_root.path()).mkpath("set/tmp"));
        QVERIFY(QDir(m_root.path()).mkpath("set/out"));
        QFile settings(path("set/home/.config/tarvotools/tarvo-tool.cfg"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        QVERIFY(settings.write("[mixer]\ninterval=1\nstart=music\n") > 0);
        // The object lives to the end of the function, so the file has to be closed here;
        // otherwise the text could still be in the buffer when the program reads it.
        settings.close();
        const QProcessEnvironment environment =
            test::cliEnvironment(path("set/home"), path("set/tmp"));

        // Neither the step nor the start is passed, so the order can come only from the settings
        // file. Starting with music at a step of 1 gives track, commercial, track: a.wav,
        // sale.wav, b.mp3, marked M, R, M.
        const test::CliResult plan = test::runCli(
            {"rotation", "--plan", "--music", path("music/a.wav"), "--music", path("music/b.mp3"),
             "--ad", path("ads/sale.wav"), "--out-dir", path("set/out")},
            environment);
        QCOMPARE(plan.exitCode, 0);
        QCOMPARE(plan.out.split('\n', Qt::SkipEmptyParts),
                 QStringList({"00000 M " + path("music/a.wav"), "00001 R " + path("ads/sale.wav"),
                              "00002 M " + path("music/b.mp3")}));

        const QString shops = writeShops("set/shops.ini", "[Набережная]\nout = out\nloose = 1\n"
                                                          "music = ../music\n"
                                                          "ad = ../ads/sale.wav\n");
        const test::CliResult built = test::runCli({"rotations", shops}, environment);
        QVERIFY2(built.exitCode == 0, qPrintable(built.err));
        // The same three entries in the same order, now as converted files. The filter keeps only
        // the numbered ones.
        QCOMPARE(test::entries(path("set/out")).filter(QRegularExpression("^0000")),
                 QStringList({"00000_a.wav.mp3", "00001_sale.wav.mp3", "00002_b.mp3.mp3"}));
    }

    void shopNames_data()
    {
        QTest::addColumn<QByteArray>("section"); // the shop, into the folder "names"
        QTest::addColumn<QStringList>("made");
        QTest::addColumn<QString>("remark");
        // There is no name key here, so the section's title serves as the file name. The slash
        // becomes a hyphen, 5/2 to 5-2, while the remark keeps the title as written.
        QTest::newRow("an address with a slash")
            << QByteArray("[Ленина 5/2]\nout = names\nmusic = music\n")
            << QStringList{".Ленина 5-2.tarvo-rotation.json", "Ленина 5-2.airplay.csv",
                           "Ленина 5-2.airplay.html", "Ленина 5-2.zip"}
            << "Ленина 5/2: Имя «Ленина 5/2» не годится для имени файла";
        // The leading ../ is dropped and x remains, so the files stay in the shop's own folder.
        QTest::newRow("a name that leads out of the folder")
            << QByteArray("[Юг]\nout = names\nname = ../x\nmusic = music\n")
            << QStringList{".x.tarvo-rotation.json", "x.airplay.csv", "x.airplay.html", "x.zip"}
            << "Юг: Имя «../x» не годится для имени файла";
        // The leading dot goes, or the playlist and reports would be hidden files. The manifest of
        // a loose build does not contain the name and so stays the same.
        QTest::newRow("a hidden name, loose")
            << QByteArray("[Юг]\nout = names\nname = .скрытый\nloose = 1\nmusic = music/b.mp3\n")
            << QStringList{".tarvo-rotation.json", "00000_b.mp3.mp3", "скрытый.airplay.csv",
                           "скрытый.airplay.html", "скрытый.m3u8"}
            << "Юг: Имя «.скрытый» не годится для имени файла";
    }
    // A shop's name and its `name` give one file name inside its folder, said in the
    // shop's notices; nothing is written anywhere else.
    void shopNames()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, made);
        QFETCH(QString, remark);
        // All rows write to this folder, and the comparison below covers its whole content, so the
        // files of the row before must go.
        QDir(path("names")).removeRecursively();
        QVERIFY(QDir(m_root.path()).mkdir("names"));
        const QString shops = writeShops("names.ini", section);
        // Taken after the shops file is written and before the run, so whatever is new in the root
        // afterwards was made by the program.
        const QStringList around = test::entries(m_root.path());
        const Result result = run({"rotations", shops});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(test::entries(path("names")), made);
        QVERIFY2(result.err.contains(remark), qPrintable(result.err));
        // Beside the shops file only the chain's report.
        QStringList besideShops = around;
        besideShops << "names.airplay.csv"
                    << "names.airplay.html";
        // From the second row on the chain's report already exists from the row before and is in
        // the first list, so adding it again would count it twice.
        besideShops.removeDuplicates();
        besideShops.sort();
        QStringList found = test::entries(m_root.path());
        found.sort();
        QCOMPARE(found, besideShops);
    }

    // A folder that cannot be written is refused before any file is converted.
    void readOnlyFolderIsRefusedAtOnce()
    {
        QVERIFY(QDir(m_root.path()).mkpath("locked"));
        QVERIFY(QFile::setPermissions(path("locked"), QFile::ReadOwner | QFile::ExeOwner));
        // The Qt Test macros leave the function with a plain return when they fail or skip. The
        // guard gives the write permission back on each of these ways out, so the folder can be
        // cleaned up.
        const auto unlock = qScopeGuard([&] {
            QFile::setPermissions(path("locked"),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        // Permission bits do not stop root from writing. The probe tries it for real and skips the
        // test where the refusal could not happen.
        if (QFile probe(path("locked/probe")); probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QSKIP("the folder stays writable for this user (root)");
        }
        const Result result = run({"rotations", writeShops("locked.ini", "[Склад]\nout = locked\n"
                                                                         "music = music\n")});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains(QRegularExpression("\nСклад +0 +— +В папку .*locked нельзя "
                                                        "записать")),
                 qPrintable(result.err));
        // The absence of this progress text shows that the refusal came before work on a file
        // began.
        QVERIFY2(!result.err.contains("Работаю с файлом"), qPrintable(result.err));
    }

    // A second run over unchanged shops writes nothing: the same bytes, the same times.
    void unchangedShopsWriteNothing()
    {
        for (const char* folder : {"same-zip", "same-loose"}) {
            QDir(path(folder)).removeRecursively();
            QVERIFY(QDir(m_root.path()).mkdir(folder));
        }
        // The same music and commercial in both kinds of output, an archive and loose files, since
        // each has to recognise an unchanged state.
        const QString shops =
            writeShops("same.ini", "[Архив]\nout = same-zip\nmusic = music\n"
                                   "ad = ads/sale.wav\nevery = 1\n\n"
                                   "[Папка]\nout = same-loose\nloose = 1\n"
                                   "music = music\nad = ads/sale.wav\nevery = 1\n");
        Result result = run({"rotations", shops, "--date", "2026-12-16"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QMap<QString, QByteArray> sums;
        QStringList times;
        // Fills sums and times afresh at each call, which is why the first result is copied before
        // the second run.
        const auto look = [&] {
            sums.clear();
            times.clear();
            for (const QString folder : {"same-zip", "same-loose"}) {
                // The folder's own time is kept too: it changes when an entry is added, removed or
                // renamed, so even a temporary file that is gone again would show.
                times << QFileInfo(path(folder)).lastModified().toString(Qt::ISODateWithMs);
                for (const QString& name : test::entries(path(folder))) {
                    sums.insert(folder + "/" + name, test::readAll(path(folder + "/" + name)));
                    times << QFileInfo(path(folder + "/" + name))
                                 .lastModified()
                                 .toString(Qt::ISODateWithMs);
                }
            }
        };
        look();
        const QMap<QString, QByteArray> before = sums;
        const QStringList beforeTimes = times;
        // A different day, yet the same rotation, as no campaign here has dates. A shop must not
        // be rebuilt only because the date has moved on.
        result = run({"rotations", shops, "--date", "2026-12-17"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // Only the chain's report beside the shops file, which is of the day it runs.
        QCOMPARE(result.out, path("same.airplay.csv") + "\n" + path("same.airplay.html") + "\n");
        QVERIFY2(
            result.err.contains(QRegularExpression("\nАрхив +4 +0:0[3-5] +0 +без изменений\n")),
            qPrintable(result.err));
        QVERIFY2(
            result.err.contains(QRegularExpression("\nПапка +4 +0:0[3-5] +0 +без изменений\n")),
            qPrintable(result.err));
        look();
        QCOMPARE(sums, before);
        QCOMPARE(times, beforeTimes);
    }

    void refusals_data()
    {
        // "@/" in an argument stands for the temporary root, whose path is not known while the
        // rows are made; refusals() puts it in.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        QTest::newRow("no file") << QStringList{"rotations"} << "не указаны файлы";
        QTest::newRow("two files")
            << QStringList{"rotations", "@/one.ini", "@/empty.ini"} << "нужен один файл магазинов";
        QTest::newRow("a file that is not there")
            << QStringList{"rotations", "@/none.ini"} << "не удалось прочитать файл магазинов";
        // The date is real but in the day-first form; the option takes it as 2026-12-16.
        QTest::newRow("not a date") << QStringList{"rotations", "@/one.ini", "--date", "16.12.2026"}
                                    << "неверная дата: 16.12.2026";
        QTest::newRow("no shop in it")
            << QStringList{"rotations", "@/empty.ini"} << "в файле нет ни одного магазина";
        QTest::newRow("unknown option") << QStringList{"rotations", "@/one.ini", "--every", "3"}
                                        << "параметр --every не относится к команде rotations";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, err);
        QVERIFY(!writeShops("empty.ini", "; ничего\n").isEmpty());
        QVERIFY(
            !writeShops("one.ini", "[Север]\nout = north\nloose = 1\nmusic = music\n").isEmpty());
        // replaceInStrings changes the list in place and returns it. Arguments without the mark
        // pass through as they are.
        const Result result = run(arguments.replaceInStrings("@/", m_root.path() + "/"));
        // Code 2 sets a refused command apart from a run with failed shops, which ends with 1.
        // Standard output stays empty, so a script that reads paths from it gets none.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
        QCOMPARE(result.out, QString());
    }
};

// A main function with QCoreApplication only, so the tests need no display. The .moc file has to
// be included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRotations)
#include "tst_rotations.moc"
