/*
 * Plays one file at a time and keeps the play/stop buttons of four pages in step with it. A press
 * goes through playOrStop to playRow, which stops what is playing and hands the row's path to
 * play. The player is created there on first use and reports back through a callback, which sets
 * m_playing, redraws the buttons and emits stateChanged. Buttons are redrawn in showState alone,
 * so whatever changes m_playing has to call it.
 */
#include "ui/listening.h"

#include "services/audio_player.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/main_window.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>

namespace tarvo
{

namespace
{

const QString PlayTip = QStringLiteral("Прослушать выбранный файл");
const QString StopTip = QStringLiteral("Остановить прослушивание");

QIcon playIcon(bool playing)
{
    return roleIcon(playing ? IconRole::Stop : IconRole::Play);
}

} // namespace

Listening::Listening(TForm1& window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("Listening"));
    // At the end of each page's top stack.
    m_playButtons << addButton(window.Glue, 6, "BtnListen")
                  << addButton(window.Mixer, 2, "BtnListen1")
                  << addButton(window.Page1, 0, "BtnListen2")
                  << addButton(window.Convertor, 6, "BtnListen4");
    // Whatever played belonged to the list that a tab switch empties.
    connect(window.PageControl1, &QTabWidget::currentChanged, this, &Listening::stop);
    // Like the other tool buttons, available only when there is a row to listen to (or,
    // playing, something to stop).
    connect(window.FileList, &QListWidget::itemSelectionChanged, this, &Listening::showState);
    // Rows can also go without a change of selection being reported, so the model is watched as
    // well.
    QAbstractItemModel* model = window.FileList->model();
    connect(model, &QAbstractItemModel::rowsRemoved, this, &Listening::showState);
    connect(model, &QAbstractItemModel::modelReset, this, &Listening::showState);
    showState();
}

Listening::~Listening()
{
    // Gone before the window's parts: the module says nothing while it goes.
    m_player.reset();
}

QToolButton* Listening::addButton(QWidget* page, int position, const char* name)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(playIcon(false));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(PlayTip);
    button->setAccessibleName(button->toolTip());
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFixedHeight(30);
    // The layout gives the button to the page, which then owns it.
    if (auto* layout = qobject_cast<QBoxLayout*>(page->layout()))
        layout->insertWidget(position, button);
    connect(button, &QToolButton::clicked, this, &Listening::playOrStop);
    return button;
}

void Listening::playOrStop()
{
    if (m_playing) {
        stop();
        return;
    }
    playRow(m_window.FileList->currentRow());
}

void Listening::playRow(int row)
{
    const QStringList& paths = m_window.activePaths();
    // No current row is -1, which ends here with the message, as does a row beyond the paths.
    if (row < 0 || row >= paths.size()) {
        m_window.dialogs().information(&m_window,
                                       QStringLiteral("Выберите в списке файл для прослушивания"));
        return;
    }
    stop();
    play(paths.at(row), QFileInfo(paths.at(row)).fileName());
}

void Listening::play(const QString& file, const QString& shown)
{
    // Both are set before anything can fail: failed() takes the name from m_shown, possibly later,
    // from the player's callback.
    m_file = file;
    m_shown = shown;
    // The player is kept for later files. If the module does not load, m_player stays null and the
    // next press tries again.
    if (!m_player) {
        QString error;
        const AudioPlayerFactory factory = audioPlayerFactory(&error);
        if (!factory) {
            // The line break separates the reason for the heading from the loader's own text,
            // which failed() puts into the details.
            failed(QStringLiteral("модуль прослушивания не загружается\n") + error);
            return;
        }
        m_player.reset(factory([this](PlayerState state, const QString& error) {
            m_playing = state == PlayerState::Playing;
            showState();
            // failed() emits stateChanged itself, after the box, so the other branch keeps it to
            // one signal.
            if (state == PlayerState::Failed)
                failed(error);
            else
                emit stateChanged();
        }));
    }
    m_player->play(file);
}

// One box: the reason first, then what could not be heard, as the user knows it; the
// player's own words, if any, below.
void Listening::failed(const QString& reason)
{
    // For "a\nb\nc" the heading gets "A" and the details "b\nc".
    QString first = reason.section(QLatin1Char('\n'), 0, 0).trimmed();
    // The fallback also guarantees a first character for the capital below.
    if (first.isEmpty())
        first = QStringLiteral("проигрыватель не смог его воспроизвести");
    first[0] = first[0].toUpper();
    m_window.dialogs().failure(&m_window,
                               QStringLiteral("%1 — прослушать «%2» нельзя").arg(first, m_shown),
                               reason.section(QLatin1Char('\n'), 1).trimmed());
    emit stateChanged();
}

void Listening::stop()
{
    // A tab switch calls this even before the first press, when there is no player yet.
    if (m_player)
        m_player->stop();
    // Cleared here without relying on the player to report the stop, so the buttons are right when
    // this returns.
    m_playing = false;
    showState();
}

void Listening::showState()
{
    // Read once, since the same answer holds for the buttons of all pages: they share one list.
    const bool hasRow = m_window.selectedRow() >= 0;
    for (QToolButton* button : std::as_const(m_playButtons)) {
        if (!button)
            continue;
        button->setIcon(playIcon(m_playing));
        button->setToolTip(m_playing ? StopTip : PlayTip);
        button->setEnabled(m_playing || hasRow);
    }
}

} // namespace tarvo
