// Samples streamed between this process and a tool through a named pipe: every sample
// arrives, no file of samples is ever written, and a tool that fails or never opens the
// pipe holds nothing.
#include "services/command_runner.h"
#include "services/sample_pipe.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <vector>

using namespace tarvo;

namespace
{

// Asking for the status does not open the pipe; opening one end would normally wait for the other.
bool isPipe(const QString& path)
{
    struct stat status;
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

} // namespace

class TestSamplePipe : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // ffmpeg's decode of two seconds reaches this process whole, through a pipe.
    void drainsWhatTheToolWrites()
    {
        const QString path = m_dir.filePath("drain.f32");
        qint64 samples = 0;
        bool consumed = false;
        bool wasPipe = false;
        {
            // The inner scope ends the pipe's life before the checks below that nothing is left on
            // disk.
            SamplePipe pipe(path);
            QVERIFY2(pipe.made(), qPrintable(pipe.error()));
            ToolRunner runner;
            const bool ran = pipe.drain(
                [&] {
                    // Looked at while the pipe still exists, just before the tool starts;
                    // afterwards its path must be gone.
                    wasPipe = isPipe(path);
                    return runner
                        .run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=r=44100", "-t",
                                        "2", "-ac", "1", "-f", "f32le", path, "-y"})
                        .ok();
                },
                [&](const float*, size_t count) {
                    samples += qint64(count);
                    return true;
                },
                &consumed);
            QVERIFY(ran);
        }
        QVERIFY(wasPipe);
        QVERIFY(consumed);
        // Raw mono floats have no header or padding, so the count must be exact: 88200, with no
        // sample lost at the end of the stream.
        QCOMPARE(samples, qint64(2 * 44100));
        QVERIFY(!QFileInfo::exists(path));
        // QDir::System makes the listing include named pipes, which QDir::Files alone leaves out.
        // The folder is shared by the whole class and must still be empty, so this test has to run
        // before feedsTheTool, which leaves its WAV there.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::System).size(), 0);
    }

    // Samples made here reach ffmpeg's encoder whole.
    void feedsTheTool()
    {
        const QString path = m_dir.filePath("feed.f32");
        const QString out = m_dir.filePath("fed.wav");
        SamplePipe pipe(path);
        QVERIFY(pipe.made());
        ToolRunner runner;
        bool produced = false;
        const bool ran = pipe.feed(
            [&] {
                return runner
                    .run("ffmpeg", {"-v", "error", "-f", "f32le", "-ar", "44100", "-ac", "1", "-i",
                                    path, out, "-y"})
                    .ok();
            },
            [](const FloatSink& write) {
                // Two writes of 44100 samples make the two seconds expected below. A refused write
                // ends the production at once and is passed on as its failure.
                const std::vector<float> second(44100, 0.25f);
                return write(second.data(), second.size()) && write(second.data(), second.size());
            },
            &produced);
        QVERIFY(ran);
        QVERIFY(produced);
        QCOMPARE(test::decodedSeconds(out), 2.0);
    }

    // A tool that ends without opening the pipe leaves neither side waiting for it.
    void toolThatNeverOpensIt()
    {
        SamplePipe pipe(m_dir.filePath("never.f32"));
        QVERIFY(pipe.made());
        ToolRunner runner;
        bool consumed = false;
        // The "false" program exits with a failure without touching the pipe, so a plain blocking
        // open on this side would wait for ever.
        QVERIFY(!pipe.drain([&] { return runner.run("false", {}).ok(); },
                            [](const float*, size_t) { return true; }, &consumed));
        bool produced = true;
        QVERIFY(!pipe.feed([&] { return runner.run("false", {}).ok(); },
                           [](const FloatSink& write) {
                               // A million samples are 4000000 bytes, far more than the 64 KiB a
                               // Linux pipe holds by default, so they could not all vanish into
                               // its buffer with nobody reading. The same pipe object is used
                               // again after the failed drain.
                               const float sample = 0;
                               for (int k = 0; k < 1000000; ++k)
                                   if (!write(&sample, 1))
                                       return false;
                               return true;
                           },
                           &produced));
    }
};

QTEST_GUILESS_MAIN(TestSamplePipe)
#include "tst_sample_pipe.moc"
