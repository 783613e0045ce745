/*
 * Makes small sound, video and picture files with ffmpeg, damages them in controlled ways and
 * measures results through ffmpeg and ffprobe. The make functions go through ffmpeg() or readAll()
 * and return the path they wrote, or an empty string on failure. The functions that damage a file
 * in place mostly share rewrite(), which loads the whole file, lets a callback change the bytes
 * and writes them back only if it agrees. The measuring functions decode to a pipe or parse
 * printed text, so they judge what a decoder yields and not just what a header claims.
 */
#include "support/media_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <functional>
#include <random>

namespace tarvo::test
{

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    // With -y ffmpeg replaces an existing file at once; otherwise it would not write over it
    // without being told to.
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} +
                      arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", process.readAllStandardError().constData());
        return false;
    }
    return true;
}

QString makeTone(const QString& path, double seconds, int sampleRate, int channels,
                 const QStringList& codecArgs)
{
    const QString source = QStringLiteral("sine=frequency=440:sample_rate=%1:duration=%2")
                               .arg(sampleRate)
                               .arg(seconds);
    QStringList args{QStringLiteral("-f"),  QStringLiteral("lavfi"),  QStringLiteral("-i"), source,
                     QStringLiteral("-ac"), QString::number(channels)};
    // Options apply to the file named after them, so the codec arguments must stand between the
    // input and the output path.
    args << codecArgs << path;
    return ffmpeg(args) ? path : QString();
}

QString makeVideo(const QString& path, double seconds, const QStringList& codecArgs)
{
    QStringList args{QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds),
                     QStringLiteral("-f"),
                     QStringLiteral("lavfi"),
                     QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=300:duration=%1").arg(seconds),
                     QStringLiteral("-shortest"),
                     QStringLiteral("-pix_fmt"),
                     QStringLiteral("yuv420p")};
    // The codec arguments come after -pix_fmt, so a caller can override the pixel format as well.
    args << codecArgs << path;
    return ffmpeg(args) ? path : QString();
}

QString makePicture(const QString& path)
{
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("testsrc=size=320x240"), QStringLiteral("-frames:v"),
                   QStringLiteral("1"), path})
               ? path
               : QString();
}

// Prints bare values, one to a line, and returns the first, so several matching streams still give
// one answer. The result is empty when ffprobe fails or the entry is absent.
QString probe(const QString& path, const QString& entry, const QString& stream)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error")};
    if (!stream.isEmpty())
        args << QStringLiteral("-select_streams") << stream;
    args << QStringLiteral("-show_entries") << entry << QStringLiteral("-of")
         << QStringLiteral("default=noprint_wrappers=1:nokey=1") << path;
    QProcess process;
    process.start(QStringLiteral("ffprobe"), args);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .trimmed()
        .section(QLatin1Char('\n'), 0, 0);
}

// This is the length the container states; for a cut or altered file it can differ from
// decodedSeconds(). An empty probe gives 0.
double duration(const QString& path)
{
    return probe(path, QStringLiteral("format=duration")).toDouble();
}

// Sorts the silences below -60 dB that last at least `shortest` seconds into leading, trailing and
// inside ones. With a length of 10 and silences 0-1.5, 4-5 and 9-10, leading is 1.5, inside holds
// {4, 5} and trailing is 1.
SilenceEdges silenceEdges(const QString& path, double shortest)
{
    SilenceEdges edges;
    edges.length = decodedSeconds(path);
    QProcess process;
    // The filter reports through the ordinary log on standard error, so the log level is not
    // lowered to errors here as it is elsewhere.
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                   path, QStringLiteral("-af"),
                   QStringLiteral("silencedetect=n=-60dB:d=%1").arg(shortest), QStringLiteral("-f"),
                   QStringLiteral("null"), QStringLiteral("-")});
    process.waitForFinished(60000);
    const QString said = QString::fromUtf8(process.readAllStandardError());
    static const QRegularExpression mark(QStringLiteral("silence_(start|end): (-?[0-9.]+)"));
    QList<std::pair<double, double>> silences;
    // A start opens a silence that provisionally lasts to the end of the sound, and the next end
    // mark corrects it. A silence with no end mark thus still counts as running to the end. A
    // start slightly below zero is raised to 0.
    for (auto match = mark.globalMatch(said); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const double at = found.captured(2).toDouble();
        if (found.captured(1) == QLatin1String("start"))
            silences.append({std::max(0.0, at), edges.length});
        else if (!silences.isEmpty())
            silences.last().second = at;
    }
    // Marks within 5 ms of either end count as touching it. The start is tested first, so a file
    // silent throughout has a leading silence and no trailing one.
    constexpr double Edge = 0.005;
    for (const auto& [from, to] : silences) {
        if (from <= Edge)
            edges.leading = to - from;
        else if (to >= edges.length - Edge)
            edges.trailing = to - from;
        else
            edges.inside.append({from, to});
    }
    return edges;
}

// Decodes to mono 32-bit floats at 44100 Hz and counts bytes: 1764000 bytes / 4 / 44100 = 10
// seconds. Returns -1 when ffmpeg crashes or exits with an error.
double decodedSeconds(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                   QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                   QStringLiteral("44100"), QStringLiteral("-f"), QStringLiteral("f32le"),
                   QStringLiteral("-")});
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return double(process.readAllStandardOutput().size()) / sizeof(float) / 44100;
}

namespace
{

// The file is opened for writing, and so emptied, only after `change` has returned true; a refusal
// leaves it as it was. An empty or unreadable file counts as failure.
bool rewrite(const QString& file, const std::function<bool(QByteArray&)>& change)
{
    QByteArray bytes = readAll(file);
    if (bytes.isEmpty() || !change(bytes))
        return false;
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
}

} // namespace

// `from` and `to` are fractions of the file's size and must satisfy 0 <= from <= to <= 1. For 1000
// bytes, 0.25 and 0.5 clear bytes 250 to 499. An empty range returns false and writes nothing.
bool zeroRegion(const QString& file, double from, double to)
{
    return rewrite(file, [&](QByteArray& bytes) {
        const qsizetype begin = qsizetype(double(bytes.size()) * from);
        const qsizetype end = qsizetype(double(bytes.size()) * to);
        std::fill(bytes.begin() + begin, bytes.begin() + end, '\0');
        return end > begin;
    });
}

bool flipBits(const QString& file, int count)
{
    return rewrite(file, [&](QByteArray& bytes) {
        // The fixed seed makes the damage the same on each run for a file of the same size.
        std::mt19937 random(5);
        if (bytes.size() <= 1024)
            return false;
        for (int k = 0; k < count; ++k) {
            // The first 1024 bytes are spared, so the damage falls behind the start of the file.
            // The same bit can be drawn twice and flip back, so `count` is the most bits that can
            // end up changed.
            const qsizetype at = 1024 + qsizetype(random() % quint32(bytes.size() - 1024));
            bytes[at] = char(bytes[at] ^ (1 << (random() % 8)));
        }
        return true;
    });
}

// Changes just the size the tag declares and inserts no bytes, so the tag then claims `more` bytes
// of what follows it.
bool growId3Size(const QString& file, int more)
{
    return rewrite(file, [&](QByteArray& bytes) {
        if (!bytes.startsWith("ID3") || bytes.size() < 10)
            return false;
        // The size lies in bytes 6 to 9 with seven bits in each, highest first. 00 00 02 01 means
        // 2 * 128 + 1 = 257; with 100 more it is 357, written back as 00 00 02 65 in hexadecimal.
        qint64 size = 0;
        for (int k = 6; k < 10; ++k)
            size = (size << 7) | (quint8(bytes[k]) & 0x7f);
        size += more;
        for (int k = 9; k >= 6; --k, size >>= 7)
            bytes[k] = char(size & 0x7f);
        return true;
    });
}

bool setXingFrames(const QString& file, quint32 frames)
{
    return rewrite(file, [&](QByteArray& bytes) {
        // Either name can mark this header. A match beyond byte 4096 is taken for chance bytes in
        // the sound and not used.
        qsizetype at = bytes.indexOf("Info");
        if (at < 0 || at > 4096)
            at = bytes.indexOf("Xing");
        // Four bytes of flags follow the name, and the lowest bit of the last one says that a
        // frame count is stored. Without it the bytes at +8 would mean something else, so the file
        // is left alone.
        if (at < 0 || at > 4096 || !(bytes[at + 7] & 1))
            return false;
        // The count is stored highest byte first: 1000 becomes 00 00 03 E8.
        for (int k = 0; k < 4; ++k)
            bytes[at + 8 + k] = char((frames >> (24 - 8 * k)) & 0xff);
        return true;
    });
}

// A file that cannot be opened and an empty file give the same empty result; rewrite() relies on
// this to refuse both.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tarvo::test

namespace tarvo::test
{

QString makeFlatVideo(const QString& path, double seconds, bool sound, const QString& size,
                      const QString& colour)
{
    // Colour and size are filled in by one call, so text inside the colour cannot be mistaken for
    // the place of the size.
    QStringList args{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=%1:size=%2:rate=25:duration=%3").arg(colour, size).arg(seconds)};
    if (sound)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=300:duration=%1").arg(seconds)
             << QStringLiteral("-ac") << QStringLiteral("1");
    args << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << path;
    return ffmpeg(args) ? path : QString();
}

QString makeFlatPicture(const QString& path, const QString& size, const QString& colour)
{
    // -update 1 tells ffmpeg that the path names one picture and not a numbered series.
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=%1:size=%2").arg(colour, size),
                   QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-update"),
                   QStringLiteral("1"), path})
               ? path
               : QString();
}

QString makeRedOverBluePicture(const QString& path)
{
    // The two 64x32 fields are stacked in input order into one 64x64 picture, red above blue,
    // which lets upperColour() tell whether it was turned over.
    return ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=red:size=64x32"), QStringLiteral("-f"),
                   QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("color=c=blue:size=64x32"), QStringLiteral("-filter_complex"),
                   QStringLiteral("vstack"), QStringLiteral("-frames:v"), QStringLiteral("1"),
                   path})
               ? path
               : QString();
}

char upperColour(const QString& path, double seconds)
{
    // The frame's middle quarter shrunk to one pixel per half: two RGB triples, upper first.
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                   QString::number(seconds), QStringLiteral("-i"), path,
                   QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                   QStringLiteral("crop=iw/4:ih,scale=1:2:flags=area"), QStringLiteral("-f"),
                   QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                   QStringLiteral("-")});
    process.waitForFinished(60000);
    const QByteArray rgb = process.readAllStandardOutput();
    // Two pixels of three bytes are expected; a position past the end or a failed run gives
    // another size and so '?'.
    if (rgb.size() != 6)
        return '?';
    const int red = quint8(rgb.at(0));
    const int blue = quint8(rgb.at(2));
    // The thresholds leave room for the shifts of lossy coding, while a blend such as 128, 0, 128
    // matches neither colour. Only the upper pixel is looked at.
    if (red > 180 && blue < 80)
        return 'r';
    if (blue > 180 && red < 80)
        return 'b';
    return '?';
}

namespace
{

// `at` is the offset of a pixel's first byte, and two more bytes must follow it. Returns k, r, g
// or b for black, red, green or blue, and '?' for a mixture.
char colourOf(const QByteArray& rgb, qsizetype at)
{
    const int red = quint8(rgb.at(at));
    const int green = quint8(rgb.at(at + 1));
    const int blue = quint8(rgb.at(at + 2));
    if (red < 50 && green < 50 && blue < 50)
        return 'k';
    if (red > 180 && green < 80 && blue < 80)
        return 'r';
    // The bar is lower for green because ffmpeg's colour named green has a level of 128, not 255.
    if (green > 100 && red < 80 && blue < 80)
        return 'g';
    if (blue > 180 && red < 80 && green < 80)
        return 'b';
    return '?';
}

} // namespace

QString frameColours(const QString& path, double seconds)
{
    // The frame shrunk to 50x50, each pixel the average of its area.
    constexpr int side = 50;
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"),
                   QString::number(seconds), QStringLiteral("-i"), path,
                   QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                   QStringLiteral("scale=%1:%1:flags=area").arg(side), QStringLiteral("-f"),
                   QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                   QStringLiteral("-")});
    process.waitForFinished(60000);
    const QByteArray rgb = process.readAllStandardOutput();
    // A full frame is 50 * 50 * 3 = 7500 bytes; another size means that no picture was decoded at
    // that time.
    if (rgb.size() != side * side * 3)
        return QStringLiteral("no frame");
    // Rows follow one another without padding: x 10, y 25 is pixel 25 * 50 + 10 = 1260, which
    // starts at byte 3780.
    const auto at = [&](int x, int y) { return colourOf(rgb, (qsizetype(y) * side + x) * 3); };
    QString colours;
    // Five points along the middle row, then a blank and two points near the top and bottom of the
    // middle column. A red picture between black side bars narrower than a fifth of the width
    // reads "krrrk rr", provided the bars cover the outer points.
    for (const int x : {1, 10, 25, 40, 48})
        colours += QLatin1Char(at(x, side / 2));
    colours += QLatin1Char(' ');
    for (const int y : {1, 48})
        colours += QLatin1Char(at(side / 2, y));
    return colours;
}

// An empty result means that ffmpeg decoded the file and printed no error. A non-zero exit always
// gives text, even if ffmpeg itself said nothing.
QString decodeErrors(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), path,
                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    if (!process.waitForFinished(60000))
        return QStringLiteral("ffmpeg did not end");
    const QString errors = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return process.exitCode() == 0
               ? errors
               : QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(errors);
}

// Encodes a whole file with variable bit rate and keeps its first part, so the header still
// describes the full length. `kept` is a fraction: 0.5 of 40000 bytes leaves 20000. The cut
// usually falls inside a frame.
QString makeCutVbrMp3(const QString& path, double seconds, double kept)
{
    const QString whole = path + QStringLiteral(".whole.mp3");
    if (makeTone(whole, seconds, 44100, 2, {QStringLiteral("-q:a"), QStringLiteral("4")}).isEmpty())
        return {};
    const QByteArray bytes = readAll(whole);
    QFile::remove(whole);
    QFile cut(path);
    if (!cut.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    const qsizetype keep = qsizetype(double(bytes.size()) * kept);
    return cut.write(bytes.left(keep)) == keep ? path : QString();
}

// Puts an ID3v2.3 tag with one lyrics frame before the sound, making the file exactly `bytes`
// longer. `bytes` must be at least 25: two headers of 10 and the 5 fixed bytes of the frame's
// body.
bool prependLyricsTag(const QString& file, int bytes)
{
    const int frameBytes = bytes - 10 - 10;
    QByteArray frame("USLT");
    // In this tag version a frame's size uses all eight bits of each byte, unlike the tag's own
    // size below. For `bytes` 1020 the body is 1000, stored as 00 00 03 E8.
    for (int shift = 24; shift >= 0; shift -= 8)
        frame += char((frameBytes >> shift) & 0xff);
    frame += QByteArray(2, '\0');
    // Text encoding 0, the language, and an empty description closed by a zero. The length is
    // given because the text itself holds zeros.
    frame += QByteArray("\0eng\0", 5);
    frame += QByteArray(frameBytes - 5, 'a');
    QByteArray tag("ID3\x03\0\0", 6);
    const int tagBytes = int(frame.size());
    // The tag's size counts what follows its header, in seven bits per byte: 1010 is 7 * 128 +
    // 114, stored as 00 00 07 72 in hexadecimal.
    for (int shift = 21; shift >= 0; shift -= 7)
        tag += char((tagBytes >> shift) & 0x7f);
    // The sound must be read before the file is opened for writing, which empties it.
    const QByteArray sound = readAll(file);
    QFile out(file);
    if (sound.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(tag + frame + sound) == tag.size() + frame.size() + sound.size();
}

bool appendBytes(const QString& file, const QByteArray& bytes)
{
    QFile out(file);
    return out.open(QIODevice::Append) && out.write(bytes) == bytes.size();
}

} // namespace tarvo::test
