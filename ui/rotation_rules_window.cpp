// The rotation's rules on "Архив": by tracks or by minutes of music, and the commercials'
// campaigns ("Период показа…") with those the day's plan leaves out.
#include "jobs/rotation/chain/campaign_settings.h"
#include "ui/dialogs.h"
#include "ui/edit_widgets.h"
#include "ui/main_window.h"
#include "ui/rotation_rule_controls.h"
#include "ui/rotation_tab.h"
#include "ui/row_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>

namespace tarvo
{

void showRotationRuleSuffix(QLineEdit* stepEdit, bool minutes)
{
    auto* suffixed = qobject_cast<SuffixLineEdit*>(stepEdit);
    if (!suffixed)
        return;
    // The three forms are the Russian plurals for one, few and many: 1 трек, 2 трека, 5 треков. A
    // step box of another class has been left as it is above.
    if (minutes)
        suffixed->followCount(QStringLiteral("минута"), QStringLiteral("минуты"),
                              QStringLiteral("минут"));
    else
        suffixed->followCount(QStringLiteral("трек"), QStringLiteral("трека"),
                              QStringLiteral("треков"));
}

namespace
{

const QString CampaignCaption = QStringLiteral("Период показа…");

} // namespace

// Called once from the constructor. Both widgets start hidden and have no parent here;
// showRotationResting later fills the list and decides whether it is seen.
void RotationTab::buildBelowList()
{
    RotationSummary = new QLabel;
    RotationSummary->setObjectName(QStringLiteral("RotationSummary"));
    RotationSummary->setWordWrap(true);
    RotationSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RotationSummary->hide();

    RotationResting = new QListWidget;
    RotationResting->setObjectName(QStringLiteral("RotationResting"));
    RotationResting->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for about four lines of text: with a font 16 pixels high that is 4 * 16 + 8 = 72
    // pixels. A longer list scrolls.
    RotationResting->setMaximumHeight(4 * RotationResting->fontMetrics().height() + 8);
    RotationResting->setToolTip(
        QStringLiteral("Ролики, которые сегодня не в эфире; период показа — двойной щелчок"));
    RotationResting->hide();
    addRowMenu(RotationResting, [this](QMenu& menu, int row) {
        // Rows match m_resting by index, so a row beyond it has no commercial. Returning with the
        // menu empty means none is shown.
        if (row >= m_resting.size())
            return;
        // The path is copied into the action because the menu outlives this call, and a rebuilt
        // plan may renumber the rows before the action is chosen.
        const QString path = m_resting.at(row).path;
        QAction* campaign = menu.addAction(CampaignCaption);
        campaign->setObjectName(QStringLiteral("CampaignAction"));
        connect(campaign, &QAction::triggered, this, [this, path] { editCampaign(path); });
    });
    connect(RotationResting, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = RotationResting->row(item);
        if (row >= 0 && row < m_resting.size())
            editCampaign(m_resting.at(row).path);
    });
}

void RotationTab::addRowActions(QMenu& menu, int row)
{
    const PathLists& lists = m_window.lists();
    // FileList serves other tabs too, so its rows stand for plan entries only while this tab is
    // shown.
    if (!onTab() || row < 0 || row >= lists.MixedList.size())
        return;
    QAction* joint = menu.addAction(QStringLiteral("Прослушать стык"));
    joint->setObjectName(QStringLiteral("JointAction"));
    // One joint is rendered at a time.
    joint->setEnabled(!m_joint.isRunning());
    connect(joint, &QAction::triggered, this, [this, row] {
        // playJoint takes the selected entry, so the row asked about has to be made current first.
        m_window.FileList->setCurrentRow(row);
        playJoint();
    });
    // Only a commercial has a campaign.
    if (lists.TypesList.value(row) != QLatin1String("R"))
        return;
    const QString path = lists.MixedList.at(row);
    QAction* campaign = menu.addAction(CampaignCaption);
    campaign->setObjectName(QStringLiteral("CampaignAction"));
    connect(campaign, &QAction::triggered, this, [this, path] { editCampaign(path); });
}

// Refills the list in the order of m_resting, which the menu and the double click rely on to find
// a commercial by its row. The list is filled on other tabs as well, but stays hidden there.
void RotationTab::showRotationResting()
{
    const bool shown = onTab() && !m_resting.isEmpty();
    RotationResting->clear();
    // Read once, so that every row is worded for the same day even if midnight passes during the
    // loop.
    const QDate today = QDate::currentDate();
    for (const RestingCommercial& resting : m_resting) {
        auto* item = new QListWidgetItem(restingText(resting, today), RotationResting);
        item->setForeground(RotationResting->palette().brush(QPalette::Disabled, QPalette::Text));
        item->setToolTip(resting.path);
    }
    RotationResting->setVisible(shown);
}

// Asks for the period, updates m_campaigns, saves, then rebuilds the plan. The rebuild comes last
// because it has to see the new period. A dialog that returns nothing changes nothing.
void RotationTab::editCampaign(const QString& path)
{
    TForm1& w = m_window;
    const std::optional<Campaign> chosen =
        w.dialogs().campaignPeriod(&w, QFileInfo(path).fileName(), m_campaigns.value(path));
    if (!chosen)
        return;
    // A campaign without limits is kept as no entry at all: value() gives a default Campaign for a
    // path that is missing.
    if (chosen->isAlways())
        m_campaigns.remove(path);
    else
        m_campaigns.insert(path, *chosen);
    QString error;
    const QString configFile = w.session().ConfigFile();
    // Kept for this run all the same: the plan below follows it.
    if (!saveCampaign(configFile, path, *chosen, &error))
        w.dialogs().failure(&w,
                            QStringLiteral("Файл настроек не записан: период показа «%1» "
                                           "действует только до закрытия программы")
                                .arg(QFileInfo(path).fileName()),
                            configFile + QStringLiteral("\n") + error);
    rebuildRotationPlan();
}

} // namespace tarvo
