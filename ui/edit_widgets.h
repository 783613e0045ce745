#pragma once

#include <QLineEdit>
#include <QTabWidget>

class QKeyEvent;
class QLabel;

namespace tarvo
{

// A one-line edit that shows a grey word ("треков", "секунд") inside its right end.
class SuffixLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    SuffixLineEdit(const QString& suffix, QWidget* parent = nullptr);
    QLabel* suffixLabel() const { return m_suffix; }
    // The word then agrees with the number typed: "1 трек", "2 трека", "5 треков".
    void followCount(const QString& one, const QString& few, const QString& many);
    QSize sizeHint() const override;
    // Never narrower than its figure and word: a squeezed row must not hide the number.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSuffix();

    QLabel* m_suffix;
};

// Key-press filtering of an edit: printable characters go through `filter`; a refused
// one is swallowed. Control keys (backspace, shortcuts) keep their ordinary meaning.
// True when the event was taken here.
bool filterTypedKey(QLineEdit* edit, QKeyEvent* event, QChar (*filter)(QChar));

// Key-press filtering of a seconds edit ("1.5"): digits, and one decimal point, which a
// comma typed on a Russian keyboard becomes. True when the event was taken here.
bool filterSecondsKey(QLineEdit* edit, QKeyEvent* event);

// Tabs whose height follows the shown page, not the tallest: a page with one row of
// settings leaves the room a two-row page needs to the widgets below.
class ShownPageTabs : public QTabWidget
{
    Q_OBJECT
public:
    explicit ShownPageTabs(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize withTabBar(QSize page, QSize bar) const;
};

// A caption above a control, the way every labelled edit of the window is laid out.
// `beside` goes right of the control (a picker button), `captionExtra` to the right end of
// the caption row.
QWidget* labeledColumn(QLabel* caption, QWidget* control, QWidget* beside = nullptr,
                       QWidget* captionExtra = nullptr);

} // namespace tarvo
