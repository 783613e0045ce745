#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QRandomGenerator;

namespace tarvo
{

// One row of the visible list: the file name and its check mark.
struct TrackRow {
    QString text;
    bool checked = true;
    bool operator==(const TrackRow&) const = default;
};
using TrackRows = QList<TrackRow>;

// The lists whose entry k stands for row k; they move and shrink with the rows.
class Mirrors
{
public:
    Mirrors& add(QStringList& list);
    Mirrors& add(QList<int>& list);

    // Each list is changed only where the positions exist in it.
    void move(int from, int to) const;
    void remove(int index) const;
    void appendCopy(int index) const;

private:
    QList<QStringList*> m_texts;
    QList<QList<int>*> m_numbers;
};

// Rows for a path list: its file names, every row checked.
TrackRows Lister_Repaint(const QStringList& paths);

void ItemCheched(TrackRows& rows);
void ItemNonCheched(TrackRows& rows);

// The commands take the selected row (-1 for none) and return the row selected
// afterwards (-1 for none). Rows keep their check marks when moved.
int MoveUp(TrackRows& rows, int current, const Mirrors& mirrors);
int MovePullUp(TrackRows& rows, int current, const Mirrors& mirrors);
int MoveDown(TrackRows& rows, int current, const Mirrors& mirrors);
int MovePullDown(TrackRows& rows, int current, const Mirrors& mirrors);
// Afterwards the row now at the same position (or the last row) is selected.
int ItemDeleted(TrackRows& rows, int current, const Mirrors& mirrors);
// The copy goes to the end; every row is checked and none selected afterwards.
int ItemCopy(TrackRows& rows, int current, const Mirrors& mirrors);

// m draws over 0..m-1, each moving the first entry to the drawn position.
void ItemShuffle(QStringList& list, QRandomGenerator& random);

} // namespace tarvo
