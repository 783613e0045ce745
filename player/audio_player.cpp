// The listening module: one file played through Qt Multimedia (GStreamer on Debian). The
// window loads it the first time the user listens (services/audio_player.h).
#include "services/audio_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

namespace tarvo
{

namespace
{

// The reason in Russian on the first line; the multimedia stack's own words, in English,
// follow for the details.
QString failureText(QMediaPlayer::Error error, const QString& words)
{
    QString reason;
    switch (error) {
    case QMediaPlayer::ResourceError:
        reason = QStringLiteral("файл не открывается или не читается");
        break;
    case QMediaPlayer::FormatError:
        reason = QStringLiteral("проигрыватель не знает этого формата (не установлен модуль "
                                "GStreamer для него)");
        break;
    case QMediaPlayer::AccessDeniedError:
        reason = QStringLiteral("нет доступа к файлу");
        break;
    default:
        reason = QStringLiteral("проигрыватель не смог воспроизвести файл");
        break;
    }
    return words.isEmpty() ? reason : reason + QLatin1Char('\n') + words;
}

class QtAudioPlayer : public AudioPlayer
{
public:
    explicit QtAudioPlayer(const PlayerChanged& changed) : m_changed(changed)
    {
        m_player.setAudioOutput(&m_output);
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player,
                         [this](QMediaPlayer::PlaybackState state) {
                             if (m_failed)
                                 return;
                             m_changed(state == QMediaPlayer::PlayingState ? PlayerState::Playing
                                                                           : PlayerState::Stopped,
                                       QString());
                         });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                         [this](QMediaPlayer::Error error, const QString& text) {
                             fail(failureText(error, text));
                         });
    }

    ~QtAudioPlayer() override
    {
        // Nothing is said while going: the one who listened is going too.
        QObject::disconnect(&m_player, nullptr, nullptr, nullptr);
    }

    void play(const QString& file) override
    {
        m_failed = false;
        // Without a sound device nothing would ever play: said at once, not waited for.
        if (QMediaDevices::audioOutputs().isEmpty()) {
            QTimer::singleShot(0, &m_player,
                               [this] { fail(QStringLiteral("нет устройства вывода звука")); });
            return;
        }
        m_output.setDevice(QMediaDevices::defaultAudioOutput());
        m_player.setSource(QUrl::fromLocalFile(file));
        m_player.play();
    }

    void stop() override
    {
        m_player.stop();
        m_player.setSource(QUrl());
    }

private:
    void fail(const QString& text)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_player.stop();
        m_changed(PlayerState::Failed, text);
    }

    PlayerChanged m_changed;
    QAudioOutput m_output; // outlives the player that plays through it
    QMediaPlayer m_player;
    bool m_failed = false;
};

} // namespace

} // namespace tarvo

extern "C" Q_DECL_EXPORT tarvo::AudioPlayer* tarvo_audio_player(const tarvo::PlayerChanged& changed)
{
    return new tarvo::QtAudioPlayer(changed);
}
