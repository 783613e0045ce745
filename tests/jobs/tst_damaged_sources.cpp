// Sources already in the common MP3 form but damaged, through every job that takes them:
// never delivered unsaid, never copied with their damage, the delivered file's header
// telling what it plays. Each result is judged by decoding it.
#include "jobs/converter/converter.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/jingle/jingle.h"
#include "jobs/join_mp3/join_mp3.h"
#include "jobs/rotation/rotation_build.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

using namespace tarvo;

namespace
{

// The figure a notice gives of what read: "взят звук, который читается: 4,8 с".
double readableFigure(const QStringList& notices)
{
    // Compiled once and kept for later calls. The figure is expected with a decimal comma and
    // exactly one digit after it, so "4,8" is caught as "4" and "8" and joined with a point into
    // 4.8.
    static const QRegularExpression figure(QStringLiteral("который читается: (\\d+),(\\d) с"));
    for (const QString& notice : notices) {
        const QRegularExpressionMatch match = figure.match(notice);
        if (match.hasMatch())
            return (match.captured(1) + '.' + match.captured(2)).toDouble();
    }
    // A negative result means that no notice gave a figure, and the caller then leaves out its
    // comparison. A real figure can be 0 but never less.
    return -1;
}

} // namespace

// Runs five jobs over five damaged copies of one clean file. The sources are made once in
// initTestCase() and only read afterwards, so the rows can run in any order or alone. Jobs are
// reached through run(), and a row judges what its report says as well as the file it names.
class TestDamagedSources : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Numbers the output folders, so each row delivers into an empty one and no name there is
    // already taken.
    int m_runs = 0;

    QString src(const QString& name) const { return m_root.filePath("src/" + name); }

    // Runs one job over one source. The job is picked by its name, and a name that is not "join",
    // "jingle" or "convert" ends in the rotation build. `cache` may be null, which is how the rows
    // without a cache call it.
    JobReport run(const QString& job, const QString& source, const QString& out,
                  PreparedCache* cache)
    {
        // The runner, the temporary folder and the progress belong to this call alone. When two
        // runs are given one cache, what the second gets from the first comes through that cache.
        test::RecordingRunner runner;
        QTemporaryDir tempRoot;
        AppTemp temp(test::environmentWithTemp(tempRoot.path()));
        test::RecordingProgress progress;
        return runJob(
            [&](JobContext& context) {
                if (job == "join") {
                    JoinMp3Options options;
                    options.outputDir = out;
                    options.baseName = "j";
                    options.sources = {source};
                    return Convert(options, context);
                }
                // The damaged file stands as the commercial and the clean one as the jingle, so
                // the result plays longer than the readable part of the damaged source.
                if (job == "jingle") {
                    JingleOptions options;
                    options.jingleFile = src("clean.mp3");
                    options.outputDir = out;
                    options.commercials = {source};
                    return Jingle_Convert(options, context);
                }
                if (job == "convert") {
                    ConvertOptions options;
                    options.type = "mp3";
                    options.outputDir = out;
                    options.sources = {source};
                    return Lister_ConvertFiles(options, context);
                }
                RotationBuildOptions options;
                options.outputDir = out;
                options.baseName = "r";
                options.loose = true;
                options.plan = {source};
                options.types = {"R"};
                return buildRotation(options, context);
            },
            runner, progress, temp, 0, cache);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath("src"));
        // Three seconds of noise in the common form: 192 kb/s, one channel, 44.1 kHz.
        const QString clean = src("clean.mp3");
        // The seed is fixed, so the noise is the same on each run. At 192 kb/s a second takes
        // 24,000 bytes, which makes this file about 72,000 bytes long and the 20,000 given to the
        // tag copy below about 0.83 s.
        QVERIFY(test::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.2:r=44100:seed=3", "-t",
                              "3", "-ac", "1", "-b:a", "192k", "-f", "mp3", clean}));
        // QFile::copy() refuses to write over an existing file, so the old copy goes first. A
        // failed copy gives an empty path.
        const auto copy = [&](const QString& name) {
            QFile::remove(src(name));
            return QFile::copy(clean, src(name)) ? src(name) : QString();
        };
        QVERIFY(test::zeroRegion(copy("zeros.mp3"), 0.4, 0.6));
        QVERIFY(test::flipBits(copy("flips.mp3"), 100));
        // About 0.8 s of sound under the tag.
        QVERIFY(test::growId3Size(copy("tag.mp3"), 20000));
        // 3 s of frames: a summary claiming 12 s, and one claiming 0.6 s.
        QVERIFY(test::setXingFrames(copy("xing-long.mp3"), 4 * 116));
        // A frame holds 1152 samples, about 26.1 ms at 44.1 kHz, so 3 s take some 115 frames. The
        // 464 frames claimed above would last 12.1 s, these 23 only 0.6 s.
        QVERIFY(test::setXingFrames(copy("xing-short.mp3"), 23));
    }

    void namedAndNeverCopied_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("damage");
        // Each job meets each damage: 25 rows.
        for (const char* job : {"join", "rotation", "rotation from the cache", "jingle", "convert"})
            for (const char* damage : {"zeros", "flips", "tag", "xing-long", "xing-short"})
                QTest::addRow("%s, %s", job, damage) << job << damage;
    }
    void namedAndNeverCopied()
    {
        QFETCH(QString, job);
        QFETCH(QString, damage);
        const QString source = src(damage + ".mp3");
        const QString out = m_root.filePath(QString("out%1").arg(++m_runs));
        QVERIFY(QDir().mkpath(out));
        JobReport report;
        if (job == "rotation from the cache") {
            // Each damage has its own cache folder, so the first run finds it empty and has to
            // prepare the source itself.
            PreparedCache cache(m_root.filePath("cache-" + damage), 1 << 30);
            // The first run delivers elsewhere, otherwise its result would already hold the name
            // that the second one wants.
            const QString cold = out + "-cold";
            QVERIFY(QDir().mkpath(cold));
            const JobReport first = run("rotation", source, cold, &cache);
            QVERIFY(first.succeeded());
            report = run("rotation", source, out, &cache);
            // Shows that the second run really took the source from the cache. Without this the
            // row would only repeat the plain rotation.
            QCOMPARE(report.cachedInputs, 1);
            // A cached source must bring its notices along, or the damage would be told on the
            // first run and passed over in silence on the next.
            QCOMPARE(report.notices, first.notices);
        } else {
            report = run(job, source, out, nullptr);
        }
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).text));
        const QString name = damage + ".mp3";
        // One and the same notice has to name the file and call it damaged or cut short. Two
        // notices that each do half of this do not count.
        const QStringList said = report.notices.filter(name).filter(
            QRegularExpression(QStringLiteral("повреждён|обрезан")));
        QVERIFY2(!said.isEmpty(), qPrintable(report.notices.join('\n')));

        // A report may list files of other kinds as well, but exactly one MP3 has to be among
        // them.
        const QStringList made = report.files.filter(QRegularExpression("\\.mp3$"));
        QCOMPARE(made.size(), 1);
        const QString result = made.first();
        // Nothing of the damage is delivered: the file decodes clean...
        QCOMPARE(test::decodeErrors(result), QString());
        // ...and its header tells what it plays.
        const double decoded = test::decodedSeconds(result);
        // The two lengths come from different places, so a wrong summary shows up here: a header
        // still claiming 12 s over 3 s of sound would be off by about 9 s, far beyond the 0.1 s
        // allowed.
        QVERIFY2(
            std::abs(test::duration(result) - decoded) < 0.1,
            qPrintable(
                QString("header %1 s, decoded %2 s").arg(test::duration(result)).arg(decoded)));
        // What the notice says was taken is what plays (after the jingle, when there is one).
        if (const double readable = readableFigure(said); readable >= 0 && job != "jingle")
            QVERIFY2(std::abs(readable - decoded) < 0.15,
                     qPrintable(QString("said %1 s, decoded %2 s").arg(readable).arg(decoded)));
    }

    // A clean source in the form is still copied as it is: its frames, byte for byte.
    void cleanSourceIsCopied()
    {
        // Counterpart to the damaged rows: a job that re-encoded whatever it was given would pass
        // those and fail here.
        const QString out = m_root.filePath("out-clean");
        QVERIFY(QDir().mkpath(out));
        test::RecordingRunner runner;
        QTemporaryDir tempRoot;
        AppTemp temp(test::environmentWithTemp(tempRoot.path()));
        test::RecordingProgress progress;
        const JobReport report = runJob(
            [&](JobContext& context) {
                RotationBuildOptions options;
                options.outputDir = out;
                options.baseName = "r";
                options.loose = true;
                options.plan = {src("clean.mp3")};
                options.types = {"M"};
                return buildRotation(options, context);
            },
            runner, progress, temp);
        QVERIFY(report.succeeded());
        QVERIFY(report.notices.isEmpty());
        // A copy is told from an encode by the arguments: 192k is the bit rate that an encode into
        // the common form asks for, so no ffmpeg run may carry it as an argument.
        for (const ToolRun& ran : runner.runsOf("ffmpeg"))
            QVERIFY2(!ran.arguments.contains("192k"), qPrintable(ran.arguments.join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestDamagedSources)
#include "tst_damaged_sources.moc"
