/*
 * Turns one ShopsBox into a resizable dialog: the run's text, a table with a row per shop, and a
 * details pane that folds out when there are details. The constructor does nearly all the work: it
 * fills the table, sizes columns and then rows, and derives the window's size from them. The box
 * is not kept, so what a later click needs is copied. The dialog opens no folder itself; it emits
 * openFolderAsked.
 */
#include "ui/shops_run_dialog.h"

#include "jobs/engine/made_summary.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo
{

namespace
{

// The flags leave out Qt::ItemIsEditable, so a cell can be selected but not typed over. The table
// that receives the item owns it.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    return item;
}

} // namespace

ShopsRunDialog::ShopsRunDialog(const ShopsBox& box, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Ротации магазинов"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    m_text = new QLabel(box.text);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setWordWrap(true);
    if (box.failure) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel;
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size));
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addWidget(m_text, 1);
        layout->addLayout(row);
    } else {
        layout->addWidget(m_text);
    }

    // Columns closes the enum and so equals the number of columns, 7. The header labels below
    // follow the enum's order; a new column has to be added in both places.
    m_table = new QTableWidget(int(box.shops.size()), Columns);
    m_table->setHorizontalHeaderLabels(
        {QStringLiteral("Магазин"), QStringLiteral("Итог"), QStringLiteral("Записей"),
         QStringLiteral("Цикл"), QStringLiteral("Замечания"), QStringLiteral("Папка"), QString()});
    m_table->verticalHeader()->hide();
    m_table->setWordWrap(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < box.shops.size(); ++row) {
        const JobPart& shop = box.shops.at(row);
        m_table->setItem(row, Shop, cell(shop.name));
        m_table->setItem(row, Folder, cell(QDir::toNativeSeparators(shop.folder)));
        m_table->setItem(row, Entries, cell(QString::number(shop.entries), Qt::AlignRight));
        // A negative length gives a dash; 0 is still formatted as a time.
        m_table->setItem(row, Loop,
                         cell(shop.seconds >= 0 ? playTimeText(shop.seconds) : QStringLiteral("—"),
                              Qt::AlignRight));
        m_table->setItem(row, Remarks, cell(shop.remarks.join(QLatin1Char('\n'))));
        QTableWidgetItem* result = cell(shop.result);
        if (!shop.done)
            result->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        m_table->setItem(row, Result, result);
        auto* open = new QToolButton;
        open->setText(QStringLiteral("Открыть папку"));
        open->setEnabled(!shop.folder.isEmpty() && QFileInfo(shop.folder).isDir());
        // The folder is captured by value because box is a reference that need not outlive the
        // constructor.
        connect(open, &QToolButton::clicked, this,
                [this, folder = shop.folder] { emit openFolderAsked(folder); });
        m_table->setCellWidget(row, Open, open);
    }
    // Long results and remarks wrap within a width of their own, so the whole row, the
    // folder's button included, fits on the screen.
    m_table->resizeColumnsToContents();
    // With an average character of 7 pixels the cap is 336: a 500-pixel column shrinks to 336, a
    // 200-pixel one stays.
    const int wide = fontMetrics().averageCharWidth() * 48;
    for (const int column : {int(Result), int(Remarks), int(Folder)})
        m_table->setColumnWidth(column, std::min(m_table->columnWidth(column), wide));
    m_table->horizontalHeader()->setSectionResizeMode(Remarks, QHeaderView::Stretch);
    // Row heights depend on where the text wraps, so they are measured after the widths are
    // capped.
    m_table->resizeRowsToContents();
    layout->addWidget(m_table, 1);

    if (!box.details.isEmpty()) {
        auto* show = new QPushButton(QStringLiteral("Подробности…"));
        show->setCheckable(true);
        // Otherwise Enter in the dialog could press this button.
        show->setAutoDefault(false);
        m_details = new QPlainTextEdit(box.details);
        m_details->setReadOnly(true);
        m_details->hide();
        // The words open below the table, which keeps its height.
        connect(show, &QPushButton::toggled, this, [this](bool shown) {
            // The same hint is added on opening and taken off on closing: with 192, a height of
            // 600 becomes 792 and then 600 again.
            const int grown = m_details->sizeHint().height();
            m_details->setVisible(shown);
            resize(width(), height() + (shown ? grown : -grown));
        });
        layout->addWidget(show, 0, Qt::AlignLeft);
        layout->addWidget(m_details);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    int width = 2 * m_table->frameWidth() + layout->contentsMargins().left() +
                layout->contentsMargins().right();
    for (int column = 0; column < Columns; ++column)
        width += m_table->columnWidth(column);
    int height = 2 * m_table->frameWidth() + m_table->horizontalHeader()->sizeHint().height();
    for (int row = 0; row < m_table->rowCount(); ++row)
        height += m_table->rowHeight(row);
    const QSize screen = this->screen()->availableGeometry().size() * 9 / 10;
    // The dialog's hint counts the table at its own default hint, so that part is swapped for the
    // height of the header and all rows: 400 - 192 + 500 + 24 = 732, unless the screen's limit is
    // lower.
    resize(std::min(width + 24, screen.width()),
           std::min(sizeHint().height() - m_table->sizeHint().height() + height + 24,
                    screen.height()));
}

QString ShopsRunDialog::text() const
{
    return m_text->text();
}

// A row outside the table has no cell widget, and the result is then null.
QAbstractButton* ShopsRunDialog::openButton(int row) const
{
    return qobject_cast<QAbstractButton*>(m_table->cellWidget(row, Open));
}

} // namespace tarvo
