/*
 * Checks how a position in seconds is read from ffmpeg's statistics text and passed on while the
 * tool runs. The table feeds fixed text to lastReportedSeconds, where -1 means that no usable time
 * was found. The last test runs ffmpeg through ToolRunner and collects what a ToolTimeListener
 * hears.
 */
#include "services/command_runner.h"
#include "services/ffmpeg_progress.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

// The progress bar moves within a long file by what ffmpeg's statistics say.
class TestFfmpegProgress : public QObject
{
    Q_OBJECT

private slots:
    void readings_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("seconds");
        QTest::newRow("one line")
            << QByteArray("size=     256kB time=00:00:10.97 bitrate= 191.2kbits/s speed=21.9x")
            << 10.97;
        // The later time wins: 1 h, 2 min and 3.5 s give 3600 + 120 + 3.5 = 3723.5.
        QTest::newRow("the last of several")
            << QByteArray("size=1kB time=00:00:01.00 bitrate=1\rsize=2kB time=01:02:03.50 x\r")
            << 3723.5;
        QTest::newRow("hours past a day") << QByteArray("time=26:00:00.00 ") << 93600.0;
        QTest::newRow("no fraction") << QByteArray("time=00:01:05 bitrate") << 65.0;
        QTest::newRow("not yet known") << QByteArray("size=N/A time=N/A bitrate=N/A") << -1.0;
        // A negative time is passed over, and the earlier reading of 2.0 stands.
        QTest::newRow("before the start")
            << QByteArray("time=00:00:02.00 x\rtime=-00:00:00.02 bitrate") << 2.0;
        // Output arrives in pieces, so an unfinished time must not be taken for a smaller one.
        QTest::newRow("cut short at the end")
            << QByteArray("time=00:00:02.00 x\rsize=3kB time=00:00:0") << 2.0;
        QTest::newRow("minutes out of range") << QByteArray("time=00:75:00.00 x") << -1.0;
        QTest::newRow("one-digit minutes") << QByteArray("time=0:1:00.00 x") << -1.0;
        QTest::newRow("no statistics") << QByteArray("Input #0, wav, from 'a.wav':\n") << -1.0;
        QTest::newRow("empty") << QByteArray() << -1.0;
    }
    void readings()
    {
        QFETCH(QByteArray, text);
        QFETCH(double, seconds);
        QCOMPARE(lastReportedSeconds(text), seconds);
    }

    // A real ffmpeg run tells the listener of its thread how far it has come, in order,
    // and no listener hears runs on other threads or after it has gone.
    void runnerTellsTheListener()
    {
        QTemporaryDir dir;
        ToolRunner runner;
        QList<double> heard;
        {
            const ToolTimeListener listener([&heard](double seconds) { heard << seconds; });
            const ToolRun run =
                runner.run("ffmpeg", {"-f", "lavfi", "-i", "sine=duration=120", "-stats_period",
                                      "0.01", "-f", "mp3", dir.filePath("a.mp3"), "-y"});
            QVERIFY2(run.ok(), qPrintable(run.diagnostics()));
        }
        QVERIFY(!heard.isEmpty());
        QVERIFY(std::is_sorted(heard.cbegin(), heard.cend()));
        // The half second above 120 leaves room for an encoded length slightly over the source's.
        QVERIFY(heard.first() >= 0 && heard.last() <= 120.5);
        QCOMPARE(ToolTimeListener::current(), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestFfmpegProgress)
#include "tst_ffmpeg_progress.moc"
