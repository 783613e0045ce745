#include "jobs/engine/staged_output.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarvo
{

namespace
{

QString randomToken()
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString token;
    for (int i = 0; i < 6; ++i)
        token += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(62)]);
    return token;
}

} // namespace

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
    const QString suffix = info.suffix();
    const QString stem = suffix.isEmpty() ? info.fileName() : info.completeBaseName();
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name =
            QLatin1Char('.') + stem + QLatin1Char('.') + randomToken() + QStringLiteral(".part");
        if (!suffix.isEmpty())
            name += QLatin1Char('.') + suffix;
        const QString candidate = info.absolutePath() + QLatin1Char('/') + name;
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

} // namespace tarvo
