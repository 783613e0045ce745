#pragma once

#include <QList>
#include <QStringList>

namespace tarvo
{

// The file-name part of a path: the text after the last "/" or "\" (both separate folders).
QString fileNamePart(const QString& path);

// Where a dialog opens after `path` was chosen in it: the folder holding it, ending in "/".
QString startingFolderOf(QString path);

// The path lists behind the track list. Only the active tab's lists hold entries.
struct PathLists {
    QStringList JoinMList; // "Склейка", "Склейка mp4", "Конвертор"
    QStringList MusicList; // "Архив" sources
    QStringList RolicList;
    QStringList MixedList;   // the rotation plan, mirrored by the "Архив" rows
    QStringList TypesList;   // "R" or "M" per plan entry
    QList<int> MixedSources; // per plan entry: its position in MusicList or RolicList
    QStringList JingleList;  // "Джингл"

    void clear();
    bool isEmpty() const;
    bool operator==(const PathLists&) const = default;
};

} // namespace tarvo
