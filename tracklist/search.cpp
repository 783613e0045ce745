/*
 * Both overloads end in one loop: the list version only wraps its list in a reader. The sought
 * text is folded once, and each line is then compared with it at every possible start.
 */
#include "tracklist/search.h"

#include <algorithm>

namespace tarvo
{

namespace
{

QChar foldLatin(QChar ch)
{
    return ch >= QLatin1Char('A') && ch <= QLatin1Char('Z') ? QChar(ch.unicode() + ('a' - 'A'))
                                                            : ch;
}

QString foldLatin(QString text)
{
    for (QChar& ch : text)
        ch = foldLatin(ch);
    return text;
}

// Whether text contains sought (already folded), folding text as it is read: a search
// step over ten thousand names copies none of them.
bool containsFolded(QStringView text, QStringView sought)
{
    // A sought text longer than the line fails this test at once, which also keeps text[start + k]
    // in range.
    for (qsizetype start = 0; start + sought.size() <= text.size(); ++start) {
        qsizetype k = 0;
        while (k < sought.size() && foldLatin(text[start + k]) == sought[k])
            ++k;
        if (k == sought.size())
            return true;
    }
    return false;
}

} // namespace

int SearchList(const QStringList& Items, const QString& Search, int StartPosition)
{
    return SearchList(
        int(Items.size()), [&Items](int position) { return Items.at(position); }, Search,
        StartPosition);
}

int SearchList(int count, const std::function<QString(int)>& itemAt, const QString& Search,
               int StartPosition)
{
    if (Search.isEmpty())
        return -1;
    const QString sought = foldLatin(Search);
    for (int position = std::max(StartPosition + 1, 0); position < count; ++position)
        if (containsFolded(itemAt(position), sought))
            return position;
    return -1;
}

} // namespace tarvo
