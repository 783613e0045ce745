#pragma once

#include <QDialog>

class QPlainTextEdit;
class QTabWidget;

namespace tarvo
{

// The help window: one read-only text explaining the five jobs. Closing only hides it.
class THelpForm : public QDialog
{
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    // The second page: what the program does beyond the first page's text.
    QPlainTextEdit* Memo2 = nullptr;
    QTabWidget* Pages = nullptr;

    // The 77 lines: the fixed text and the download page of this build.
    static QString helpText();
    static QString moreHelpText();
};

} // namespace tarvo
