#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace tarvo
{

// One HTTP/1.1 GET of `url`, no redirect followed, bounded by timeoutMs (name resolution
// included). `done` is called once, on the calling thread's event loop, with the body when
// the status is 200 and the body is at most maxBody bytes, empty otherwise. Returns the
// request, a child of `owner` that deletes itself after `done`; deleting it before drops
// the request and `done` is not called.
using HttpGetFunction = QObject* (*)(QObject* owner, const QString& url, int timeoutMs,
                                     qint64 maxBody,
                                     const std::function<void(const QString&)>& done);

// The network module's GET, loaded on first use: Qt's network library and what it links
// cost the window's start about 5 ms, and the window needs them only after its first paint.
// Null when the module cannot be loaded.
HttpGetFunction httpGet();

// The GET of the module at `path`, or null (with the reason) when it cannot be loaded.
HttpGetFunction loadHttpGet(const QString& path, QString* error = nullptr);

// Used instead of the module from now on (a test that links the implementation).
void setHttpGet(HttpGetFunction get);

// The symbol the module exports.
inline constexpr char HttpGetSymbol[] = "tarvo_http_get";

} // namespace tarvo
