/*
 * Records under each requested final path which input's output holds it, and decides whether a
 * newly finished output goes there or stays where it is. deliver() is the one writer of the map;
 * the public readers take the same mutex and sort by input index, since a hash has no order. An
 * index of -1 marks a record for which nothing has been delivered yet.
 */
#include "jobs/engine/output_delivery.h"

#include <QMutexLocker>
#include <algorithm>

namespace tarvo
{

bool OutputDelivery::deliver(int index, const QString& input, const QString& file,
                             const QString& finalPath, const JobContext& context, QString* error,
                             MadeOutput made)
{
    // Held through the file move too, so two workers with the same name cannot both find it
    // unclaimed.
    const QMutexLocker lock(&m_mutex);
    Delivered& delivered = m_delivered[finalPath];
    // If inputs 0 and 2 share a name and 2 finishes first, 0 is only noted here as replaced, which
    // counts as success. In the other order 2 replaces 0 and notes it below, so the record ends
    // the same.
    if (delivered.index > index) {
        delivered.replacedInputs << input;
        return true;
    }
    // An output of this run is replaced where it went; a file from before only when asked.
    const bool earlier = delivered.index >= 0;
    const QString path = deliverFile(file, earlier ? delivered.path : finalPath,
                                     earlier || !m_keepExisting ? Claim::Replace : Claim::NextFree,
                                     m_inputs, &context, error);
    if (path.isEmpty()) {
        // The lookup above created this record, so it goes again. When a replacement fails, the
        // earlier output's record stays unchanged.
        if (!earlier)
            m_delivered.remove(finalPath);
        return false;
    }
    if (earlier)
        delivered.replacedInputs << delivered.input;
    delivered.index = index;
    delivered.input = input;
    delivered.path = path;
    made.name = path;
    delivered.made = made;
    return true;
}

// The caller must hold m_mutex: it is not recursive, so locking here would deadlock files().
QList<std::pair<int, QString>> OutputDelivery::inPlaceByIndex() const
{
    QList<std::pair<int, QString>> byIndex;
    for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
        if (it->index >= 0)
            byIndex.append({it->index, it->path});
    }
    std::sort(byIndex.begin(), byIndex.end());
    return byIndex;
}

QStringList OutputDelivery::files() const
{
    const QMutexLocker lock(&m_mutex);
    QStringList files;
    for (const auto& [index, path] : inPlaceByIndex())
        files << path;
    return files;
}

QList<MadeOutput> OutputDelivery::outputs() const
{
    const QMutexLocker lock(&m_mutex);
    QList<MadeOutput> outputs;
    QList<std::pair<int, MadeOutput>> byIndex;
    for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
        if (it->index >= 0)
            byIndex.append({it->index, it->made});
    }
    // Compares the index alone, so MadeOutput needs no ordering of its own.
    std::stable_sort(byIndex.begin(), byIndex.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, made] : byIndex)
        outputs << made;
    return outputs;
}

QStringList OutputDelivery::replacements() const
{
    const QMutexLocker lock(&m_mutex);
    QList<std::pair<int, QString>> lines;
    for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
        if (it->index < 0 || it->replacedInputs.isEmpty())
            continue;
        // Inputs were noted in finishing order; sorting makes the line the same from run to run.
        QStringList replaced = it->replacedInputs;
        replaced.sort();
        lines.append(
            {it->index, QStringLiteral("%1 сделан из %2; заменён результат: %3")
                            .arg(it->path, it->input, replaced.join(QStringLiteral(", ")))});
    }
    std::sort(lines.begin(), lines.end());
    QStringList text;
    for (const auto& [index, line] : lines)
        text << line;
    return text;
}

} // namespace tarvo
