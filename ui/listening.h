#pragma once

#include <QFutureWatcher>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "jobs/engine/job_report.h"

class QToolButton;

namespace tarvo
{

class AppTemp;
class AudioPlayer;
class TForm1;
class ToolRunner;

// Listening before building: a play/stop button on every tool page for the selected row,
// and on "Архив" the joint of the selected entry into the next, rendered as the build
// makes them. The player comes from the listening module, loaded on the first press.
class Listening : public QObject
{
    Q_OBJECT
public:
    explicit Listening(TForm1& window);
    ~Listening() override;

    bool isPlaying() const { return m_playing; }
    // What plays or last played: the file, or the rendered joint.
    QString playedFile() const { return m_file; }
    bool isRenderingJoint() const { return m_joint.isRunning(); }

    // The selected row played, or stopped when something plays.
    void playOrStop();
    // The selected entry of "Архив" into the next one, rendered first.
    void playJoint();
    void stop();

signals:
    // Playing started or stopped, or a play failed (the user was told why).
    void stateChanged();

private:
    QToolButton* addButton(QWidget* page, int position, const char* name, bool joint);
    bool play(const QString& file);
    void showState();
    void jointRendered();

    TForm1& m_window;
    // The window's pages own them, and may be gone first when the window closes.
    QList<QPointer<QToolButton>> m_playButtons;
    QPointer<QToolButton> m_jointButton;
    // Looked up in the theme when first painted: the buttons of the pages not shown yet
    // must not cost the window's first paint.
    QIcon m_playIcon;
    QIcon m_stopIcon;
    std::unique_ptr<AudioPlayer> m_player;
    bool m_playing = false;
    QString m_file;
    // The joint is made in a temporary folder of its own: a job's start empties the job's.
    std::unique_ptr<AppTemp> m_temp;
    std::unique_ptr<ToolRunner> m_runner;
    QFutureWatcher<JobReport> m_joint;
};

} // namespace tarvo
