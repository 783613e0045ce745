#pragma once

#include <QIcon>
#include <QStyledItemDelegate>
#include <functional>

namespace tarvo
{

// What a row of the rotation preview shows besides its name.
struct PreviewRowLook {
    bool shown = false; // false: a plain row (other tabs)
    bool commercial = false;
    QString length; // play time, "?" or "…"
    QString gain;   // the levelling's gain when levelling by loudness, else empty
};

// Paints FileList's rows; on the rotation preview it adds the entry's length at the
// right edge (and its gain before it, in a column of its own) and marks commercials with an icon
// and a tint. The rows' own texts stay the file names, so search, commands and tests read them as
// before.
class PreviewRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using LookOf = std::function<PreviewRowLook(int row)>;
    PreviewRowDelegate(LookOf lookOf, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    LookOf m_lookOf;
    QIcon m_commercialIcon;
};

} // namespace tarvo
