// Archives assembled from the zip streams kept in prepared entries in place of their files:
// byte for byte what one zip run over the same files writes, cold and warm; a damaged
// stream never reaches an archive; without the cache the archive is zipped as it always was.
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/zip/zip_assembly.h"
#include "jobs/rotation/zip/zip_stream.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace tarvo;

namespace
{

bool zip(const QString& archive, const QStringList& files)
{
    QProcess run;
    run.start("zip", QStringList{"-q", "-1", "-D", "-j", archive} + files);
    return run.waitForFinished(60000) && run.exitStatus() == QProcess::NormalExit &&
           run.exitCode() == 0;
}

// An odd modification second an hour ago (DOS time rounds it), and an access time after it
// and after the change time that setting them gives (a relatime mount moves an access time
// that is not): reading the file then leaves its times as they are, whoever reads it first.
void settleTimes(const QString& file)
{
    const time_t now = ::time(nullptr);
    const struct timespec times[2] = {{now + 2, 0}, {(now - 3600) | 1, 0}};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0) == 0);
}

// Zip runs other than the version question.
QList<ToolRun> packingRuns(const test::RecordingRunner& runner)
{
    QList<ToolRun> runs = runner.runsOf("zip");
    runs.removeIf([](const ToolRun& run) { return run.arguments == QStringList{"-v"}; });
    return runs;
}

// How many files the zip runs packed, all told.
qsizetype filesZipped(const test::RecordingRunner& runner)
{
    qsizetype files = 0;
    for (const ToolRun& run : packingRuns(runner))
        files += run.arguments.size() - 4;
    return files;
}

// The files, the name of an unpacked archive to its bytes.
QMap<QString, QByteArray> unpack(const QString& archive, const QString& folder)
{
    QDir(folder).removeRecursively();
    QProcess process;
    process.start("unzip", {"-q", archive, "-d", folder});
    process.waitForFinished(60000);
    QMap<QString, QByteArray> files;
    for (const QString& name : test::entries(folder))
        files.insert(name, test::readAll(QDir(folder).filePath(name)));
    return files;
}

} // namespace

class TestZipStreams : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QByteArray m_mp3;
    int m_runs = 0;

    // A fresh folder of its own for each use.
    QString folder(const QString& name)
    {
        const QString path = m_root.filePath(name + QString::number(++m_runs));
        QDir().mkpath(path);
        return path;
    }

    bool pack(const QStringList& files, const QList<QByteArray>& keys, const QString& packed,
              PreparedCache& cache, test::RecordingRunner& runner)
    {
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        JobContext context(runner, progress, temp, 2);
        context.setCache(&cache);
        return packFromStreams(files, keys, packed, packed + ".work/", context);
    }

    // The prepared entries of the files with a key, as the rotation stores them before it
    // packs: a stream is kept in place of its entry's file.
    void keepEntries(PreparedCache& cache, const QStringList& files, const QList<QByteArray>& keys)
    {
        for (int k = 0; k < files.size(); ++k) {
            if (!keys.at(k).isEmpty())
                cache.store(keys.at(k), files.at(k),
                            PreparedFacts{MediaFacts{}, MediaFacts{}, true, {}, {}});
        }
    }

    // Files named as a rotation's, each "kind" of bytes, the playlist last (no key); the
    // same kind is the same entry (one key) wherever it stands.
    QStringList makeFiles(const QString& where, const QStringList& names, const QStringList& kinds,
                          QList<QByteArray>& keys)
    {
        QStringList files;
        keys.clear();
        for (int k = 0; k < names.size(); ++k) {
            QByteArray bytes;
            const QString kind = kinds.at(k);
            if (kind == "mp3")
                bytes = m_mp3;
            else if (kind == "text" || kind == "playlist")
                bytes = QByteArray("#EXTM3U\n#EXTINF:3,песня\n00000_песня.mp3\n").repeated(40);
            else if (kind == "tiny")
                bytes = "abc";
            else if (kind == "noise") {
                QRandomGenerator random(7);
                for (int at = 0; at < 60000; ++at)
                    bytes.append(char(random.bounded(256)));
            }
            files << QDir(where).filePath(names.at(k));
            QFile file(files.back());
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                return {};
            file.close();
            if (kind == "tiny")
                ::chmod(QFile::encodeName(files.back()).constData(), 0444);
            settleTimes(files.back());
            keys << (kind == "playlist"
                         ? QByteArray()
                         : QByteArray(kind.toLatin1().toHex()).leftJustified(64, '0'));
        }
        return files;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString tone =
            test::makeTone(m_root.filePath("tone.mp3"), 2, 44100, 1, {"-b:a", "192k"});
        QVERIFY(!tone.isEmpty());
        m_mp3 = test::readAll(tone);
    }

    // Cold (each entry zipped alone once and kept) and warm (taken from the cache, zip
    // only for the playlist), the archive is the one zip run's.
    void assembledArchiveIsZipsOwn_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("a commercial at two positions, Cyrillic names")
            << QStringList{"00000_ролик.wav.mp3", "00001_Песня с пробелом.mp3.mp3",
                           "00002_ролик.wav.mp3", "эфир.m3u8"}
            << QStringList{"mp3", "text", "mp3", "playlist"};
        QTest::newRow("stored: incompressible and tiny, read-only")
            << QStringList{"00000_noise.mp3.mp3", "00001_a.mp3.mp3", "playlist.m3u8"}
            << QStringList{"noise", "tiny", "playlist"};
        QTest::newRow("one entry")
            << QStringList{"00000_a.mp3.mp3", "efir.m3u8"} << QStringList{"mp3", "playlist"};
    }
    void assembledArchiveIsZipsOwn()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, kinds);
        const QString where = folder("files");
        QList<QByteArray> keys;
        const QStringList files = makeFiles(where, names, kinds, keys);
        QCOMPARE(files.size(), names.size());
        const QString whole = QDir(where).filePath("whole.zip");
        QVERIFY(zip(whole, files));
        PreparedCache cache(folder("cache"), 1 << 30);
        keepEntries(cache, files, keys);

        test::RecordingRunner cold;
        QVERIFY(pack(files, keys, whole + ".cold", cache, cold));
        QCOMPARE(test::readAll(whole + ".cold"), test::readAll(whole));
        const int entries = int(QSet<QString>(kinds.cbegin(), kinds.cend()).size());
        QCOMPARE(packingRuns(cold).size(), entries); // each entry once, the playlist once

        test::RecordingRunner warm;
        QVERIFY(pack(files, keys, whole + ".warm", cache, warm));
        QCOMPARE(test::readAll(whole + ".warm"), test::readAll(whole));
        QCOMPARE(packingRuns(warm).size(), 1);
        QCOMPARE(packingRuns(warm).first().arguments.last(), files.last());
    }

    // A kept stream damaged in its bytes is found while it is copied: nothing is left at
    // the archive's path (the build then zips as without the cache) and its entry is gone.
    // One whose frame or facts no longer hold together is zipped again.
    void damagedStreamIsNotDelivered_data()
    {
        QTest::addColumn<int>("fromEnd"); // where a byte is changed; 0: the file cut short
        QTest::addColumn<bool>("assembles");
        QTest::newRow("a byte of the stream") << -1 << false;
        QTest::newRow("cut short") << 0 << true;
        QTest::newRow("a byte of the hash") << 20 << false;
        QTest::newRow("the trailer's mark") << 3 << true;
    }
    void damagedStreamIsNotDelivered()
    {
        QFETCH(int, fromEnd);
        QFETCH(bool, assembles);
        const QString where = folder("damaged");
        QList<QByteArray> keys;
        const QStringList files =
            makeFiles(where, {"00000_a.mp3.mp3", "efir.m3u8"}, {"mp3", "playlist"}, keys);
        const QString whole = QDir(where).filePath("whole.zip");
        QVERIFY(zip(whole, files));
        const QString cacheFolder = folder("cache");
        PreparedCache cache(cacheFolder, 1 << 30);
        keepEntries(cache, files, keys);
        test::RecordingRunner cold;
        QVERIFY(pack(files, keys, whole + ".cold", cache, cold));

        const QStringList kept = QDir(cacheFolder).entryList({"*.entry"}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        const QString stream = QDir(cacheFolder).filePath(kept.first());
        QFile file(stream);
        QVERIFY(file.open(QIODevice::ReadWrite));
        if (fromEnd == 0) {
            QVERIFY(file.resize(file.size() - 7));
        } else {
            const qint64 at = fromEnd < 0 ? 100 : file.size() - fromEnd;
            QVERIFY(file.seek(at));
            char byte = 0;
            QVERIFY(file.getChar(&byte) && file.seek(at) && file.putChar(char(byte ^ 0x5A)));
        }
        file.close();

        test::RecordingRunner warm;
        const QString packed = whole + ".warm";
        QCOMPARE(pack(files, keys, packed, cache, warm), assembles);
        if (assembles) {
            QCOMPARE(test::readAll(packed), test::readAll(whole));
            QCOMPARE(packingRuns(warm).size(), 2); // the entry zipped again, and the playlist
        } else {
            QVERIFY(!QFile::exists(packed));
            QVERIFY(!QFile::exists(stream));
        }
    }

    // A kept stream of other bytes than the file's (an entry made anew since) is not taken.
    void streamOfOtherBytesIsNotTaken()
    {
        const QString where = folder("other");
        QList<QByteArray> keys;
        QStringList files =
            makeFiles(where, {"00000_a.mp3.mp3", "efir.m3u8"}, {"mp3", "playlist"}, keys);
        PreparedCache cache(folder("cache"), 1 << 30);
        keepEntries(cache, files, keys);
        test::RecordingRunner cold;
        QVERIFY(pack(files, keys, QDir(where).filePath("cold.zip"), cache, cold));

        QByteArray bytes = m_mp3;
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 1);
        QFile file(files.first());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        settleTimes(files.first());
        const QString whole = QDir(where).filePath("whole.zip");
        QVERIFY(zip(whole, files));
        test::RecordingRunner warm;
        QVERIFY(pack(files, keys, whole + ".warm", cache, warm));
        QCOMPARE(test::readAll(whole + ".warm"), test::readAll(whole));
        QCOMPARE(packingRuns(warm).size(), 2);
    }

    // The rotation itself: a second build under another name zips only its playlist, and
    // its archive holds the same files; with every kept entry (its stream) damaged the build
    // prepares and packs each file again, as a cold build; without the cache one zip run
    // packs it all.
    void rotationPacksFromKeptStreams()
    {
        const QString src = folder("src");
        const QStringList music{
            test::makeTone(QDir(src).filePath("Песня.wav"), 1, 44100, 2),
            test::makeTone(QDir(src).filePath("track.mp3"), 1, 48000, 1, {"-b:a", "128k"}),
        };
        const QStringList ads{test::makeTone(QDir(src).filePath("ad.flac"), 1, 22050, 1)};
        RotationPlan plan;
        buildRotationPlan(music, ads, true, 1, plan);
        const QString cacheFolder = folder("cache");
        PreparedCache cache(cacheFolder, 1 << 30);
        const auto build = [&](const QString& name, PreparedCache* kept,
                               test::RecordingRunner& runner) {
            RotationBuildOptions options;
            options.outputDir = folder("out");
            options.baseName = name;
            options.plan = plan.paths;
            options.types = plan.types;
            AppTemp temp(test::environmentWithTemp(m_root.path()));
            test::RecordingProgress progress;
            return runJob([&](JobContext& context) { return buildRotation(options, context); },
                          runner, progress, temp, 2, kept);
        };

        test::RecordingRunner cold;
        const JobReport first = build("shop", &cache, cold);
        QVERIFY2(first.succeeded(), qPrintable(describeReport(first).text));
        QMap<QString, QByteArray> files = unpack(first.files.first(), folder("unpacked"));
        // The numbered files, the playlist and the airplay report.
        QCOMPARE(files.size(), plan.paths.size() + 3);
        files.remove("shop.m3u8");
        files.remove("shop.airplay.csv");
        files.remove("shop.airplay.html");

        test::RecordingRunner warm;
        const JobReport again = build("other", &cache, warm);
        QVERIFY2(again.succeeded(), qPrintable(describeReport(again).text));
        QMap<QString, QByteArray> second = unpack(again.files.first(), folder("unpacked"));
        const QStringList extras{"other.m3u8", "other.airplay.csv", "other.airplay.html"};
        for (const QString& name : extras)
            QVERIFY(second.remove(name) == 1);
        QCOMPARE(second, files);
        // Only the playlist and the report are zipped, each alone; no numbered file.
        QCOMPARE(packingRuns(warm).size(), extras.size());
        for (const ToolRun& run : packingRuns(warm))
            QVERIFY(extras.contains(QFileInfo(run.arguments.last()).fileName()));

        for (const QString& name : QDir(cacheFolder).entryList({"*.entry"}, QDir::Files)) {
            QFile stream(QDir(cacheFolder).filePath(name));
            QVERIFY(stream.open(QIODevice::ReadWrite) && stream.seek(40) && stream.putChar('?'));
        }
        test::RecordingRunner damaged;
        const JobReport third = build("third", &cache, damaged);
        QVERIFY2(third.succeeded(), qPrintable(describeReport(third).text));
        QMap<QString, QByteArray> zipped = unpack(third.files.first(), folder("unpacked"));
        for (const QString& name :
             QStringList{"third.m3u8", "third.airplay.csv", "third.airplay.html"})
            QVERIFY(zipped.remove(name) == 1);
        QCOMPARE(zipped, files);
        QCOMPARE(third.cachedInputs, 0);
        // Each source's file zipped alone once, and the playlist and the report.
        QCOMPARE(filesZipped(damaged),
                 QSet<QString>(plan.paths.cbegin(), plan.paths.cend()).size() + 3);

        test::RecordingRunner off;
        const JobReport without = build("off", nullptr, off);
        QVERIFY2(without.succeeded(), qPrintable(describeReport(without).text));
        QCOMPARE(filesZipped(off), plan.paths.size() + 3);
        QCOMPARE(off.runsOf("zip").size(), packingRuns(off).size()); // no stream looked for
    }

    // zip's archives of anything but one file, as zip writes it to a file, are refused.
    void liftRefusesOtherArchives_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("cut");
        QTest::newRow("one file") << 1 << 0;
        QTest::newRow("two files") << 2 << 0;
        QTest::newRow("cut short") << 1 << 10;
    }
    void liftRefusesOtherArchives()
    {
        QFETCH(int, files);
        QFETCH(int, cut);
        const QString where = folder("lift");
        QList<QByteArray> keys;
        const QStringList made =
            makeFiles(where, {"00000_a.mp3.mp3", "00001_b.mp3.mp3"}, {"mp3", "text"}, keys);
        const QString archive = QDir(where).filePath("a.zip");
        QVERIFY(zip(archive, made.mid(0, files)));
        QVERIFY(QFile::resize(archive, QFileInfo(archive).size() - cut));
        LiftedZipEntry entry;
        QString error;
        const bool lifted = liftZipEntry(archive, entry, &error);
        QCOMPARE(lifted, files == 1 && cut == 0);
        QCOMPARE(error.isEmpty(), lifted);
        if (lifted) {
            QCOMPARE(entry.name, QByteArray("00000_a.mp3.mp3"));
            QCOMPARE(qint64(entry.stream.size), qint64(m_mp3.size()));
            QCOMPARE(zipStreamFromJson(zipStreamJson(entry.stream)), entry.stream);
        }
    }
};

QTEST_GUILESS_MAIN(TestZipStreams)
#include "tst_zip_streams.moc"
