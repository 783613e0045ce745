#pragma once

#include <QByteArray>
#include <optional>

namespace tarvo
{

// Whose a prepared-file cache entry (or a packed stream kept beside it) is: the key it was
// stored under and the hash of the source's bytes it was made from. Stored with the entry,
// inside what its hash covers, and checked on every fetch: an entry copied over another's
// name is whole by its hash, yet not the one asked for. The one place that writes and
// checks it.
struct PreparedIdentity {
    QByteArray key;
    QByteArray source;
};

// The facts part of an entry: the identity's line, then the caller's facts.
QByteArray stampedFacts(const PreparedIdentity& identity, const QByteArray& facts);

// The caller's facts of a stored facts part stamped with exactly `identity`; nothing when
// it is another's or carries no stamp.
std::optional<QByteArray> factsOwnedBy(const QByteArray& stored, const PreparedIdentity& identity);

} // namespace tarvo
