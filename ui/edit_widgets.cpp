#include "ui/edit_widgets.h"

#include "services/russian_plural.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvo
{

SuffixLineEdit::SuffixLineEdit(const QString& suffix, QWidget* parent)
    : QLineEdit(parent), m_suffix(new QLabel(suffix, this))
{
    m_suffix->setForegroundRole(QPalette::PlaceholderText);
    m_suffix->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextMargins(0, 0, m_suffix->sizeHint().width() + 4, 0);
}

void SuffixLineEdit::followCount(const QString& one, const QString& few, const QString& many)
{
    if (m_words.isEmpty())
        connect(this, &QLineEdit::textChanged, this, &SuffixLineEdit::agree);
    m_words = {one, few, many};
    agree();
    // The widest word may differ: the box asks for the room its new words need.
    updateGeometry();
}

void SuffixLineEdit::agree()
{
    bool number = false;
    const qint64 n = text().toLongLong(&number);
    m_suffix->setText(number ? pluralRu(n, m_words.at(0), m_words.at(1), m_words.at(2))
                             : m_words.at(2));
    setTextMargins(0, 0, m_suffix->sizeHint().width() + 4, 0);
    placeSuffix();
}

ShownPageTabs::ShownPageTabs(QWidget* parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::currentChanged, this, &QWidget::updateGeometry);
    // The page stack is placed by hand once the tabs are shown; shown without a size of its
    // own, it would first take that of its largest page, measuring every page.
    if (auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
        stack->resize(0, 0);
}

// QTabWidget's own hints take every page's, and measuring a page lays out all its texts:
// only the shown page is measured here, so the pages not shown yet cost the window's first
// paint nothing. The tabs sit on top, with no corner widgets.
QSize ShownPageTabs::withTabBar(QSize page, QSize bar) const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    option.state = QStyle::State_None;
    const QSize contents(std::max(page.width(), bar.width()), page.height() + bar.height());
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, contents, this);
}

QSize ShownPageTabs::sizeHint() const
{
    QSize bar = tabBar()->sizeHint();
    if (usesScrollButtons())
        bar = bar.boundedTo(QSize(200, 200));
    const QWidget* shown = currentWidget();
    return withTabBar(shown ? shown->sizeHint() : QSize(0, 0), bar);
}

QSize ShownPageTabs::minimumSizeHint() const
{
    const QWidget* shown = currentWidget();
    QSize page(0, 0);
    if (shown) {
        // As the page stack reports it: the page's least size inside the stack's margins.
        page = shown->minimumSizeHint().expandedTo(shown->minimumSize());
        if (const QWidget* stack = shown->parentWidget()) {
            const QMargins margins = stack->contentsMargins();
            page += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
        }
    }
    return withTabBar(page, tabBar()->minimumSizeHint());
}

QSize SuffixLineEdit::sizeHint() const
{
    // Room for the widest of its words, so the box does not jump as the number changes.
    int word = m_suffix->sizeHint().width();
    for (const QString& each : m_words)
        word = std::max(word, m_suffix->fontMetrics().horizontalAdvance(each));
    QSize size = QLineEdit::sizeHint();
    size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000")) + word + 4 + 16);
    return size;
}

void SuffixLineEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeSuffix();
}

// Disabled, the word goes as pale as the number: the style's disabled placeholder colour
// is darker than its disabled text, and the word read as enabled.
void SuffixLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        m_suffix->setForegroundRole(isEnabled() ? QPalette::PlaceholderText : QPalette::Text);
}

void SuffixLineEdit::placeSuffix()
{
    const QSize label = m_suffix->sizeHint();
    m_suffix->setGeometry(width() - label.width() - 6, (height() - label.height()) / 2,
                          label.width(), label.height());
}

void setReadOnlyLook(QLineEdit* edit, bool readOnly)
{
    edit->setReadOnly(readOnly);
    if (!readOnly) {
        edit->setPalette(QPalette()); // the inherited one again
        return;
    }
    QPalette palette = edit->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::Base, palette.brush(group, QPalette::Window));
    edit->setPalette(palette);
}

bool filterTypedKey(QLineEdit* edit, QKeyEvent* event, QChar (*filter)(QChar))
{
    const QString typed = event->text();
    // A read-only edit (a running job's setting) takes nothing; it says so itself.
    if (edit->isReadOnly() || typed.isEmpty() || !typed.at(0).isPrint())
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

bool filterSecondsKey(QLineEdit* edit, QKeyEvent* event)
{
    const QString typed = event->text();
    if (edit->isReadOnly() || typed.size() != 1 || !typed.at(0).isPrint())
        return false;
    const QChar ch = typed.at(0);
    if (ch.isDigit() && ch.unicode() < 128)
        return false;
    if (ch == QLatin1Char('.') || ch == QLatin1Char(',')) {
        QString after = edit->text();
        if (edit->hasSelectedText())
            after.remove(edit->selectionStart(), edit->selectedText().size());
        if (!after.contains(QLatin1Char('.')))
            edit->insert(QStringLiteral("."));
    }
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
