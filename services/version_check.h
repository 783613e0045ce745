#pragma once

#include <QString>

namespace tarvo
{

// Body of the answer to one HTTP/1.1 GET of url, when its status is 200; empty on any
// failure. Redirects are not followed; the whole exchange, name resolution included, is
// bounded by timeoutMs, and a body longer than a version text counts as a failure.
// Runs a local event loop; call it from a thread that has none running or from the
// user-interface thread during start-up.
QString GetActualVersion(const QString& Url, int timeoutMs = 3000);

// The caption after the version check: the new-version notice when newVersion (already
// trimmed) is non-empty and differs from version, else currentCaption.
QString captionAfterVersionCheck(const QString& currentCaption, const QString& newVersion,
                                 const QString& version, const QString& downloadPage);

} // namespace tarvo
