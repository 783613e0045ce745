#pragma once

#include <QLineEdit>
#include <QStringList>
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
    // The word then agrees with the number typed: "1 трек", "2 трека", "5 треков". Called
    // again, the new words take the old ones' place ("минута", "минуты", "минут").
    void followCount(const QString& one, const QString& few, const QString& many);
    QSize sizeHint() const override;
    // Never narrower than its figure and word: a squeezed row must not hide the number.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void placeSuffix();
    void agree();

    QLabel* m_suffix;
    QStringList m_words; // one, few, many; empty: the word stays as given
};

// A read-only edit (a running job's setting) is drawn on the window's background, not on
// the white of a box that takes typing; its text can still be selected and copied.
void setReadOnlyLook(QLineEdit* edit, bool readOnly);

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
