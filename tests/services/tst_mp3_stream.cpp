/*
 * Makes short tones, one of them changed afterwards by outside tools, and compares what
 * readMp3Stream finds in them with what probeTracks reports for the same file. The data rows
 * choose the form of each tone, and one test body makes it, alters it if asked and reads it both
 * ways. A second test needs no report: it cuts a file to a known share of its length, then hands
 * over files for which the reader must return nothing.
 */
#include "jobs/common/media_tracks.h"
#include "services/mp3_stream.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tarvo;

// The output check reads made MP3s in process; what it reads must be what mediainfo says.
class TestMp3Stream : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // False for a program that cannot start, runs past 60 seconds or crashes, as well as for a
    // non-zero exit. The exit status is asked before the code, which means nothing after a crash.
    static bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

private slots:
    void agreesWithMediainfo_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("bitRate");
        QTest::addColumn<bool>("levelledAndTagged");
        QTest::newRow("common form") << 44100 << 1 << "192k" << false;
        QTest::newRow("levelled and tagged") << 44100 << 1 << "192k" << true;
        QTest::newRow("MPEG-2, stereo") << 22050 << 2 << "64k" << false;
    }
    void agreesWithMediainfo()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, bitRate);
        QFETCH(bool, levelledAndTagged);
        const QString file = test::makeTone(m_dir.filePath(QTest::currentDataTag()) + ".mp3", 7.3,
                                            rate, channels, {"-b:a", bitRate});
        QVERIFY(!file.isEmpty());
        if (levelledAndTagged) {
            // Both tools change the file in place: mp3gain alters the gain held inside the frames,
            // and mid3v2 puts its tag in front of them.
            QVERIFY(run("mp3gain", {"-c", "-p", "-r", "-d", "6", file}));
            QVERIFY(run("mid3v2", {"--USLT", "один\r\nдва", file}));
        }
        test::RecordingRunner runner;
        const MediaTracks told = probeTracks(file, runner);
        const std::optional<Mp3Stream> read = readMp3Stream(file);
        QVERIFY(read);
        QCOMPARE(QStringLiteral("MPEG Audio Layer %1").arg(read->layer), told.audioFormat);
        QCOMPARE(read->channels, told.channels);
        QCOMPARE(read->sampleRate, told.sampleRate);
        QCOMPARE(read->bitRate, told.bitRate);
        // A frame lasts 1152 / 44100 or 576 / 22050 seconds, about 0.026 either way, so the two
        // lengths may differ by two frames but not by three.
        QVERIFY2(std::abs(read->seconds - told.seconds) < 0.06,
                 qPrintable(QStringLiteral("%1 against %2").arg(read->seconds).arg(told.seconds)));
    }

    // A cut file plays as long as the frames it keeps, whatever its header promised; files
    // that are not a constant-bit-rate MPEG stream are left to mediainfo.
    void cutAndOtherFiles()
    {
        const QString whole =
            test::makeTone(m_dir.filePath("whole.mp3"), 8, 44100, 1, {"-b:a", "192k"});
        QVERIFY(!whole.isEmpty());
        QByteArray bytes = test::readAll(whole);
        QFile cut(m_dir.filePath("cut.mp3"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // At a constant 192 kbit/s eight seconds take about 192000 bytes, so a quarter of them,
        // 48000, plays for two.
        cut.write(bytes.left(bytes.size() / 4));
        cut.close();
        const std::optional<Mp3Stream> read = readMp3Stream(cut.fileName());
        QVERIFY(read);
        QVERIFY2(std::abs(read->seconds - 2.0) < 0.2, qPrintable(QString::number(read->seconds)));

        const QString vbr = test::makeTone(m_dir.filePath("vbr.mp3"), 3, 44100, 1, {"-q:a", "4"});
        const QString wav = test::makeTone(m_dir.filePath("tone.wav"), 3, 44100, 1);
        QVERIFY(!vbr.isEmpty() && !wav.isEmpty());
        QVERIFY(!readMp3Stream(vbr));
        QVERIFY(!readMp3Stream(wav));
        QVERIFY(!readMp3Stream(m_dir.filePath("missing.mp3")));
    }
};

QTEST_GUILESS_MAIN(TestMp3Stream)
#include "tst_mp3_stream.moc"
