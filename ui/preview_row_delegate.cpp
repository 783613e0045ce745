/*
 * Draws the rows of a list in one of two ways, chosen by the look a callback returns for the row
 * number. A row whose look is not shown goes to Qt's stock painting. For the others
 * initStyleOption adds the icon's room and the tint, and paint then lets the style draw the row
 * without its text and places name, gain and length itself. Both methods ask the callback afresh,
 * so painting one row calls it at least twice and it has to be quick.
 */
#include "ui/preview_row_delegate.h"

#include "ui/icons.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>

namespace tarvo
{

PreviewRowDelegate::PreviewRowDelegate(LookOf lookOf, QObject* parent)
    : QStyledItemDelegate(parent), m_lookOf(std::move(lookOf)),
      m_commercialIcon(roleIcon(IconRole::Commercials))
{
}

void PreviewRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                         const QModelIndex& index) const
{
    // Runs first because it fills the option from the model; done later, it could overwrite the
    // icon and tint set below.
    QStyledItemDelegate::initStyleOption(option, index);
    const PreviewRowLook look = m_lookOf(index.row());
    if (!look.shown)
        return;
    // Music rows keep the icon's room empty, so every name starts in one column.
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
    option->icon = look.commercial ? m_commercialIcon : QIcon();
    if (look.commercial) {
        QColor tint = option->palette.color(QPalette::Highlight);
        tint.setAlpha(45);
        option->backgroundBrush = tint;
    }
}

void PreviewRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const PreviewRowLook look = m_lookOf(index.row());
    if (!look.shown) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int space = row.fontMetrics.horizontalAdvance(QLatin1Char(' '));
    const QRect textArea =
        style->subElementRect(QStyle::SE_ItemViewItemText, &row, widget).adjusted(0, 0, -space, 0);
    const QString name = row.text;
    // The style draws background, check box and icon; the texts follow, so the length
    // keeps its place at the right edge and a long name gives way to it.
    row.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);

    const int lengthWidth = row.fontMetrics.horizontalAdvance(look.length);
    // Gains line up in one column whatever the lengths: room for the widest of both.
    const int gainWidth =
        look.gain.isEmpty()
            ? 0
            : row.fontMetrics.horizontalAdvance(QStringLiteral("-88,8 дБ (пик)")) + 2 * space;
    const int lengthRoom =
        look.gain.isEmpty()
            ? lengthWidth
            : std::max(lengthWidth, row.fontMetrics.horizontalAdvance(QStringLiteral("8:88:88")));
    // With a 300 px text area, 4 px spaces, 40 px of length room and a 90 px gain sample,
    // gainWidth is 98 and the name gets 300 - (40 + 98 + 8) = 154 px, while the gain's right edge
    // falls at 252.
    const QRect nameArea = textArea.adjusted(0, 0, -(lengthRoom + gainWidth + 2 * space), 0);
    const QPalette::ColorGroup group =
        row.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    // The view uses the same painter for its other rows, so this row's font and pen must not leak
    // out.
    painter->save();
    painter->setFont(row.font);
    painter->setPen(row.palette.color(
        group, row.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
                      row.fontMetrics.elidedText(name, Qt::ElideMiddle, nameArea.width()));
    painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, look.length);
    if (!look.gain.isEmpty())
        painter->drawText(textArea.adjusted(0, 0, -(lengthRoom + 2 * space), 0),
                          Qt::AlignRight | Qt::AlignVCenter, look.gain);
    painter->restore();
}

} // namespace tarvo
