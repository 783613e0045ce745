#include "services/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tarvo
{

QString systemTempDir(const QProcessEnvironment& environment)
{
    for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
        const QString value = environment.value(QString::fromLatin1(name));
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("/tmp");
}

QString joinPath(const QString& a, const QString& b)
{
    QString left = a;
    while (left.endsWith(QLatin1Char('/')))
        left.chop(1);
    QString right = b;
    while (right.startsWith(QLatin1Char('/')))
        right.remove(0, 1);
    return left + QLatin1Char('/') + right;
}

QString homeDirWithSlash(const QProcessEnvironment& environment)
{
    QString home = environment.value(QStringLiteral("HOME"));
    if (home.isEmpty())
        home = systemTempDir(environment);
    while (home.endsWith(QLatin1Char('/')))
        home.chop(1);
    return home + QLatin1Char('/');
}

QString workDirFor(const QProcessEnvironment& environment)
{
    return homeDirWithSlash(environment) + QStringLiteral(".config/tarvotools/");
}

bool removeTree(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    QDir dir(path);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const bool removed = (entry.isDir() && !entry.isSymLink())
                                 ? removeTree(entry.absoluteFilePath())
                                 : QFile::remove(entry.absoluteFilePath());
        if (!removed)
            return false;
    }
    return QDir().rmdir(path);
}

AppTemp::AppTemp(const QProcessEnvironment& environment) : m_base(systemTempDir(environment)) {}

bool AppTemp::claim()
{
    // A second run started in the same second must not get this folder, so the draw
    // comes from a securely seeded generator and the name is taken only when mkdir
    // creates it anew.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto* generator = QRandomGenerator::system();
        m_postfix = QString::number(generator->bounded(999999)) +
                    QString::number(generator->bounded(999999));
        if (QDir().mkdir(path()))
            return true;
        if (!QFileInfo(m_base).isDir())
            break;
    }
    m_postfix.clear(); // a name we did not create is not ours to use or remove
    return false;
}

QString AppTemp::path() const
{
    return joinPath(m_base, QStringLiteral("tarvo-tool-") + m_postfix) + QLatin1Char('/');
}

QString AppTemp::GetAppTemp()
{
    if (m_postfix.isEmpty() && !claim())
        return {};
    const QString folder = path();
    if (QFileInfo(folder).isDir())
        return folder;
    if (!QDir().mkdir(folder))
        return {};
    return folder;
}

void AppTemp::ClearAppTemp()
{
    // Without a claimed name there is no folder of ours to remove.
    if (m_postfix.isEmpty())
        return;
    const QString folder = path();
    if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
        removeTree(folder.chopped(1));
}

} // namespace tarvo
