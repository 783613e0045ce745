#pragma once

#include "services/loudness.h"
#include "services/sound_bounds.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <optional>

namespace tarvo
{

// What is measured of one file: its play time and who performs it, and its loudness when
// that was asked.
struct MeasuredMedia {
    MeasuredMedia(double seconds = -1, QString artist = {},
                  std::optional<Loudness> loudness = std::nullopt, SoundBounds sound = {})
        : seconds(seconds), artist(std::move(artist)), loudness(loudness), sound(std::move(sound))
    {
    }
    double seconds; // negative when it cannot be read
    QString artist; // empty when unknown
    std::optional<Loudness> loudness;
    SoundBounds sound; // where its sound lies, when the measure decodes it
};

// Playing times (and what else the measure reads) of media files, measured off the owner's
// thread a few at a time and kept per path for the run, so a long list never holds up the
// window.
class MediaLengths : public QObject
{
    Q_OBJECT
public:
    // Measures one file in seconds, negative when it cannot be read. Called on worker
    // threads, several at once; `stopping` turns true when the owner goes, and a long
    // measure should then give up.
    using Measure =
        std::function<MeasuredMedia(const QString& path, const std::atomic_bool& stopping)>;

    MediaLengths(Measure measure, int atOnce, QObject* parent = nullptr);
    // Drops what has not started and waits for the measurements under way.
    ~MediaLengths() override;

    // Queues the paths not yet known or queued. A path that could not be read is tried
    // again: the user may have fixed the file before adding it anew.
    void request(const QStringList& paths);
    // Seconds once measured (negative: unreadable); nothing while unknown.
    std::optional<double> seconds(const QString& path) const;
    // Its artist once measured; empty while unknown or when nothing tells.
    QString artist(const QString& path) const { return m_artists.value(path); }
    // Its loudness once measured, if the measure reads it.
    std::optional<Loudness> loudness(const QString& path) const;
    // Where its sound lies once measured, if the measure decodes it; unknown otherwise.
    SoundBounds sound(const QString& path) const { return m_sounds.value(path); }
    // True while anything is queued or being measured.
    bool busy() const { return !m_pending.isEmpty(); }
    int atOnce() const { return m_pool.maxThreadCount(); }

signals:
    void measured(const QString& path, double seconds);

private:
    void finish(const QString& path, const MeasuredMedia& media);

    Measure m_measure;
    QThreadPool m_pool;
    QSet<QString> m_pending;
    QHash<QString, double> m_known;
    QHash<QString, QString> m_artists;
    QHash<QString, Loudness> m_loudness;
    QHash<QString, SoundBounds> m_sounds;
    std::atomic_bool m_stopping = false;
};

} // namespace tarvo
