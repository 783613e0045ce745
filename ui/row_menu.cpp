/*
 * Turns context menu events on a list into a popup for one row. addRowMenu attaches a filter to
 * the list; the filter finds the row, makes it current, lets the caller's function fill a new
 * menu, then shows that menu or deletes it if empty.
 */
#include "ui/row_menu.h"

#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>

namespace tarvo
{

namespace
{

// A right click arrives at the list's viewport, the menu key at the list itself.
class RowMenuFilter : public QObject
{
public:
    using Fill = std::function<void(QMenu&, int)>;
    RowMenuFilter(QListWidget* list, Fill fill)
        : QObject(list), m_list(list), m_fill(std::move(fill))
    {
        list->installEventFilter(this);
        list->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        const auto* asked = static_cast<QContextMenuEvent*>(event);
        const bool byKey = asked->reason() == QContextMenuEvent::Keyboard;
        // indexAt expects viewport coordinates, so a position given relative to the list is mapped
        // first.
        const QPoint inViewport = watched == m_list->viewport()
                                      ? asked->pos()
                                      : m_list->viewport()->mapFrom(m_list, asked->pos());
        const int row = byKey ? m_list->currentRow() : m_list->indexAt(inViewport).row();
        // Empty space gives row -1. Returning true still consumes the event, so no other menu
        // opens.
        if (row < 0)
            return true;
        m_list->setCurrentRow(row);
        const QPoint at = byKey ? m_list->viewport()->mapToGlobal(
                                      m_list->visualItemRect(m_list->item(row)).bottomLeft())
                                : asked->globalPos();
        auto* menu = new QMenu(m_list);
        menu->setObjectName(QStringLiteral("RowMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        m_fill(*menu, row);
        if (menu->isEmpty()) {
            // A menu never shown is never closed, so WA_DeleteOnClose would not free it.
            delete menu;
            return true;
        }
        // Not exec: nothing waits on the menu, and a test can find and answer it.
        menu->popup(at);
        return true;
    }

private:
    QListWidget* m_list;
    Fill m_fill;
};

} // namespace

void addRowMenu(QListWidget* list, const std::function<void(QMenu& menu, int row)>& fill)
{
    // The list is the filter's parent and deletes it.
    new RowMenuFilter(list, fill);
}

} // namespace tarvo
