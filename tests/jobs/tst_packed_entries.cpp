// Each prepared file is kept once: the zip stream a ZIP rotation packed takes the file's
// place in its entry, and is unpacked when the file is needed. The file comes back byte for
// byte or not at all; entries of the earlier layout are read or dropped, never misread; and
// a rotation's archive is the same cold, warm and without the cache.
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_plan.h"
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
#include <QtEndian>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

using namespace tarvo;

namespace
{

PreparedFacts checkedFacts(double seconds)
{
    PreparedFacts facts{MediaFacts{}, MediaFacts{}, true, {}, {}};
    facts.prepared.length.seconds = seconds;
    return facts;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The last 8 bytes of an entry: what its data is.
QByteArray markOf(const QString& entry)
{
    return test::readAll(entry).right(8);
}

// zip's stream of `file` zipped alone, as the rotation zips it.
struct Zipped {
    QString archive;
    LiftedZipEntry entry;
    PackedForm form() const
    {
        return {entry.stream.method == ZipDeflated, entry.stream.crc32, qint64(entry.stream.size)};
    }
    QByteArray streamBytes() const
    {
        return test::readAll(archive).mid(entry.localHeader.size(), entry.stream.compressedSize);
    }
};

std::optional<Zipped> zipAlone(const QString& file)
{
    Zipped zipped{file + ".zip", {}};
    QFile::remove(zipped.archive);
    QProcess zip;
    zip.start("zip", {"-q", "-1", "-D", "-j", zipped.archive, file});
    if (!zip.waitForFinished(60000) || zip.exitCode() != 0 ||
        !liftZipEntry(zipped.archive, zipped.entry))
        return std::nullopt;
    return zipped;
}

// As the assembly writes them: compact, keys in order.
const QByteArray StreamFacts = R"({"stream":{"method":8},"zip":"test"})";

// The archive's bytes with every file's times cleared (the DOS time and date of its header
// and directory record, the times of its "UT" fields): builds made at other moments then
// compare byte for byte.
QByteArray withoutTimes(QByteArray zip)
{
    const auto read16 = [&zip](qsizetype at) {
        return qFromLittleEndian<quint16>(zip.data() + at);
    };
    const auto read32 = [&zip](qsizetype at) {
        return qFromLittleEndian<quint32>(zip.data() + at);
    };
    const auto clear = [&](qsizetype start, qsizetype fixed, qsizetype timeAt, qsizetype namesAt) {
        std::fill_n(zip.data() + start + timeAt, 4, '\0');
        qsizetype extra = start + fixed + read16(start + namesAt);
        const qsizetype stop = extra + read16(start + namesAt + 2);
        while (extra + 4 <= stop) {
            const quint16 size = read16(extra + 2);
            if (read16(extra) == 0x5455 && size > 1)
                std::fill_n(zip.data() + extra + 5, size - 1, '\0');
            extra += 4 + size;
        }
    };
    const qsizetype end = zip.lastIndexOf("PK\x05\x06");
    if (end < 0)
        return {};
    qsizetype at = read32(end + 16);
    for (int k = read16(end + 10); k > 0; --k) {
        const qsizetype next = at + 46 + read16(at + 28) + read16(at + 30) + read16(at + 32);
        clear(read32(at + 42), 30, 10, 26);
        clear(at, 46, 12, 28);
        at = next;
    }
    return zip;
}

} // namespace

class TestPackedEntries : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QByteArray m_mp3;
    int m_uses = 0;

    QString fresh(const QString& name)
    {
        const QString path = m_root.filePath(name + QString::number(++m_uses));
        QDir().mkpath(path);
        return path + '/';
    }

    // An entry of `bytes` under `key` in a new cache in `folder`, its file then packed.
    std::optional<Zipped> packedEntry(PreparedCache& cache, const QString& folder,
                                      const QByteArray& key, const QByteArray& bytes)
    {
        const QString file = folder + "prepared.mp3";
        writeBytes(file, bytes);
        cache.store(key, file, checkedFacts(2.5));
        std::optional<Zipped> zipped = zipAlone(file);
        if (zipped)
            cache.storePacked(key, zipped->archive, zipped->entry.localHeader.size(),
                              zipped->entry.stream.compressedSize, zipped->form(), StreamFacts);
        return zipped;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        const QString tone =
            test::makeTone(m_root.filePath("tone.mp3"), 2, 44100, 1, {"-b:a", "128k"});
        QVERIFY(!tone.isEmpty());
        m_mp3 = test::readAll(tone);
    }

    // The stream takes the file's place: one file in the cache, its size about the
    // stream's; the file, its facts and the stream come back as they were, and the saving
    // is what the file would take beside it.
    void streamTakesTheFilesPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("deflated");
        QTest::newRow("an MP3, deflated") << "mp3" << true;
        QTest::newRow("incompressible, deflated to stored blocks") << "noise" << true;
        QTest::newRow("tiny, stored") << "tiny" << false;
        QTest::newRow("empty, stored") << "empty" << false;
        QTest::newRow("several chunks, deflated") << "large" << true;
    }
    void streamTakesTheFilesPlace()
    {
        QFETCH(QString, kind);
        QFETCH(bool, deflated);
        QByteArray bytes;
        if (kind == "mp3") {
            bytes = m_mp3;
        } else if (kind == "noise") {
            QRandomGenerator random(11);
            for (int k = 0; k < 70000; ++k)
                bytes.append(char(random.bounded(256)));
        } else if (kind == "tiny") {
            bytes = "abc";
        } else if (kind == "large") {
            // Compresses many times over: a chunk of stream unpacks to many chunks of file.
            for (int k = 0; bytes.size() < 5 * (1 << 20); ++k)
                bytes.append(QByteArray::number(k % 977).repeated(3));
        }
        const QString folder = fresh("place");
        const QString cacheFolder = folder + "cache/";
        PreparedCache cache(cacheFolder, 1 << 30);
        const std::optional<Zipped> zipped = packedEntry(cache, folder, "k1", bytes);
        QVERIFY(zipped);
        QCOMPARE(zipped->form().deflated, deflated);

        QCOMPARE(QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"k1.entry"});
        const QString entry = cacheFolder + "k1.entry";
        QCOMPARE(markOf(entry), QByteArray("TRVPREPZ"));
        const qint64 overhead = QFileInfo(entry).size() - zipped->entry.stream.compressedSize;
        QVERIFY2(overhead > 0 && overhead < 4096, qPrintable(QString::number(overhead)));

        QCOMPARE(cache.packedFacts("k1"), std::optional<QByteArray>(StreamFacts));
        const QString fetched = folder + "fetched";
        const std::optional<PreparedFacts> facts = cache.fetch("k1", fetched);
        QVERIFY(facts);
        QCOMPARE(facts->prepared.length.seconds, 2.5);
        QCOMPARE(test::readAll(fetched), bytes);
        const QString appended = folder + "appended";
        const int out = ::open(QFile::encodeName(appended).constData(), O_WRONLY | O_CREAT, 0600);
        QVERIFY(out >= 0);
        QVERIFY(cache.appendPacked("k1", StreamFacts, out));
        ::close(out);
        QCOMPARE(test::readAll(appended), zipped->streamBytes());
        QVERIFY(!cache.takeDamageFound());

        const PreparedCache::Size size = PreparedCache::sizeOf(cacheFolder);
        QCOMPARE(size.entries, 1);
        QCOMPARE(size.bytes, QFileInfo(entry).size());
        QCOMPARE(size.packedEntries, 1);
        QCOMPARE(size.packedFileBytes, qint64(bytes.size()));
    }

    // A stream that does not give the entry's file (other bytes, a form that says other)
    // is not kept: the entry keeps its file.
    void streamOfOtherBytesIsNotKept_data()
    {
        QTest::addColumn<QString>("other");
        QTest::newRow("a byte of the file") << "byte";
        QTest::newRow("the form's size") << "size";
        QTest::newRow("the form's CRC") << "crc";
    }
    void streamOfOtherBytesIsNotKept()
    {
        QFETCH(QString, other);
        const QString folder = fresh("other");
        PreparedCache cache(folder + "cache/", 1 << 30);
        writeBytes(folder + "a.mp3", m_mp3);
        cache.store("k2", folder + "a.mp3", checkedFacts(2));
        QByteArray changed = m_mp3;
        if (other == "byte")
            changed[changed.size() / 3] = char(changed.at(changed.size() / 3) ^ 4);
        writeBytes(folder + "b.mp3", changed);
        const std::optional<Zipped> zipped = zipAlone(folder + "b.mp3");
        QVERIFY(zipped);
        PackedForm form = zipped->form();
        if (other == "size")
            form.size -= 1;
        else if (other == "crc")
            form.crc32 ^= 1;
        const QByteArray before = test::readAll(folder + "cache/k2.entry");
        cache.storePacked("k2", zipped->archive, zipped->entry.localHeader.size(),
                          zipped->entry.stream.compressedSize, form, StreamFacts);
        QCOMPARE(test::readAll(folder + "cache/k2.entry"), before);
        QCOMPARE(cache.packedFacts("k2"), std::nullopt);
        QVERIFY(cache.fetch("k2", folder + "fetched"));
        QCOMPARE(test::readAll(folder + "fetched"), m_mp3);
    }

    // Every change of one byte of a packed entry, and every cut, is found: the fetch gives
    // nothing (no file left behind), the entry is removed and the damage said.
    void everyDamageOfAPackedEntryIsFound()
    {
        const QString folder = fresh("bytes");
        const QString cacheFolder = folder + "cache/";
        PreparedCache cache(cacheFolder, 1 << 30);
        QVERIFY(packedEntry(cache, folder, "k3", m_mp3.left(1500)));
        const QString entry = cacheFolder + "k3.entry";
        const QByteArray whole = test::readAll(entry);
        QCOMPARE(whole.right(8), QByteArray("TRVPREPZ"));
        const QString fetched = folder + "fetched";
        QList<QByteArray> damaged;
        for (qsizetype at = 0; at < whole.size(); ++at) {
            QByteArray flipped = whole;
            flipped[at] = char(flipped.at(at) ^ (1 << (at % 8)));
            damaged << flipped;
        }
        for (qsizetype length = 0; length < whole.size(); ++length)
            damaged << whole.left(length);
        for (const QByteArray& bytes : damaged) {
            writeBytes(entry, bytes);
            if (cache.fetch("k3", fetched) || QFileInfo::exists(fetched) ||
                QFileInfo::exists(entry) || !cache.takeDamageFound())
                QFAIL(qPrintable(QString("not found out: %1 of %2 bytes, first difference at %3")
                                     .arg(bytes.size())
                                     .arg(whole.size())
                                     .arg(std::mismatch(bytes.cbegin(), bytes.cend(),
                                                        whole.cbegin(), whole.cend())
                                              .first -
                                          bytes.cbegin())));
        }
        writeBytes(entry, whole);
        QVERIFY(cache.fetch("k3", fetched));
        QCOMPARE(test::readAll(fetched), m_mp3.left(1500));
    }

    // The earlier layout (an entry with zip's stream kept beside it): the entry is read as
    // it always was, the stream beside is never taken and the next trim removes it; an
    // entry of a kind this program does not know is damage.
    void earlierLayoutIsReadOrDropped()
    {
        const QString folder = fresh("earlier");
        const QString cacheFolder = folder + "cache/";
        PreparedCache cache(cacheFolder, 1 << 30);
        writeBytes(folder + "a.mp3", m_mp3);
        cache.store("k4", folder + "a.mp3", checkedFacts(2));
        QCOMPARE(markOf(cacheFolder + "k4.entry"), QByteArray("TRVPREP1"));
        // Beside it, as the earlier layout kept it: a frame of the stream, the same mark.
        QVERIFY(QFile::copy(cacheFolder + "k4.entry", cacheFolder + "k4.zipped"));
        QCOMPARE(cache.packedFacts("k4"), std::nullopt);
        QVERIFY(!cache.takeDamageFound());
        QVERIFY(cache.fetch("k4", folder + "fetched"));
        QCOMPARE(test::readAll(folder + "fetched"), m_mp3);

        const PreparedCache::Size before = PreparedCache::sizeOf(cacheFolder);
        QCOMPARE(before.entries, 1);
        QCOMPARE(before.packedEntries, 0);
        QCOMPARE(before.bytes, 2 * QFileInfo(cacheFolder + "k4.entry").size());
        cache.trim();
        QCOMPARE(QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"k4.entry"});

        QByteArray unknown = test::readAll(cacheFolder + "k4.entry");
        unknown.replace(unknown.size() - 8, 8, "TRVPREP9");
        writeBytes(cacheFolder + "k4.entry", unknown);
        QVERIFY(!cache.fetch("k4", folder + "fetched-unknown"));
        QVERIFY(cache.takeDamageFound());
        QVERIFY(!QFileInfo::exists(cacheFolder + "k4.entry"));
    }

    // A rotation built as ZIP three ways (without the cache, from an empty one, from its
    // packed entries) makes the same archive byte for byte, times aside; the cache then
    // holds each source's file once, as its stream, and a loose rotation unpacks them to
    // the archive's very files.
    void archiveIsTheSameColdWarmAndWithout()
    {
        const QString src = fresh("src");
        const QStringList music{
            test::makeTone(src + "Песня.wav", 2, 44100, 2),
            test::makeTone(src + "track.mp3", 1, 48000, 1, {"-b:a", "128k"}),
        };
        const QStringList ads{test::makeTone(src + "ad.flac", 1, 22050, 1)};
        RotationPlan plan;
        buildRotationPlan(music, ads, true, 1, plan);
        const QString cacheFolder = fresh("cache");
        PreparedCache cache(cacheFolder, 1 << 30);
        const auto build = [&](PreparedCache* kept, bool loose, test::RecordingRunner& runner) {
            RotationBuildOptions options;
            options.outputDir = fresh("out");
            options.baseName = "shop";
            options.loose = loose;
            options.plan = plan.paths;
            options.types = plan.types;
            AppTemp temp(test::environmentWithTemp(m_root.path()));
            test::RecordingProgress progress;
            return runJob([&](JobContext& context) { return buildRotation(options, context); },
                          runner, progress, temp, 2, kept);
        };
        test::RecordingRunner offRuns, coldRuns, warmRuns, looseRuns;
        const JobReport off = build(nullptr, false, offRuns);
        const JobReport cold = build(&cache, false, coldRuns);
        const JobReport warm = build(&cache, false, warmRuns);
        for (const JobReport* report : {&off, &cold, &warm})
            QVERIFY2(report->succeeded(), qPrintable(describeReport(*report).details));
        const QByteArray expected = withoutTimes(test::readAll(off.files.first()));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(withoutTimes(test::readAll(cold.files.first())), expected);
        QCOMPARE(withoutTimes(test::readAll(warm.files.first())), expected);
        QCOMPARE(warm.cachedInputs, warm.preparedInputs);

        const QStringList kept = QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(kept.size(), QSet<QString>(plan.paths.cbegin(), plan.paths.cend()).size());
        for (const QString& name : kept)
            QCOMPARE(markOf(cacheFolder + name), QByteArray("TRVPREPZ"));

        const JobReport loose = build(&cache, true, looseRuns);
        QVERIFY2(loose.succeeded(), qPrintable(describeReport(loose).details));
        QCOMPARE(loose.cachedInputs, loose.preparedInputs);
        const QString unpacked = fresh("unpacked");
        QProcess unzip;
        unzip.start("unzip", {"-q", warm.files.first(), "-d", unpacked});
        QVERIFY(unzip.waitForFinished(60000) && unzip.exitCode() == 0);
        int compared = 0;
        for (const QString& file : loose.files) {
            if (!file.endsWith(".mp3"))
                continue;
            QCOMPARE(test::readAll(file), test::readAll(unpacked + QFileInfo(file).fileName()));
            ++compared;
        }
        QCOMPARE(compared, plan.paths.size());
    }
};

QTEST_GUILESS_MAIN(TestPackedEntries)
#include "tst_packed_entries.moc"
