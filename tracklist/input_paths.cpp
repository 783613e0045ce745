/*
 * Turns dropped addresses and given paths into the list of files to load. localPathsOf reduces
 * addresses to paths, and expandInputPaths resolves these against a base folder, opens up folders
 * one level deep and sets aside what is neither file nor folder. Names are sorted within a folder
 * only; the order of the given paths is kept, and duplicates stay.
 */
#include "tracklist/input_paths.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace tarvo
{

namespace
{

// One fixed collation, so the order does not change with the user's locale settings.
QStringList sortedByName(QStringList names)
{
    QCollator collator{QLocale(QLocale::Russian, QLocale::Russia)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        // Names equal but for case, such as "A.mp3" and "a.mp3", are ordered by plain comparison,
        // since std::sort does not keep the order of equals.
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

} // namespace

QStringList localPathsOf(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    return paths;
}

InputFiles expandInputPaths(const QStringList& paths, const QString& baseFolder)
{
    InputFiles input;
    const QDir base(baseFolder);
    for (const QString& path : paths) {
        if (path.isEmpty())
            continue;
        // absoluteFilePath leaves an absolute path as it is, so the base folder matters to
        // relative ones only.
        const QString full = QDir::cleanPath(base.absoluteFilePath(path));
        const QFileInfo info(full);
        if (info.isDir()) {
            // Without QDir::Hidden and QDir::System: no dot files, sockets or devices.
            const QDir folder(full);
            for (const QString& name : sortedByName(folder.entryList(QDir::Files)))
                input.files.append(folder.filePath(name));
        } else if (info.isFile()) {
            input.files.append(full);
        } else {
            input.missing.append(path);
        }
    }
    return input;
}

} // namespace tarvo
