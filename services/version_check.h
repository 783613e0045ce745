#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace tarvo
{

// One HTTP/1.1 GET of the version address, answered through `finished` on the thread
// that made the object: the body when the status is 200, empty on any failure.
// Redirects are not followed; the whole exchange, name resolution included, is bounded
// by timeoutMs, and a body longer than a version text counts as a failure. The caller's
// event loop keeps running meanwhile.
class VersionLookup : public QObject
{
    Q_OBJECT
public:
    explicit VersionLookup(QObject* parent = nullptr);
    ~VersionLookup() override;

    // Starts the look-up; `finished` follows exactly once, also for an unusable address.
    void start(const QString& Url, int timeoutMs = 3000);

signals:
    void finished(const QString& answer);

private:
    void done(const QString& answer);

    QPointer<QObject> m_request;
};

// The same look-up, waited for: runs a local event loop; call it from a thread that has
// none running.
QString GetActualVersion(const QString& Url, int timeoutMs = 3000);

// The caption after the version check: the new-version notice when newVersion (already
// trimmed) is non-empty and differs from version, else currentCaption.
QString captionAfterVersionCheck(const QString& currentCaption, const QString& newVersion,
                                 const QString& version, const QString& downloadPage);

} // namespace tarvo
