#pragma once

#include "services/loudness.h"
#include "services/media_facts.h"

#include <QJsonObject>
#include <optional>

namespace tarvo
{

// What a prepared-file cache entry keeps besides the file: the prepared file's facts as its
// output check read them, the facts of the source it was checked against, and that it was
// checked. A consumer only ever gets all three.
struct PreparedFacts {
    MediaFacts prepared;
    MediaFacts source;
    bool checked = false;
    // Levelled to a loudness target: what the prepared file measured and how far under
    // its target its peak left it. Nothing for mp3gain's levelling.
    struct Level {
        Loudness made;
        double target = 0;  // LUFS asked
        double lowered = 0; // LU under the target the ceiling left it; 0 when reached
    };
    std::optional<Level> level;
    // Levelled by mp3gain: the prepared file's true peak (dBTP, -inf for silence), and how
    // far mp3gain held the gain back so as not to clip (dB).
    struct Mp3gain {
        double truePeak = 0;
        double heldBack = 0;
    };
    std::optional<Mp3gain> mp3gain;
};

QJsonObject preparedFactsJson(const PreparedFacts& facts);
// Nothing when the object is not a whole record of a checked entry.
std::optional<PreparedFacts> preparedFactsFromJson(const QJsonObject& json);

} // namespace tarvo
