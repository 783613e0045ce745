#include "support/cli_run.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

// tarvo-cli rotations: every shop of the file in one run.
class TestRotations : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    QString path(const QString& name) const { return m_root.filePath(name); }

    using Result = test::CliResult;
    Result run(const QStringList& arguments) const
    {
        return test::runCli(arguments, test::cliEnvironment(path("home"), path("tmp")));
    }

    QString writeShops(const QString& name, const QByteArray& text) const
    {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            return {};
        return file.fileName();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        for (const char* folder : {"home", "tmp", "music", "ads", "center", "north", "broken"})
            QVERIFY(QDir(m_root.path()).mkdir(folder));
        QVERIFY(!test::makeTone(path("music/a.wav"), 1, 44100, 2).isEmpty());
        QVERIFY(!test::makeTone(path("music/b.mp3"), 1, 48000, 1).isEmpty());
        QVERIFY(!test::makeTone(path("ads/sale.wav"), 1, 44100, 1).isEmpty());
        QVERIFY(!test::makeText(path("bad.mp3")).isEmpty());
    }

    // Three shops, the middle one failing: the others are built all the same, the table
    // names each, and the run says it did not build everything.
    void aFailingShopDoesNotStopTheOthers()
    {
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
        const Result result = run({"rotations", shops, "--date", "2026-12-16"});
        QVERIFY2(result.exitCode == 1,
                 qPrintable(QString("exit %1\n%2").arg(result.exitCode).arg(result.err)));

        QStringList center = test::entries(path("center"));
        QCOMPARE(center.size(), 3);
        QCOMPARE(center.mid(0, 2), QStringList({"efir.airplay.csv", "efir.airplay.html"}));
        QVERIFY(QRegularExpression("^efir_\\d{14}\\.zip$").match(center.last()).hasMatch());
        QCOMPARE(test::entries(path("broken")), QStringList());
        QCOMPARE(test::entries(path("north")),
                 QStringList({"00000_sale.wav.mp3", "00001_b.mp3.mp3", "Север.airplay.csv",
                              "Север.airplay.html", "Север.m3u8"}));
        QStringList listed = result.out.split('\n', Qt::SkipEmptyParts);
        listed.sort();
        QStringList made;
        for (const QString shop : {"center", "north"})
            for (const QString& name : test::entries(path(shop)))
                made << path(shop + "/" + name);
        made.sort();
        QCOMPARE(listed, made);

        // The summary: a header and one row per shop, in the file's order.
        const QStringList lines = result.err.split('\n');
        const qsizetype header =
            lines.indexOf(QRegularExpression("^Магазин +Записей +Цикл +Итог$"));
        QVERIFY2(header >= 0, qPrintable(result.err));
        QVERIFY2(QRegularExpression("^Центр +4 +0:0[3-5] +собрано$")
                     .match(lines.value(header + 1))
                     .hasMatch(),
                 qPrintable(result.err));
        QVERIFY2(QRegularExpression("^Сломанный +0 +— +перевод в MP3")
                     .match(lines.value(header + 2))
                     .hasMatch(),
                 qPrintable(result.err));
        QVERIFY2(QRegularExpression("^Север +2 +0:0[1-3] +собрано$")
                     .match(lines.value(header + 3))
                     .hasMatch(),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains("tarvo-cli: Не все файлы обработаны. Готово: 2 из 3."),
                 qPrintable(result.err.right(1500)));
        // A notice says which shop it is about.
        QVERIFY2(result.err.contains("Север: Ролик «sale.wav» не в эфире 16.12.2026: кампания "
                                     "начнётся 01.01.2027"),
                 qPrintable(result.err));

        // The shop's campaign and hours reach its report; the page names the shop and the day.
        const QString csv = QString::fromUtf8(test::readAll(path("center/efir.airplay.csv")));
        QVERIFY2(csv.contains("\r\nsale.wav;2026-12-01;2026-12-31;2;"), qPrintable(csv));
        const QString page = QString::fromUtf8(test::readAll(path("center/efir.airplay.html")));
        QVERIFY(page.contains("Магазин: <b>Центр</b>"));
        QVERIFY(page.contains("Дата: 2026-12-16"));
        QVERIFY(page.contains("Часы работы: 10:00–20:00"));
    }

    void everyShopBuilt()
    {
        QDir(path("north")).removeRecursively();
        QVERIFY(QDir(m_root.path()).mkdir("north"));
        const QString shops = writeShops("one.ini", "[Север]\nout = north\nloose = 1\n"
                                                    "music = music\n");
        const Result result = run({"rotations", shops});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out.split('\n', Qt::SkipEmptyParts).size(), 5);
        QVERIFY2(result.err.contains(QRegularExpression("\nСевер +2 +0:0[1-3] +собрано\n")),
                 qPrintable(result.err));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("err");
        QTest::newRow("no file") << QStringList{"rotations"} << "не указаны файлы";
        QTest::newRow("two files")
            << QStringList{"rotations", "@/one.ini", "@/empty.ini"} << "нужен один файл магазинов";
        QTest::newRow("a file that is not there")
            << QStringList{"rotations", "@/none.ini"} << "не удалось прочитать файл магазинов";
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
        const Result result = run(arguments.replaceInStrings("@/", m_root.path() + "/"));
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
        QCOMPARE(result.out, QString());
    }
};

QTEST_GUILESS_MAIN(TestRotations)
#include "tst_rotations.moc"
