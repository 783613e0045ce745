#include "jobs/engine/job_controller.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_plan.h"
#include "jobs/rotation/zip/zip_listing.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>

using namespace tarvo;

namespace
{

// mp3gain's analysis: the change in dB that would bring the file to its default 89 dB.
double changeTo89dB(const QString& path)
{
    QProcess process;
    process.start("mp3gain", {"-s", "s", path});
    process.waitForFinished(30000);
    const QRegularExpressionMatch found =
        QRegularExpression("Recommended \"Track\" dB change: (-?[0-9.]+)")
            .match(QString::fromUtf8(process.readAllStandardOutput()));
    return found.hasMatch() ? found.captured(1).toDouble() : 99;
}

// The archive's files, unpacked into `folder`: name to contents.
QMap<QString, QByteArray> unpack(const QString& archive, const QString& folder)
{
    QProcess process;
    process.start("unzip", {"-q", archive, "-d", folder});
    process.waitForFinished(30000);
    QMap<QString, QByteArray> files;
    for (const QString& name : test::entries(folder))
        files.insert(name, test::readAll(QDir(folder).filePath(name)));
    return files;
}

} // namespace

class TestRotationBuild : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_src;
    QString m_out;
    QStringList m_music;
    QStringList m_ads;

    QString src(const QString& name) const { return QDir(m_src).filePath(name); }
    QString out(const QString& name) const { return QDir(m_out).filePath(name); }

    JobReport build(const RotationBuildOptions& options, test::RecordingRunner& runner,
                    int workers = 0)
    {
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        test::RecordingProgress progress;
        return runJob([&](JobContext& context) { return buildRotation(options, context); }, runner,
                      progress, temp, workers);
    }

    RotationBuildOptions planOf(const QStringList& music, const QStringList& ads, int step,
                                bool loose = false) const
    {
        RotationPlan plan;
        buildRotationPlan(music, ads, true, step, plan);
        RotationBuildOptions options;
        options.outputDir = m_out;
        options.baseName = "efir";
        options.loose = loose;
        options.plan = plan.paths;
        options.types = plan.types;
        return options;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir("src") && root.mkdir("out"));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        // One tone in different forms, so that after levelling only the targets differ.
        m_music = QStringList{
            test::makeTone(src("Песня с пробелом.wav"), 1, 44100, 2),
            test::makeTone(src("track:2.mp3"), 1, 48000, 1, {"-b:a", "128k"}),
            test::makeTone(src("common.mp3"), 1, 44100, 1, {"-b:a", "192k"}),
        };
        m_ads = QStringList{
            test::makeTone(src("ad one.flac"), 1, 22050, 2),
            test::makeTone(src("promo.wav"), 1, 48000, 1),
        };
        QVERIFY(!m_music.contains(QString()) && !m_ads.contains(QString()));
        QVERIFY(!test::makeText(src("notes.mp3")).isEmpty());
    }

    void cleanup()
    {
        QDir(m_out).removeRecursively();
        QDir().mkdir(m_out);
    }

    // R1 M1 R2 M2 R1 M3: the first commercial holds two positions.
    void archiveFollowsThePlan()
    {
        const RotationBuildOptions options = planOf(m_music, m_ads, 1);
        test::RecordingRunner runner;
        const JobReport report = build(options, runner, 1);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).text));
        QCOMPARE(describeReport(report).text.section('\n', 0, 0),
                 QStringLiteral("Процесс завершен!"));
        QCOMPARE(report.title, QStringLiteral("Архив"));
        QCOMPARE(report.journalLines,
                 QStringList({m_ads[0], m_music[0], m_ads[1], m_music[1], m_ads[0], m_music[2]}));
        QCOMPARE(report.files.size(), 3);
        const QString archive = report.files.first();
        QVERIFY2(QRegularExpression("/efir_\\d{14}\\.zip$").match(archive).hasMatch(),
                 qPrintable(archive));
        // The airplay report also beside the archive.
        QCOMPARE(report.files.mid(1),
                 QStringList({out("efir.airplay.csv"), out("efir.airplay.html")}));
        QCOMPARE(test::entries(m_out), QStringList({"efir.airplay.csv", "efir.airplay.html",
                                                    QFileInfo(archive).fileName()}));

        const QString unpacked = m_root.filePath("unpacked");
        const QMap<QString, QByteArray> files = unpack(archive, unpacked);
        // In play order, the playlist and the airplay report after the numbered files.
        const QStringList inPlayOrder{"00000_ad one.flac.mp3",
                                      "00001_Песня с пробелом.wav.mp3",
                                      "00002_promo.wav.mp3",
                                      "00003_track:2.mp3.mp3",
                                      "00004_ad one.flac.mp3",
                                      "00005_common.mp3.mp3",
                                      "efir.m3u8",
                                      "efir.airplay.csv",
                                      "efir.airplay.html"};
        QStringList sorted = inPlayOrder;
        sorted.sort();
        QCOMPARE(files.keys(), sorted);
        QCOMPARE(files.value("efir.airplay.csv"), test::readAll(out("efir.airplay.csv")));
        QCOMPARE(files.value("efir.airplay.html"), test::readAll(out("efir.airplay.html")));

        // The report's loop is the built files' checked lengths: the first commercial twice
        // per loop, from the start; the second after a commercial and a track.
        double loop = 0;
        for (const MadeOutput& made : report.outputs)
            loop += made.seconds;
        const auto seconds = [](double value) {
            return QString::number(value, 'f', 1).replace('.', ',');
        };
        const QStringList rows =
            QString::fromUtf8(files.value("efir.airplay.csv").mid(3)).split("\r\n");
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).section(';', 0, 5),
                 QString("ad one.flac;;;2;%1;0,0").arg(seconds(loop)));
        QCOMPARE(rows.at(2).section(';', 0, 5),
                 QString("promo.wav;;;1;%1;%2")
                     .arg(seconds(loop),
                          seconds(report.outputs.at(0).seconds + report.outputs.at(1).seconds)));
        for (const QString& name : files.keys().mid(0, 6)) {
            const QString path = QDir(unpacked).filePath(name);
            QCOMPARE(test::probe(path, "stream=codec_name", "a:0"), QString("mp3"));
            QCOMPARE(test::probe(path, "stream=channels", "a:0"), QString("1"));
            QCOMPARE(test::probe(path, "stream=sample_rate", "a:0"), QString("44100"));
            QCOMPARE(test::probe(path, "stream=bit_rate", "a:0"), QString("192000"));
            // Commercials at 95 dB, music at 92 dB, within mp3gain's 1.5 dB steps.
            const double target = name.contains("ad one") || name.contains("promo") ? 95 : 92;
            const double level = 89 - changeTo89dB(path);
            QVERIFY2(qAbs(level - target) <= 0.8,
                     qPrintable(QString("%1: %2 dB").arg(name).arg(level)));
        }
        QCOMPARE(files.value("00000_ad one.flac.mp3"), files.value("00004_ad one.flac.mp3"));

        // Each source is prepared once with its mark's gain; the one already in the common
        // form is copied, not converted.
        QStringList gains;
        for (const ToolRun& run : runner.runsOf("mp3gain"))
            gains << run.arguments.mid(0, 5).join(' ');
        gains.sort();
        QCOMPARE(gains, QStringList({"-k -p -r -d 3", "-k -p -r -d 3", "-k -p -r -d 3",
                                     "-k -p -r -d 6", "-k -p -r -d 6"}));
        for (const ToolRun& run : runner.runsOf("ffmpeg"))
            QVERIFY(!run.arguments.contains(m_music[2]));
        const QList<ToolRun> zips = runner.runsOf("zip");
        QCOMPARE(zips.size(), 1);
        QCOMPARE(zips.first().arguments.mid(0, 3), QStringList({"-1", "-D", "-j"}));

        // Stored in play order: a player that plays an unpacked stick in directory order
        // plays the plan.
        QByteArrayList stored;
        QVERIFY(readZipEntryNames(archive, stored));
        QStringList storedNames;
        for (const QByteArray& name : stored)
            storedNames << QFile::decodeName(name);
        QCOMPARE(storedNames, inPlayOrder);

        // Side by side, the archive holds the very same files.
        cleanup();
        test::RecordingRunner parallel;
        const JobReport again = build(options, parallel);
        QVERIFY(again.succeeded());
        QCOMPARE(unpack(again.files.first(), m_root.filePath("unpacked-parallel")), files);
    }

    // A source that is no media is missing at every position it holds; the rest is still
    // delivered, and the job does not claim success.
    void failedEntryIsReportedWithItsPositions_data()
    {
        QTest::addColumn<bool>("loose");
        QTest::newRow("archive") << false;
        QTest::newRow("loose") << true;
    }
    void failedEntryIsReportedWithItsPositions()
    {
        QFETCH(bool, loose);
        RotationBuildOptions options =
            planOf({m_music[2], m_music[0]}, {src("notes.mp3")}, 1, loose);
        options.commercials = {{src("notes.mp3"), Campaign{}}};
        test::RecordingRunner runner;
        const JobReport report = build(options, runner);

        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().input, src("notes.mp3"));
        QCOMPARE(report.failures.first().step, step::Convert + " (позиции 00000, 00002)");
        const JobMessage message = describeReport(report);
        QVERIFY(message.failure);
        QVERIFY2(message.text.contains("notes.mp3 — перевод в MP3 (позиции 00000, 00002)"),
                 qPrintable(message.text));
        QCOMPARE(message.status, QStringLiteral("Готово: 2 из 4"));

        QVERIFY2(message.text.contains("Вошло записей плана: 2 из 4"), qPrintable(message.text));

        // The playlist lists what is there to play, in play order, with the sources' names.
        const QStringList delivered{"00001_common.mp3.mp3", "00003_Песня с пробелом.wav.mp3",
                                    "efir.airplay.csv", "efir.airplay.html", "efir.m3u8"};
        const QByteArray playlist = "#EXTM3U\n"
                                    "#EXTINF:1,common\n00001_common.mp3.mp3\n"
                                    "#EXTINF:1,Песня с пробелом\n00003_Песня с пробелом.wav.mp3\n";
        // The commercial that failed is in the airplay report, never played.
        QByteArray airplay;
        if (loose) {
            QCOMPARE(test::entries(m_out), QStringList{".tarvo-rotation.json"} + delivered);
            QCOMPARE(test::readAll(out("efir.m3u8")), playlist);
            QCOMPARE(report.files.mid(2), QStringList({out("efir.m3u8"), out("efir.airplay.csv"),
                                                       out("efir.airplay.html")}));
            airplay = test::readAll(out("efir.airplay.csv"));
        } else {
            QCOMPARE(test::entries(m_out).size(), 3);
            const QMap<QString, QByteArray> unpacked =
                unpack(report.files.first(), m_root.filePath("partial"));
            QCOMPARE(unpacked.keys(), delivered);
            QCOMPARE(unpacked.value("efir.m3u8"), playlist);
            QByteArrayList listed;
            QVERIFY(readZipEntryNames(report.files.first(), listed));
            QCOMPARE(listed.mid(2),
                     (QByteArrayList{"efir.m3u8", "efir.airplay.csv", "efir.airplay.html"}));
            airplay = unpacked.value("efir.airplay.csv");
        }
        // The first form's eight columns; the later ones follow them.
        QVERIFY2(QRegularExpression("\r\nnotes\\.mp3;;;0;[0-9]+,[0-9];;0,00;0;[^\r\n]*\r\n")
                     .match(QString::fromUtf8(airplay))
                     .hasMatch(),
                 airplay.constData());
    }

    // Commercials are levelled 3 dB above music: the loudness check shows that difference,
    // measured, for each entry and as the medians' difference. (Sources of one form: mp3gain
    // levels in 1.5 dB steps, so other forms of the same tone may land a step apart.)
    void loudnessShowsTheSplitLevels()
    {
        RotationBuildOptions options = planOf({m_music[0]}, m_ads, 1);
        options.loudness = true;
        test::RecordingRunner runner;
        const JobReport report = build(options, runner);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).details));
        QCOMPARE(report.outputs.size(), options.plan.size());
        for (const MadeOutput& output : report.outputs)
            QVERIFY2(output.loudness && output.loudness->integrated < -5, qPrintable(output.name));
        const QString text = describeReport(report).text;
        const QRegularExpressionMatch difference =
            QRegularExpression("Ролики громче музыки на \\+([0-9]+,[0-9]) LU").match(text);
        QVERIFY2(difference.hasMatch(), qPrintable(text));
        QVERIFY2(std::abs(difference.captured(1).replace(',', '.').toDouble() - 3.0) <= 0.7,
                 qPrintable(text));
    }

    // A loose build into a folder that holds numbered files of its positions would mix two
    // rotations: refused before any tool runs, naming the folder and how many are in the way.
    void looseRebuildIntoAUsedFolderIsRefused()
    {
        QVERIFY(!test::makeText(out("00000_старая.mp3.mp3")).isEmpty());
        QVERIFY(!test::makeText(out("00001_other.mp3")).isEmpty());
        QVERIFY(!test::makeText(out("00007_beyond the plan.mp3")).isEmpty());
        QVERIFY(!test::makeText(out("notes.txt")).isEmpty());
        const QStringList before = test::entries(m_out);
        JobRequest request;
        request.set("out-dir", m_out);
        request.set("loose", "1");
        request.values["music"] = QStringList{m_music[2], m_music[0]};
        request.set("every", "1");
        request.set("start", "music");
        const PreparedJob prepared = rotationJob().prepare(request);
        QVERIFY2(prepared.refusal.contains(m_out) && prepared.refusal.contains("(2)"),
                 qPrintable(prepared.refusal));
        QCOMPARE(test::entries(m_out), before);

        // Into an archive the same folder is fine: nothing there is replaced.
        request.values.remove("loose");
        QVERIFY(rotationJob().prepare(request).refusal.isEmpty());
    }

    // A file that appears at a name after the check (a second run into the same folder)
    // stays as it is, and the rotation that would play mixed with it is not delivered.
    void looseDeliveryNeverReplaces()
    {
        test::RecordingRunner runner;
        runner.beforeRun = [&](const QString& program, const QStringList&) {
            if (program == "mp3gain" && !QFileInfo::exists(out("00000_common.mp3.mp3"))) {
                QFile other(out("00000_common.mp3.mp3"));
                if (other.open(QIODevice::WriteOnly))
                    other.write("another run's");
            }
        };
        const JobReport report = build(planOf({m_music[2], m_music[0]}, {}, 1, true), runner);
        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().input, m_out);
        QVERIFY2(report.failures.first().words.contains("уже есть"),
                 qPrintable(report.failures.first().words));
        QVERIFY(report.files.isEmpty());
        QCOMPARE(test::readAll(out("00000_common.mp3.mp3")), QByteArray("another run's"));
        QCOMPARE(test::entries(m_out), QStringList{"00000_common.mp3.mp3"});
        QVERIFY(runner.runsOf("zip").isEmpty());
    }

    // Whatever zip leaves, the archive takes its name only when it lists every file.
    void archiveIsCheckedBeforeItIsNamed_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("words");
        QTest::newRow("zip fails") << 15 << QByteArray() << "zip error: could not create";
        QTest::newRow("an archive without the files")
            << 0 << QByteArray("PK\x05\x06" + QByteArray(18, '\0')) << "в архиве нет файлов: ";
        QTest::newRow("an archive cut short")
            << 0 << QByteArray("PK\x03\x04 half an archive") << "не является полным ZIP-архивом";
    }
    void archiveIsCheckedBeforeItIsNamed()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, archive);
        QFETCH(QString, words);
        test::RecordingRunner runner;
        runner.fake = [&](const QString& program, const QStringList& arguments, ToolRun& result) {
            if (program != "zip")
                return false;
            QFile file(arguments.at(3));
            if (!archive.isEmpty() && file.open(QIODevice::WriteOnly))
                file.write(archive);
            result.started = true;
            result.exitCode = exitCode;
            result.errorOutput = exitCode ? "zip error: could not create" : "";
            return true;
        };
        const JobReport report = build(planOf({m_music[2]}, {}, 1), runner);
        QCOMPARE(report.failures.size(), 1);
        QCOMPARE(report.failures.first().step, QStringLiteral("упаковка в архив"));
        QVERIFY2(report.failures.first().words.contains(words),
                 qPrintable(report.failures.first().words));
        QVERIFY(report.files.isEmpty());
        QVERIFY(describeReport(report).failure);
        QCOMPARE(test::entries(m_out), QStringList());
    }

    // Packed by several zip runs and joined, an archive is byte for byte what one run over
    // all the files writes; a part that is no archive stops the joining.
    void zipRunsJoinIntoOneArchive_data()
    {
        QTest::addColumn<QList<int>>("cuts");
        QTest::newRow("two parts") << QList<int>{3};
        QTest::newRow("three parts, one of a single file") << QList<int>{1, 4};
    }
    void zipRunsJoinIntoOneArchive()
    {
        QFETCH(QList<int>, cuts);
        QDir folder(m_root.filePath("zipjoin"));
        QVERIFY(folder.removeRecursively() && QDir().mkpath(folder.path()));
        QStringList files;
        for (int k = 0; k < 5; ++k) {
            QByteArray bytes = QByteArray::number(k).repeated(20000 * (k + 1));
            for (int at = 0; at < bytes.size(); at += 7)
                bytes[at] = char(QRandomGenerator::global()->bounded(256));
            files << folder.filePath(QStringLiteral("файл %1.mp3").arg(k));
            QFile file(files.back());
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        const auto zip = [&](const QString& archive, const QStringList& names) {
            QProcess run;
            run.start("zip", QStringList{"-q", "-1", "-D", "-j", archive} + names);
            return run.waitForFinished() && run.exitCode() == 0;
        };
        // zip stores each file's access time as it finds it, before reading: each file is
        // read once first, so that no zip run's own reading (a second later on a slow run)
        // moves the time the next run stores.
        for (const QString& file : files)
            QVERIFY(!test::readAll(file).isEmpty());
        QVERIFY(zip(folder.filePath("whole.zip"), files));
        QStringList parts;
        for (int k = 0, from = 0; k <= cuts.size(); ++k) {
            const int to = k < cuts.size() ? cuts.at(k) : files.size();
            parts << folder.filePath(QStringLiteral("part%1.zip").arg(k));
            QVERIFY(zip(parts.back(), files.mid(from, to - from)));
            from = to;
        }
        QString error;
        QVERIFY2(appendZipArchives(parts.first(), parts.mid(1), &error), qPrintable(error));
        QCOMPARE(test::readAll(parts.first()), test::readAll(folder.filePath("whole.zip")));

        QFile::resize(parts.last(), QFileInfo(parts.last()).size() - 30);
        QVERIFY(!appendZipArchives(parts.first(), parts.mid(1), &error));
        QVERIFY2(error.contains("не является полным ZIP-архивом"), qPrintable(error));
    }

    void oddNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("line feed") << "a\nb.mp3";
        QTest::newRow("tab") << "a\tb.mp3";
        QTest::newRow("carriage return") << "a\rb.mp3";
        QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b.mp3";
    }
    // A control character in a source's name would write lines of its own into the
    // playlist (a line feed adds an entry): such a plan is refused before any tool runs,
    // and the playlist keeps its lines whole whatever it is given.
    void oddNames()
    {
        QFETCH(QString, name);
        RotationBuildOptions options;
        options.outputDir = m_out;
        options.plan = QStringList{m_music[0], "/m/" + name, m_ads[0]};
        options.types = QStringList{"M", "M", "R"};
        const QString refusal = checkRotationInputs(options);
        QVERIFY2(refusal.contains("«a\uFFFDb.mp3»") && refusal.contains("Переименуйте файл"),
                 qPrintable(refusal));
        // Only file names reach the playlist: an odd folder name is no matter.
        options.plan[1] = "/m/" + name + "/ab.mp3";
        QCOMPARE(checkRotationInputs(options), QString());

        const QList<RotationEntry> entries(3, RotationEntry{true, 61.4, {}, {}, {}});
        const QString playlist = QString::fromUtf8(
            rotationPlaylist(QStringList{"/m/one.mp3", "/m/" + name, "/r/ad.mp3"}, entries));
        QCOMPARE(
            playlist.split('\n', Qt::SkipEmptyParts),
            QStringList({"#EXTM3U", "#EXTINF:61,one", "00000_one.mp3.mp3", "#EXTINF:61,a\uFFFDb",
                         "00001_a\uFFFDb.mp3.mp3", "#EXTINF:61,ad", "00002_ad.mp3.mp3"}));
    }

    // A central directory longer than its records (zip writes none such, but the reader
    // takes it): joined, the second part's records follow the first's directly, so the
    // archive lists every entry. Found by fuzz_zip_listing.
    void directoryWithStrayBytesJoins()
    {
        QDir folder(m_root.filePath("stray"));
        QVERIFY(folder.removeRecursively() && QDir().mkpath(folder.path()));
        const QString file = folder.filePath("00000_a.mp3.mp3");
        QFile made(file);
        QVERIFY(made.open(QIODevice::WriteOnly) && made.write("one\n") == 4);
        made.close();
        const QString archive = folder.filePath("stray.zip");
        QProcess run;
        run.start("zip", {"-q", "-j", archive, file});
        QVERIFY(run.waitForFinished() && run.exitCode() == 0);

        // 15 bytes put after the directory's one record, the end record counting them in.
        QByteArray bytes = test::readAll(archive);
        const qsizetype end = bytes.size() - 22;
        QVERIFY(bytes.mid(end, 4) == "PK\x05\x06");
        const quint32 directorySize = qFromLittleEndian<quint32>(bytes.constData() + end + 12);
        bytes.insert(end, QByteArray(15, 'I'));
        qToLittleEndian<quint32>(directorySize + 15, bytes.data() + end + 15 + 12);
        for (const QString& copy : {archive, folder.filePath("part.zip")}) {
            QFile stray(copy);
            QVERIFY(stray.open(QIODevice::WriteOnly) && stray.write(bytes) == bytes.size());
        }
        QByteArrayList names;
        QVERIFY(readZipEntryNames(archive, names));
        QCOMPARE(names, QByteArrayList{"00000_a.mp3.mp3"});

        QString error;
        QVERIFY2(appendZipArchives(archive, {folder.filePath("part.zip")}, &error),
                 qPrintable(error));
        QVERIFY2(readZipEntryNames(archive, names, &error), qPrintable(error));
        QCOMPARE(names, (QByteArrayList{"00000_a.mp3.mp3", "00000_a.mp3.mp3"}));
    }

    // Each placed entry is two lines, whatever its source is called or its length was
    // found to be (the output check reads it from a tool's report). Found by
    // fuzz_rotation_playlist.
    void playlistEntriesStayOnTheirLines_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("plain") << "/m/Песня.mp3" << 179.6
                               << QByteArray("#EXTINF:180,Песня\n00000_Песня.mp3.mp3\n");
        QTest::newRow("a line feed in the name")
            << "/m/a\n#EXTINF:1,b.mp3" << 3.0
            << QByteArray("#EXTINF:3,a\uFFFD#EXTINF:1,b\n00000_a\uFFFD#EXTINF:1,b.mp3.mp3\n");
        QTest::newRow("a carriage return and a line separator")
            << "/m/a\rb\u2028c.mp3" << 3.0
            << QByteArray("#EXTINF:3,a\uFFFDb\uFFFDc\n00000_a\uFFFDb\uFFFDc.mp3.mp3\n");
        QTest::newRow("a length no whole number holds")
            << "/m/x.mp3" << 3.4e175 << QByteArray("#EXTINF:-1,x\n00000_x.mp3.mp3\n");
        QTest::newRow("not a number")
            << "/m/x.mp3" << double(NAN) << QByteArray("#EXTINF:-1,x\n00000_x.mp3.mp3\n");
    }
    void playlistEntriesStayOnTheirLines()
    {
        QFETCH(QString, source);
        QFETCH(double, seconds);
        QFETCH(QByteArray, lines);
        RotationEntry entry;
        entry.placed = true;
        entry.seconds = seconds;
        QCOMPARE(rotationPlaylist({source}, {entry}), "#EXTM3U\n" + lines);
    }

    void names_data()
    {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QString>("expected");
        const QDateTime packed(QDate(2024, 1, 31), QTime(9, 5, 7));
        QTest::newRow("first position")
            << rotationFileName(0, "/m/Песня.wav") << "00000_Песня.wav.mp3";
        QTest::newRow("an MP3 keeps its extension")
            << rotationFileName(12, "/m/ad.mp3") << "00012_ad.mp3.mp3";
        QTest::newRow("six digits")
            << rotationFileName(100000, "/m/x y.ogg") << "100000_x y.ogg.mp3";
        QTest::newRow("archive") << rotationArchiveFile("/o", "output", packed)
                                 << "/o/output_20240131090507.zip";
        QTest::newRow("archive without a base name")
            << rotationArchiveFile("/o/", "", packed) << "/o/_20240131090507.zip";
    }
    void names()
    {
        QFETCH(QString, made);
        QFETCH(QString, expected);
        QCOMPARE(made, expected);
    }
};

QTEST_GUILESS_MAIN(TestRotationBuild)
#include "tst_rotation_build.moc"
