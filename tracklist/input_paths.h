#pragma once

#include <QList>
#include <QStringList>
#include <QUrl>

namespace tarvo
{

// The local files among dropped addresses, in their order; other schemes are left out.
QStringList localPathsOf(const QList<QUrl>& urls);

// What a set of paths from outside (a drop, the command line) gives a loader.
struct InputFiles {
    QStringList files;   // full paths, in the order they are added
    QStringList missing; // paths that name nothing usable, as given
};

// A file stays as it is (hidden or not: the user named it); a folder gives the files
// directly in it, sorted by name as people read it (case aside, "2" before "10"),
// hidden files and sub-folders left out. Relative paths are taken from baseFolder.
InputFiles expandInputPaths(const QStringList& paths, const QString& baseFolder);

} // namespace tarvo
