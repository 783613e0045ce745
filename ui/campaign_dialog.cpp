// "Период показа…": when a commercial of the rotation plays.
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvo
{

namespace
{

// A date that may be left open: the box unticked means no bound.
struct OpenDate {
    QCheckBox* given;
    QDateEdit* date;
};

OpenDate openDate(const QString& caption, const QDate& value, QWidget* parent)
{
    OpenDate row{new QCheckBox(caption, parent), new QDateEdit(parent)};
    row.date->setCalendarPopup(true);
    row.date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    row.date->setDate(value.isValid() ? value : QDate::currentDate());
    row.given->setChecked(value.isValid());
    row.date->setEnabled(value.isValid());
    QObject::connect(row.given, &QCheckBox::toggled, row.date, &QWidget::setEnabled);
    return row;
}

} // namespace

std::optional<Campaign> QtDialogs::campaignPeriod(QWidget* parent, const QString& file,
                                                  const Campaign& current)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Период показа"));
    auto* column = new QVBoxLayout(&dialog);
    auto* name = new QLabel(file);
    name->setWordWrap(true);
    column->addWidget(name);
    auto* form = new QFormLayout;
    const OpenDate from = openDate(QStringLiteral("с"), current.from, &dialog);
    const OpenDate until = openDate(QStringLiteral("по"), current.until, &dialog);
    form->addRow(from.given, from.date);
    form->addRow(until.given, until.date);
    auto* days = new QHBoxLayout;
    QList<QCheckBox*> weekdays;
    for (int day = 1; day <= 7; ++day) {
        auto* box = new QCheckBox(campaignDaysText({day}));
        box->setChecked(current.days.isEmpty() || current.days.contains(day));
        weekdays << box;
        days->addWidget(box);
    }
    form->addRow(QStringLiteral("Дни недели"), days);
    column->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    column->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    Campaign chosen;
    if (from.given->isChecked())
        chosen.from = from.date->date();
    if (until.given->isChecked())
        chosen.until = until.date->date();
    if (chosen.from.isValid() && chosen.until.isValid() && chosen.from > chosen.until)
        std::swap(chosen.from, chosen.until);
    for (int day = 1; day <= 7; ++day)
        if (weekdays.at(day - 1)->isChecked())
            chosen.days << day;
    // Every day ticked is no limit; none ticked would never play, which is no campaign
    // anyone means: both are kept as every day.
    if (chosen.days.size() == 7 || chosen.days.isEmpty())
        chosen.days.clear();
    return chosen;
}

} // namespace tarvo
