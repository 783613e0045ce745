#include "tracklist/search.h"

#include <algorithm>

namespace tarvo
{

namespace
{

QString foldLatin(QString text)
{
    for (QChar& ch : text)
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + ('a' - 'A'));
    return text;
}

} // namespace

int SearchList(const QStringList& Items, const QString& Search, int StartPosition)
{
    if (Search.isEmpty())
        return -1;
    const QString sought = foldLatin(Search);
    for (int position = std::max(StartPosition + 1, 0); position < Items.size(); ++position)
        if (foldLatin(Items.at(position)).contains(sought))
            return position;
    return -1;
}

} // namespace tarvo
