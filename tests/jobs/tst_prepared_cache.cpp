/*
 * Checks that the cache of prepared files changes how much work a job does but not what the job
 * makes. Small builders turn the shared sources into pipelines for four jobs; run executes one
 * with a given cache, or none, and the outputs are compared as maps from name to bytes. A typical
 * test fills a cache with a cold run, alters the stored entries on disk, and expects the next run
 * to notice, prepare the source again and produce the same bytes. Other tests call store, fetch,
 * trim and key directly. Cache folders are named per test or row so that one does not warm
 * another.
 */
#include "jobs/common/prepared_form.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/join_mp4/join_mp4.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_plan.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <future>
#include <sys/stat.h>

using namespace tarvo;

namespace
{

// What a checked entry keeps, with its prepared file's length.
PreparedFacts checkedFacts(double seconds)
{
    // Only the length varies between callers. It is a value that can be compared after a fetch, to
    // show that the facts were stored with the bytes.
    PreparedFacts facts{MediaFacts{}, MediaFacts{}, true, {}, {}};
    facts.prepared.length.seconds = seconds;
    return facts;
}

// What a job made, name to bytes; an archive by what it holds.
QMap<QString, QByteArray> madeBytes(const JobReport& report, const QString& scratch)
{
    QMap<QString, QByteArray> made;
    for (const QString& file : report.files) {
        // An archive is opened and its members compared by name and content, so details of the zip
        // container itself do not count as a difference.
        if (!file.endsWith(".zip")) {
            made.insert(QFileInfo(file).fileName(), test::readAll(file));
            continue;
        }
        // Callers reuse one scratch folder for several reports. Emptying it first keeps a member
        // of an earlier archive from filling in for one that is absent from this one.
        QDir(scratch).removeRecursively();
        QProcess unzip;
        unzip.start("unzip", {"-q", file, "-d", scratch});
        unzip.waitForFinished(30000);
        for (const QString& name : test::entries(scratch))
            made.insert(name, test::readAll(QDir(scratch).filePath(name)));
    }
    return made;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed check returns from this helper only: the test is marked as failed, but its caller
    // carries on with the next line.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The process's peak resident memory so far (VmHWM).
qint64 peakKibibytes()
{
    // This file exists on Linux only; elsewhere the open fails and the result is -1.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Skips the six characters of the label and takes the first word of the rest, so "VmHWM:
        // 5120 kB" yields 5120.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A file's digest, read a piece at a time.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes straight from the device, which keeps a large file out of memory. An unreadable file
    // gives an empty digest.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

class TestPreparedCache : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_src;
    QStringList m_music;
    QStringList m_ads;
    QString m_video;
    int m_out = 0;

    QString src(const QString& name) const { return QDir(m_src).filePath(name); }
    QString freshOut()
    {
        // The counter is raised before use, so the folders are out1, out2 and so on. A new one per
        // run keeps the files of earlier runs out of the next.
        const QString out = m_root.filePath(QString("out%1").arg(++m_out));
        QDir().mkpath(out);
        return out;
    }
    QString cacheFolder(const QString& name) const { return m_root.filePath("cache-" + name); }

    JobReport run(const JobPipeline& pipeline, PreparedCache* cache,
                  test::RecordingRunner* recording = nullptr)
    {
        test::RecordingRunner own;
        // Uses the caller's runner when the test wants to inspect the tool runs, and a throwaway
        // one otherwise.
        test::RecordingRunner& runner = recording ? *recording : own;
        // Declared before temp so that it outlives it. Both are gone when run returns, so later
        // checks can read only what the job put in its output folder.
        QTemporaryDir tempRoot;
        AppTemp temp(test::environmentWithTemp(tempRoot.path()));
        test::RecordingProgress progress;
        return runJob(pipeline, runner, progress, temp, 0, cache);
    }

    JobPipeline rotation(const QString& out)
    {
        RotationPlan plan;
        buildRotationPlan(m_music, m_ads, true, 1, plan);
        RotationBuildOptions options;
        options.outputDir = out;
        options.baseName = "efir";
        options.plan = plan.paths;
        options.types = plan.types;
        // The options are captured by value because the pipeline is run after this function has
        // returned, possibly on another thread.
        return [options](JobContext& context) { return buildRotation(options, context); };
    }
    JobPipeline join(const QString& out)
    {
        JoinMp3Options options;
        options.outputDir = out;
        options.baseName = "joined";
        options.pause = "0.5";
        options.sources = m_music;
        // A fixed time keeps the clock out of runs whose outputs are compared byte for byte.
        options.stamp = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
        return [options](JobContext& context) { return Convert(options, context); };
    }
    JobPipeline jingle(const QString& out)
    {
        JingleOptions options;
        // The roles are turned round here: the ad serves as the jingle and the music files as the
        // commercials, so two inputs are prepared for this job.
        options.jingleFile = m_ads.first();
        options.outputDir = out;
        options.commercials = m_music;
        return [options](JobContext& context) { return Jingle_Convert(options, context); };
    }
    JobPipeline joinMp4(const QString& out)
    {
        JoinMp4Options options;
        options.outputDir = out;
        options.baseName = "film";
        options.sources = {m_video};
        options.stamp = QDateTime(QDate(2026, 12, 15), QTime(9, 0));
        return [options](JobContext& context) { return ConvertMP4(options, context); };
    }
    JobPipeline pipelineOf(const QString& job, const QString& out)
    {
        // Any name other than the first three, "join-mp4" included, falls through to the MP4 join.
        return job == "rotation" ? rotation(out)
               : job == "join"   ? join(out)
               : job == "jingle" ? jingle(out)
                                 : joinMp4(out);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkdir("src"));
        m_src = m_root.filePath("src");
        // The music sources must differ in content, since equal bytes would share one key.
        // damagedEntries counts on one entry for each of them and needs a second one to swap in.
        m_music = QStringList{
            test::makeTone(src("Песня один.wav"), 1, 48000, 2),
            test::makeTone(src("common.mp3"), 1, 44100, 1, {"-b:a", "192k"}),
        };
        m_ads = QStringList{test::makeTone(src("ad.flac"), 1, 22050, 1)};
        m_video = test::makeFlatVideo(src("clip.mp4"), 1);
    }

    // The same files, byte for byte, whether the cache is off, cold or warm; warm, every
    // input comes from it and no conversion runs.
    void outputsAreTheSameWithAndWithout_data()
    {
        QTest::addColumn<QString>("job");
        QTest::newRow("rotation") << "rotation";
        QTest::newRow("join") << "join";
        QTest::newRow("jingle") << "jingle";
        QTest::newRow("MP4 join") << "join-mp4";
    }
    void outputsAreTheSameWithAndWithout()
    {
        QFETCH(QString, job);
        // The folder belongs to this row alone, so the first cached run is sure to start cold. The
        // cap of 1 << 30 bytes, 1 GiB, is far above these short files, so nothing is evicted in
        // between.
        PreparedCache cache(cacheFolder(job), 1 << 30);
        // The order is fixed: the run without a cache sets the reference, the cold one fills the
        // cache, and the warm one, with its tools recorded, draws on it.
        const JobReport off = run(pipelineOf(job, freshOut()), nullptr);
        const JobReport cold = run(pipelineOf(job, freshOut()), &cache);
        test::RecordingRunner warmRuns;
        const JobReport warm = run(pipelineOf(job, freshOut()), &cache, &warmRuns);
        for (const JobReport* report : {&off, &cold, &warm})
            QVERIFY2(report->succeeded(), qPrintable(describeReport(*report).details));

        const QMap<QString, QByteArray> expected = madeBytes(off, m_root.filePath("unzip"));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(madeBytes(cold, m_root.filePath("unzip")), expected);
        QCOMPARE(madeBytes(warm, m_root.filePath("unzip")), expected);

        // Without a cache the counter of prepared inputs stays at zero. The cold run must find
        // nothing, which also shows that no two of its inputs were mistaken for each other.
        QCOMPARE(off.preparedInputs, 0);
        QCOMPARE(cold.cachedInputs, 0);
        // Checked on its own because the equality below would also hold as 0 == 0 if the cache had
        // not been used.
        QVERIFY(warm.preparedInputs > 0);
        QCOMPARE(warm.cachedInputs, warm.preparedInputs);
        QVERIFY2(describeReport(warm).text.contains(
                     cacheHitsText(warm.cachedInputs, warm.preparedInputs)),
                 qPrintable(describeReport(warm).text));
        // Only the join of the prepared forms is left for ffmpeg: no source is read again.
        for (const ToolRun& ffmpeg : warmRuns.runsOf("ffmpeg")) {
            for (const QString& source : m_music + m_ads + QStringList{m_video})
                QVERIFY2(!ffmpeg.arguments.contains(source),
                         qPrintable(ffmpeg.arguments.join(' ')));
        }
    }

    // The key follows the bytes, the recipe and the tools, not the name.
    void keys_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("same");
        QTest::newRow("one byte of the source") << "byte" << false;
        QTest::newRow("another levelling mark") << "gain" << false;
        QTest::newRow("another ffmpeg version") << "version" << false;
        QTest::newRow("the source renamed and moved") << "move" << true;
    }
    void keys()
    {
        QFETCH(QString, change);
        QFETCH(bool, same);
        const QString original = src("common.mp3");
        const QString copy = m_root.filePath(QString("key-%1.mp3").arg(change));
        // Works on a copy named after the row, so changing or moving it leaves common.mp3 intact
        // for the other tests.
        QVERIFY(QFile::copy(original, copy));
        const QString recipe = levelledMp3Recipe("6");
        ToolRunner runner;
        // A temporary cache object is enough, as the key is computed from the file, the recipe and
        // the tools; no entry has to be stored. The runner is passed in to find the tools'
        // versions.
        const QByteArray before =
            PreparedCache(cacheFolder("keys"), 1 << 20).key(copy, recipe, runner);
        QVERIFY(!before.isEmpty());

        QString source = copy;
        QString otherRecipe = recipe;
        const QByteArray path = qgetenv("PATH");
        if (change == "byte") {
            QByteArray bytes = test::readAll(copy);
            // XOR with 1 is certain to change the byte, whatever it held, and keeps the file's
            // size, so a key built from size and name would not notice.
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 1);
            writeBytes(copy, bytes);
        } else if (change == "gain") {
            otherRecipe = levelledMp3Recipe("3");
        } else if (change == "version") {
            // Puts a script called ffmpeg in a folder searched before the real one. It only prints
            // a version line, which is all that is to differ in this row.
            const QString bin = m_root.filePath("other-ffmpeg");
            QDir().mkpath(bin);
            writeBytes(bin + "/ffmpeg", "#!/bin/sh\necho 'ffmpeg version 99.0'\n");
            // A newly written file has no execute bit, and without one the PATH search would pass
            // over the script and find the real ffmpeg.
            QFile(bin + "/ffmpeg").setPermissions(QFile::ReadOwner | QFile::ExeOwner);
            qputenv("PATH", bin.toUtf8() + ":" + path);
        } else {
            QDir().mkpath(m_root.filePath("elsewhere"));
            source = m_root.filePath("elsewhere/другое имя.mp3");
            QVERIFY(QFile::rename(copy, source));
        }
        ToolRunner laterRunner; // a later run finds the tools anew
        const QByteArray after =
            PreparedCache(cacheFolder("keys"), 1 << 20).key(source, otherRecipe, laterRunner);
        // Restored before the comparison, because a failed QCOMPARE returns at once and the later
        // tests would then run the fake ffmpeg.
        qputenv("PATH", path);
        QCOMPARE(after == before, same);
    }

    // An entry that is not what was stored is removed and never used: the source is
    // prepared again and the job's output is still right.
    void damagedEntries_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("bytes flipped") << "flip";
        QTest::newRow("replaced by a link") << "link";
        // Whole by its own hash, but another source's: the wrong sound at that place.
        QTest::newRow("another source's entry") << "swap";
    }
    void damagedEntries()
    {
        QFETCH(QString, damage);
        const QString folder = cacheFolder("damage-" + damage);
        PreparedCache cache(folder, 1 << 30);
        const JobReport cold = run(join(freshOut()), &cache);
        QVERIFY(cold.succeeded());
        const QMap<QString, QByteArray> expected = madeBytes(cold, m_root.filePath("unzip"));
        const QStringList entries = QDir(folder).entryList({"*.entry"}, QDir::Files);
        // One entry per source is the basis for the arithmetic below: damaging one leaves
        // m_music.size() - 1 hits.
        QCOMPARE(entries.size(), m_music.size());
        const QString entry = QDir(folder).filePath(entries.first());
        const QString elsewhere = m_root.filePath("not-the-cache-" + damage);
        QByteArray bytes = test::readAll(entry);
        if (damage == "truncate") {
            writeBytes(entry, bytes.left(bytes.size() / 2));
        } else if (damage == "flip") {
            // The size stays the same, so this damage can be noticed only by looking at the
            // content.
            bytes[100] = char(bytes[100] ^ 0x55);
            writeBytes(entry, bytes);
        } else if (damage == "swap") {
            // The second entry is copied over the first and stays in its own place, so one key is
            // wrong and the other still hits.
            writeBytes(entry, test::readAll(QDir(folder).filePath(entries.at(1))));
        } else {
            // The link leads to a faithful copy of the entry, so its bytes would pass a check. It
            // has to be refused for being a link.
            writeBytes(elsewhere, bytes);
            QVERIFY(QFile::remove(entry));
            QVERIFY(QFile::link(elsewhere, entry));
        }

        const JobReport warm = run(join(freshOut()), &cache);
        QVERIFY(warm.succeeded());
        // With two sources this is one hit: the damaged entry is prepared again while its
        // neighbour is still used.
        QCOMPARE(warm.cachedInputs, m_music.size() - 1);
        QCOMPARE(madeBytes(warm, m_root.filePath("unzip")), expected);
        // Said once, in the job's notices (stderr, the window's details).
        QCOMPARE(warm.notices.filter("кэш: запись повреждена, подготовлено заново").size(), 1);
        // Stored anew, a real entry; whatever a link pointed at is left alone.
        QVERIFY(!QFileInfo(entry).isSymLink());
        // isFile follows links and would be true for one as well, which is why the link is ruled
        // out separately.
        QVERIFY(QFileInfo(entry).isFile());
        // Storing the entry again must replace the link itself; writing through it would have
        // altered the file outside the cache.
        if (damage == "link")
            QCOMPARE(test::readAll(elsewhere), bytes);
    }

    // Entries holding their zip streams copied over another key's are found out on the next
    // build: each prepared and packed again, the archive as the cold build's, said once.
    void swappedEntriesAndStreamsAreRebuilt()
    {
        const QString folder = cacheFolder("swap");
        PreparedCache cache(folder, 1 << 30);
        const JobReport cold = run(rotation(freshOut()), &cache);
        QVERIFY2(cold.succeeded(), qPrintable(describeReport(cold).details));
        const QMap<QString, QByteArray> expected = madeBytes(cold, m_root.filePath("unzip-swap"));
        // A second run packs from the kept streams.
        QVERIFY(run(rotation(freshOut()), &cache).succeeded());
        const QStringList entries = QDir(folder).entryList({"*.entry"}, QDir::Files);
        QVERIFY(entries.size() >= 2);
        // Drops the six characters of ".entry", leaving the path up to the key, to which the
        // suffix is added again below.
        const QString first = QDir(folder).filePath(entries.at(0)).chopped(6);
        const QString second = QDir(folder).filePath(entries.at(1)).chopped(6);
        // Each file kept once, as its stream.
        QCOMPARE(PreparedCache::sizeOf(folder).packedEntries, entries.size());
        // Held in memory, since the first file is overwritten before its bytes go to the second.
        const QByteArray one = test::readAll(first + ".entry");
        writeBytes(first + ".entry", test::readAll(second + ".entry"));
        writeBytes(second + ".entry", one);

        const JobReport warm = run(rotation(freshOut()), &cache);
        QVERIFY2(warm.succeeded(), qPrintable(describeReport(warm).details));
        // Both swapped entries are misses, hence two fewer hits than inputs.
        QCOMPARE(warm.cachedInputs, warm.preparedInputs - 2);
        QCOMPARE(madeBytes(warm, m_root.filePath("unzip-swap")), expected);
        // Two entries were bad, yet the notice appears once for the job and not once for each
        // entry.
        QCOMPARE(warm.notices.filter("кэш: запись повреждена, подготовлено заново").size(), 1);
    }

    // Two runs preparing the same sources at once both succeed with the same outputs.
    void twoRunsAtOnce()
    {
        const QString folder = cacheFolder("together");
        // Two separate objects on one folder, as two processes would have: what they share is on
        // disk, not in memory.
        PreparedCache first(folder, 1 << 30);
        PreparedCache second(folder, 1 << 30);
        // Both folders are made before the threads start, because freshOut raises m_out without
        // any lock.
        const QString outA = freshOut();
        const QString outB = freshOut();
        auto a = std::async(std::launch::async, [&] { return run(rotation(outA), &first); });
        auto b = std::async(std::launch::async, [&] { return run(rotation(outB), &second); });
        const JobReport reportA = a.get();
        const JobReport reportB = b.get();
        QVERIFY2(reportA.succeeded(), qPrintable(describeReport(reportA).details));
        QVERIFY2(reportB.succeeded(), qPrintable(describeReport(reportB).details));
        QCOMPARE(madeBytes(reportA, m_root.filePath("unzipA")),
                 madeBytes(reportB, m_root.filePath("unzipB")));
        // Names of files still being stored start with a dot, so without the Hidden flag this list
        // would be empty whatever was left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".stage."),
                 QStringList());
    }

    // Over its cap, the least recently used entries go first.
    void capEvictsLeastRecentlyUsed()
    {
        const QString folder = cacheFolder("cap");
        const QString file = m_root.filePath("payload.bin");
        // Large beside what an entry keeps of its facts: two entries fit the cap, three do not.
        writeBytes(file, QByteArray(100000, 'x'));
        // Three payloads come to 300000 bytes, over the cap of 250000, while two with their facts
        // stay below it. So trim has to remove exactly one.
        PreparedCache cache(folder, 250000);
        const QList<QByteArray> keys{"aa", "bb", "cc"};
        for (const QByteArray& key : keys)
            cache.store(key, file, PreparedFacts{MediaFacts{}, MediaFacts{}, true, {}, {}});
        // Stored long ago, "bb" first; then "aa" is used: "bb" is the least recently used.
        const auto age = [&](const char* name, int seconds) {
            // setFileTime works only on an open file, hence the open without any write. The time
            // is set back by the given number of seconds.
            QFile entry(QDir(folder).filePath(name));
            QVERIFY(entry.open(QIODevice::ReadWrite));
            QVERIFY(entry.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                                      QFileDevice::FileModificationTime));
        };
        age("bb.entry", 60);
        age("cc.entry", 30);
        age("aa.entry", 90);
        // By file time aa is the oldest, at 90 s, and would be the first to go. Fetching must
        // renew its time, after which bb at 60 s is the oldest.
        QVERIFY(cache.fetch("aa", m_root.filePath("fetched-aa")));
        cache.trim();
        QCOMPARE(QDir(folder).entryList({"*.entry"}, QDir::Files, QDir::Name),
                 QStringList({"aa.entry", "cc.entry"}));
        QCOMPARE(PreparedCache::sizeOf(folder).entries, 2);
        QVERIFY(PreparedCache::clear(folder));
        QCOMPARE(PreparedCache::sizeOf(folder).entries, 0);
    }

    // An entry many chunks long comes back whole; damaged anywhere, it never reaches the
    // job: the copy made of it is removed, and so is the entry.
    void largeEntries_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("whole") << "none";
        QTest::newRow("a byte flipped in the middle") << "flip";
        QTest::newRow("cut after its first chunk") << "cut";
        QTest::newRow("cut inside its trailer") << "trailer";
    }
    void largeEntries()
    {
        QFETCH(QString, damage);
        const QString folder = cacheFolder("large-" + damage);
        const QString file = m_root.filePath("large-" + damage + ".bin");
        // Three chunks of 1 MiB and 12345 bytes more, so the last read is a partial one and its
        // handling is covered as well.
        QByteArray bytes(3 * (1 << 20) + 12345, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7919) >> 5);
        writeBytes(file, bytes);
        PreparedCache cache(folder, 1 << 30);
        cache.store("big", file, checkedFacts(12.5));
        const QString entry = QDir(folder).filePath("big.entry");
        // The entry carries more than the payload, namely the facts and a trailer, which the row
        // that cuts 20 bytes off the end damages.
        QVERIFY(QFileInfo(entry).size() > bytes.size());
        QByteArray stored = test::readAll(entry);
        if (damage == "flip")
            stored[stored.size() / 2] = char(stored[stored.size() / 2] ^ 1);
        else if (damage == "cut")
            stored.truncate((1 << 20) + 10);
        else if (damage == "trailer")
            stored.chop(20);
        if (damage != "none")
            writeBytes(entry, stored);

        const QString fetched = m_root.filePath("fetched-large-" + damage);
        const std::optional<PreparedFacts> facts = cache.fetch("big", fetched);
        // The three outcomes belong together. Bytes may already have been copied out when the
        // damage is found, so a refused fetch must leave neither the copy nor the entry.
        QCOMPARE(facts.has_value(), damage == "none");
        QCOMPARE(QFileInfo::exists(fetched), damage == "none");
        QCOMPARE(QFileInfo::exists(entry), damage == "none");
        if (facts) {
            QCOMPARE(facts->prepared.length.seconds, 12.5);
            QCOMPARE(test::readAll(fetched), bytes);
            struct stat status;
            QCOMPARE(::stat(QFile::encodeName(fetched).constData(), &status), 0);
            // As a tool makes its output: what the umask leaves of 0666.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // The umask can be read only by setting it, so it is set to 0 and put back at once.
            // With a umask of 022 the mode expected is 0666 & ~022 = 0644.
            QCOMPARE(status.st_mode & 0777, mode_t(0666 & ~mask));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(".stage."),
                 QStringList());
    }

    // Storing and fetching holds a chunk of the file in memory, never the whole file.
    void memoryStaysFlatWhateverTheSize()
    {
        // Opened before the large file is made, so that a system without this control skips the
        // test early.
        QFile peakReset("/proc/self/clear_refs");
        if (!peakReset.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("/proc/self/clear_refs cannot be written here");
        const QString file = m_root.filePath("sixty-four.bin");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QByteArray chunk(1 << 20, 'v');
            for (int i = 0; i < 64; ++i) {
                // Gives each chunk a different first byte, so lost or reordered chunks would
                // change the digest.
                chunk[0] = char(i);
                QCOMPARE(out.write(chunk), chunk.size());
            }
        }
        PreparedCache cache(cacheFolder("flat"), 1 << 30);
        // The peak so far set back to what the process holds now (Linux 4.0 and later).
        if (peakReset.write("5") != 1)
            QSKIP("the peak memory figure cannot be reset here");
        // Must follow the reset. A peak left by earlier tests could already be higher than what
        // store and fetch need and would hide their use.
        const qint64 before = peakKibibytes();
        cache.store("flat", file, checkedFacts(64));
        const QString fetched = m_root.filePath("fetched-flat");
        QVERIFY(cache.fetch("flat", fetched));
        // Read before the digests are computed, so only the store and the fetch are measured.
        const qint64 grown = peakKibibytes() - before;
        // The limit is 16 MiB against a file of 64 MiB, so holding the whole file even once would
        // exceed it, while a few chunks of buffer fit.
        QVERIFY2(grown < 16 * 1024, qPrintable(QString("%1 KiB more at the peak").arg(grown)));
        QCOMPARE(fileDigest(fetched), fileDigest(file));
    }

    // Trim also removes what a stopped run left while storing, once nobody can be
    // writing it still.
    void trimRemovesOldStagingFiles_data()
    {
        QTest::addColumn<int>("minutesOld");
        QTest::addColumn<bool>("removed");
        QTest::newRow("fresh") << 0 << false;
        // Together with the next row this places the age limit somewhere between 50 and 120
        // minutes; a slow store still under way must not lose its file.
        QTest::newRow("fifty minutes") << 50 << false;
        QTest::newRow("two hours") << 120 << true;
    }
    void trimRemovesOldStagingFiles()
    {
        QFETCH(int, minutesOld);
        QFETCH(bool, removed);
        const QString folder = cacheFolder(QString("staging-%1").arg(minutesOld));
        PreparedCache cache(folder, 1 << 30);
        const QString staging = QDir(folder).filePath(".stage.4242.9f3e2a");
        const QString entry = QDir(folder).filePath("kept.entry");
        // Both files get the same age and content. The entry has to survive at any age, which
        // shows that age alone condemns only staging files.
        for (const QString& path : {staging, entry}) {
            writeBytes(path, "half an entry");
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesOld),
                                     QFileDevice::FileModificationTime));
        }
        cache.trim();
        QCOMPARE(QFileInfo::exists(staging), !removed);
        QVERIFY(QFileInfo::exists(entry));
    }

    // A cache that cannot be written only turns itself off, with one line saying so.
    void unwritableCacheLeavesTheJobWorking()
    {
        // A plain file stands where the cache's parent folder should be, so creating the folder
        // fails even for root, whom permissions would not stop.
        const QString blocker = m_root.filePath("a-file");
        writeBytes(blocker, "not a folder");
        PreparedCache cache(blocker + "/cache", 1 << 30);
        // The failure is known as soon as the object is built, before any job asks for an entry.
        QVERIFY(!cache.enabled());
        const JobReport report = run(join(freshOut()), &cache);
        QVERIFY(report.succeeded());
        // The join has two sources, but the notice comes once for the job, and the job still
        // succeeds without the cache.
        QCOMPARE(report.notices.filter("Кэш подготовленных файлов отключён").size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPreparedCache)
#include "tst_prepared_cache.moc"
