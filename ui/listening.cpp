#include "ui/listening.h"

#include "jobs/engine/job_controller.h"
#include "jobs/engine/job_notice.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/rotation/rotation_joint.h"
#include "services/audio_player.h"
#include "services/command_runner.h"
#include "services/folders.h"
#include "services/progress.h"
#include "settings/app_settings.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtConcurrent>
#include <utility>

namespace tarvo
{

namespace
{

const QString PlayTip = QStringLiteral("Прослушать выбранный файл");
const QString StopTip = QStringLiteral("Остановить прослушивание");
const QString JointTip = QStringLiteral("Прослушать стык");

// The tab whose rows are the rotation plan (the window's own order of tabs).
constexpr int RotationTabIndex = 1;
constexpr int JingleTabIndex = 2;

} // namespace

Listening::Listening(TForm1& window)
    : QObject(&window), m_window(window), m_playIcon(roleIcon(IconRole::Play)),
      m_stopIcon(roleIcon(IconRole::Stop))
{
    setObjectName(QStringLiteral("Listening"));
    // At the end of each page's top stack.
    m_playButtons << addButton(window.Glue, 6, "BtnListen", false)
                  << addButton(window.Mixer, 2, "BtnListen1", false)
                  << addButton(window.Page1, 0, "BtnListen2", false)
                  << addButton(window.Convertor, 6, "BtnListen4", false);
    m_jointButton = addButton(window.Mixer, 3, "BtnListenJoint", true);
    connect(&m_joint, &QFutureWatcher<JobReport>::finished, this, &Listening::jointRendered);
    // Whatever played belonged to the list that a tab switch empties.
    connect(window.PageControl1, &QTabWidget::currentChanged, this, &Listening::stop);
    // Like the other tool buttons, available only when there is a row to listen to (or,
    // playing, something to stop).
    connect(window.FileList, &QListWidget::itemSelectionChanged, this, &Listening::showState);
    QAbstractItemModel* model = window.FileList->model();
    connect(model, &QAbstractItemModel::rowsRemoved, this, &Listening::showState);
    connect(model, &QAbstractItemModel::modelReset, this, &Listening::showState);
    showState();
}

Listening::~Listening()
{
    if (m_runner)
        m_runner->cancel();
    m_joint.waitForFinished();
    // Gone before the window's parts: the module says nothing while it goes.
    m_player.reset();
}

QToolButton* Listening::addButton(QWidget* page, int position, const char* name, bool joint)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(joint ? roleIcon(IconRole::Joint) : m_playIcon);
    button->setIconSize(QSize(22, 22));
    button->setToolTip(joint ? JointTip : PlayTip);
    button->setAccessibleName(button->toolTip());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(30);
    if (auto* layout = qobject_cast<QBoxLayout*>(page->layout()))
        layout->insertWidget(position, button);
    connect(button, &QToolButton::clicked, this,
            joint ? &Listening::playJoint : &Listening::playOrStop);
    return button;
}

void Listening::playOrStop()
{
    if (m_playing) {
        stop();
        return;
    }
    const int row = m_window.FileList->currentRow();
    const int tab = m_window.PageControl1->currentIndex();
    const PathLists& lists = m_window.lists();
    const QStringList& paths = tab == RotationTabIndex ? lists.MixedList
                               : tab == JingleTabIndex ? lists.JingleList
                                                       : lists.JoinMList;
    if (row < 0 || row >= paths.size()) {
        m_window.dialogs().information(&m_window,
                                       QStringLiteral("Выберите в списке файл для прослушивания"));
        return;
    }
    play(paths.at(row));
}

bool Listening::play(const QString& file)
{
    if (!m_player) {
        QString error;
        const AudioPlayerFactory factory = audioPlayerFactory(&error);
        if (!factory) {
            m_window.dialogs().failure(&m_window, QStringLiteral("Прослушивание недоступно"),
                                       error);
            emit stateChanged();
            return false;
        }
        m_player.reset(factory([this](PlayerState state, const QString& error) {
            m_playing = state == PlayerState::Playing;
            showState();
            if (state == PlayerState::Failed)
                m_window.dialogs().failure(
                    &m_window, QStringLiteral("Не удалось прослушать файл %1").arg(m_file), error);
            emit stateChanged();
        }));
    }
    m_file = file;
    m_player->play(file);
    return true;
}

void Listening::stop()
{
    if (m_player)
        m_player->stop();
    m_playing = false;
    showState();
}

void Listening::showState()
{
    const bool hasRow = m_window.selectedRow() >= 0;
    for (QToolButton* button : std::as_const(m_playButtons)) {
        if (!button)
            continue;
        button->setIcon(m_playing ? m_stopIcon : m_playIcon);
        button->setToolTip(m_playing ? StopTip : PlayTip);
        button->setEnabled(m_playing || hasRow);
    }
    if (m_jointButton)
        m_jointButton->setEnabled(hasRow);
}

void Listening::playJoint()
{
    if (m_joint.isRunning())
        return;
    stop();
    const PathLists& lists = m_window.lists();
    const QList<int> positions =
        m_window.PageControl1->currentIndex() == RotationTabIndex
            ? jointPositions(m_window.FileList->currentRow(), int(lists.MixedList.size()))
            : QList<int>();
    if (positions.isEmpty() || positions.size() != 2 ||
        lists.TypesList.size() != lists.MixedList.size()) {
        m_window.dialogs().information(
            &m_window, QStringLiteral("Выберите в списке ротации файл: прозвучит его конец и "
                                      "начало следующего"));
        return;
    }
    const QStringList pair{lists.MixedList.at(positions[0]), lists.MixedList.at(positions[1])};
    const QStringList types{lists.TypesList.at(positions[0]), lists.TypesList.at(positions[1])};
    const QProcessEnvironment environment = m_window.session().environment();
    // The cache the jobs use, of the size the settings file gives it.
    const QString cacheMegabytes =
        loadAppSettings(m_window.session().ConfigFile(), m_window.session().homeDir())
            .cacheMegabytes;
    if (!m_temp) {
        m_temp = std::make_unique<AppTemp>(environment);
        m_runner = std::make_unique<ToolRunner>();
        m_runner->setEnvironment(environment);
    }
    m_jointButton->setEnabled(false);
    m_window.Status(QStringLiteral("Готовлю стык для прослушивания..."), -1, -1);
    AppTemp* temp = m_temp.get();
    ToolRunner* runner = m_runner.get();
    // Levelled as "Собрать" would level them: the jump in level is what is listened for.
    const LevelTargets level = levellingControlsIn({m_window.TabSheet2}).first()->targets();
    m_joint.setFuture(QtConcurrent::run([pair, types, temp, runner, environment, cacheMegabytes,
                                         level] {
        NullProgress progress;
        const std::shared_ptr<PreparedCache> cache = openPreparedCache(cacheMegabytes, environment);
        return runJob(
            [&](JobContext& context) {
                return renderRotationJoint(pair, types, JointSeconds,
                                           temp->GetAppTemp() + QStringLiteral("joint.wav"),
                                           context, level);
            },
            *runner, progress, *temp, 0, cache.get());
    }));
}

void Listening::jointRendered()
{
    if (m_jointButton)
        m_jointButton->setEnabled(true);
    m_window.Status(QString(), 0, 0);
    const JobReport report = m_joint.result();
    if (report.files.isEmpty()) {
        m_window.dialogs().failure(&m_window, QStringLiteral("Не удалось подготовить стык"),
                                   describeReport(report).details);
        emit stateChanged();
        return;
    }
    play(report.files.first());
}

} // namespace tarvo
