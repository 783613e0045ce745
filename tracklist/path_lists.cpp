#include "tracklist/path_lists.h"

namespace tarvo
{

QString fileNamePart(const QString& path)
{
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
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

} // namespace tarvo
