/*
 * Enables the tool buttons from the list's row count and selection and from whether the path lists
 * hold anything. Each pass works out its buttons afresh and remembers nothing, so one function can
 * answer several list signals in whatever order they arrive.
 */
#include "ui/tool_button_states.h"

#include "ui/main_window.h"

#include <QListWidget>
#include <QToolButton>
#include <initializer_list>

namespace tarvo
{

void applyToolButtonStates(TForm1& window)
{
    // Without this return, a list signal during a job would enable buttons the job lock had
    // disabled.
    if (window.isJobRunning())
        return;
    const int rows = window.FileList->count();
    const int selected = window.selectedRow();
    const bool canRise = selected > 0;
    // No selection is -1 and allows neither move. Of three rows, row 0 can only sink, row 2 only
    // rise, and row 1 can do both.
    const bool canSink = selected >= 0 && selected < rows - 1;
    const bool hasRow = selected >= 0;
    const auto set = [](std::initializer_list<QToolButton*> buttons, bool enabled) {
        for (QToolButton* button : buttons)
            button->setEnabled(enabled);
    };
    set({window.BtnLoad2, window.BtnLoad3, window.BtnLoad31, window.BtnLoad32}, canRise);
    set({window.BtnLoad8, window.BtnLoad9, window.BtnLoad33, window.BtnLoad34}, canSink);
    set({window.BtnLoad7, window.BtnLoad6, window.BtnLoad38, window.BtnLoad35}, hasRow);
    set({window.BtnLoad10, window.BtnLoad5, window.BtnLoad11, window.BtnLoad39, window.BtnLoad37,
         window.BtnLoad40, window.BtnLoad24, window.BtnLoad25, window.BtnLoad27},
        rows > 0);
    set({window.BtnLoad4, window.BtnLoad36}, rows > 1);
    // No signal connected below reports a change to these lists alone, so they must be up to date
    // before the rows change.
    const PathLists& lists = window.lists();
    set({window.BtnLoad16}, !lists.RolicList.isEmpty());
    set({window.BtnLoad15}, !lists.MusicList.isEmpty());
    set({window.BtnLoad13}, rows > 0 || !lists.RolicList.isEmpty() || !lists.MusicList.isEmpty());
}

// The buttons and FileList must already exist, because the states are also applied once at the
// end, before the first signal.
void followToolButtonStates(TForm1& window)
{
    QListWidget* list = window.FileList;
    const auto apply = [&window] { applyToolButtonStates(window); };
    QObject::connect(list, &QListWidget::itemSelectionChanged, &window, apply);
    QAbstractItemModel* model = list->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &window, apply);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &window, apply);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, &window, apply);
    QObject::connect(model, &QAbstractItemModel::modelReset, &window, apply);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &window, apply);
    apply();
}

} // namespace tarvo
