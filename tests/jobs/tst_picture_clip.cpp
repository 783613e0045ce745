/*
 * Calls ImgToVideo directly, without a job around it, and checks which pictures it accepts, the
 * ffmpeg command it issues and the clip that results. Work bundles the context and the InputWork
 * it needs, and its recording runner shows what was started. Refusals are told apart by the
 * report: a name that is no picture gives an empty path and no failure, while an unusable length
 * gives an empty path and one failure. The clips are really encoded, then measured with the
 * probing helpers.
 */
#include "jobs/common/video_clip.h"
#include "jobs/join_mp4/clip_form.h"
#include "services/media_facts.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestPictureClip : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Made once in initTestCase and read by the later tests, which rely on it staying unchanged.
    QString m_picture;

    // ImgToVideo as a job's input chain calls it, with its own folder.
    struct Work {
        // Declaration order is needed here: context takes the runner, progress and temp, and input
        // takes context, so each must be built after what it uses and destroyed before it.
        test::RecordingRunner runner;
        NullProgress progress;
        AppTemp temp;
        JobContext context{runner, progress, temp};
        InputWork input;

        // The folder path ends in a slash, as the code joins file names straight onto it. The
        // folder itself is made in the body, before ImgToVideo can write there.
        Work(const QString& root, const QString& path)
            : temp(test::environmentWithTemp(root)),
              input{0,           path,        root + QStringLiteral("/work/"), context, -1,
                    JobReport{}, MediaFacts{}}
        {
            QDir(root).mkpath(QStringLiteral("work"));
        }
    };

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // Gives the case "a.b/photo" a real folder with a dot in its name, so a search for the
        // last dot in the whole path would find a false extension.
        QDir(m_root.path()).mkpath("a.b");
        m_picture = test::makePicture(m_root.filePath("Summer.JPG"));
        QVERIFY(!m_picture.isEmpty());
    }

    // Only the extension of the file name counts, in any letter case; anything else
    // yields no clip and runs nothing.
    void pictureExtensions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        for (const char* name : {"Summer.JPG", "a.jpeg", "b.Png", "c.bmp", "d.gif", "e.jpg"})
            QTest::newRow(name) << name << true;
        // Near misses: a dot only in the folder, a bare "jpg" without any dot, and the image
        // extensions .jpe and .webp, which are not accepted.
        for (const char* name : {"clip.mp4", "noext", "a.b/photo", "f.jpe", "g.webp", "jpg"})
            QTest::newRow(name) << name << false;
    }
    void pictureExtensions()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QCOMPARE(isPicture(m_root.filePath(name)), picture);
        // Most of the accepted names have no file behind them, so those rows stop at the verdict;
        // only the refused names go on to ImgToVideo.
        if (picture)
            return;
        Work work(m_root.path(), m_root.filePath(name));
        QCOMPARE(ImgToVideo(work.input, work.input.input, "5"), QString());
        QVERIFY(work.runner.runs().isEmpty());
        QVERIFY(work.input.report.failures.isEmpty());
    }

    void clipNames_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<quint32>("random");
        QTest::addColumn<QString>("name");
        // The name is two numbers written side by side. Midnight gives -2209161600, and noon adds
        // 12 * 3600 = 43200 to make -2209118400; the random number 4711 follows without a
        // separator or padding.
        QTest::newRow("noon") << QTime(12, 0) << 4711u << "imgtovideo_-22091184004711.mp4";
        QTest::newRow("midnight") << QTime(0, 0) << 0u << "imgtovideo_-22091616000.mp4";
        // 23:59:59 adds 86399 to the midnight figure, giving -2209075201. Rounding the 999 ms up
        // would give 86400 and a different name.
        QTest::newRow("last second, milliseconds dropped")
            << QTime(23, 59, 59, 999) << 99999998u << "imgtovideo_-220907520199999998.mp4";
    }
    void clipNames()
    {
        QFETCH(QTime, time);
        QFETCH(quint32, random);
        QFETCH(QString, name);
        QCOMPARE(clipFileName(time, random), name);
    }

    // The clip: 1280x720, as long as asked, no sound, named as a clip, in the input's folder.
    void makesTheClip()
    {
        Work work(m_root.path(), m_picture);
        const QString clip = ImgToVideo(work.input, m_picture, "1");
        QVERIFY(work.input.report.failures.isEmpty());
        QCOMPARE(QFileInfo(clip).absolutePath() + "/", work.input.folder);
        // The pattern wants the ten digits of the time part and at least one more for the random
        // number, which may be a single digit because it is not padded.
        QVERIFY2(QRegularExpression("^imgtovideo_-\\d{10}\\d+\\.mp4$")
                     .match(QFileInfo(clip).fileName())
                     .hasMatch(),
                 qPrintable(clip));
        QCOMPARE(test::probe(clip, "stream=width", "v:0"), QString("1280"));
        QCOMPARE(test::probe(clip, "stream=height", "v:0"), QString("720"));
        // Asking for the type of the audio streams prints nothing when there are none, so the
        // empty string is the proof that the clip is silent.
        QCOMPARE(test::probe(clip, "stream=codec_type", "a"), QString());
        QVERIFY2(qAbs(test::duration(clip) - 1.0) < 0.05, qPrintable(clip));
        QCOMPARE(work.runner.runs().size(), 1);
        QCOMPARE(work.runner.runs().first().arguments.size(), 26);
    }

    // The join's clip of a picture: one ffmpeg run from the picture (its plain-named copy)
    // straight to the join's one form, fitted, faded, with silence under it, as long as
    // asked; no "hd720" clip between.
    void joinClipInOneRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("input");
        // The options before -i differ by kind. ffmpeg's usual GIF reader does not take -loop, so
        // a GIF is opened through gif_pipe, which does.
        QTest::newRow("a photo") << "wide.jpg" << QStringList{"-loop", "1", "-i"};
        QTest::newRow("a GIF") << "wide.gif" << QStringList{"-f", "gif_pipe", "-loop", "1", "-i"};
    }
    void joinClipInOneRun()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, input);
        const QString picture = test::makeFlatPicture(m_root.filePath(name), "320x240");
        QVERIFY(!picture.isEmpty());
        Work work(m_root.path(), picture);
        // The last argument selects the join's own command in place of the default one, whose
        // 1280x720 result is checked in makesTheClip.
        const QString clip = ImgToVideo(work.input, picture, "2", pictureJoinClipStep);

        QVERIFY2(work.input.report.failures.isEmpty(),
                 qPrintable(work.input.report.failures.value(0).words));
        QCOMPARE(work.runner.runs().size(), 1);
        // Keeps the extension from the first dot on and replaces what stands before it: wide.gif
        // becomes picture.gif in the input's folder.
        const QString plain = work.input.folder + "picture" + name.mid(name.indexOf('.'));
        // The looped picture and anullsrc are both endless, so "-t 2" is what ends the file. In
        // the filter a 320x240 picture is scaled to 1440x1080 and padded by (1920 - 1440) / 2 =
        // 240 pixels on each side. The fade starts at frame 899, which a clip of two seconds does
        // not reach.
        const QStringList expected =
            input + QStringList{plain,
                                "-f",
                                "lavfi",
                                "-i",
                                "anullsrc=channel_layout=mono:sample_rate=44100",
                                "-map",
                                "0:v:0",
                                "-map",
                                "1:a:0",
                                "-c:v",
                                "libx264",
                                "-profile:v",
                                "high",
                                "-level:v",
                                "4.0",
                                "-pix_fmt",
                                "yuv420p",
                                "-s",
                                "1920x1080",
                                "-aspect",
                                "16:9",
                                "-vf",
                                "fade=out:899:1:alpha=1,fps=25,scale=iw*sar:ih,scale=1920:1080:"
                                "force_original_aspect_ratio=decrease:force_divisible_by=2,"
                                "pad=1920:1080:(ow-iw)/2:(oh-ih)/2,setsar=1",
                                "-t",
                                "2",
                                "-ar",
                                "44100",
                                "-ac",
                                "1",
                                "-b:a",
                                "192k",
                                "-f",
                                "mp4",
                                "-movflags",
                                "faststart",
                                clip,
                                "-y"};
        QCOMPARE(work.runner.runs().first().arguments, expected);
        QCOMPARE(work.runner.runs().first().program, QString("ffmpeg"));

        // Probing uses the same runner and adds a run to its log, so the checks on the count and
        // the first run have to come before this.
        const MediaFacts facts = probeMediaFacts(clip, work.runner);
        QVERIFY(hasJoinForm(facts));
        QVERIFY(facts.audio.present);
        QCOMPARE(facts.audio.channels, 1);
        QCOMPARE(facts.audio.sampleRate, 44100);
        // The allowance of 0.05 s is a little over one frame, which lasts 0.04 s at 25 frames per
        // second.
        QVERIFY2(qAbs(test::duration(clip) - 2.0) < 0.05, qPrintable(clip));
        QCOMPARE(test::frameColours(clip, 1.0), QString("krrrk rr"));
    }

    // ffmpeg reads "%d" and the like in a picture's name as a numbered sequence: it is
    // handed a plain-named copy in the input's folder, and the picture is left as it was.
    // Every picture kind becomes a clip, a GIF too.
    void namesFfmpegWouldReadAsPatterns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("frame number") << "100%d.png";
        QTest::newRow("padded frame number") << "%03d.jpg";
        QTest::newRow("a GIF, whose reader knows no -loop") << "photo.gif";
    }
    void namesFfmpegWouldReadAsPatterns()
    {
        QFETCH(QString, name);
        const QString picture = test::makeFlatPicture(m_root.filePath(name), "320x240");
        QVERIFY(!picture.isEmpty());
        // Read before the clip is made, to be compared at the end: the copy must be a real one,
        // and the original neither renamed nor rewritten.
        const QByteArray before = test::readAll(picture);
        Work work(m_root.path(), picture);
        const QString clip = ImgToVideo(work.input, picture, "1");

        QVERIFY2(work.input.report.failures.isEmpty(),
                 qPrintable(work.input.report.failures.value(0).words));
        QCOMPARE(test::probe(clip, "stream=width", "v:0"), QString("1280"));
        QCOMPARE(test::frameColours(clip, 0.5), QString("krrrk rr"));
        const QStringList arguments = work.runner.runs().first().arguments;
        // The picture lies in the root and the work folder is below it, so this prefix matches
        // only when ffmpeg was given the copy.
        QVERIFY(arguments.value(arguments.indexOf("-i") + 1).startsWith(work.input.folder));
        QCOMPARE(test::readAll(picture), before);
    }

    // A seconds text ffmpeg cannot use is reported for the picture before anything runs.
    void unusableSeconds_data()
    {
        QTest::addColumn<QString>("seconds");
        // The seconds come as text and must be a whole number above zero, like the "1" and "2"
        // used elsewhere; "1.5" is refused rather than rounded.
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("fraction") << "1.5";
        QTest::newRow("word") << "пять";
        QTest::newRow("negative") << "-3";
    }
    void unusableSeconds()
    {
        QFETCH(QString, seconds);
        Work work(m_root.path(), m_picture);
        QCOMPARE(ImgToVideo(work.input, m_picture, seconds), QString());
        QVERIFY(work.runner.runs().isEmpty());
        QCOMPARE(work.input.report.failures.size(), 1);
        QCOMPARE(work.input.report.failures.first().input, m_picture);
        QCOMPARE(work.input.report.failures.first().step, step::PictureClip);
        // Compares only the stem of the Russian word for duration, so any case ending in the
        // message will do.
        QVERIFY(work.input.report.failures.first().words.contains("длительност"));
    }
};

QTEST_GUILESS_MAIN(TestPictureClip)
#include "tst_picture_clip.moc"
