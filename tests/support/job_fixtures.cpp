/*
 * Gives job tests a progress sink that records what it is told, and helpers that show what a job
 * left on disk. RecordingProgress keeps its calls under a mutex, so a job may report from another
 * thread while the test reads copies. The folder helpers list or hash files for a comparison
 * before and after, and the ffprobe helpers read back properties of the sound files.
 */
#include "support/job_fixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace tarvo::test
{

void RecordingProgress::Status(const QString& Info, int Progress, int Max)
{
    QMutexLocker lock(&m_mutex);
    m_calls << StatusCall{Info, Progress, Max};
}

void RecordingProgress::Caption(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_captions << text;
}

QStringList RecordingProgress::captions() const
{
    QMutexLocker lock(&m_mutex);
    return m_captions;
}

QList<StatusCall> RecordingProgress::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

// Works on the copy that calls() returns and takes no lock itself; the mutex is not recursive, so
// locking here around calls() would deadlock.
QStringList RecordingProgress::texts() const
{
    QStringList texts;
    for (const StatusCall& call : calls())
        texts << call.text;
    return texts;
}

QProcessEnvironment environmentWithTemp(const QString& tempDir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TEMP"), tempDir);
    return environment;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Keys are relative to `folder`, so the maps of two folders can be compared directly. A file that
// cannot be opened gets no entry, and empty subfolders leave no trace.
QMap<QString, QByteArray> checksums(const QString& folder)
{
    QMap<QString, QByteArray> sums;
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            sums.insert(
                QDir(folder).relativeFilePath(path),
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return sums;
}

QStringList frameChannels(const QString& path)
{
    QProcess process;
    // The csv form without section names prints the bare channel count of each frame on its own
    // line.
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("frame=channels"), QStringLiteral("-of"),
                   QStringLiteral("csv=p=0"), path});
    // The outcome is not checked: a failed or missing ffprobe shows up as an empty list.
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString lyrics(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("ffprobe"),
                  {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                   QStringLiteral("format_tags"), QStringLiteral("-of"), QStringLiteral("json"),
                   path});
    process.waitForFinished(30000);
    const QJsonObject tags = QJsonDocument::fromJson(process.readAllStandardOutput())
                                 .object()
                                 .value(QStringLiteral("format"))
                                 .toObject()
                                 .value(QStringLiteral("tags"))
                                 .toObject();
    // The key may carry a language after the name, such as "lyrics-eng", so only its beginning is
    // compared and the first match is returned.
    for (auto it = tags.begin(); it != tags.end(); ++it)
        if (it.key().startsWith(QLatin1String("lyrics")))
            return it.value().toString();
    return {};
}

// Returns the path so that the call can stand where a source is expected; the path is empty when
// the file cannot be opened.
QString makeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return path;
}

} // namespace tarvo::test
