// The shops run's delivery into a shop's folder, run after run: replaced whole, or left as
// it was when the run stops, the drive fills or the process is killed in the middle; and
// nothing written when nothing changed.
#include "jobs/engine/prepared_cache.h"
#include "jobs/rotation/chain/rotation_replacement.h"
#include "jobs/rotation/chain/shops_run.h"
#include "services/file_io.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using namespace tarvo;

namespace
{

const QString UserFile = QStringLiteral("мой список.txt");

// What a test's hook does at the step it stops: nothing, stop the run, fail the step.
using Fault = std::function<int(ToolRunner& runner)>;

struct ShopsRun {
    JobReport report;
    QList<ShopResult> results;
};

// Every entry of the folder with the time it was last changed, the folder's own first.
QStringList times(const QString& folder)
{
    QStringList stamps{QFileInfo(folder).lastModified().toString(Qt::ISODateWithMs)};
    for (const QString& name : test::entries(folder))
        stamps << name + " " +
                      QFileInfo(QDir(folder).filePath(name))
                          .lastModified()
                          .toString(Qt::ISODateWithMs);
    return stamps;
}

} // namespace

class TestShopsDelivery : public QObject
{
    Q_OBJECT
    // In memory where the system has it: each replacement flushes its journal to the drive.
    QTemporaryDir m_root{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                             ? QStringLiteral("/dev/shm/tst_shops_delivery-XXXXXX")
                             : QDir::tempPath() + QStringLiteral("/tst_shops_delivery-XXXXXX")};

    QString path(const QString& name) const { return m_root.filePath(name); }

    QList<Shop> shops(const QString& text) const
    {
        return parseShopsText(text, m_root.path()).shops;
    }
    // A loose shop of the music folder and one commercial, with `more` music after it.
    QList<Shop> looseShop(const QString& folder, const QString& more = {}) const
    {
        return shops("[Север]\nout = " + folder + "\nloose = 1\nmusic = music\n" +
                     (more.isEmpty() ? QString() : "music = " + more + "\n") +
                     "ad = ads/sale.wav\nevery = 1\n");
    }

    // runShops over `shops` on the day, with a cache that makes a rerun cheap; `fault`,
    // when given, is done at the `at`-th step of kind `kind` of the replacement.
    ShopsRun run(const QList<Shop>& shops, ReplacementStep kind = ReplacementStep::Placed,
                 int at = 0, const Fault& fault = {}) const
    {
        ToolRunner runner;
        AppTemp temp(test::environmentWithTemp(path("tmp")));
        test::RecordingProgress progress;
        JobContext context(runner, progress, temp);
        PreparedCache cache(path("cache"), 256 * 1024 * 1024);
        context.setCache(&cache);
        int seen = 0;
        setReplacementHook([&](ReplacementStep step, const QString&) {
            return fault && step == kind && ++seen == at ? fault(runner) : 0;
        });
        ShopsRun made;
        made.report = runShops(shops, "2026-12-16", AppSettings{}, context, &made.results);
        setReplacementHook({});
        return made;
    }

    // The folder holds one whole loose rotation and the user's file: its manifest names
    // every file there as it left it, its playlist lists every numbered file there and
    // nothing else, and no staging folder is left.
    static void verifyOneWholeRotation(const QString& folder)
    {
        const std::optional<RotationManifest> manifest =
            readRotationManifest(QDir(folder).filePath(".tarvo-rotation.json"));
        QVERIFY(manifest);
        QStringList expected{".tarvo-rotation.json", UserFile};
        QStringList numbered;
        for (const RotationManifest::File& file : manifest->files) {
            expected << file.name;
            QCOMPARE(QFileInfo(QDir(folder).filePath(file.name)).size(), file.size);
            if (file.name.endsWith(".mp3"))
                numbered << file.name;
        }
        expected.sort();
        QStringList present = test::entries(folder);
        present.sort();
        QCOMPARE(present, expected);
        QStringList listed;
        for (const QByteArray& line :
             test::readAll(QDir(folder).filePath("Север.m3u8")).split('\n'))
            if (!line.isEmpty() && !line.startsWith('#'))
                listed << QString::fromUtf8(line);
        QCOMPARE(listed, numbered);
        QCOMPARE(int(numbered.size()), int(manifest->loop.size()));
    }

    // A shop's folder with its first rotation built and the user's file beside it.
    QString builtShop(const QString& folder) const
    {
        if (!QDir().mkpath(path(folder)) ||
            test::makeText(path(folder + "/" + UserFile), "моё").isEmpty())
            return {};
        const ShopsRun first = run(looseShop(folder));
        return first.results.value(0).built ? path(folder) : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        for (const char* folder : {"music", "ads", "more", "tmp"})
            QVERIFY(QDir(m_root.path()).mkdir(folder));
        QVERIFY(!test::makeTone(path("music/a.wav"), 0.5, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(path("music/b.mp3"), 0.5, 44100, 1, {"-b:a", "192k"}).isEmpty());
        QVERIFY(!test::makeTone(path("ads/sale.wav"), 0.5, 44100, 1).isEmpty());
        QVERIFY(!test::makeTone(path("more/c.wav"), 0.5, 22050, 1).isEmpty());
    }
    void cleanup() { setReplacementHook({}); }

    // Built, then the same again: nothing written, not even a time stamp; then with one
    // more track: the new rotation replaces the first whole, the user's file untouched.
    void looseShopAcrossRuns()
    {
        const QString folder = builtShop("north");
        QVERIFY(!folder.isEmpty());
        verifyOneWholeRotation(folder);
        const QMap<QString, QByteArray> first = test::checksums(folder);
        const QStringList firstTimes = times(folder);

        const ShopsRun again = run(looseShop("north"));
        QVERIFY(again.results.value(0).unchanged);
        QCOMPARE(again.results.value(0).result, QString("без изменений"));
        QCOMPARE(again.results.value(0).entries, 4);
        QVERIFY(again.report.succeeded());
        QVERIFY(again.report.files.isEmpty());
        QCOMPARE(test::checksums(folder), first);
        QCOMPARE(times(folder), firstTimes);
        // What is in place for the summary and the chain's report to read.
        const QStringList inPlace = shopRotationInPlace(folder, true, "Север");
        QCOMPARE(inPlace.size(), 7);
        QVERIFY(inPlace.contains(folder + "/Север.airplay.csv"));

        const ShopsRun longer = run(looseShop("north", "more/c.wav"));
        QVERIFY2(longer.results.value(0).built && !longer.results.value(0).unchanged,
                 qPrintable(longer.results.value(0).result));
        verifyOneWholeRotation(folder);
        const QMap<QString, QByteArray> second = test::checksums(folder);
        QCOMPARE(second.value(UserFile), first.value(UserFile));
        QVERIFY(second.contains("00005_c.wav.mp3") && !first.contains("00005_c.wav.mp3"));
        QCOMPARE(longer.report.files.size(), 9); // six entries, the playlist, the report
    }

    void faultKeepsThePreviousRotation_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("fault");
        const int placed = int(ReplacementStep::Placed);
        const int move = int(ReplacementStep::Move);
        QTest::newRow("stopped mid-delivery") << placed << 3 << "stop";
        // The fifth move places the first file the previous rotation did not have.
        QTest::newRow("stopped mid-swap") << move << 6 << "stop";
        QTest::newRow("disk full mid-delivery") << placed << 3 << "full";
        QTest::newRow("disk full writing the journal")
            << int(ReplacementStep::Journal) << 1 << "full";
        // The journal written and five of the moves made when the process dies.
        QTest::newRow("killed mid-swap") << move << 6 << "kill";
    }
    // The second run (one track more) ends at a step in the middle: the folder holds the
    // first rotation, whole, byte for byte (a kill leaves it mixed until the next run into
    // the folder sweeps it back); a run after that builds the new one whole.
    void faultKeepsThePreviousRotation()
    {
        QFETCH(int, kind);
        QFETCH(int, at);
        QFETCH(QString, fault);
        const QString name = QString("shop-%1").arg(QTest::currentDataTag()).replace(' ', '-');
        const QString folder = builtShop(name);
        QVERIFY(!folder.isEmpty());
        const QMap<QString, QByteArray> before = test::checksums(folder);

        const ShopsRun stopped =
            run(looseShop(name, "more/c.wav"), ReplacementStep(kind), at, [&](ToolRunner& runner) {
                if (fault == "stop")
                    runner.cancel();
                return fault == "full" ? ENOSPC : fault == "kill" ? ReplacementVanishes : 0;
            });
        const ShopResult& result = stopped.results.value(0);
        QVERIFY2(!result.built, qPrintable(result.result));
        if (fault == "kill") {
            QVERIFY(test::checksums(folder) != before); // mid-swap: not yet put right
            QCOMPARE(recoverRotationFolder(folder), 1);
        } else {
            QVERIFY2(result.remarks.contains(
                         "Новая ротация не собрана: прошлая ротация оставлена на месте"),
                     qPrintable(result.remarks.join('\n')));
            QCOMPARE(fault == "stop", stopped.report.cancelled);
            if (fault == "full")
                QVERIFY2(result.result.contains(systemErrorText(ENOSPC)),
                         qPrintable(result.result));
        }
        QCOMPARE(test::checksums(folder), before);
        verifyOneWholeRotation(folder);

        const ShopsRun after = run(looseShop(name, "more/c.wav"));
        QVERIFY2(after.results.value(0).built, qPrintable(after.results.value(0).result));
        verifyOneWholeRotation(folder);
        QVERIFY(test::checksums(folder).contains("00005_c.wav.mp3"));
    }

    // An archive shop keeps fixed names: each run replaces the archive and its report
    // together, the previous one kept once beside them, no stamped archives gathering.
    void archiveShopKeepsThePreviousOnce()
    {
        QVERIFY(QDir().mkpath(path("center")));
        const auto text = [](const QString& every) {
            return "[Центр]\nout = center\nname = efir\nmusic = music\nad = ads/sale.wav\nevery "
                   "= " +
                   every + "\n";
        };
        QVERIFY(run(shops(text("1"))).results.value(0).built);
        const QByteArray firstArchive = test::readAll(path("center/efir.zip"));
        QVERIFY(run(shops(text("1") + "music = more/c.wav\n")).results.value(0).built);
        QVERIFY(test::readAll(path("center/efir.zip")) != firstArchive);
        QCOMPARE(test::readAll(path("center/efir.прошлая.zip")), firstArchive);
        const QByteArray secondArchive = test::readAll(path("center/efir.zip"));
        QVERIFY(run(shops(text("2"))).results.value(0).built);
        QCOMPARE(test::readAll(path("center/efir.прошлая.zip")), secondArchive);
        QCOMPARE(test::entries(path("center")),
                 QStringList({".efir.tarvo-rotation.json", "efir.airplay.csv", "efir.airplay.html",
                              "efir.zip", "efir.прошлая.airplay.csv", "efir.прошлая.airplay.html",
                              "efir.прошлая.zip"}));
    }
};

QTEST_GUILESS_MAIN(TestShopsDelivery)
#include "tst_shops_delivery.moc"
