#include "jobs/engine/staged_output.h"

#include "jobs/engine/tool_steps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

const QString partMark = QStringLiteral(".part");

QString randomToken()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString token;
    for (int i = 0; i < 6; ++i)
        token += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return token;
}

qsizetype nameBytes(const QString& name)
{
    return QFile::encodeName(name).size();
}

// ".<stem>.<pid>.<token>.part.<suffix>", the stem cut short (never inside a character)
// so the name stays within NAME_MAX bytes.
QString stagingName(const QString& finalName, const QString& token)
{
    const QFileInfo info(finalName);
    QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString stem = suffix.isEmpty() ? finalName : info.completeBaseName();
    const QString tail =
        QLatin1Char('.') + QString::number(::getpid()) + QLatin1Char('.') + token + partMark;
    // A "suffix" too long to leave room is no format extension: keep it with the stem.
    if (nameBytes(QLatin1Char('.') + tail + suffix) > NAME_MAX) {
        stem = finalName;
        suffix.clear();
    }
    const qsizetype budget = NAME_MAX - nameBytes(QLatin1Char('.') + tail + suffix);
    while (!stem.isEmpty() && nameBytes(stem) > budget) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return QLatin1Char('.') + stem + tail + suffix;
}

bool processIsGone(qint64 pid)
{
    return pid > 0 && pid <= INT_MAX && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Sweeps each folder once per run: a stale file cannot appear later, as every process
// that could leave one is either us or was already gone.
void sweepOnce(const QString& folder)
{
    static QMutex mutex;
    static QSet<QString> swept;
    {
        QMutexLocker lock(&mutex);
        if (swept.contains(folder))
            return;
        swept.insert(folder);
    }
    removeStaleStagingFiles(folder);
}

} // namespace

int removeStaleStagingFiles(const QString& folder)
{
    static const QRegularExpression form(
        QStringLiteral("^\\..*\\.([1-9][0-9]{0,9})\\.[A-Za-z0-9]{6}\\.part(\\.[^.]+)?$"));
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = form.match(name);
        if (!match.hasMatch() || !processIsGone(match.captured(1).toLongLong()))
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

StagedOutput::StagedOutput(const QString& finalPath)
    : m_finalPath(QFileInfo(finalPath).absoluteFilePath())
{
}

StagedOutput::~StagedOutput()
{
    if (!m_committed)
        discard();
}

bool StagedOutput::open(QString* error)
{
    const QFileInfo info(m_finalPath);
    sweepOnce(info.absolutePath());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate =
            info.absolutePath() + QLatin1Char('/') + stagingName(info.fileName(), randomToken());
        // NewOnly: never take over a file that exists; permissions follow the umask
        // like any file the tools would make.
        QFile file(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            m_path = candidate;
            return true;
        }
        if (QFileInfo::exists(candidate))
            continue;
        if (error)
            *error =
                QStringLiteral("не удалось создать файл %1: %2").arg(candidate, file.errorString());
        return false;
    }
    if (error)
        *error = QStringLiteral("не удалось подобрать временное имя в %1").arg(info.absolutePath());
    return false;
}

bool StagedOutput::commit(QString* error)
{
    if (m_path.isEmpty() || QFileInfo(m_path).size() <= 0) {
        if (error)
            *error = QStringLiteral("файл пуст или не создан");
        return false;
    }
    // rename(2) replaces the target in one step: there is never a moment without a file
    // of the final name when one existed before.
    if (std::rename(QFile::encodeName(m_path).constData(),
                    QFile::encodeName(m_finalPath).constData()) != 0) {
        if (error)
            *error = QStringLiteral("не удалось переименовать в %1: %2")
                         .arg(m_finalPath, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_committed = true;
    return true;
}

void StagedOutput::discard()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

JobReport deliverOnlyOutput(JobContext& context, JobReport& report, StagedOutput& output, bool made,
                            const QString& note)
{
    if (context.cancelled())
        return stopped(report);
    if (!made)
        return report;
    if (QString error; !output.commit(&error)) {
        addFailure(report, output.finalPath(), step::Deliver, -1, error);
        return report;
    }
    report.files << output.finalPath();
    report.done = 1;
    report.note = note.trimmed();
    context.Status(report.note, 0, 0);
    return report;
}

} // namespace tarvo
