#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <optional>

namespace tarvo
{

// What is measured of one file: its play time and who performs it.
struct MeasuredMedia {
    MeasuredMedia(double seconds = -1, QString artist = {})
        : seconds(seconds), artist(std::move(artist))
    {
    }
    double seconds; // negative when it cannot be read
    QString artist; // empty when unknown
};

// Playing times of media files, measured off the owner's thread a few at a time and kept
// per path for the run, so a long list never holds up the window.
class MediaLengths : public QObject
{
    Q_OBJECT
public:
    // Measures one file in seconds, negative when it cannot be read. Called on worker
    // threads, several at once.
    using Measure = std::function<MeasuredMedia(const QString& path)>;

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
};

} // namespace tarvo
