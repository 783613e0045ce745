/*
 * Checks the search for a video track's time scale on two kinds of input: files ffmpeg writes,
 * read by path, and byte arrays put together here, scanned in memory. The small builders nest into
 * each other, words into boxes and boxes into tracks, so that a row can spell out one odd shape
 * and the scale it must give. Zero is the answer whenever no scale is found, be it for want of a
 * video track, for broken lengths or for a file that cannot be opened.
 */
#include "services/media_facts.h"
#include "services/media_probe.h"
#include "services/mp4_boxes.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace tarvo;

namespace
{

// MP4 stores its numbers big-endian, whatever the order of the machine running the test.
QByteArray word(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// A box of the usual 32-bit length, of the 64-bit one, or of length 0 (to the end).
enum class Length { Short, Long, ToEnd };

// The stored length counts the header too: 40 bytes of contents make a short box of 48. A stored 1
// says that the real length follows the type in 8 bytes, which makes the header 16 long; a stored
// 0 fits only the last box, as it takes in all that follows.
QByteArray box(const char* type, const QByteArray& contents, Length length = Length::Short)
{
    switch (length) {
    case Length::Long: {
        QByteArray size(8, '\0');
        qToBigEndian(quint64(16 + contents.size()), size.data());
        return word(1) + type + size + contents;
    }
    case Length::ToEnd:
        return word(0) + type + contents;
    default:
        return word(quint32(8 + contents.size())) + type + contents;
    }
}

// A track of the handler's kind whose media header names `scale`, in version 0 or 1.
QByteArray track(const char* handler, quint32 scale, int version = 0)
{
    // Two times of 4 bytes each in version 0, of 8 in version 1, so the scale starts 12 or 20
    // bytes into the contents. The filler is not zero: a reader using the wrong offset gets
    // 0x07070707, which cannot pass for "no scale".
    const QByteArray times(version == 1 ? 16 : 8, '\x07');
    const QByteArray header = box("mdhd", QByteArray(1, char(version)) + QByteArray(3, '\0') +
                                              times + word(scale) + QByteArray(8, '\0'));
    const QByteArray handlerBox =
        box("hdlr", QByteArray(8, '\0') + handler + QByteArray(12, '\0') + "name" + '\0');
    // The media header comes before the handler box, so the scale is met before the track is known
    // to be video. The filler in "minf" is no valid box, and a scan that stepped into it would
    // find a senseless length.
    return box("trak", box("tkhd", QByteArray(84, '\0')) +
                           box("mdia", header + handlerBox + box("minf", QByteArray(20, 'm'))));
}

QByteArray fileType()
{
    return box("ftyp", "isom" + word(512) + "isomiso2avc1mp41");
}

quint32 scan(const QByteArray& bytes)
{
    return scanVideoTimeScale(reinterpret_cast<const unsigned char*>(bytes.constData()),
                              bytes.size());
}

} // namespace

// The time scale of a video track, which a stream copy keeps as its file has it: read from
// the file's boxes, as no report names it.
class TestMp4Boxes : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void filesAsFfmpegWritesThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<quint32>("scale");
        const QStringList video{
            "-f", "lavfi", "-i", "testsrc=duration=0.4:size=64x48:rate=25", "-pix_fmt", "yuv420p"};
        // ffmpeg doubles the frame rate until it reaches at least 10000 and takes that as the
        // scale: 25 becomes 12800 after nine doublings, and the 10 frames a second below become
        // 10240 after ten.
        QTest::newRow("25 frames a second, movie box first")
            << "first.mp4" << video + QStringList{"-movflags", "faststart"} << 12800u;
        QTest::newRow("movie box after the media") << "last.mp4" << video << 12800u;
        QTest::newRow("a scale asked for")
            << "asked.mp4" << video + QStringList{"-video_track_timescale", "90000"} << 90000u;
        // The order of the maps puts the sound track first in the file, so its scale must be
        // passed over.
        QTest::newRow("QuickTime, sound track first")
            << "sound-first.mov"
            << QStringList{"-f",   "lavfi", "-i",   "sine=duration=0.4",
                           "-f",   "lavfi", "-i",   "testsrc=duration=0.4:size=64x48:rate=10",
                           "-map", "0:a",   "-map", "1:v",
                           "-c:v", "mpeg4"}
            << 10240u;
        QTest::newRow("sound only")
            << "sound.m4a" << QStringList{"-f", "lavfi", "-i", "sine=duration=0.4"} << 0u;
        QTest::newRow("Matroska") << "video.mkv" << video << 0u;
    }
    void filesAsFfmpegWritesThem()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, arguments);
        QFETCH(quint32, scale);
        const QString path = m_dir.filePath(name);
        QVERIFY(test::ffmpeg(arguments + QStringList{path}));
        QCOMPARE(readVideoTimeScale(path), scale);
        // The report of such a file gets it among its video facts.
        test::RecordingRunner runner;
        const MediaFacts facts = probeMediaFacts(path, runner);
        // The facts carry a scale only for a container reported as MPEG-4; for others they must
        // hold 0.
        QCOMPARE(facts.video.timeScale, facts.container == "MPEG-4" ? scale : 0u);
    }

    // Every start of a file: the scale once its movie box is whole, nothing before; never a
    // read outside the bytes (the sanitizer build sees one).
    void everyCutOfAFile()
    {
        const QString path = m_dir.filePath("cut.mp4");
        QVERIFY(test::ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=0.2:size=32x24:rate=25",
                              "-pix_fmt", "yuv420p", "-movflags", "faststart", path}));
        const QByteArray whole = test::readAll(path);
        // The length stands in the 4 bytes before the type, where the box begins. With the type
        // found at 36 and a length of 800, the box runs from 32 to 832. Faststart puts it ahead of
        // the media, so any cut past its end loses media bytes only.
        const qsizetype movieEnd =
            whole.indexOf("moov") - 4 +
            qFromBigEndian<quint32>(whole.constData() + whole.indexOf("moov") - 4);
        for (qsizetype size = 0; size <= whole.size(); ++size) {
            const quint32 found =
                scanVideoTimeScale(reinterpret_cast<const unsigned char*>(whole.constData()), size);
            QVERIFY2(found == (size >= movieEnd ? 12800u : 0u), qPrintable(QString::number(size)));
        }
    }

    void boxesOfEveryShape_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("scale");
        const QByteArray media = box("mdat", QByteArray(40, 'x'));
        QTest::newRow("plain") << fileType() + box("moov", track("vide", 600)) + media << 600u;
        QTest::newRow("media header of version 1")
            << fileType() + box("moov", track("vide", 30000, 1)) << 30000u;
        // With two video tracks the first one decides: 25, not 50.
        QTest::newRow("the first video track, after a sound track")
            << box("moov", track("soun", 44100) + track("vide", 25) + track("vide", 50)) << 25u;
        QTest::newRow("64-bit lengths")
            << box("ftyp", "isom", Length::Long) + box("mdat", "xx", Length::Long) +
                   box("moov", track("vide", 1000), Length::Long)
            << 1000u;
        QTest::newRow("the movie box runs to the end")
            << fileType() + media + box("moov", track("vide", 90000), Length::ToEnd) << 90000u;
        QTest::newRow("a track of no video") << box("moov", track("soun", 48000)) << 0u;
        // The movie box that follows lies within the 4096 bytes claimed, so it counts as media
        // data and must not be found by its name.
        QTest::newRow("media data claims more than there is")
            << fileType() + word(4096) + "mdat" + box("moov", track("vide", 600)) << 0u;
        // A step of 4 bytes would land inside this box's own header, so the scan has to give up
        // here.
        QTest::newRow("a length shorter than its header")
            << word(4) + "ftyp" + box("moov", track("vide", 600)) << 0u;
        // The scale ends 16 bytes into a version 0 header, and only 14 are there: half of it would
        // be read from outside the box.
        QTest::newRow("a media header cut short")
            << box("moov", box("trak", box("mdia", box("hdlr", QByteArray(8, '\0') + "vide" +
                                                                   QByteArray(4, '\0')) +
                                                       box("mdhd", QByteArray(14, '\0')))))
            << 0u;
        QTest::newRow("nothing") << QByteArray() << 0u;
    }
    void boxesOfEveryShape()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, scale);
        QCOMPARE(scan(bytes), scale);
    }

    void fileThatCannotBeRead() { QCOMPARE(readVideoTimeScale(m_dir.filePath("none.mp4")), 0u); }
};

QTEST_GUILESS_MAIN(TestMp4Boxes)
#include "tst_mp4_boxes.moc"
