// "Прослушать стык": the end of one rotation entry into the beginning of the next, made with
// the real tools as the build makes the entries.
#include "jobs/engine/job_controller.h"
#include "jobs/rotation/rotation_joint.h"
#include "services/command_runner.h"
#include "services/folders.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// The loudest sample of `seconds` of the file from `from`, in dBFS (-91 for silence).
double loudest(const QString& file, double from, double seconds)
{
    QProcess process;
    process.start("ffmpeg",
                  {"-v", "info", "-ss", QString::number(from), "-t", QString::number(seconds), "-i",
                   file, "-af", "volumedetect", "-f", "null", "-"});
    process.waitForFinished(30000);
    const QRegularExpressionMatch found =
        QRegularExpression("max_volume: (-?[0-9.]+|-inf) dB")
            .match(QString::fromUtf8(process.readAllStandardError()));
    if (!found.hasMatch() || found.captured(1) == "-inf")
        return -91;
    return found.captured(1).toDouble();
}

} // namespace

class TestRotationJoint : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;

    // `shape`: "tone" or "silence" for each second, e.g. "silence,tone".
    QString make(const QString& name, const QString& shape)
    {
        QStringList inputs;
        QString chain;
        const QStringList parts = shape.split(',');
        for (int index = 0; index < parts.size(); ++index) {
            inputs << "-f"
                   << "lavfi"
                   << "-i"
                   << (parts[index] == "tone" ? "sine=frequency=440:sample_rate=44100:duration=1"
                                              : "anullsrc=r=44100:cl=mono:d=1");
            chain += QString("[%1:a]").arg(index);
        }
        const QString path = QDir(m_root.path()).filePath(name);
        const bool made = test::ffmpeg(
            inputs + QStringList{"-filter_complex",
                                 chain + QString("concat=n=%1:v=0:a=1,aformat=channel_layouts="
                                                 "mono")
                                             .arg(parts.size()),
                                 path});
        return made ? path : QString();
    }

private slots:
    void jointPositions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QList<int>>("positions");
        QTest::newRow("into the next") << 2 << 5 << QList<int>{2, 3};
        QTest::newRow("the last into the first: the player loops") << 4 << 5 << QList<int>{4, 0};
        QTest::newRow("a single entry into itself") << 0 << 1 << QList<int>{0, 0};
        QTest::newRow("no row selected") << -1 << 5 << QList<int>();
        QTest::newRow("past the end") << 5 << 5 << QList<int>();
    }
    void jointPositions()
    {
        QFETCH(int, row);
        QFETCH(int, entries);
        QTEST(tarvo::jointPositions(row, entries), "positions");
    }

    void rendered_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("seconds"); // of the joint
        QTest::addColumn<bool>("firstHalfSounds");
        QTest::addColumn<bool>("secondHalfSounds");
        // Each side 2 seconds: the end of the first, the beginning of the second.
        QTest::newRow("tone at the end, tone at the start")
            << "silence,silence,tone,tone"
            << "tone,tone,silence,silence" << 4.0 << true << true;
        QTest::newRow("silent end into a silent start")
            << "tone,tone,silence,silence"
            << "silence,silence,tone,tone" << 4.0 << false << false;
        QTest::newRow("a first entry shorter than its side plays whole")
            << "tone"
            << "silence,silence,tone" << 3.0 << true << false;
    }
    // Made as the build makes the entries (their form and levels), then cut and joined with
    // nothing between them.
    void rendered()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, seconds);
        const QString a = make("a.wav", first);
        const QString b = make("b.wav", second);
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        const QString output = QDir(m_root.path()).filePath("joint.wav");
        ToolRunner runner;
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        NullProgress progress;
        const JobReport report = runJob(
            [&](JobContext& context) {
                return renderRotationJoint({a, b}, {"M", "R"}, 2, output, context);
            },
            runner, progress, temp);
        QVERIFY2(report.failures.isEmpty(), qPrintable(describeReport(report).details));
        QCOMPARE(report.files, QStringList{output});
        QVERIFY2(std::abs(test::duration(output) - seconds) < 0.15,
                 qPrintable(QString::number(test::duration(output))));
        const double half = first == "tone" ? 1 : 2;
        QFETCH(bool, firstHalfSounds);
        QFETCH(bool, secondHalfSounds);
        // 0.1 s kept off each edge: MP3 frames blur them.
        QCOMPARE(loudest(output, 0.1, half - 0.2) > -40, firstHalfSounds);
        QCOMPARE(loudest(output, half + 0.1, seconds - half - 0.2) > -40, secondHalfSounds);
    }

    // Levelled by loudness, each side plays at its own target: music and commercial made of
    // the same tone end 8 dB apart across the joint, not mp3gain's 3.
    void levelledByLoudness()
    {
        const QString a = make("a.wav", "tone,tone,tone");
        QVERIFY(!a.isEmpty());
        const QString output = QDir(m_root.path()).filePath("levelled.wav");
        LevelTargets level;
        level.mode = LevelMode::Loudness;
        level.music = -20;
        level.commercial = -12;
        ToolRunner runner;
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        NullProgress progress;
        const JobReport report = runJob(
            [&](JobContext& context) {
                return renderRotationJoint({a, a}, {"M", "R"}, 2, output, context, level);
            },
            runner, progress, temp);
        QVERIFY2(report.failures.isEmpty(), qPrintable(describeReport(report).details));
        const double apart = loudest(output, 2.2, 1.6) - loudest(output, 0.2, 1.6);
        QVERIFY2(std::abs(apart - 8) < 0.6, qPrintable(QString::number(apart)));
    }

    // A side the tools cannot read makes no joint, and says which file.
    void unreadableEntry()
    {
        const QString a = make("a.wav", "tone,tone");
        const QString bad = test::makeText(QDir(m_root.path()).filePath("bad.mp3"));
        const QString output = QDir(m_root.path()).filePath("none.wav");
        ToolRunner runner;
        AppTemp temp(test::environmentWithTemp(m_root.path()));
        NullProgress progress;
        const JobReport report = runJob(
            [&](JobContext& context) {
                return renderRotationJoint({a, bad}, {"M", "M"}, 2, output, context);
            },
            runner, progress, temp);
        QVERIFY(report.files.isEmpty());
        QVERIFY(!report.failures.isEmpty());
        QCOMPARE(report.failures.first().input, bad);
        QVERIFY(!QFile::exists(output));
    }
};

QTEST_GUILESS_MAIN(TestRotationJoint)
#include "tst_rotation_joint.moc"
