// mp3gain's levelling never clips unsaid: its own clipping prevention holds back a gain
// that would clip, the file named with how much, and every made file's true peak is
// measured, one over full scale named.
#include "jobs/converter/converter.h"
#include "jobs/engine/job_controller.h"
#include "jobs/join_mp3/join_mp3.h"
#include "services/loudness.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestMp3gainPeaks : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    int m_runs = 0;

    QString src(const QString& name) const { return m_root.filePath("src/" + name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QVERIFY(QDir(m_root.path()).mkpath("src"));
        // A quiet tone on a large offset: the loudness analysis does not hear the offset,
        // so the gain it asks for lifts it far past full scale.
        QVERIFY(
            test::ffmpeg({"-f", "lavfi", "-i", "aevalsrc=exprs=0.01*sin(2*PI*440*t)+0.6:s=44100",
                          "-t", "3", src("offset.wav")}));
        // Pink noise at about -40 LUFS.
        QVERIFY(test::ffmpeg({"-f", "lavfi", "-i", "anoisesrc=c=pink:a=0.01:r=44100:seed=9", "-t",
                              "3", src("quiet-noise.wav")}));
        // Long and quiet, with short loud bursts: the analysis hears the quiet, the peaks
        // are the bursts'.
        QVERIFY(test::ffmpeg(
            {"-f", "lavfi", "-i",
             "aevalsrc=exprs=(0.004+0.5*lt(mod(t\\,4)\\,0.03))*sin(2*PI*330*t):s=44100", "-t", "12",
             src("long-quiet.wav")}));
    }

    void noClippingUnsaid_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("heldBack"); // the described gain surely clips
        for (const char* job : {"convert", "join"}) {
            QTest::addRow("%s, tone on an offset", job) << job << "offset.wav" << true;
            QTest::addRow("%s, pink noise at -40 LUFS", job) << job << "quiet-noise.wav" << false;
            QTest::addRow("%s, long and quiet", job) << job << "long-quiet.wav" << false;
        }
    }
    void noClippingUnsaid()
    {
        QFETCH(QString, job);
        QFETCH(QString, source);
        QFETCH(bool, heldBack);
        const QString out = m_root.filePath(QString("out%1").arg(++m_runs));
        QVERIFY(QDir().mkpath(out));
        test::RecordingRunner runner;
        QTemporaryDir tempRoot;
        AppTemp temp(test::environmentWithTemp(tempRoot.path()));
        test::RecordingProgress progress;
        const JobReport report = runJob(
            [&](JobContext& context) {
                if (job == "join") {
                    JoinMp3Options options;
                    options.outputDir = out;
                    options.baseName = "j";
                    options.sources = {src(source)};
                    return Convert(options, context);
                }
                ConvertOptions options;
                options.type = "mp3";
                options.outputDir = out;
                options.sources = {src(source)};
                return Lister_ConvertFiles(options, context);
            },
            runner, progress, temp);
        QVERIFY2(report.succeeded(), qPrintable(describeReport(report).text));
        QCOMPARE(report.files.size(), 1);
        // mp3gain's own clipping prevention, never "ignore clipping".
        for (const ToolRun& level : runner.runsOf("mp3gain"))
            QVERIFY(level.arguments.contains("-k") && !level.arguments.contains("-c"));

        const QString made = report.files.first();
        const std::optional<double> peak = measureTruePeak(made);
        QVERIFY(peak);
        const QString name = QFileInfo(made).fileName();
        const QStringList overFullScale =
            report.notices.filter("истинный пик").filter(job == "join" ? name : source);
        QVERIFY2(
            *peak <= 0 || !overFullScale.isEmpty(),
            qPrintable(QString("%1 dBTP, said: %2").arg(*peak).arg(report.notices.join('\n'))));
        const QStringList held = report.notices.filter("mp3gain ограничил усиление");
        if (heldBack)
            QVERIFY2(!held.isEmpty(), qPrintable(report.notices.join('\n')));
        // Held back, the file is no longer lifted far past full scale.
        QVERIFY2(*peak < 1.5, qPrintable(QString::number(*peak)));
    }
};

QTEST_GUILESS_MAIN(TestMp3gainPeaks)
#include "tst_mp3gain_peaks.moc"
