#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QToolButton;

namespace tarvo
{

class AudioPlayer;
class TForm1;

// Listening before building: a play/stop button on every tool page for the selected row
// ("Архив" adds its joints through play). The player comes from the listening module,
// loaded on the first press.
class Listening : public QObject
{
    Q_OBJECT
public:
    explicit Listening(TForm1& window);
    ~Listening() override;

    bool isPlaying() const { return m_playing; }
    // What plays or last played: the file, or the rendered joint.
    QString playedFile() const { return m_file; }

    // The selected row played, or stopped when something plays.
    void playOrStop();
    // Row `row` of the list played.
    void playRow(int row);
    // `file` played; a failure names it as `shown` («a.mp3», a joint «a.mp3 → b.mp3»),
    // never by a temporary file.
    void play(const QString& file, const QString& shown);
    void stop();

signals:
    // Playing started or stopped, or a play failed (the user was told why).
    void stateChanged();

private:
    QToolButton* addButton(QWidget* page, int position, const char* name);
    void showState();
    void failed(const QString& reason);

    TForm1& m_window;
    // The window's pages own them, and may be gone first when the window closes.
    QList<QPointer<QToolButton>> m_playButtons;
    std::unique_ptr<AudioPlayer> m_player;
    bool m_playing = false;
    QString m_file;
    QString m_shown;
};

} // namespace tarvo
