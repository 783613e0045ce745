// A tab switch empties every list; Ctrl+Z on the tab they belonged to brings them back
// while nothing has changed since.
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QListWidget>
#include <QTabWidget>

namespace tarvo
{

namespace
{

QString offerText(const QString& tab)
{
    return QStringLiteral("Списки очищены при смене вкладки. Вернуть: Ctrl+Z на вкладке «%1»")
        .arg(tab);
}

} // namespace

void TForm1::keepClearedLists(ClearedLists cleared)
{
    // Switching with empty lists offers nothing and keeps an earlier offer.
    if (cleared.rows.isEmpty() && cleared.lists.isEmpty())
        return;
    const QString offer = offerText(PageControl1->tabText(cleared.tab));
    m_cleared = std::move(cleared);
    Status(offer, -1, -1);
}

void TForm1::forgetClearedLists()
{
    if (!m_cleared)
        return;
    const QString offer = offerText(PageControl1->tabText(m_cleared->tab));
    m_cleared.reset();
    if (statusText() == offer)
        Status(QString(), -1, -1);
}

void TForm1::undoTabSwitch()
{
    if (!m_cleared || m_jobRunning || m_cleared->tab != PageControl1->currentIndex())
        return;
    ClearedLists cleared = std::move(*m_cleared);
    forgetClearedLists();
    m_lists = std::move(cleared.lists);
    setFileListRows(cleared.rows, cleared.selected);
    m_rotation->listsRestored();
}

} // namespace tarvo
