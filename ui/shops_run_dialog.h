#pragma once

#include "ui/dialogs.h"

#include <QDialog>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace tarvo
{

// How the shops run ended: its line ("Собрано магазинов: 4 из 5"), then one row per shop
// (folder, entries, loop, remarks, result) with a button that asks for the shop's folder to
// be opened, and the tools' own words below when something failed.
class ShopsRunDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ShopsRunDialog(const ShopsBox& box, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QString text() const;
    // The row's "Открыть папку"; disabled for a folder that is not there.
    QAbstractButton* openButton(int row) const;

    // The result beside the shop's name, the folder and its button last.
    enum Column { Shop, Result, Entries, Loop, Remarks, Folder, Open, Columns };

signals:
    void openFolderAsked(const QString& folder);

private:
    QLabel* m_text = nullptr;
    QTableWidget* m_table = nullptr;
    QPlainTextEdit* m_details = nullptr;
};

} // namespace tarvo
