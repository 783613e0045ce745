/*
 * Edits the visible rows and the lists that run parallel to them in step. A command checks the
 * selected row first, then changes rows and mirrors at the same index and returns the new
 * selection. Mirrors holds plain pointers, so the lists added to it must outlive its use.
 */
#include "tracklist/list_commands.h"

#include "tracklist/path_lists.h"

#include <QRandomGenerator>
#include <algorithm>
#include <numeric>
#include <vector>

namespace tarvo
{

namespace
{

// QList::move needs both positions to exist. A mirror shorter than the rows is therefore left
// alone, while the rows and the longer mirrors still move.
template <class List> void moveIn(List& list, int from, int to)
{
    if (from >= 0 && to >= 0 && from < list.size() && to < list.size())
        list.move(from, to);
}

int moveRow(TrackRows& rows, int from, int to, const Mirrors& mirrors)
{
    // Rows and mirrors get the same pair of positions; changing one without the other would leave
    // entry k standing for a different row.
    moveIn(rows, from, to);
    mirrors.move(from, to);
    return to;
}

} // namespace

Mirrors& Mirrors::add(QStringList& list)
{
    m_texts.append(&list);
    return *this;
}

Mirrors& Mirrors::add(QList<int>& list)
{
    m_numbers.append(&list);
    return *this;
}

void Mirrors::move(int from, int to) const
{
    for (QStringList* list : m_texts)
        moveIn(*list, from, to);
    for (QList<int>* list : m_numbers)
        moveIn(*list, from, to);
}

void Mirrors::remove(int index) const
{
    for (QStringList* list : m_texts)
        if (index >= 0 && index < list->size())
            list->removeAt(index);
    for (QList<int>* list : m_numbers)
        if (index >= 0 && index < list->size())
            list->removeAt(index);
}

void Mirrors::appendCopy(int index) const
{
    for (QStringList* list : m_texts)
        if (index >= 0 && index < list->size())
            list->append(list->at(index));
    for (QList<int>* list : m_numbers)
        if (index >= 0 && index < list->size())
            list->append(list->at(index));
}

TrackRows Lister_Repaint(const QStringList& paths)
{
    TrackRows rows;
    rows.reserve(paths.size());
    for (const QString& path : paths)
        rows.append({fileNamePart(path), true});
    return rows;
}

void ItemCheched(TrackRows& rows)
{
    for (TrackRow& row : rows)
        row.checked = true;
}

void ItemNonCheched(TrackRows& rows)
{
    for (TrackRow& row : rows)
        row.checked = false;
}

int MoveUp(TrackRows& rows, int current, const Mirrors& mirrors)
{
    // Row 0 has nowhere to go, so it is turned away together with -1 and positions past the end.
    if (current <= 0 || current >= rows.size())
        return current;
    return moveRow(rows, current, current - 1, mirrors);
}

int MovePullUp(TrackRows& rows, int current, const Mirrors& mirrors)
{
    if (current < 0 || current >= rows.size())
        return current;
    return moveRow(rows, current, 0, mirrors);
}

int MoveDown(TrackRows& rows, int current, const Mirrors& mirrors)
{
    // With three rows the limit is 2, so the last row (2) stays where it is and row 1 may still
    // move to 2.
    if (current < 0 || current >= rows.size() - 1)
        return current;
    return moveRow(rows, current, current + 1, mirrors);
}

int MovePullDown(TrackRows& rows, int current, const Mirrors& mirrors)
{
    if (current < 0 || current >= rows.size())
        return current;
    return moveRow(rows, current, int(rows.size()) - 1, mirrors);
}

int ItemDeleted(TrackRows& rows, int current, const Mirrors& mirrors)
{
    if (current < 0 || current >= rows.size())
        return current;
    mirrors.remove(current);
    rows.removeAt(current);
    // Deleting row 2 of three leaves two rows and gives min(2, 1) = 1. Deleting the only row gives
    // min(0, -1) = -1, which is no selection.
    return std::min(current, int(rows.size()) - 1);
}

int ItemCopy(TrackRows& rows, int current, const Mirrors& mirrors)
{
    if (current < 0 || current >= rows.size())
        return current;
    mirrors.appendCopy(current);
    rows.append(rows.at(current));
    ItemCheched(rows);
    return -1;
}

void ItemShuffle(QStringList& list, QRandomGenerator& random)
{
    // Each draw moves the first entry to the drawn position. Small numbers are moved
    // instead of the texts (the moves add up to the square of the count), and the texts
    // are put in their places once.
    const int count = int(list.size());
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // An empty list never enters the loop, so front() and bounded(0) are not reached.
    for (int draw = 0; draw < count; ++draw) {
        const int to = int(random.bounded(count));
        const int first = order.front();
        // Entries 1 to `to` slide one place forward and the old first fills the gap: 0 1 2 with
        // `to` = 2 becomes 1 2 0. With `to` = 0 the range is empty and the order stays.
        std::copy(order.begin() + 1, order.begin() + to + 1, order.begin());
        order[to] = first;
    }
    QStringList shuffled;
    shuffled.reserve(count);
    // order[k] is the old position of the text that ends up at k.
    for (const int from : order)
        shuffled.append(list.at(from));
    list.swap(shuffled);
}

} // namespace tarvo
