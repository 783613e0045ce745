#include "ui/edit_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvo
{

SuffixLineEdit::SuffixLineEdit(const QString& suffix, QWidget* parent)
    : QLineEdit(parent), m_suffix(new QLabel(suffix, this))
{
    m_suffix->setForegroundRole(QPalette::PlaceholderText);
    m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextMargins(0, 0, m_suffix->sizeHint().width() + 4, 0);
}

QSize SuffixLineEdit::sizeHint() const
{
    QSize size = QLineEdit::sizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + textMargins().right() +
                  16);
    return size;
}

void SuffixLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    const QSize label = m_suffix->sizeHint();
    m_suffix->setGeometry(width() - label.width() - 6, (height() - label.height()) / 2,
                          label.width(), label.height());
}

bool filterTypedKey(QLineEdit* edit, QKeyEvent* event, QChar (*filter)(QChar))
{
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return false;
    QString kept;
    for (const QChar ch : typed)
        if (!filter(ch).isNull())
            kept += ch;
    if (kept == typed)
        return false;
    if (!kept.isEmpty())
        edit->insert(kept);
    return true;
}

QWidget* labeledColumn(QLabel* caption, QWidget* control, QWidget* beside, QWidget* captionExtra)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* captionRow = new QHBoxLayout;
    captionRow->addWidget(caption);
    captionRow->addStretch(1);
    if (captionExtra)
        captionRow->addWidget(captionExtra);
    layout->addLayout(captionRow);
    auto* controlRow = new QHBoxLayout;
    controlRow->setSpacing(4);
    controlRow->addWidget(control, 1);
    if (beside)
        controlRow->addWidget(beside);
    layout->addLayout(controlRow);
    caption->setBuddy(control);
    return column;
}

} // namespace tarvo
