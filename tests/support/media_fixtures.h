#pragma once

#include <QString>
#include <QStringList>

namespace tarvo::test
{

// Runs ffmpeg quietly with the given arguments (an output path last); fails the
// current test when ffmpeg fails.
bool ffmpeg(const QStringList& arguments);

// A sine tone of the given length. codecArgs go before the output (e.g. {"-b:a","192k"}).
QString makeTone(const QString& path, double seconds, int sampleRate, int channels,
                 const QStringList& codecArgs = {});

// A small test-pattern video with a mono tone; extra codec args before the output.
QString makeVideo(const QString& path, double seconds, const QStringList& codecArgs = {});

// A still picture.
QString makePicture(const QString& path);

// ffprobe's value for one entry, e.g. probe(p, "format=duration") or
// probe(p, "stream=channels", "a:0").
QString probe(const QString& path, const QString& entry, const QString& stream = QString());
double duration(const QString& path);

// Reads a whole file as bytes.
QByteArray readAll(const QString& path);

} // namespace tarvo::test
