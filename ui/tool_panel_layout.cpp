// The tool panel beside the track list: one page of list commands per tab.
#include "ui/icons.h"
#include "ui/main_window.h"

#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo
{

namespace
{

// The button shows just an icon, so the tip also serves as its accessible name. It is created
// without a parent; the layout in toolPage gives it one.
QToolButton* toolButton(const char* name, IconRole role, const QString& tip, bool tall = false)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(roleIcon(role));
    button->setIconSize(tall ? QSize(28, 28) : QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    // The width follows the page while the height stays at the fixed value set next.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(tall ? 58 : 30);
    return button;
}

// Both lists run from top to bottom on the screen. The stretch between them takes the spare
// height, which holds the first group at the upper edge and the second at the lower one; with an
// empty first list all buttons stand at the bottom. The page has no parent until ToolPanel takes
// it.
QWidget* toolPage(const char* name, const QList<QToolButton*>& top,
                  const QList<QToolButton*>& bottom)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    for (QToolButton* button : top)
        layout->addWidget(button);
    layout->addStretch(1);
    for (QToolButton* button : bottom)
        layout->addWidget(button);
    return page;
}

} // namespace

// Has to run before applyToolButtonStates and PageControl1Change, which use these buttons and
// pages without checking the pointers. It creates and arranges the widgets but connects no
// signals.
void TForm1::buildToolPanel()
{
    // The tips used on more than one page are kept here, so the same command reads the same on
    // each of them.
    const QString toTop = QStringLiteral("Переместить в начало списка");
    const QString up = QStringLiteral("На 1 элемент выше");
    const QString copy = QStringLiteral("Скопировать элемент");
    const QString remove = QStringLiteral("Удалить элемент");
    const QString down = QStringLiteral("На 1 элемент ниже");
    const QString toBottom = QStringLiteral("Переместить в конец списка");
    const QString help = QStringLiteral("Справка");
    const QString checkAll = QStringLiteral("Выделить всё");
    const QString uncheckAll = QStringLiteral("Снять выделение");
    const QString shuffle = QStringLiteral("Перемешать");
    const QString clear = QStringLiteral("Очистить список");

    ToolPanel = new QStackedWidget;
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    ToolPanel->setFixedWidth(65);

    BtnLoad2 = toolButton("BtnLoad2", IconRole::PullUp, toTop);
    BtnLoad3 = toolButton("BtnLoad3", IconRole::Up, up, true);
    BtnLoad7 = toolButton("BtnLoad7", IconRole::Copy, copy);
    BtnLoad6 = toolButton("BtnLoad6", IconRole::Delete, remove);
    BtnLoad8 = toolButton("BtnLoad8", IconRole::Down, down, true);
    BtnLoad9 = toolButton("BtnLoad9", IconRole::PullDown, toBottom);
    // The help buttons are not among those applyToolButtonStates sets, so an empty list does not
    // disable them there.
    BtnHealp = toolButton("BtnHealp", IconRole::Help, help);
    BtnLoad10 = toolButton("BtnLoad10", IconRole::CheckAll, checkAll);
    BtnLoad5 = toolButton("BtnLoad5", IconRole::UncheckAll, uncheckAll);
    BtnLoad4 = toolButton("BtnLoad4", IconRole::Shuffle, shuffle);
    BtnLoad11 = toolButton("BtnLoad11", IconRole::Clear, clear);
    // The upper group takes 4 × 30 + 2 × 58 = 236 pixels of buttons and 5 × 4 = 20 of gaps, 256 in
    // all.
    Glue = toolPage("Glue", {BtnLoad2, BtnLoad3, BtnLoad7, BtnLoad6, BtnLoad8, BtnLoad9},
                    {BtnHealp, BtnLoad10, BtnLoad5, BtnLoad4, BtnLoad11});

    // This button and the next depend on RolicList and MusicList, not on the rows of the track
    // list. BtnLoad13 below is enabled when either of those lists or the track list holds
    // something.
    BtnLoad16 = toolButton("BtnLoad16", IconRole::ClearCommercials,
                           QStringLiteral("Очистить список роликов"));
    BtnLoad15 =
        toolButton("BtnLoad15", IconRole::ClearMusic, QStringLiteral("Очистить список музыки"));
    BtnHealp1 = toolButton("BtnHealp1", IconRole::Help, help);
    BtnLoad13 = toolButton("BtnLoad13", IconRole::Clear, clear);
    Mixer = toolPage("Mixer", {BtnLoad16, BtnLoad15}, {BtnHealp1, BtnLoad13});

    BtnHealp2 = toolButton("BtnHealp2", IconRole::Help, help);
    BtnLoad24 = toolButton("BtnLoad24", IconRole::CheckAll, checkAll);
    BtnLoad25 = toolButton("BtnLoad25", IconRole::UncheckAll, uncheckAll);
    BtnLoad27 = toolButton("BtnLoad27", IconRole::Clear, clear);
    Page1 = toolPage("Page1", {}, {BtnHealp2, BtnLoad24, BtnLoad25, BtnLoad27});

    // The same commands as on Glue, but with buttons of their own, since a widget can sit on one
    // page at a time. applyToolButtonStates sets both groups together, so a button added to one
    // page needs its counterpart there as well.
    BtnLoad31 = toolButton("BtnLoad31", IconRole::PullUp, toTop);
    BtnLoad32 = toolButton("BtnLoad32", IconRole::Up, up, true);
    BtnLoad38 = toolButton("BtnLoad38", IconRole::Copy, copy);
    BtnLoad35 = toolButton("BtnLoad35", IconRole::Delete, remove);
    BtnLoad33 = toolButton("BtnLoad33", IconRole::Down, down, true);
    BtnLoad34 = toolButton("BtnLoad34", IconRole::PullDown, toBottom);
    BtnHealp4 = toolButton("BtnHealp4", IconRole::Help, help);
    BtnLoad39 = toolButton("BtnLoad39", IconRole::CheckAll, checkAll);
    BtnLoad37 = toolButton("BtnLoad37", IconRole::UncheckAll, uncheckAll);
    BtnLoad36 = toolButton("BtnLoad36", IconRole::Shuffle, shuffle);
    BtnLoad40 = toolButton("BtnLoad40", IconRole::Clear, clear);
    Convertor =
        toolPage("Convertor", {BtnLoad31, BtnLoad32, BtnLoad38, BtnLoad35, BtnLoad33, BtnLoad34},
                 {BtnHealp4, BtnLoad39, BtnLoad37, BtnLoad36, BtnLoad40});

    // ToolPanel becomes the owner of the pages. PageControl1Change picks a page by its pointer,
    // not its index, so the order here decides just which page shows first: Glue, as the first one
    // added.
    for (QWidget* page : {Glue, Mixer, Page1, Convertor})
        ToolPanel->addWidget(page);
}

} // namespace tarvo
