#pragma once

#include <functional>

class QListWidget;
class QMenu;

namespace tarvo
{

// The context menu of `list`'s rows: it acts on the row under the pointer (with the menu
// key, on the current row), whatever row was selected before; that row becomes the
// current one. `fill` adds the row's actions; a row given none shows no menu. The menu
// pops up without a loop of its own and deletes itself when closed.
void addRowMenu(QListWidget* list, const std::function<void(QMenu& menu, int row)>& fill);

} // namespace tarvo
