/*
 * Measures media files on a thread pool and keeps the results by path. request marks a path
 * pending and starts a task; the task only measures, then queues finish to the owner's thread,
 * which stores the result and emits measured. The maps have no lock, so requests and lookups
 * belong on that thread too.
 */
#include "services/media_lengths.h"

#include <algorithm>

namespace tarvo
{

MediaLengths::MediaLengths(Measure measure, int atOnce, QObject* parent)
    : QObject(parent), m_measure(std::move(measure))
{
    m_pool.setMaxThreadCount(std::max(1, atOnce));
}

MediaLengths::~MediaLengths()
{
    // Set first so running measurements can see it; tasks not yet started are then dropped, and
    // the rest awaited.
    m_stopping = true;
    m_pool.clear();
    m_pool.waitForDone();
}

void MediaLengths::request(const QStringList& paths)
{
    for (const QString& path : paths) {
        const auto known = m_known.constFind(path);
        // A failed path, stored as -1, is measured again; a path repeated in the list is caught as
        // pending.
        if ((known != m_known.cend() && *known >= 0) || m_pending.contains(path))
            continue;
        m_known.remove(path);
        m_pending.insert(path);
        m_pool.start([this, path] {
            const MeasuredMedia measured = m_measure(path, m_stopping);
            // Queued to the owner's thread; the destructor waits for this task, so `this`
            // outlives the call, and a call still queued then is dropped with the object.
            QMetaObject::invokeMethod(
                this, [this, path, measured] { finish(path, measured); }, Qt::QueuedConnection);
        });
    }
}

std::optional<double> MediaLengths::seconds(const QString& path) const
{
    // No value means not measured yet; -1 means the measurement failed.
    const auto known = m_known.constFind(path);
    if (known == m_known.cend())
        return std::nullopt;
    return *known;
}

std::optional<Loudness> MediaLengths::loudness(const QString& path) const
{
    const auto known = m_loudness.constFind(path);
    if (known == m_loudness.cend())
        return std::nullopt;
    return *known;
}

void MediaLengths::finish(const QString& path, const MeasuredMedia& media)
{
    const double seconds = media.seconds;
    m_artists.insert(path, media.artist);
    m_sounds.insert(path, media.sound);
    if (media.loudness)
        m_loudness.insert(path, *media.loudness);
    else
        m_loudness.remove(path);
    m_pending.remove(path);
    m_known.insert(path, seconds < 0 ? -1.0 : seconds);
    // Emitted last, so a slot finds everything stored and may request the path again.
    emit measured(path, seconds < 0 ? -1.0 : seconds);
}

} // namespace tarvo
