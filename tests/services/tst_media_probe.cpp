/*
 * Checks how a media file's length and form are found, from the tool's run to the figures parsed
 * out of its report. Some tests make small real files and probe them, some put a canned answer in
 * place of the run, and the rest call the parser or plain functions directly. A RecordingRunner is
 * handed to the probes, so a test can also count the runs and read the time bound each was given.
 * Throughout, a length of -1 means unknown, while 0 is a real length.
 */
#include "services/media_facts.h"
#include "services/media_probe.h"
#include "services/mp3_frames.h"
#include "support/media_fixtures.h"
#include "support/recording_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tarvo;

// Qt Test calls a slot ending in `_data` once, before the slot it is named after, which then runs
// once for each row. So the files of all rows exist before the first row is tested. They live in
// m_dir, shared by all the tests here and removed when the object is destroyed, so a new file
// needs a name of its own.
class TestMediaProbe : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The first row is the one form that counts as common. The next rows each change one thing in
    // it: the sampling rate, the channel count, the bit rate, then the container and codec.
    void isActualBitrate_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("common");
        const QString d = m_dir.path() + QLatin1Char('/');
        const QStringList k192{QStringLiteral("-b:a"), QStringLiteral("192k")};
        QTest::newRow("mono 192k 44.1 kHz mp3")
            << test::makeTone(d + "common.mp3", 1, 44100, 1, k192) << true;
        QTest::newRow("mono 192k 48 kHz mp3")
            << test::makeTone(d + "48k.mp3", 1, 48000, 1, k192) << false;
        QTest::newRow("stereo 192k mp3")
            << test::makeTone(d + "stereo.mp3", 1, 44100, 2, k192) << false;
        QTest::newRow("mono 128k mp3")
            << test::makeTone(d + "128k.mp3", 1, 44100, 1,
                              {QStringLiteral("-b:a"), QStringLiteral("128k")})
            << false;
        QTest::newRow("mp4 with mono 192k aac")
            << test::makeVideo(d + "clip.mp4", 1,
                               {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                                QStringLiteral("44100"), QStringLiteral("-c:a"),
                                QStringLiteral("aac"), QStringLiteral("-b:a"),
                                QStringLiteral("192k")})
            << false;
        // The text spells out a matching bit rate and channel count, yet the answer must be false:
        // words inside a file are not the properties of its sound.
        QFile text(d + "notes.txt");
        text.open(QIODevice::WriteOnly);
        text.write("192 kb/s 1 channel\n");
        text.close();
        QTest::newRow("text file") << text.fileName() << false;
        QTest::newRow("missing file") << d + "missing.mp3" << false;
    }
    void isActualBitrate()
    {
        QFETCH(QString, name);
        QFETCH(bool, common);
        // An empty name is how a failed fixture shows. Without this check a row that expects false
        // could pass though its file was never made.
        QVERIFY(!name.isEmpty());
        // The `tarvo::` is required: inside the class the plain name finds this slot, which takes
        // no arguments, and lookup stops there.
        QCOMPARE(tarvo::isActualBitrate(name), common);
    }

    // The real tool on made media: a known length, and nothing for what is not media.
    void mediaSeconds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("seconds");
        const QString d = m_dir.path() + QLatin1Char('/');
        QTest::newRow("2 s wav") << test::makeTone(d + "two.wav", 2, 44100, 1) << 2.0;
        QTest::newRow("2 s mp3") << test::makeTone(d + "two.mp3", 2, 44100, 1) << 2.0;
        QFile text(d + "words.mp3");
        text.open(QIODevice::WriteOnly);
        text.write("not a sound\n");
        text.close();
        QTest::newRow("text named .mp3") << text.fileName() << -1.0;
        QTest::newRow("missing file") << d + "missing.mp3" << -1.0;
    }
    void mediaSeconds()
    {
        QFETCH(QString, name);
        QFETCH(double, seconds);
        QVERIFY(!name.isEmpty());
        test::RecordingRunner runner;
        const double measured = GetMediaSeconds(name, runner);
        // Unknown is an exact marker, so it is compared as such. A measured length may differ a
        // little from the one asked for, as an encoder works in whole frames: 2.05 passes for 2.0,
        // 2.15 does not.
        if (seconds < 0)
            QCOMPARE(measured, -1.0);
        else
            QVERIFY2(std::abs(measured - seconds) < 0.1, qPrintable(QString::number(measured)));
        // This holds for the text and the missing file too: the tool is run once for them as well,
        // so a shortcut that answers -1 without a run would fail here.
        QCOMPARE(runner.runs().size(), 1);
        QCOMPARE(runner.runs().first().timeoutMs, mediaProbeTimeBoundMs);
    }

    // The "Архив" preview's length of a cut file is what its frames play, as the rotation
    // built of it plays, not what its Xing header claims.
    void mediaSecondsOfACutFile()
    {
        const QString cut = test::makeCutVbrMp3(m_dir.filePath("cut.mp3"), 8, 0.25);
        QVERIFY(!cut.isEmpty());
        const std::optional<Mp3Frames> frames = readMp3Frames(cut);
        // The whole tone is 8 s, so a length under 4 s shows that the cut really shortened it and
        // that the comparison below can tell frames from header.
        QVERIFY(frames && frames->seconds < 4);
        test::RecordingRunner runner;
        QCOMPARE(GetMediaSeconds(cut, runner), frames->seconds);
    }

    // What mediainfo may answer, and a run that did not end well.
    void mediaSecondsFromAnswers_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("seconds");
        // This part has no duration. The rows that need one append it, so "no duration" is still a
        // well-formed report.
        const QString general = "General\nComplete name : /m/a.mp3\n";
        QTest::newRow("whole seconds") << general + "Duration : 2 s 0 ms\n" << true << 2.0;
        QTest::newRow("fraction") << general + "Duration : 2 s 38 ms\n" << true << 2.038;
        QTest::newRow("no duration") << general << true << -1.0;
        QTest::newRow("not a report") << "n/a\n" << true << -1.0;
        // The output is the same as in the first row. Only the way the run ended differs, and that
        // alone must turn 2.0 into -1.
        QTest::newRow("failed or timed out") << general + "Duration : 2 s 0 ms\n" << false << -1.0;
    }
    void mediaSecondsFromAnswers()
    {
        QFETCH(QString, output);
        QFETCH(bool, ok);
        QFETCH(double, seconds);
        test::RecordingRunner runner;
        // The fake ignores the program and its arguments and fills in the result itself. Even when
        // `ok` is false the run counts as started with exit code 0, so the timeout flag is the
        // only sign of failure.
        runner.fake = [&](const QString&, const QStringList&, ToolRun& result) {
            result.started = true;
            result.exitCode = 0;
            result.timedOut = !ok;
            result.output = output;
            return true;
        };
        QCOMPARE(GetMediaSeconds("/m/a.mp3", runner), seconds);
    }

    // The length in mediainfo's own report, as the per-input probe reads it, known to the
    // smallest unit the report names.
    void reportSeconds_data()
    {
        QTest::addColumn<QString>("duration");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("uncertainty");
        QTest::newRow("milliseconds") << "500 ms" << 0.5 << 0.001;
        // 2 + 0.038 gives 2.038, and the smallest unit named is the millisecond, hence 0.001. In
        // "1 h 2 min" below it is the minute: 3600 + 120 = 3720, uncertain by 60.
        QTest::newRow("seconds") << "2 s 38 ms" << 2.038 << 0.001;
        QTest::newRow("minutes") << "3 min 0 s" << 180.0 << 1.0;
        QTest::newRow("hours") << "1 h 2 min" << 3720.0 << 60.0;
        QTest::newRow("none") << "" << -1.0 << 0.0;
        QTest::newRow("unknown unit") << "2 fortnights" << -1.0 << 0.0;
        QTest::newRow("no unit") << "20" << -1.0 << 0.0;
        // Numbers that are no length (found by fuzzing the report parser).
        QTest::newRow("infinite") << "inf s" << -1.0 << 0.0;
        QTest::newRow("not a number") << "nan s" << -1.0 << 0.0;
        // 1e308 still fits a double, but multiplied by the 86400 seconds of a day it becomes
        // infinite. The check must therefore come after the multiplication, not only on the number
        // as read.
        QTest::newRow("past what a double holds") << "1e308 day" << -1.0 << 0.0;
    }
    void reportSeconds()
    {
        QFETCH(QString, duration);
        QFETCH(double, seconds);
        QFETCH(double, uncertainty);
        // The general section's duration is the file's; a stream's is its own.
        const QString report =
            "General\nComplete name                            : /m/a.mp3\n" +
            (duration.isEmpty() ? QString()
                                : "Duration                                 : " + duration + "\n") +
            "\nAudio\nDuration                                 : 9 s 0 ms\n";
        // In the "none" row the General section has no Duration line at all, and the 9 s of the
        // Audio section must not be taken for the file's length.
        const MediaFacts facts = factsFromReport(report);
        QCOMPARE(facts.length.seconds, seconds);
        // QCOMPARE allows doubles a tiny relative difference, which shrinks to nothing at zero: an
        // unknown length must have an uncertainty of exactly 0.
        QCOMPARE(facts.length.uncertainty, uncertainty);
        QCOMPARE(facts.length.origin, seconds < 0 ? LengthOrigin::Unknown : LengthOrigin::Report);
        // Asked for the sound, the sound's own.
        QCOMPARE(facts.audio.length.seconds, 9.0);
        QCOMPARE(facts.soundLength().seconds, 9.0);
        QCOMPARE(facts.video.length.seconds, -1.0);
    }

    // The form as mediainfo's text prints it: digits grouped by spaces, several values of
    // one field, numbered sections.
    void reportForm()
    {
        const MediaFacts film = factsFromReport(
            "General\nFormat : MPEG-4\nDuration : 1 min 5 s\n\nVideo\nWidth : 1 920 pixels\n"
            "Height : 1 080 pixels\nDuration : 1 min 4 s\n\nAudio #1\nFormat : AAC LC\n"
            "Duration : 2 s 0 ms\nSource duration : 2 s 23 ms\nBit rate : 1 536 kb/s\nChannel(s) : "
            "2 channels\nSampling rate : 48.0 kHz / 24.0 kHz\n"
            "\nAudio #2\nFormat : AC-3\n\nText\nFormat : UTF-8\n");
        QCOMPARE(film.container, QString("MPEG-4"));
        QVERIFY(film.video.present);
        QCOMPARE(film.video.width, 1920);
        QCOMPARE(film.video.height, 1080);
        QCOMPARE(film.video.length.seconds, 64.0);
        // Both tracks are counted, but `film.audio` describes the first: the format below is AAC
        // LC, not the AC-3 of the second.
        QCOMPARE(film.audioTracks, 2);
        QCOMPARE(film.audio.format, QString("AAC LC"));
        // The space in "1 536 kb/s" groups digits, and the unit scales by 1000: 1536 * 1000 =
        // 1536000.
        QCOMPARE(film.audio.bitRate, 1536000);
        QCOMPARE(film.audio.channels, 2);
        QCOMPARE(film.audio.sampleRate, 48000);
        // It holds 23 ms more than it plays: a decoder may hand them on.
        QCOMPARE(film.audio.length.seconds, 2.0);
        // The millisecond as smallest unit gives 0.001, and the source duration adds 2.023 - 2.0 =
        // 0.023, together 0.024. These fractions are not exact in binary, hence the tolerance.
        QVERIFY(std::abs(film.audio.length.uncertainty - 0.024) < 1e-9);
        // The file's own duration, "1 min 5 s", goes down to seconds only, so it is uncertain by 1
        // even though a track is known more finely.
        QCOMPARE(film.length.uncertainty, 1.0);
        QVERIFY(!film.isCommonMp3());

        // An Image section has a width just as a Video section does, but it must set `image` alone
        // and leave the length unknown.
        const MediaFacts picture =
            factsFromReport("General\nFormat : PNG\n\nImage\nWidth : 320 pixels\n");
        QVERIFY(picture.image);
        QVERIFY(!picture.video.present);
        QVERIFY(!picture.length.known());
        for (const QString& junk : {QString(), QString("Audio"), QString(" : \n : :"),
                                    QString("General\nDuration : 1e400 s\n")})
            QVERIFY(!factsFromReport(junk).length.known());
    }

    // One run answers both questions on a real file.
    void probeMedia()
    {
        const QString wav = test::makeTone(m_dir.filePath("probe.wav"), 2, 44100, 1);
        QVERIFY(!wav.isEmpty());
        test::RecordingRunner runner;
        const MediaProbe probe = tarvo::probeMedia(wav, runner);
        QVERIFY2(std::abs(probe.seconds - 2.0) < 0.1, qPrintable(QString::number(probe.seconds)));
        QCOMPARE(isCommonMp3Report(probe.report), false);
        QVERIFY(probe.report.contains("Wave"));
        // Counted before the missing file is probed below, since that probe uses the same runner.
        QCOMPARE(runner.runs().size(), 1);
        QCOMPARE(runner.runs().first().timeoutMs, mediaProbeTimeBoundMs);
        QCOMPARE(tarvo::probeMedia(m_dir.filePath("missing.wav"), runner).seconds, -1.0);
    }

    // One run over several files gives each the report a run of its own prints, whatever
    // the file; a file that prints nothing is left to a probe of its own.
    void probedTogether()
    {
        QDir dir(m_dir.path());
        QVERIFY(dir.mkpath("together"));
        // The relative names below, "dash.mp3" and the one with a leading dash, resolve against
        // the process's current directory, so it must be set before they are used.
        QVERIFY(QDir::setCurrent(dir.filePath("together")));
        const QStringList paths{
            test::makeTone(dir.filePath("together/stereo 320.mp3"), 2, 48000, 2, {"-b:a", "320k"}),
            test::makeTone(dir.filePath("together/common.mp3"), 2, 44100, 1, {"-b:a", "192k"}),
            test::makeTone(dir.filePath("together/Песня «2».wav"), 1, 44100, 2),
            test::makePicture(dir.filePath("together/picture.png")),
            dir.filePath("together/missing.mp3"),
            QStringLiteral("-leading dash.mp3"), // relative: "./" is put before it
        };
        // The tone is made under a plain name and then renamed, because a leading dash on a
        // command line marks an option.
        QVERIFY(QFile::rename(test::makeTone("dash.mp3", 1, 44100, 1), paths.last()));
        QFile text(dir.filePath("together/text.mp3"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a sound\n") > 0);
        text.close();
        const QStringList all = QStringList(paths) << text.fileName();
        test::RecordingRunner runner;
        const QList<std::optional<MediaProbe>> together = probeMediaTogether(all, runner);
        // Checked before the loop, which probes each file again through the same runner and so
        // adds runs.
        QCOMPARE(runner.runs().size(), 1);
        QCOMPARE(together.size(), all.size());
        for (int k = 0; k < all.size(); ++k) {
            const MediaProbe alone = tarvo::probeMedia(all.at(k), runner);
            // The missing file prints nothing, so the shared run must leave its place empty, and
            // there is no report to compare. The text file is no sound either, but it does get a
            // report and is compared like the others.
            if (all.at(k).endsWith("missing.mp3")) {
                QVERIFY(!together.at(k));
                continue;
            }
            // A failed check leaves the slot, so the two lines below never read an empty optional.
            QVERIFY2(together.at(k), qPrintable(all.at(k)));
            QCOMPARE(together.at(k)->report, alone.report);
            QCOMPARE(together.at(k)->seconds, alone.seconds);
        }
        QVERIFY(isCommonMp3Report(together.at(1)->report));
    }

    // Whose lines are whose must be certain: a file named twice (a tag may hold any text)
    // or a path given twice leaves every file to a probe of its own.
    void probedTogetherWhenUncertain_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("output");
        const QString header = "General\nComplete name                            : ";
        // The second "/b.mp3" heading could be text from a tag of either file, so even the section
        // of "/a.mp3", which looks whole, is given up.
        QTest::newRow("named twice")
            << QStringList{"/a.mp3", "/b.mp3"}
            << header + "/a.mp3\nTitle : x\n\n" + header + "/b.mp3\n\n" + header + "/b.mp3\n\n\n";
        QTest::newRow("given twice") << QStringList{"/a.mp3", "/a.mp3"} << header + "/a.mp3\n\n\n";
        QTest::newRow("not in order")
            << QStringList{"/a.mp3", "/b.mp3"} << header + "/b.mp3\n\n" + header + "/a.mp3\n\n\n";
        QTest::newRow("lines before the first")
            << QStringList{"/a.mp3"} << "warning\n\n" + header + "/a.mp3\n\n\n";
    }
    void probedTogetherWhenUncertain()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, output);
        test::RecordingRunner runner;
        // The run is reported as a success, so only the shape of the output can make the answers
        // empty.
        runner.fake = [&output](const QString&, const QStringList&, ToolRun& run) {
            run.started = true;
            run.exitCode = 0;
            run.output = output;
            return true;
        };
        for (const std::optional<MediaProbe>& probe : probeMediaTogether(paths, runner))
            QVERIFY(!probe);
    }

    // The media rows follow 60000 ms plus 10000 ms for each second: 2.0375 s gives 60000 + 20375 =
    // 80375. An unknown length or NaN gets a fixed 600000, and 1e9 s is held at the largest int
    // instead of overflowing. Packing adds 1 ms for each 1000 bytes: 330000000 bytes give 60000 +
    // 330000 = 390000. A negative byte count means the work is measured by its seconds.
    void timeBound_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("bytes"); // packing: bounded by what it packs, not by media
        QTest::addColumn<int>("bound");
        QTest::newRow("empty media") << 0.0 << qint64(-1) << 60000;
        QTest::newRow("2 s") << 2.0 << qint64(-1) << 80000;
        QTest::newRow("fraction") << 2.0375 << qint64(-1) << 80375;
        QTest::newRow("an hour") << 3600.0 << qint64(-1) << 36060000;
        QTest::newRow("unknown") << -1.0 << qint64(-1) << 600000;
        QTest::newRow("not a number") << std::nan("") << qint64(-1) << 600000;
        QTest::newRow("beyond int") << 1e9 << qint64(-1) << std::numeric_limits<int>::max();
        QTest::newRow("packing 330 MB") << -1.0 << qint64(330'000'000) << 390000;
        QTest::newRow("packing nothing") << -1.0 << qint64(0) << 60000;
    }
    void timeBound()
    {
        QFETCH(double, seconds);
        QFETCH(qint64, bytes);
        QFETCH(int, bound);
        QCOMPARE(toolTimeBoundMs(ToolWork{seconds, bytes}), bound);
        // The overload that takes seconds alone cannot express packing, so it is compared only in
        // the media rows, where both must agree.
        if (bytes < 0)
            QCOMPARE(toolTimeBoundMs(seconds), bound);
    }

    // A join's bound: one unknown length makes the whole length unknown, not shorter.
    void totalMediaSeconds_data()
    {
        QTest::addColumn<QList<double>>("lengths");
        QTest::addColumn<double>("total");
        QTest::newRow("all known") << QList<double>{1.5, 2.0, 0.0} << 3.5;
        // Skipping the unknown length would give 3.5 and adding it as a number 2.5; either would
        // look like a real length and lead to a bound that is too short.
        QTest::newRow("one unknown") << QList<double>{1.5, -1.0, 2.0} << -1.0;
        QTest::newRow("NaN") << QList<double>{1.0, std::nan("")} << -1.0;
        // An empty list is a known length of 0, not an unknown one.
        QTest::newRow("none") << QList<double>{} << 0.0;
    }

    void totalMediaSeconds()
    {
        QFETCH(QList<double>, lengths);
        QFETCH(double, total);
        QCOMPARE(tarvo::totalMediaSeconds(lengths), total);
    }

    // The extension is matched with its dot and without regard to case. ".jpe" shows that the
    // beginning of an accepted extension is not enough.
    void isImage_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<bool>("image");
        QTest::newRow(".jpeg") << ".jpeg" << true;
        QTest::newRow(".JPG") << ".JPG" << true;
        QTest::newRow(".Png") << ".Png" << true;
        QTest::newRow(".bmp") << ".bmp" << true;
        QTest::newRow(".gif") << ".gif" << true;
        QTest::newRow(".jpe") << ".jpe" << false;
        QTest::newRow(".webp") << ".webp" << false;
        QTest::newRow("jpg without dot") << "jpg" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow(".mp4") << ".mp4" << false;
    }
    void isImage()
    {
        QFETCH(QString, ext);
        QFETCH(bool, image);
        QCOMPARE(IsImage(ext), image);
    }
};

// The guiless main creates no GUI application, so the test needs no display. The include after it
// brings in the code moc generates for this class, which is needed here because the class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMediaProbe)
#include "tst_media_probe.moc"
