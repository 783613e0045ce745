#pragma once

#include "services/progress.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tarvo::test
{

// Every Status call of a job, in order.
struct StatusCall {
    QString text;
    int progress = 0;
    int max = 0;
};

class RecordingProgress : public ProgressSink
{
public:
    void Status(const QString& Info, int Progress, int Max) override;
    void Caption(const QString& text) override;
    QList<StatusCall> calls() const;
    QStringList texts() const;
    QStringList captions() const;

private:
    mutable QMutex m_mutex;
    QList<StatusCall> m_calls;
    QStringList m_captions;
};

// The environment with TEMP set to the given folder.
QProcessEnvironment environmentWithTemp(const QString& tempDir);

// Names of all entries of a folder, hidden ones included, sorted.
QStringList entries(const QString& folder);

// Every file under `folder` (hidden ones and those of subfolders included, "sub/name"),
// with a SHA-256 of its bytes: what a folder holds, to compare before and after.
QMap<QString, QByteArray> checksums(const QString& folder);

// The channel count of every decoded audio frame (ffprobe), e.g. {"1", "1", ...}.
QStringList frameChannels(const QString& path);

// The text of a file's unsynchronised-lyrics tag (ffprobe); empty when none.
QString lyrics(const QString& path);

// Writes a small text file (a source that is not media).
QString makeText(const QString& path, const QByteArray& text = "not a sound\n");

} // namespace tarvo::test
