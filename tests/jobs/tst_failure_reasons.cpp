// What the user reads first when a tool fails: a Russian reason made from the tool's own
// words, here the words real ffmpeg runs give; the words themselves stay in the details.
#include "jobs/engine/failure_reason.h"
#include "jobs/engine/job_report.h"
#include "jobs/engine/tool_steps.h"
#include "support/media_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestFailureReasons : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

    // The converter's MP3 run over `input` into `output`: its standard error.
    QString ffmpegWords(const QString& input, const QString& output)
    {
        QProcess ffmpeg;
        ffmpeg.start("ffmpeg", {"-i", input, "-vn", "-ar", "44100", "-ac", "1", "-b:a", "192k",
                                "-f", "mp3", output, "-y"});
        if (!ffmpeg.waitForFinished(60000))
            return {};
        return QString::fromUtf8(ffmpeg.readAllStandardError());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile text(m_dir.filePath("notes.mp3"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a sound\n");
        text.close();
        // An MP4 whose end (and its index, written last) never reached the disk.
        const QString whole = test::makeVideo(m_dir.filePath("whole.mp4"), 2);
        QFile cut(whole);
        QVERIFY(cut.open(QIODevice::ReadOnly));
        QFile half(m_dir.filePath("cut.mp4"));
        QVERIFY(half.open(QIODevice::WriteOnly));
        half.write(cut.read(cut.size() / 2));
        half.close();
        QVERIFY(!test::makePicture(m_dir.filePath("photo.png")).isEmpty());
        QVERIFY(!test::makeTone(m_dir.filePath("tone.wav"), 1, 44100, 1).isEmpty());
    }

    void realFfmpegWords_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output"); // "@out": a file in the test's folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("text file named .mp3") << "notes.mp3"
                                              << "@out"
                                              << "файл повреждён или это не звук и не видео";
        QTest::newRow("video cut short") << "cut.mp4"
                                         << "@out"
                                         << "файл повреждён (видео записано не до конца)";
        QTest::newRow("picture, no sound") << "photo.png"
                                           << "@out"
                                           << "в файле нет звука";
        QTest::newRow("missing") << "gone.wav"
                                 << "@out"
                                 << "файл не найден";
        QTest::newRow("disk full") << "tone.wav"
                                   << "/dev/full"
                                   << "на диске нет места";
    }
    void realFfmpegWords()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, reason);
        if (output == "/dev/full" && !QFile::exists(output))
            QSKIP("no /dev/full here");
        const QString words = ffmpegWords(m_dir.filePath(input),
                                          output == "@out" ? m_dir.filePath("out.mp3") : output);
        QVERIFY(!words.isEmpty());
        QCOMPARE(likelyFailureReason(words), reason);
        QCOMPARE(failureReasonLine("ffmpeg: код завершения 1\n" + words), reason);
    }

    // Words with no known reading: our own Russian ones stay, a tool's English ones are
    // named by their tool and sent to the details.
    void otherWords_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("line");
        QTest::newRow("ours") << "в картинке нет звука"
                              << "в картинке нет звука";
        QTest::newRow("a tool's exit")
            << "ffmpeg: код завершения 1\n/m/песня.mp3: Invalid argument"
            << "ffmpeg завершилась с ошибкой (её слова — в подробностях)";
        QTest::newRow("a crash") << "mp3gain аварийно завершилась\nSegmentation fault"
                                 << "mp3gain аварийно завершилась";
        QTest::newRow("words alone") << "Unknown error"
                                     << "программа обработки сообщила об ошибке (её слова — в "
                                        "подробностях)";
        QTest::newRow("none") << ""
                              << "";
    }
    void otherWords()
    {
        QFETCH(QString, words);
        QTEST(failureReasonLine(words), "line");
    }

    // The report's line leads with the reason; the details keep every word of the tool.
    void reportLeadsWithTheReason()
    {
        const QString words = "ffmpeg: код завершения 1\n" +
                              ffmpegWords(m_dir.filePath("notes.mp3"), m_dir.filePath("out.mp3"));
        JobReport report;
        report.total = 1;
        report.failures << JobFailure{m_dir.filePath("notes.mp3"), step::Convert, 1, words};
        const JobMessage message = describeReport(report);
        QVERIFY2(message.text.contains("notes.mp3 — перевод в MP3: файл повреждён или это не "
                                       "звук и не видео"),
                 qPrintable(message.text));
        QVERIFY(!message.text.contains("Invalid argument"));
        QVERIFY(message.details.contains(words.trimmed()));
    }
};

QTEST_GUILESS_MAIN(TestFailureReasons)
#include "tst_failure_reasons.moc"
