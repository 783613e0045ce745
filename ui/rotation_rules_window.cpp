// The rotation's rules on "Архив": by tracks or by minutes of music, artist spacing, and
// the commercials' campaigns ("Период показа…") with those the day's plan leaves out.
#include "jobs/rotation/chain/campaign_settings.h"
#include "ui/dialogs.h"
#include "ui/edit_widgets.h"
#include "ui/main_window.h"
#include "ui/rotation_rule_controls.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>

namespace tarvo
{

void showRotationRuleSuffix(QLineEdit* stepEdit, bool minutes)
{
    if (auto* suffixed = qobject_cast<SuffixLineEdit*>(stepEdit))
        suffixed->suffixLabel()->setText(minutes ? QStringLiteral("минут")
                                                 : QStringLiteral("треков"));
}

bool TForm1::rotationByMinutes() const
{
    return RotationRuleBox->currentIndex() == 1;
}

// The box keeps each rule's number: switching shows the other one's.
void TForm1::RotationRuleBoxChange()
{
    const QString shown = StepEdit->text();
    showRotationRuleSuffix(StepEdit, rotationByMinutes());
    {
        const QSignalBlocker quiet(StepEdit);
        StepEdit->setText(m_otherRuleStep);
    }
    m_otherRuleStep = shown;
    StepEditChange();
}

QWidget* TForm1::buildRotationResting()
{
    RotationResting = new QListWidget;
    RotationResting->setObjectName(QStringLiteral("RotationResting"));
    RotationResting->setSelectionMode(QAbstractItemView::SingleSelection);
    RotationResting->setMaximumHeight(4 * RotationResting->fontMetrics().height() + 8);
    RotationResting->setToolTip(QStringLiteral("Ролики, которые сегодня не в эфире"));
    RotationResting->hide();
    const QString caption = QStringLiteral("Период показа…");
    CampaignAction = new QAction(caption, FileList);
    CampaignAction->setObjectName(QStringLiteral("CampaignAction"));
    FileList->addAction(CampaignAction);
    FileList->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(CampaignAction, &QAction::triggered, this, [this] {
        const int row = selectedRow();
        if (row >= 0 && row < m_lists.MixedList.size() &&
            m_lists.TypesList.value(row) == QLatin1String("R"))
            editCampaign(m_lists.MixedList.at(row));
    });
    RestingCampaignAction = new QAction(caption, RotationResting);
    RestingCampaignAction->setObjectName(QStringLiteral("RestingCampaignAction"));
    RotationResting->addAction(RestingCampaignAction);
    RotationResting->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(RestingCampaignAction, &QAction::triggered, this, [this] {
        const int row = RotationResting->currentRow();
        if (row >= 0 && row < m_resting.size())
            editCampaign(m_resting.at(row).path);
    });
    connect(RotationResting, &QListWidget::itemDoubleClicked, RestingCampaignAction,
            &QAction::trigger);
    connect(FileList, &QListWidget::currentRowChanged, this, &TForm1::updateCampaignAction);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::updateCampaignAction);
    updateCampaignAction();
    return RotationResting;
}

// Only a commercial's row of the rotation has a campaign.
void TForm1::updateCampaignAction()
{
    const int row = selectedRow();
    CampaignAction->setVisible(PageControl1->currentIndex() == RotationTab && row >= 0 &&
                               m_lists.TypesList.value(row) == QLatin1String("R"));
}

void TForm1::showRotationResting()
{
    const bool shown = PageControl1->currentIndex() == RotationTab && !m_resting.isEmpty();
    RotationResting->clear();
    const QDate today = QDate::currentDate();
    for (const RestingCommercial& resting : m_resting) {
        auto* item = new QListWidgetItem(restingText(resting, today), RotationResting);
        item->setForeground(RotationResting->palette().brush(QPalette::Disabled, QPalette::Text));
        item->setToolTip(resting.path);
    }
    RotationResting->setVisible(shown);
}

void TForm1::editCampaign(const QString& path)
{
    const std::optional<Campaign> chosen =
        m_dialogs.campaignPeriod(this, QFileInfo(path).fileName(), m_campaigns.value(path));
    if (!chosen)
        return;
    if (chosen->isAlways())
        m_campaigns.remove(path);
    else
        m_campaigns.insert(path, *chosen);
    QString error;
    if (!saveCampaign(m_session.ConfigFile(), path, *chosen, &error))
        m_dialogs.failure(
            this, QStringLiteral("Не удалось сохранить период показа: ") + m_session.ConfigFile(),
            error);
    rebuildRotationPlan();
}

} // namespace tarvo
