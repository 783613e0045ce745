/*
 * Checks how factsFromReport turns the text of a mediainfo report into the fields of VideoFacts.
 * Each row gives a frame size and the remaining lines of the Video section; videoFacts builds a
 * whole report around them and the test compares the parsed result. The text fields and the bit
 * depth are joined into one string with bars, so a row can state them together, while rates and
 * ratios are compared as numbers. Absent or senseless figures are expected as empty text, zero or
 * false.
 */
#include "services/media_facts.h"

#include <QTest>

using namespace tarvo;

namespace
{

// A video section as mediainfo writes it, with the lines given.
MediaFacts videoFacts(const QString& width, const QString& height, const QStringList& lines)
{
    // The General section has a Format of its own, MPEG-4, which must not leak into the video:
    // rows without a Format line expect an empty one. The size is filled in before the row's lines
    // are added, so a percent sign in those would stay as it is.
    return factsFromReport(QStringLiteral("General\nComplete name : /a.mp4\nFormat : MPEG-4\n\n"
                                          "Video\nWidth : %1 pixels\nHeight : %2 pixels\n")
                               .arg(width, height) +
                           lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

} // namespace

// What a video track's report says of the form a stream copy carries over.
class TestVideoFacts : public QObject
{
    Q_OBJECT

private slots:
    void formOfTheVideo_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("form"); // format|profile|level|settings|colour|chroma|bits
        QTest::addColumn<double>("frameRate");
        // True is expected just for a mode of Constant; a Variable mode and a missing line both
        // give false.
        QTest::addColumn<bool>("constant");
        // The shape of one pixel: display ratio times height over width. For 8:3 on 320x240 that
        // is 8 / 3 * 240 / 320 = 2, and for 16:9 on 1920x1080 it is 1.
        QTest::addColumn<double>("sampleAspect");
        // The blanks in "1 920" and "1 080" group thousands; the ratio of 1 comes out only if they
        // are read as 1920 and 1080.
        QTest::newRow("the join's clip")
            << "1 920"
            << "1 080"
            << QStringList{"Format : AVC",
                           "Format/Info : Advanced Video Codec",
                           "Format profile : High@L4",
                           "Format settings : CABAC / 4 Ref Frames",
                           "Display aspect ratio : 16:9",
                           "Frame rate mode : Constant",
                           "Frame rate : 25.000 FPS",
                           "Color space : YUV",
                           "Chroma subsampling : 4:2:0",
                           "Bit depth : 8 bits"}
            << "AVC|High|4|CABAC / 4 Ref Frames|YUV|4:2:0|8" << 25.0 << true << 1.0;
        // Pixels twice as wide as high: the report names only the shape shown.
        QTest::newRow("anamorphic, 10 bits, 4:4:4")
            << "320"
            << "240"
            << QStringList{"Format : AVC",
                           "Format profile : High 4:4:4 Predictive@L1.3",
                           "Display aspect ratio : 8:3",
                           "Frame rate : 30.000 FPS",
                           "Chroma subsampling : 4:4:4",
                           "Bit depth : 10 bits"}
            << "AVC|High 4:4:4 Predictive|1.3|||4:4:4|10" << 30.0 << false << 2.0;
        QTest::newRow("a tier after the level, a frame rate and its fraction")
            << "3 840"
            << "2 160"
            << QStringList{"Format : HEVC", "Format profile : Main 10@L5.1@Main",
                           "Display aspect ratio : 1.778", "Frame rate mode : Variable",
                           "Frame rate : 23.976 (24000/1001) FPS"}
            << "HEVC|Main 10|5.1||||0" << 23.976 << false << 1.778 * 2160 / 3840;
        // "2.40:1" is a ratio with a fraction in its first part: 2.4 * 576 / 720 = 1.92.
        QTest::newRow("a profile with no level, a ratio to 1")
            << "720"
            << "576"
            << QStringList{"Format : MPEG-4 Visual", "Format profile : Simple",
                           "Display aspect ratio : 2.40:1"}
            << "MPEG-4 Visual|Simple|||||0" << 0.0 << false << 2.4 * 576 / 720;
        QTest::newRow("nothing but the frame")
            << "640"
            << "480" << QStringList{} << "||||||0" << 0.0 << false << 0.0;
        // A zero width, a ratio to zero, a rate in words and a negative depth each leave their
        // field at zero, without dividing by zero.
        QTest::newRow("figures that are none")
            << "0"
            << "480"
            << QStringList{"Display aspect ratio : 4:0", "Frame rate : fast FPS",
                           "Bit depth : -8 bits"}
            << "||||||0" << 0.0 << false << 0.0;
    }
    void formOfTheVideo()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QStringList, lines);
        QFETCH(QString, form);
        QFETCH(double, frameRate);
        QFETCH(bool, constant);
        QFETCH(double, sampleAspect);
        const VideoFacts video = videoFacts(width, height, lines).video;
        // The section counts as present even when its width is 0 or it has no line beyond the
        // size.
        QVERIFY(video.present);
        QCOMPARE(QStringList({video.format, video.profile, video.level, video.formatSettings,
                              video.colorSpace, video.chromaSubsampling,
                              QString::number(video.bitDepth)})
                     .join('|'),
                 form);
        QCOMPARE(video.frameRate, frameRate);
        QCOMPARE(video.constantFrameRate, constant);
        // The expected ratios are computed in floating point, so a small absolute difference is
        // allowed.
        QVERIFY2(qAbs(video.sampleAspect - sampleAspect) < 1e-9,
                 qPrintable(QString::number(video.sampleAspect)));
        // The time scale is not in the report: only the file's boxes give it.
        QCOMPARE(video.timeScale, 0u);
    }
};

QTEST_GUILESS_MAIN(TestVideoFacts)
#include "tst_video_facts.moc"
