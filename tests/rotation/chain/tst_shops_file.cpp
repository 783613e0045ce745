/*
 * Feeds shops text to the parser and checks what comes out, first as shops and then as the
 * rotation request built from one. The parsing table needs no files on disk: its paths are
 * compared as strings, with "/shops" as the folder that relative ones start from. The request test
 * works in a temporary folder instead, because turning a shop into a request lists the shop's
 * folders and reports a missing one. Both tests go through parseShopsText, so a change to the
 * format shows up in each.
 */
#include "jobs/rotation/chain/shops_file.h"
#include "jobs/rotation/chain/shops_run.h"
#include "support/job_fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// A shop in one line: "name | out | base | loose | music,... | ad~campaign,... | rule |
// problem" (a campaign as campaignField writes it; the rule as every/minutes/gap/hours).
QString shopLine(const Shop& shop)
{
    QStringList ads;
    // A commercial without a campaign still gets its separators: "/ads/always.mp3" comes out as
    // "/ads/always.mp3~||", so a dropped campaign differs from one that was read.
    for (const ShopCommercial& commercial : shop.commercials)
        ads << commercial.path + "~" + campaignField(commercial.campaign);
    // Empty fields stay in the join, which keeps each value at its own position. A shop with just
    // every = 4 gives "4////", one with every_minutes = 15 and no every starts its rule with
    // "/15", and a shop without a problem ends in " | ".
    return QStringList{
        shop.name,
        shop.outputDir,
        shop.baseName,
        shop.loose ? "loose" : "zip",
        shop.music.join(','),
        ads.join(','),
        QStringList{shop.every, shop.everyMinutes, shop.artistGap, shop.hours, shop.start}.join(
            '/'),
        shop.problem}
        .join(" | ");
}

} // namespace

class TestShopsFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with parsing() by the _data suffix and runs that slot once per row.
    void parsing_data()
    {
        // Column names and types have to match the QFETCH lines in parsing(), which look them up
        // by name.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fileProblem");
        // shopLine of each shop, or "name => " and the start of its problem.
        QTest::addColumn<QStringList>("shops");

        // The relative "extra/song.mp3" becomes "/shops/extra/song.mp3", "~" becomes the home
        // folder and the weekdays "1-5" become "1,2,3,4,5". The second shop also covers an
        // upper-case key and \r\n line ends, neither of which may leak into the values.
        QTest::newRow("two shops, repeated keys in order, relative and home paths")
            << "; the chain\n"
               "[Центр]\n"
               "out = /srv/out/center\n"
               "name = efir\n"
               "music = /lib/music\n"
               "music = extra/song.mp3\n"
               "ad = /ads/winter.mp3 | 2026-12-01 | 2026-12-31 | 1-5\n"
               "ad = /ads/always.mp3\n"
               "ad = /ads/late.mp3 | 2026-12-20 | |\n"
               "every_minutes = 15\n"
               "artist_gap = 3\n"
               "hours = 10:00-22:00\n"
               "start = music\n"
               "\n"
               "[Север]\r\n"
               "OUT = ~/north\r\n"
               "loose = 1\r\n"
               "music = /lib/music\r\n"
               "every = 4\r\n"
            << ""
            << QStringList{
                   "Центр | /srv/out/center | efir | zip | /lib/music,/shops/extra/song.mp3 | "
                   "/ads/winter.mp3~2026-12-01|2026-12-31|1,2,3,4,5,/ads/always.mp3~||,"
                   "/ads/late.mp3~2026-12-20|| | /15/3/10:00-22:00/music | ",
                   "Север | " + QDir::homePath() + "/north |  | loose | /lib/music |  | 4//// | "};
        // Each shop's fault is its own: the others are read as written.
        QTest::newRow("bad lines fail their shop only")
            << "[Плохая строка]\nout = /o\nmusic /lib\n"
               "[Неизвестный ключ]\nout = /o\nmusik = /lib\n"
               "[Без папки]\nmusic = /lib\n"
               "[Дважды]\nout = /o\nout = /p\nmusic = /lib\n"
               "[Плохая кампания]\nout = /o\nad = /a.mp3 | 2026-12-31 | 2026-12-01\n"
               "[Лишнее поле]\nout = /o\nad = /a.mp3 | | | 1-5 | x\n"
               "[Пустой путь]\nout = /o\nad = | 2026-12-01\n"
               "[loose?]\nout = /o\nloose = yes\nmusic = /lib\n"
               "[Пусто]\nout = /o\n"
               "[Два правила]\nout = /o\nmusic = /lib\nevery = 4\nevery_minutes = 15\n"
               "[Начало]\nout = /o\nmusic = /lib\nstart = rolic\n"
               "[Тишина]\nout = /o\nmusic = /lib\ntrim_silence = yes\n"
               "[Хороший]\nout = /o\nmusic = /lib\n"
               "[хороший]\nout = /p\nmusic = /lib\n"
            << ""
            << QStringList{"Плохая строка => строка не понята: «music /lib»",
                           "Неизвестный ключ => неизвестный ключ «musik»",
                           "Без папки => не указана папка",
                           "Дважды => ключ «out» указан больше одного раза",
                           "Плохая кампания => ad = /a.mp3 | 2026-12-31 | 2026-12-01: начало "
                           "кампании 2026-12-31 позже её конца 2026-12-01",
                           "Лишнее поле => ad = /a.mp3 | | | 1-5 | x: нужно ПУТЬ",
                           "Пустой путь => ad = | 2026-12-01: нужно ПУТЬ",
                           "loose? => loose = yes: нужно 1",
                           "Пусто => не указано ни music, ни ad",
                           "Два правила => every и every_minutes не сочетаются",
                           "Начало => start = rolic: нужно ad (начать с ролика) или music",
                           "Тишина => trim_silence = yes: неверная длина тишины по краям",
                           "Хороший | /o |  | zip | /lib |  | //// | ",
                           "хороший => магазин «хороший» уже описан выше"};
        // One folder, two rotations: the later shop is refused, not left to replace the first.
        QTest::newRow("shops sharing a folder")
            << "[Центр]\nout = /o\nmusic = /lib\n"
               "[Центр-2]\nout = /o/\nname = ЦЕНТР\nmusic = /lib\n"
               "[Север]\nout = /o\nname = north\nmusic = /lib\n"
               "[Юг]\nout = /o\nloose = 1\nmusic = /lib\n"
               "[Запад]\nout = /w\nloose = 1\nmusic = /lib\n"
               "[Восток]\nout = /w\nname = east\nmusic = /lib\n"
            << "" << QStringList{"Центр | /o |  | zip | /lib |  | //// | ",
                                 "Центр-2 => папка /o уже отдана магазину «Центр»",
                                 "Север | /o | north | zip | /lib |  | //// | ",
                                 "Юг => папка /o уже отдана магазину «Центр»",
                                 "Запад | /w |  | loose | /lib |  | //// | ",
                                 "Восток => папка /w уже отдана магазину «Запад»"};
        // Comments and blank lines are not a fault in themselves; the file is refused because no
        // section follows them.
        QTest::newRow("no shop") << "; nothing yet\n\n"
                                 << "в файле нет ни одного магазина" << QStringList{};
        // The section after the stray line is complete, yet no shop is expected: a line that
        // belongs to no shop refuses the whole file, unlike a bad line inside a section.
        QTest::newRow("keys before the first shop")
            << "out = /o\n[Центр]\nout = /o\nmusic = /lib\n"
            << "строки до первого магазина" << QStringList{};
    }
    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, fileProblem);
        QFETCH(QStringList, shops);
        const ShopsFile file = parseShopsText(text, "/shops");
        // An empty expectation needs its own branch, since startsWith("") holds for any text and
        // would let an unexpected problem pass.
        QVERIFY2(fileProblem.isEmpty() ? file.problem.isEmpty()
                                       : file.problem.startsWith(fileProblem),
                 qPrintable(file.problem));
        // QCOMPARE leaves the function on a mismatch, so the loop below can index both lists with
        // the same k.
        QCOMPARE(file.shops.size(), shops.size());
        for (int k = 0; k < shops.size(); ++k) {
            const Shop& shop = file.shops.at(k);
            // The arrow splits an expected fault into name and message: "Без папки => не указана
            // папка" gives the shop "Без папки" and the start of its problem. The name is compared
            // in full, so a refused shop must still be listed, at its place and under its own
            // name.
            if (shops.at(k).contains(" => ")) {
                QCOMPARE(shop.name, shops.at(k).section(" => ", 0, 0));
                // Comparing just the start lets a row stop at "нужно ПУТЬ" without repeating the
                // rest of the hint.
                QVERIFY2(shop.problem.startsWith(shops.at(k).section(" => ", 1)),
                         qPrintable(shop.problem));
            } else {
                // The whole line is compared, its last field included, so a shop that reads well
                // but carries a problem fails here.
                QCOMPARE(shopLine(shop), shops.at(k));
            }
        }
    }

    // A folder gives its audio files by name, nothing else; the request carries each
    // commercial's campaign beside it, the rule as given, the shop's name.
    void requestOfAShop()
    {
        // The folder and all that is made in it go away when root leaves scope, also after a
        // failed check.
        QTemporaryDir root;
        QDir folder(root.path());
        // QDir::mkdir makes one level at a time, so "music" has to come before "music/sub"; &&
        // keeps that order.
        QVERIFY(folder.mkdir("music") && folder.mkdir("music/sub") && folder.mkdir("ads"));
        // These are text files with borrowed names, so a file counts as audio here by its suffix,
        // whatever it holds. "a.WAV" checks that case does not matter; the note, the hidden file,
        // the one in the subfolder and the cover must all be left out.
        for (const char* name :
             {"music/b.mp3", "music/a.WAV", "music/notes.txt", "music/.hidden.mp3",
              "music/sub/c.mp3", "ads/x.flac", "ads/cover.jpg", "single.mp3"})
            QVERIFY(!test::makeText(folder.filePath(name)).isEmpty());
        const ShopsFile file = parseShopsText("[Центр]\nout = out\n"
                                              "music = music\nmusic = single.mp3\n"
                                              "ad = ads | 2026-12-01 | | 6-7\n"
                                              "every = 3\nhours = 08:00-20:00\n"
                                              "start = music\ntrim_silence = 0.5\n",
                                              root.path());
        // Guards first() below, which must not be called on an empty list.
        QCOMPARE(file.shops.size(), 1);
        QString problem;
        // 2026-12-19 is a Saturday, so it falls within the campaign: after its first day and on
        // one of the weekdays 6-7.
        const JobRequest request = shopRequest(file.shops.first(), "2026-12-19", &problem);
        QCOMPARE(problem, QString());
        // The music lines keep their order and a folder opens up in its own place, sorted by name:
        // a.WAV and b.mp3 from the first line, then single.mp3 from the second.
        QCOMPARE(request.all("music"),
                 QStringList({folder.filePath("music/a.WAV"), folder.filePath("music/b.mp3"),
                              folder.filePath("single.mp3")}));
        QCOMPARE(request.all("ad"), QStringList{folder.filePath("ads/x.flac")});
        // Campaigns pair with the ad files by position. The folder yields one file, so there is
        // one campaign; its missing end date is the gap between the two bars.
        QCOMPARE(request.all("ad-campaign"), QStringList{"2026-12-01||6,7"});
        QCOMPARE(request.value("out-dir"), folder.filePath("out"));
        // The section has no name line, so its heading serves as the name as well as the shop.
        QCOMPARE(request.value("name"), QString("Центр"));
        QCOMPARE(request.value("every"), QString("3"));
        // A rule the shop leaves out must be absent from the request, not present as an empty
        // value; value() could not tell these apart, hence contains().
        QVERIFY(!request.values.contains("every-minutes"));
        QCOMPARE(request.value("hours"), QString("08:00-20:00"));
        QCOMPARE(request.value("start"), QString("music"));
        QCOMPARE(request.value("trim-silence"), QString("0.5"));
        QCOMPARE(request.value("date"), QString("2026-12-19"));
        QCOMPARE(request.value("shop"), QString("Центр"));

        // A copy, so the good shop in file stays as parsed and the next case can start from it
        // too.
        Shop missing = file.shops.first();
        missing.music << folder.filePath("gone");
        // The problem was checked to be empty above, so the path found in it now comes from this
        // call.
        shopRequest(missing, {}, &problem);
        QVERIFY2(problem.contains(folder.filePath("gone")), qPrintable(problem));
        Shop silent = file.shops.first();
        // This folder exists by the time of the request but holds just a text file, which
        // separates "nothing to play" from "no such folder".
        silent.commercials = {{folder.filePath("ads/none"), {}}};
        QVERIFY(folder.mkdir("ads/none"));
        QVERIFY(!test::makeText(folder.filePath("ads/none/readme.txt")).isEmpty());
        // Cleared so that the missing folder's message cannot be taken for this call's.
        problem.clear();
        shopRequest(silent, {}, &problem);
        QVERIFY2(problem.contains("нет звуковых файлов"), qPrintable(problem));
    }
};

// Runs the slots under QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestShopsFile)
#include "tst_shops_file.moc"
