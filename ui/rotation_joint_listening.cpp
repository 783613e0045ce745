// "Прослушать стык" on "Архив": the selected entry's end into the next one's start, made
// as the build makes them, then played.
#include "jobs/engine/failure_reason.h"
#include "jobs/engine/job_controller.h"
#include "jobs/engine/job_notice.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/rotation/rotation_joint.h"
#include "services/command_runner.h"
#include "services/folders.h"
#include "services/progress.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/levelling_controls.h"
#include "ui/listening.h"
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QListWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtConcurrent>

namespace tarvo
{

void RotationTab::addJointButton()
{
    BtnListenJoint = new QToolButton;
    BtnListenJoint->setObjectName(QStringLiteral("BtnListenJoint"));
    BtnListenJoint->setIcon(roleIcon(IconRole::Joint));
    BtnListenJoint->setIconSize(QSize(22, 22));
    BtnListenJoint->setToolTip(QStringLiteral("Прослушать стык"));
    BtnListenJoint->setAccessibleName(BtnListenJoint->toolTip());
    BtnListenJoint->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    BtnListenJoint->setFixedHeight(30);
    // Below the clears, where the play button of the other pages stands too.
    if (auto* layout = qobject_cast<QBoxLayout*>(m_window.Mixer->layout()))
        layout->insertWidget(2, BtnListenJoint);
    connect(BtnListenJoint, &QToolButton::clicked, this, &RotationTab::playJoint);
    connect(&m_joint, &QFutureWatcher<JobReport>::finished, this, &RotationTab::jointRendered);
    // The button is usable only with a row selected and no render running, so this runs again on
    // the signals that can change either. A model reset drops the selection without a selection
    // signal, hence the separate connections to the model.
    const auto showState = [this] {
        BtnListenJoint->setEnabled(m_window.selectedRow() >= 0 && !m_joint.isRunning());
    };
    connect(m_window.FileList, &QListWidget::itemSelectionChanged, this, showState);
    QAbstractItemModel* model = m_window.FileList->model();
    connect(model, &QAbstractItemModel::rowsRemoved, this, showState);
    connect(model, &QAbstractItemModel::modelReset, this, showState);
    connect(&m_joint, &QFutureWatcher<JobReport>::started, this, showState);
    connect(&m_joint, &QFutureWatcher<JobReport>::finished, this, showState);
    showState();
}

// Positions index MixedList: for entries /a/one.mp3 and /b/two.mp3 the result is "one.mp3 →
// two.mp3".
QString RotationTab::jointName(const QList<int>& positions) const
{
    const PathLists& lists = m_window.lists();
    return QStringLiteral("%1 → %2").arg(
        QFileInfo(lists.MixedList.value(positions.value(0))).fileName(),
        QFileInfo(lists.MixedList.value(positions.value(1))).fileName());
}

// Gathers all the render needs on the window's thread, starts it on a worker and returns; the
// watcher's finished signal then brings the result to jointRendered. A click during a render is
// ignored, because the temporary folder, the runner and the output name serve one run at a time.
void RotationTab::playJoint()
{
    if (m_joint.isRunning())
        return;
    Listening& listening = m_window.listening();
    listening.stop();
    const PathLists& lists = m_window.lists();
    // Away from this tab the list stays empty, so it ends in the same hint as a row that yields no
    // pair. The size check after it matters because MixedList and TypesList are read with the same
    // positions.
    const QList<int> positions =
        onTab() ? jointPositions(m_window.FileList->currentRow(), int(lists.MixedList.size()))
                : QList<int>();
    if (positions.size() != 2 || lists.TypesList.size() != lists.MixedList.size()) {
        m_window.dialogs().information(
            &m_window, QStringLiteral("Выберите в списке ротации файл: прозвучит его конец и "
                                      "начало следующего"));
        return;
    }
    const QStringList pair{lists.MixedList.at(positions[0]), lists.MixedList.at(positions[1])};
    const QStringList types{lists.TypesList.at(positions[0]), lists.TypesList.at(positions[1])};
    // Kept for jointRendered: by the time it runs, the selection or the plan may have changed.
    m_jointShown = jointName(positions);
    m_jointSources = pair;
    const QProcessEnvironment environment = m_window.session().environment();
    // Made on the first use and kept for later ones. The worker gets plain pointers to both, so
    // neither may be replaced or destroyed while a render is running.
    if (!m_jointTemp) {
        m_jointTemp = std::make_unique<AppTemp>(environment);
        m_jointRunner = std::make_unique<ToolRunner>();
        m_jointRunner->setEnvironment(environment);
    }
    m_window.Status(QStringLiteral("Готовлю стык %1 для прослушивания...").arg(m_jointShown), -1,
                    -1);
    AppTemp* temp = m_jointTemp.get();
    ToolRunner* runner = m_jointRunner.get();
    // The cache the jobs use, of the size the settings file gives it.
    const QString cacheMegabytes = m_cacheMegabytes;
    // Levelled as "Собрать" would level them: the jump in level is what is listened for.
    const LevelTargets level = m_levelling->targets();
    // The lambda captures copies of the paths, types and settings, so edits to the lists or
    // controls during the render do not reach the worker.
    m_joint.setFuture(QtConcurrent::run([pair, types, temp, runner, environment, cacheMegabytes,
                                         level] {
        NullProgress progress;
        // Held in a local for the whole job, since runJob is given only the bare pointer.
        const std::shared_ptr<PreparedCache> cache = openPreparedCache(cacheMegabytes, environment);
        return runJob(
            [&](JobContext& context) {
                // The name is fixed, so successive renders write to the same path; playJoint stops
                // listening before it starts one.
                return renderRotationJoint(pair, types, JointSeconds,
                                           temp->GetAppTemp() + QStringLiteral("joint.wav"),
                                           context, level);
            },
            *runner, progress, *temp, 0, cache.get());
    }));
}

void RotationTab::jointRendered()
{
    m_window.Status(QString(), 0, 0);
    const JobReport report = m_joint.result();
    // An empty file list is what marks a failed render. value(0) then copes with a report that
    // lists no failure either: the reason falls back to the general wording.
    if (report.files.isEmpty()) {
        // The reason first, as the report line gives it; which file and the tools' words
        // follow in the details.
        const JobFailure failure = report.failures.value(0);
        QString reason = failureReasonLine(failure.words);
        if (reason.isEmpty())
            reason = QStringLiteral("не удалось подготовить файлы");
        // Indexing the first letter is valid only because the fallback above has ruled out an
        // empty reason.
        reason[0] = reason[0].toUpper();
        // A source is named; what the step was making in its temporary folder is not.
        if (m_jointSources.contains(failure.input))
            reason += QStringLiteral(": ") + QFileInfo(failure.input).fileName();
        m_window.dialogs().failure(
            &m_window, QStringLiteral("%1 — прослушать стык «%2» нельзя").arg(reason, m_jointShown),
            describeReport(report).details);
        return;
    }
    m_window.listening().play(report.files.first(), m_jointShown);
}

} // namespace tarvo
