/*
 * Checks two decisions of the MP4 join without running ffmpeg or touching a file. One test
 * compares the argument lists built for an encoding and a copying join, item by item. The other
 * fills in clip facts by hand, spoils one fact of one clip per data row, and asks whether the
 * clips may still be joined by copying. The slot ending in _data feeds the slot of the same name,
 * so its column names and types have to match what that slot fetches.
 */
#include "jobs/join_mp4/clip_form.h"
#include "services/media_facts.h"

#include <QTest>

using namespace tarvo;

// What the MP4 join decides from its clips' facts, and the argument lists it decides
// between.
class TestClipForm : public QObject
{
    Q_OBJECT

private slots:
    // The join's two argument lists: the described one, which leaves the video to ffmpeg's
    // encoder, and the one that copies it.
    void joinArguments()
    {
        const QStringList described{"-f",        "concat",    "-safe",       "0",    "-i", "/t/l",
                                    "-acodec",   "aac",       "-b:a",        "128K", "-f", "mp4",
                                    "-movflags", "faststart", "/t/film.mp4", "-y"};
        QCOMPARE(plainJoinStep("/t/l", "/t/film.mp4", false).arguments, described);
        QStringList copying = described;
        // Both inserts go to index 6, just behind the input path, so the value goes in first and
        // the option then pushes it along: "-c:v", "copy", "-acodec". Placed before "-i", the pair
        // would apply to reading the list and not to the film.
        copying.insert(6, "copy");
        copying.insert(6, "-c:v");
        QCOMPARE(plainJoinStep("/t/l", "/t/film.mp4", true).arguments, copying);
        QCOMPARE(plainJoinStep("/t/l", "/t/film.mp4", true).name, step::Join);
    }

    // Which clips' facts let the video be copied: all of the one form, agreeing on the time
    // scale and the encoder's settings that the film takes from its first clip alone.
    void clipsOfOneForm_data()
    {
        QTest::addColumn<QString>("field"); // of the second clip
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("shared");
        // An empty field matches no branch of the chain below, so the three clips stay alike. A
        // misspelt field in another row does the same, and that row then fails because it expects
        // false.
        QTest::newRow("all of the form") << ""
                                         << "" << true;
        QTest::newRow("another codec") << "format"
                                       << "HEVC" << false;
        QTest::newRow("another profile") << "profile"
                                         << "Main" << false;
        QTest::newRow("another level") << "level"
                                       << "4.1" << false;
        QTest::newRow("another frame") << "width"
                                       << "1280" << false;
        // The common clip has 1.0000001 here, so the check has to let a rounding error through and
        // still refuse 1.333.
        QTest::newRow("pixels of another shape") << "sampleAspect"
                                                 << "1.333" << false;
        QTest::newRow("another colour space") << "colorSpace"
                                              << "RGB" << false;
        QTest::newRow("another pixel format") << "chromaSubsampling"
                                              << "4:4:4" << false;
        QTest::newRow("10 bits") << "bitDepth"
                                 << "10" << false;
        QTest::newRow("another frame rate") << "frameRate"
                                            << "30" << false;
        // The value goes through toInt() into a bool, so flags are written as "0" and not as
        // "false".
        QTest::newRow("a variable frame rate") << "constantFrameRate"
                                               << "0" << false;
        QTest::newRow("another time scale") << "timeScale"
                                            << "90000" << false;
        QTest::newRow("an unknown time scale") << "timeScale"
                                               << "0" << false;
        QTest::newRow("other encoder settings") << "formatSettings"
                                                << "CABAC / 2 Ref Frames" << false;
        QTest::newRow("no video") << "present"
                                  << "0" << false;
        QTest::newRow("another container") << "container"
                                           << "Matroska" << false;
        // An empty list has no clip to disagree, yet the answer expected is false.
        QTest::newRow("no clip at all") << "none"
                                        << "" << false;
    }
    void clipsOfOneForm()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, shared);
        MediaFacts clip;
        clip.container = "MPEG-4";
        VideoFacts& video = clip.video;
        video.present = true;
        video.format = "AVC";
        video.profile = "High";
        video.level = "4";
        video.formatSettings = "CABAC / 4 Ref Frames";
        video.width = 1920;
        video.height = 1080;
        video.sampleAspect = 1.0000001;
        video.colorSpace = "YUV";
        video.chromaSubsampling = "4:2:0";
        video.bitDepth = 8;
        video.frameRate = 25;
        video.constantFrameRate = true;
        video.timeScale = 12800;
        // The unspoilt clip has to pass first, otherwise the rows expecting false would pass
        // whatever field they change.
        QVERIFY(hasJoinForm(clip));
        QList<MediaFacts> clips{clip, clip, clip};
        // The middle clip is the one spoilt, so looking at the first or the last clip alone would
        // not find it. This is a reference into the list: changes through it reach the list, and
        // it must not be used once the list is cleared.
        MediaFacts& other = clips[1];
        if (field == "format")
            other.video.format = value;
        else if (field == "profile")
            other.video.profile = value;
        else if (field == "level")
            other.video.level = value;
        else if (field == "width")
            other.video.width = value.toInt();
        else if (field == "sampleAspect")
            other.video.sampleAspect = value.toDouble();
        else if (field == "colorSpace")
            other.video.colorSpace = value;
        else if (field == "chromaSubsampling")
            other.video.chromaSubsampling = value;
        else if (field == "bitDepth")
            other.video.bitDepth = value.toInt();
        else if (field == "frameRate")
            other.video.frameRate = value.toDouble();
        else if (field == "constantFrameRate")
            other.video.constantFrameRate = value.toInt();
        else if (field == "timeScale")
            other.video.timeScale = value.toUInt();
        else if (field == "formatSettings")
            other.video.formatSettings = value;
        else if (field == "present")
            other.video.present = value.toInt();
        else if (field == "container")
            other.container = value;
        else if (field == "none")
            clips.clear();
        QCOMPARE(clipsShareJoinForm(clips), shared);
        // A clip alone is judged by its own form; agreement needs others.
        if (!clips.isEmpty())
            QCOMPARE(clipsShareJoinForm({other}), hasJoinForm(other));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include has to stay
// below, because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestClipForm)
#include "tst_clip_form.moc"
