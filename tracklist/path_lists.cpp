/*
 * Splits paths as text and handles the path lists as one set: a list added to the struct must also
 * be added to clear and isEmpty.
 */
#include "tracklist/path_lists.h"

#include <QFileInfo>
#include <algorithm>

namespace tarvo
{

QString fileNamePart(const QString& path)
{
    // A missing separator gives -1, so a bare name is cut from 0 and returned whole.
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString startingFolderOf(QString path)
{
    // Without this, "/a/b/" would give "/a/b/" itself instead of "/a/".
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString folder = QFileInfo(path).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void PathLists::clear()
{
    JoinMList.clear();
    MusicList.clear();
    RolicList.clear();
    MixedList.clear();
    TypesList.clear();
    MixedSources.clear();
    JingleList.clear();
}

bool PathLists::isEmpty() const
{
    return JoinMList.isEmpty() && MusicList.isEmpty() && RolicList.isEmpty() &&
           MixedList.isEmpty() && TypesList.isEmpty() && MixedSources.isEmpty() &&
           JingleList.isEmpty();
}

} // namespace tarvo
