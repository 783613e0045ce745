#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace tarvo
{

// The help window: one read-only text explaining the five jobs. Closing only hides it.
class THelpForm : public QDialog
{
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;

    // The 77 lines: the fixed text and the download page of this build.
    static QString helpText();
};

} // namespace tarvo
