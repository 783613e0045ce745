#pragma once

#include "jobs/engine/delivery.h"

#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace tarvo
{

// Moves finished outputs into place for inputs that work side by side and may share a
// final name (two commercials "ad.mp3" from different folders): the input latest in the
// input order wins, whatever the finishing order, as it would one after another.
class OutputDelivery
{
public:
    // `keepExisting`: a file that stands under an output's name before the job is kept and
    // the output takes the next free name ("song_2.mp3").
    explicit OutputDelivery(const InputIdentities& inputs, bool keepExisting = false)
        : m_inputs(inputs), m_keepExisting(keepExisting)
    {
    }

    // Delivers `file`, the output of input `index`, to `finalPath` (replacing an output of
    // an earlier run unless kept, never an input), or leaves it when a later input of the same name
    // has already been delivered. False, with the reason, when the delivery failed. `made` tells
    // what the result shows of it.
    bool deliver(int index, const QString& input, const QString& file, const QString& finalPath,
                 const JobContext& context, QString* error = nullptr, MadeOutput made = {});

    // The outputs now in place, each once, in input order of the inputs they came from.
    QStringList files() const;
    // The same, with what each one's input found (named by the final path).
    QList<MadeOutput> outputs() const;
    // One line per output that more than one input made: which input it holds now.
    QStringList replacements() const;

private:
    struct Delivered {
        int index = -1;
        QString input;
        QString path; // where it went: the next free name when an existing file was kept
        QStringList replacedInputs;
        MadeOutput made;
    };
    QList<std::pair<int, QString>> inPlaceByIndex() const;
    const InputIdentities& m_inputs;
    const bool m_keepExisting;
    mutable QMutex m_mutex;
    QHash<QString, Delivered> m_delivered;
};

} // namespace tarvo
