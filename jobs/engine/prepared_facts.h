#pragma once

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
};

QJsonObject preparedFactsJson(const PreparedFacts& facts);
// Nothing when the object is not a whole record of a checked entry.
std::optional<PreparedFacts> preparedFactsFromJson(const QJsonObject& json);

} // namespace tarvo
