#include "support/media_fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace tarvo::test
{

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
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

double duration(const QString& path)
{
    return probe(path, QStringLiteral("format=duration")).toDouble();
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace tarvo::test
