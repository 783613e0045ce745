// "Период показа…": when a commercial of the rotation plays.
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace tarvo
{

namespace
{

// A click into a date selects the day, month or year under it, so that typing replaces
// it: by itself the click only placed the cursor, and digits typed there changed nothing.
class SectionOnClick : public QObject
{
public:
    explicit SectionOnClick(QDateEdit* date) : QObject(date), m_date(date)
    {
        if (auto* line = date->findChild<QLineEdit*>())
            line->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            // After the click has placed the cursor, which names the section.
            QTimer::singleShot(
                0, m_date, [date = m_date] { date->setSelectedSection(date->currentSection()); });
        }
        return false;
    }

private:
    QDateEdit* m_date;
};

// A date that may be left open: the box unticked means no bound. The date takes typing
// and the calendar at any time; a date typed or picked ticks its box, since that is what
// the user means by it.
struct OpenDate {
    QCheckBox* given;
    QDateEdit* date;
};

OpenDate openDate(const QString& caption, const QDate& value, const char* name, QWidget* parent)
{
    OpenDate row{new QCheckBox(caption, parent), new QDateEdit(parent)};
    row.date->setObjectName(QString::fromLatin1(name));
    row.given->setObjectName(QString::fromLatin1(name) + QStringLiteral("Given"));
    row.date->setCalendarPopup(true);
    row.date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    row.date->setDate(value.isValid() ? value : QDate::currentDate());
    row.given->setChecked(value.isValid());
    new SectionOnClick(row.date);
    QObject::connect(row.date, &QDateEdit::dateChanged, row.given,
                     [given = row.given] { given->setChecked(true); });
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
    const OpenDate from = openDate(QStringLiteral("с"), current.from, "CampaignFrom", &dialog);
    const OpenDate until = openDate(QStringLiteral("по"), current.until, "CampaignUntil", &dialog);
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
