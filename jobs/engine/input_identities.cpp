/*
 * Tells whether writing to a path would hit one of the user's inputs, even when it is spelled
 * differently. Each input is kept as device and inode numbers, and also as its folder's numbers
 * plus its name. inputAt tries the numbers first and the names second; replacesInput turns a match
 * into a refusal message.
 */
#include "jobs/engine/input_identities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace tarvo
{

InputIdentities::InputIdentities(const QStringList& paths)
{
    for (const QString& path : paths)
        add(path);
}

void InputIdentities::add(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    // The file a link leads to, and the link itself: both are the user's.
    if (::stat(name.constData(), &info) == 0)
        m_identities.append({quint64(info.st_dev), quint64(info.st_ino), path});
    if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode))
        m_identities.append({quint64(info.st_dev), quint64(info.st_ino), path});
    // Kept even when the input itself could not be read, as long as its folder exists.
    const QFileInfo file(path);
    if (::stat(QFile::encodeName(file.absolutePath()).constData(), &info) == 0)
        m_entries.append({quint64(info.st_dev), quint64(info.st_ino), file.fileName(), path});
}

QString InputIdentities::inputAt(const QString& path) const
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    bool exists = false;
    // stat follows a link and lstat does not, so a path matches by its target or as the link
    // itself. A dangling link fails the first and still counts as existing through the second.
    for (const auto statCall : {&::stat, &::lstat}) {
        if (statCall(name.constData(), &info) != 0)
            continue;
        exists = true;
        for (const Identity& identity : m_identities) {
            if (identity.device == quint64(info.st_dev) && identity.inode == quint64(info.st_ino))
                return identity.path;
        }
    }
    if (!exists)
        return {};
    // The name was found: when no entry has exactly that name, the drive folded it onto
    // an entry of another spelling, which may be an input.
    const QFileInfo file(path);
    if (::stat(QFile::encodeName(file.absolutePath()).constData(), &info) != 0)
        return {};
    const QStringList names =
        QDir(file.absolutePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // An entry with exactly this name is a file of its own, and its numbers matched no input
    // above.
    if (names.contains(file.fileName()))
        return {};
    // Example: the input is "SONG.MP3" and the path ends in "SONG.mp3". Same folder, equal but for
    // case, and the input's spelling is listed, so the input's path is returned.
    for (const Entry& entry : m_entries) {
        if (entry.device == quint64(info.st_dev) && entry.inode == quint64(info.st_ino) &&
            entry.name.compare(file.fileName(), Qt::CaseInsensitive) == 0 &&
            names.contains(entry.name))
            return entry.path;
    }
    return {};
}

QString replacesInput(const QString& finalPath, const InputIdentities& inputs)
{
    const QString input = inputs.inputAt(finalPath);
    if (input.isEmpty())
        return {};
    return QStringLiteral("результат %1 заменил бы исходный файл %2; файл не записан, исходный "
                          "не изменён")
        .arg(finalPath, input);
}

} // namespace tarvo
