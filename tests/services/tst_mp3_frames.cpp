#include "services/media_facts.h"
#include "services/media_probe.h"
#include "services/mp3_frames.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace tarvo;

namespace
{

bool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The sound frames ffprobe's demuxer reads (it skips the encoder's summary frame too).
qint64 framesOf(const QString& file)
{
    QProcess process;
    process.start("ffprobe", {"-v", "error", "-count_packets", "-select_streams", "a:0",
                              "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0", file});
    process.waitForFinished(60000);
    return process.readAllStandardOutput().trimmed().toLongLong();
}

QByteArray lyrics3v2(int textBytes)
{
    const QByteArray body = "LYRICSBEGININD00002" + QByteArray("11") + "LYR" +
                            QByteArray::number(textBytes).rightJustified(5, '0') +
                            QByteArray(textBytes, 'l');
    return body + QByteArray::number(body.size()).rightJustified(6, '0') + "LYRICS200";
}

// CRC-16/CMS (polynomial 0x8005, started at 0xffff, high bit first): the MPEG audio
// frame's CRC, written here apart from the program's.
quint16 crc16(const QByteArray& bytes)
{
    quint16 crc = 0xffff;
    for (const char byte : bytes) {
        crc ^= quint16(quint8(byte) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x8005) : quint16(crc << 1);
    }
    return crc;
}

// An MPEG-1 layer 3 frame at 128 kb/s, 44.1 kHz, mono, with a CRC and silent side
// information; `holds` false spoils the CRC.
QByteArray frameWithCrc(bool holds)
{
    const QByteArray header("\xFF\xFA\x90\xC4", 4);
    const QByteArray side(17, '\0');
    const quint16 crc = quint16(crc16(header.mid(2) + side) ^ (holds ? 0 : 1));
    return header + char(crc >> 8) + char(crc & 0xff) + side + QByteArray(417 - 6 - 17, '\0');
}

QByteArray id3v1()
{
    return "TAG" + QByteArray(125, 'x');
}

QByteArray apeTag()
{
    // mp3gain's kind: one item, a header and a footer.
    const QByteArray item = QByteArray("\x05\0\0\0\0\0\0\0", 8) + "MP3GAIN_UNDO" + '\0' + "+0001";
    const auto frame = [&item](bool header) {
        QByteArray bytes("APETAGEX");
        const auto number = [&bytes](quint32 value) {
            for (int k = 0; k < 4; ++k)
                bytes += char((value >> (8 * k)) & 0xff);
        };
        number(2000);
        number(quint32(item.size() + 32));
        number(1);
        number(0x80000000u | (header ? 0x20000000u : 0));
        bytes += QByteArray(8, '\0');
        return bytes;
    };
    return frame(true) + item + frame(false);
}

} // namespace

// Every length the program knows of an MP3 comes from its frames: what they play, whatever
// the header claims and whatever tags surround them.
class TestMp3Frames : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // Whole files: their frames as ffprobe counts them, their form as mediainfo tells it.
    void wholeFiles_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<QString>("tags"); // what is done to the file after it is made
        QTest::addColumn<bool>("variable");
        const QStringList k192{"-b:a", "192k"};
        QTest::newRow("common form") << 44100 << 1 << k192 << "" << false;
        QTest::newRow("stereo 128k") << 44100 << 2 << QStringList{"-b:a", "128k"} << "" << false;
        QTest::newRow("VBR with Xing") << 44100 << 2 << QStringList{"-q:a", "4"} << "" << true;
        QTest::newRow("MPEG-2 22.05 kHz")
            << 22050 << 1 << QStringList{"-b:a", "64k"} << "" << false;
        QTest::newRow("MPEG-2.5 8 kHz") << 8000 << 1 << QStringList{"-b:a", "16k"} << "" << false;
        QTest::newRow("levelled and tagged") << 44100 << 1 << k192 << "mp3gain mid3v2" << false;
        QTest::newRow("ID3v2 120 KB, Lyrics3 v2, APE, ID3v1")
            << 44100 << 1 << k192 << "id3v2 lyrics3v2 ape id3v1" << false;
        QTest::newRow("Lyrics3 v1, ID3v1")
            << 44100 << 2 << QStringList{"-q:a", "6"} << "lyrics3v1 id3v1" << true;
    }
    void wholeFiles()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QStringList, codec);
        QFETCH(QString, tags);
        QFETCH(bool, variable);
        const QString file = test::makeTone(m_dir.filePath(QTest::currentDataTag()) + ".mp3", 7.3,
                                            rate, channels, codec);
        QVERIFY(!file.isEmpty());
        const qint64 frames = framesOf(file);
        test::RecordingRunner runner;
        const MediaFacts told = factsFromReport(GetMediaInfo(file, runner));
        if (tags.contains("mp3gain"))
            QVERIFY(run("mp3gain", {"-c", "-p", "-r", "-d", "6", file}));
        if (tags.contains("mid3v2"))
            QVERIFY(run("mid3v2", {"--USLT", "один\r\nдва", file}));
        if (tags.contains("id3v2"))
            QVERIFY(test::prependLyricsTag(file, 120 * 1024));
        if (tags.contains("lyrics3v2"))
            QVERIFY(test::appendBytes(file, lyrics3v2(3000)));
        if (tags.contains("lyrics3v1"))
            QVERIFY(test::appendBytes(file, "LYRICSBEGIN" + QByteArray(900, 'w') + "LYRICSEND"));
        if (tags.contains("ape"))
            QVERIFY(test::appendBytes(file, apeTag()));
        if (tags.contains("id3v1"))
            QVERIFY(test::appendBytes(file, id3v1()));

        const std::optional<Mp3Frames> read = readMp3Frames(file);
        QVERIFY(read);
        QCOMPARE(read->frames, frames);
        QCOMPARE(read->skippedBytes, qint64(0));
        // A whole file is never taken for a damaged one.
        QVERIFY(read->damage.isEmpty() && read->brokenFrames.isEmpty());
        QCOMPARE(read->hiddenSeconds, 0.0);
        QVERIFY(read->summaryTruthful());
        QCOMPARE(read->variableRate, variable);
        QCOMPARE(QStringLiteral("MPEG Audio Layer %1").arg(read->layer), told.audio.format);
        QCOMPARE(read->channels, told.audio.channels);
        QCOMPARE(read->sampleRate, told.audio.sampleRate);
        if (!variable)
            QCOMPARE(read->bitRate, told.audio.bitRate);
        // mediainfo's figure is rounded to the millisecond; a whole file's header agrees.
        QVERIFY2(
            std::abs(read->seconds - told.audio.length.seconds) < 0.0015,
            qPrintable(
                QStringLiteral("%1 against %2").arg(read->seconds).arg(told.audio.length.seconds)));
        QVERIFY(read->claimedSeconds < 0 || std::abs(read->claimedSeconds - read->seconds) < 0.03);
    }

    // A cut file plays as long as the frames it keeps, whatever its header promised.
    void cutFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("kept");
        QTest::newRow("CBR, last frame cut") << "cbr" << 0.999;
        QTest::newRow("CBR, a quarter") << "cbr" << 0.25;
        QTest::newRow("VBR, a quarter, Xing claims the whole") << "vbr" << 0.25;
    }
    void cutFiles()
    {
        QFETCH(QString, kind);
        QFETCH(double, kept);
        const QString name = m_dir.filePath(QTest::currentDataTag()) + ".mp3";
        QString file;
        if (kind == "vbr") {
            file = test::makeCutVbrMp3(name, 8, kept);
        } else {
            const QString whole =
                test::makeTone(name + ".whole.mp3", 8, 44100, 1, {"-b:a", "192k"});
            QVERIFY(!whole.isEmpty());
            const QByteArray bytes = test::readAll(whole);
            QVERIFY(test::appendBytes(name, bytes.left(qsizetype(bytes.size() * kept))));
            file = name;
        }
        QVERIFY(!file.isEmpty());
        const std::optional<Mp3Frames> read = readMp3Frames(file);
        QVERIFY(read);
        // Whole frames only: ffprobe hands on the cut one as a packet of its own.
        const qint64 packets = framesOf(file);
        QVERIFY2(read->frames == packets || read->frames == packets - 1,
                 qPrintable(QStringLiteral("%1 against %2").arg(read->frames).arg(packets)));
        // A variable rate spends its bytes unevenly: a quarter of them is not a quarter of
        // the time.
        QVERIFY2(kind == "vbr" ? read->seconds < 8 * 0.5 : std::abs(read->seconds - 8 * kept) < 0.1,
                 qPrintable(QString::number(read->seconds)));
        QVERIFY2(std::abs(read->claimedSeconds - 8) < 0.1,
                 qPrintable(QString::number(read->claimedSeconds)));
        test::RecordingRunner runner;
        const MediaFacts facts = probeMediaFacts(file, runner);
        QCOMPARE(facts.length.seconds, read->seconds);
        QCOMPARE(facts.length.origin, LengthOrigin::Frames);
        QCOMPARE(facts.cutShort(), kept < 0.5);
    }

    // Damage a walk can see without decoding: a hole of zeros, flipped bits, a tag whose
    // size covers sound, a summary that counts other frames than there are.
    void damagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("zeros over a fifth") << "zeros";
        QTest::newRow("five hundred bits flipped") << "flips";
        QTest::newRow("ID3 size grown by 20000 bytes") << "tag";
        QTest::newRow("summary counting a tenth") << "xing";
    }
    void damagedFiles()
    {
        QFETCH(QString, damage);
        const QString clean = m_dir.filePath("undamaged.mp3");
        if (!QFileInfo::exists(clean))
            QVERIFY(!test::makeTone(clean, 8, 44100, 1, {"-b:a", "192k"}).isEmpty());
        const QString file = m_dir.filePath("damaged-" + damage + ".mp3");
        QFile::remove(file);
        QVERIFY(QFile::copy(clean, file));
        const std::optional<Mp3Frames> whole = readMp3Frames(clean);
        QVERIFY(whole && whole->damage.isEmpty() && whole->summaryTruthful() &&
                whole->hiddenSeconds == 0);
        if (damage == "zeros")
            QVERIFY(test::zeroRegion(file, 0.4, 0.6));
        else if (damage == "flips")
            QVERIFY(test::flipBits(file, 500));
        else if (damage == "tag")
            QVERIFY(test::growId3Size(file, 20000));
        else
            QVERIFY(test::setXingFrames(file, quint32(whole->frames / 10)));

        const std::optional<Mp3Frames> read = readMp3Frames(file);
        QVERIFY(read);
        if (damage == "zeros") {
            // The hole is where the zeros are, as long as they would have played.
            QCOMPARE(read->damage.size(), 1);
            QVERIFY2(
                std::abs(read->damage.first().from - 8 * 0.4) < 0.2 &&
                    std::abs(read->damage.first().to - 8 * 0.6) < 0.2,
                qPrintable(
                    QString("%1-%2").arg(read->damage.first().from).arg(read->damage.first().to)));
            QVERIFY(read->zeroBytes > read->skippedBytes * 9 / 10);
            QVERIFY(!read->summaryTruthful());
        } else if (damage == "flips") {
            QVERIFY(!read->damage.isEmpty());
        } else if (damage == "tag") {
            // Every frame still counted; what the tag covers said.
            QCOMPARE(read->frames, whole->frames);
            QVERIFY2(std::abs(read->hiddenSeconds - 20000 * 8 / 192000.0) < 0.06,
                     qPrintable(QString::number(read->hiddenSeconds)));
            QVERIFY(read->damage.isEmpty());
        } else {
            QCOMPARE(read->frames, whole->frames);
            QVERIFY(!read->summaryTruthful());
            QVERIFY(read->damage.isEmpty());
            test::RecordingRunner runner;
            QVERIFY(probeMediaFacts(file, runner).headerShort());
        }
        QVERIFY(read->damaged() == (damage != "xing"));
    }

    // Not MPEG audio at all: nothing, never a length made up from stray sync patterns.
    void otherFiles()
    {
        const QString wav = test::makeTone(m_dir.filePath("tone.wav"), 3, 44100, 1);
        const QString mp4 = test::makeVideo(m_dir.filePath("clip.mp4"), 1);
        QVERIFY(!wav.isEmpty() && !mp4.isEmpty());
        QVERIFY(!readMp3Frames(wav));
        QVERIFY(!readMp3Frames(mp4));
        QVERIFY(!readMp3Frames(m_dir.filePath("missing.mp3")));
    }

    // A frame's CRC is checked where it has one: one that holds is a whole frame, one that
    // does not is damage, though its header and side information look right.
    void framesWithCrc()
    {
        QCOMPARE(crc16("123456789"), quint16(0xaee7)); // the catalogue's check value
        const QByteArray whole = frameWithCrc(true);
        QByteArray bytes = whole + whole + whole;
        std::vector<unsigned char> exact(bytes.cbegin(), bytes.cend());
        std::optional<Mp3Frames> read = scanMp3Frames(exact.data(), qsizetype(exact.size()));
        QVERIFY(read);
        QCOMPARE(read->frames, qint64(3));
        QVERIFY(read->damage.isEmpty());
        bytes = whole + frameWithCrc(false) + whole;
        exact.assign(bytes.cbegin(), bytes.cend());
        read = scanMp3Frames(exact.data(), qsizetype(exact.size()));
        QVERIFY(read);
        QCOMPARE(read->frames, qint64(3));
        QCOMPARE(read->brokenFrames, QList<qint64>{417});
        QCOMPARE(read->damage.size(), 1);
    }

    // Bytes no encoder wrote: the walk stays inside them and finds what is there.
    void hostileBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("frames"); // -1: not a stream
        // MPEG-1 layer 3, 128 kb/s, 44.1 kHz, mono: 417 bytes a frame.
        const QByteArray header("\xFF\xFB\x90\xC4", 4);
        const QByteArray frame = header + QByteArray(413, '\0');
        QTest::newRow("nothing") << QByteArray() << qint64(-1);
        QTest::newRow("a header alone") << header << qint64(-1);
        QTest::newRow("one whole frame") << frame << qint64(1);
        QTest::newRow("two frames, the second cut") << frame + frame.left(200) << qint64(1);
        QTest::newRow("ID3v2 running past the end")
            << QByteArray("ID3\x03\0\0\x7f\x7f\x7f\x7f", 10) + frame << qint64(-1);
        // Not a tag: its ten bytes are stray bytes before the frames.
        QTest::newRow("ID3v2 size not synchsafe")
            << QByteArray("ID3\x03\0\0\0\0\x80\0", 10) + frame + frame << qint64(2);
        QTest::newRow("APE footer claiming more than the file")
            << frame + frame + QByteArray("APETAGEX\xd0\x07\0\0\xff\xff\xff\x7f", 16) +
                   QByteArray(16, '\0')
            << qint64(2);
        QTest::newRow("Lyrics3 v2 size not digits")
            << frame + frame + "xxxxxxLYRICS200" << qint64(2);
        QTest::newRow("LYRICSEND without a beginning") << frame + frame + "LYRICSEND" << qint64(2);
        QTest::newRow("Xing frame alone")
            << header + QByteArray(17, '\0') + "Xing" +
                   QByteArray("\0\0\0\x01\xff\xff\xff\xff", 8) + QByteArray(413 - 17 - 12, '\0')
            << qint64(-1);
        QTest::newRow("sync patterns in noise")
            << QByteArray(4000, '\xff') + frame + QByteArray(4000, '\xff') << qint64(-1);
    }
    void hostileBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, frames);
        // A copy of exactly the bytes: a read past them is a read of someone else's memory,
        // which the sanitizer build reports.
        std::vector<unsigned char> exact(bytes.cbegin(), bytes.cend());
        const std::optional<Mp3Frames> read = scanMp3Frames(exact.data(), qsizetype(exact.size()));
        QCOMPARE(read ? read->frames : qint64(-1), frames);
    }
};

QTEST_GUILESS_MAIN(TestMp3Frames)
#include "tst_mp3_frames.moc"
