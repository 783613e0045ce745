// A prepared file one job left in the cache, taken by another job of the same recipe: the
// second job must make, say and count exactly what it makes without the cache.
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/join_mp4/join_mp4.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_plan.h"
#include "services/mp3_frames.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tarvo;

namespace
{

// What a job made, name to bytes (a rotation's playlist among them).
QMap<QString, QByteArray> madeBytes(const QString& out)
{
    QMap<QString, QByteArray> made;
    for (const QString& name : test::entries(out))
        made.insert(name, test::readAll(QDir(out).filePath(name)));
    return made;
}

// What the user is told and counted, the output folder and the cache's count left out.
QStringList toldOf(const JobReport& report, const QString& out)
{
    QStringList told;
    for (const JobFailure& failure : report.failures)
        told << failure.input + " | " + failure.step + " | " + failure.words;
    told << report.notices;
    for (const MadeOutput& output : report.outputs)
        told << QFileInfo(output.name).fileName() + " " + output.kind + " " +
                    QString::number(output.seconds, 'f', 6);
    const JobMessage message = describeReport(report);
    for (const QString& line : message.summary) {
        if (!line.contains(cacheHitsText(report.cachedInputs, report.preparedInputs)))
            told << QString(line).replace(out, "@out");
    }
    told << QString::number(report.done) + " of " + QString::number(report.total);
    return told;
}

double totalSeconds(const JobReport& report)
{
    double total = 0;
    for (const MadeOutput& output : report.outputs)
        total += output.seconds;
    return total;
}

} // namespace

class TestCacheAcrossJobs : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_src;
    QString m_music; // the rotation's other list and the jingle: never the source looked at
    QString m_ad;
    QString m_jingle;
    int m_runs = 0;

    QString src(const QString& name) const { return QDir(m_src).filePath(name); }

    // How long a source plays: its frames, or the length it was made with.
    static double playSeconds(const QString& source)
    {
        const std::optional<Mp3Frames> frames = readMp3Frames(source);
        return frames ? frames->seconds : test::duration(source);
    }

    struct Outcome {
        JobReport report;
        QString out;
    };

    Outcome run(const QString& job, const QString& source, PreparedCache* cache)
    {
        Outcome outcome;
        outcome.out = m_root.filePath(QString("out%1").arg(++m_runs));
        QDir().mkpath(outcome.out);
        const QDateTime stamp(QDate(2026, 12, 15), QTime(9, 0));
        JobPipeline pipeline;
        if (job == "join") {
            JoinMp3Options options;
            options.outputDir = outcome.out;
            options.baseName = "joined";
            options.pause = "0.5";
            options.sources = {source, source};
            options.stamp = stamp;
            pipeline = [options](JobContext& context) { return Convert(options, context); };
        } else if (job == "rotation music" || job == "rotation commercial") {
            const bool music = job == "rotation music";
            RotationPlan plan;
            buildRotationPlan({music ? source : m_music}, {music ? m_ad : source}, true, 1, plan);
            RotationBuildOptions options;
            options.outputDir = outcome.out;
            options.baseName = "efir";
            options.loose = true; // files named by position, not by the clock
            options.plan = plan.paths;
            options.types = plan.types;
            pipeline = [options](JobContext& context) { return buildRotation(options, context); };
        } else if (job == "jingle") {
            JingleOptions options;
            options.jingleFile = m_jingle;
            options.outputDir = outcome.out;
            options.commercials = {source};
            pipeline = [options](JobContext& context) { return Jingle_Convert(options, context); };
        } else {
            JoinMp4Options options;
            options.outputDir = outcome.out;
            options.baseName = "film";
            options.sources = {source};
            options.stamp = stamp;
            pipeline = [options](JobContext& context) { return ConvertMP4(options, context); };
        }
        test::RecordingRunner runner;
        QTemporaryDir tempRoot;
        AppTemp temp(test::environmentWithTemp(tempRoot.path()));
        test::RecordingProgress progress;
        outcome.report = runJob(pipeline, runner, progress, temp, 0, cache);
        return outcome;
    }

    // What the second job plays: its sources' own lengths, the pause and the jingle.
    double meantSeconds(const QString& job, const QString& source)
    {
        const double seconds = playSeconds(source);
        if (job == "join")
            return 2 * seconds + 0.5;
        if (job == "rotation music")
            return seconds + playSeconds(m_ad);
        if (job == "rotation commercial")
            return seconds + playSeconds(m_music);
        if (job == "jingle")
            return seconds + playSeconds(m_jingle);
        return seconds;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkdir("src"));
        m_src = m_root.filePath("src");
        m_music = test::makeTone(src("music.wav"), 1, 44100, 1);
        m_ad = test::makeTone(src("ad.wav"), 1, 44100, 1);
        m_jingle = test::makeTone(src("jingle.wav"), 1, 44100, 1);
        QVERIFY(!m_music.isEmpty() && !m_ad.isEmpty() && !m_jingle.isEmpty());
        // Converted; cut (its Xing header claims 8 s, its frames play 2); in the common form
        // (copied) behind a 120 KB lyrics tag.
        QVERIFY(!test::makeTone(src("plain.mp3"), 2, 48000, 2, {"-b:a", "128k"}).isEmpty());
        QVERIFY(!test::makeCutVbrMp3(src("cut.mp3"), 8, 0.25).isEmpty());
        QVERIFY(!test::makeTone(src("tagged.mp3"), 2, 44100, 1, {"-b:a", "192k"}).isEmpty());
        QVERIFY(test::prependLyricsTag(src("tagged.mp3"), 120 * 1024));
        QVERIFY(!test::makeFlatVideo(src("clip.mp4"), 2).isEmpty());
    }

    // Every second job with every kind of source, after the first jobs that share its
    // recipe (and so its cache entries): the join and a rotation's commercial share one,
    // a rotation's music, the jingle and the MP4 join each their own, so for them the
    // first job is the same job.
    void secondJobAsWithoutCache_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("source");
        const QList<std::pair<QString, QString>> pairs{
            {"rotation commercial", "join"},
            {"join", "rotation commercial"},
            {"rotation music", "rotation music"},
            {"jingle", "jingle"},
        };
        for (const auto& [first, second] : pairs) {
            for (const char* source : {"plain.mp3", "cut.mp3", "tagged.mp3"})
                QTest::addRow("%s, then %s: %s", qPrintable(first), qPrintable(second), source)
                    << first << second << QString(source);
        }
        QTest::newRow("join-mp4, then join-mp4: clip.mp4") << "join-mp4"
                                                           << "join-mp4"
                                                           << "clip.mp4";
    }
    void secondJobAsWithoutCache()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, source);
        const QString path = src(source);
        const Outcome alone = run(second, path, nullptr);
        PreparedCache cache(m_root.filePath("cache" + QString::number(m_runs)), 1 << 30);
        const Outcome before = run(first, path, &cache);
        QVERIFY2(before.report.succeeded(), qPrintable(describeReport(before.report).details));
        const Outcome after = run(second, path, &cache);
        QVERIFY(after.report.cachedInputs > 0);

        // Made whole, as long as its sources play, not as their headers or sizes say.
        QVERIFY2(alone.report.succeeded(), qPrintable(describeReport(alone.report).details));
        const double meant = meantSeconds(second, path);
        QVERIFY2(std::abs(totalSeconds(alone.report) - meant) < 0.3,
                 qPrintable(QString("%1 against %2").arg(totalSeconds(alone.report)).arg(meant)));
        // A cut source is said to be cut, from the cache too.
        QCOMPARE(!alone.report.notices.filter("Файл обрезан").isEmpty(), source == "cut.mp3");

        QCOMPARE(toldOf(after.report, after.out), toldOf(alone.report, alone.out));
        QVERIFY(!madeBytes(alone.out).isEmpty());
        QCOMPARE(madeBytes(after.out), madeBytes(alone.out));
    }
};

QTEST_GUILESS_MAIN(TestCacheAcrossJobs)
#include "tst_cache_across_jobs.moc"
