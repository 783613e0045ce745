/*
 * Puts a line with the key and the source hash in front of an entry's facts, and gives the facts
 * back only when exactly that line comes first.
 */
#include "jobs/engine/prepared_identity.h"

namespace tarvo
{

namespace
{

QByteArray stampOf(const PreparedIdentity& identity)
{
    return QByteArrayLiteral("tarvo-entry key=") + identity.key + QByteArrayLiteral(" source=") +
           identity.source.toHex() + '\n';
}

} // namespace

QByteArray stampedFacts(const PreparedIdentity& identity, const QByteArray& facts)
{
    return stampOf(identity) + facts;
}

std::optional<QByteArray> factsOwnedBy(const QByteArray& stored, const PreparedIdentity& identity)
{
    const QByteArray stamp = stampOf(identity);
    // An empty key owns nothing, even if the stored stamp was made with an empty key too.
    if (identity.key.isEmpty() || !stored.startsWith(stamp))
        return std::nullopt;
    return stored.mid(stamp.size());
}

} // namespace tarvo
