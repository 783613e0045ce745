/*
 * Fetches a version text over plain HTTP and builds the caption that announces a different
 * version. start() hands the request to the function from httpGet(), whose answer passes through
 * done() to the finished signal; GetActualVersion() wraps that in a local event loop.
 */
#include "services/version_check.h"

#include "services/http_get.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace tarvo
{

namespace
{
constexpr qint64 MaxVersionBody = 256;
}

VersionLookup::VersionLookup(QObject* parent) : QObject(parent) {}

// A look-up still waiting for its server is dropped with the object.
VersionLookup::~VersionLookup()
{
    delete m_request;
}

void VersionLookup::start(const QString& Url, int timeoutMs)
{
    const QUrl url(Url);
    const HttpGetFunction get = httpGet();
    if (!url.isValid() || url.scheme() != QLatin1String("http") || !get) {
        // The empty answer waits for the event loop, so finished is not emitted inside start().
        QTimer::singleShot(0, this, [this] { done({}); });
        return;
    }
    // A repeated start() drops the earlier request before making a new one.
    delete m_request;
    m_request = get(this, url.toString(), timeoutMs, MaxVersionBody,
                    [this](const QString& answer) { done(answer); });
}

void VersionLookup::done(const QString& answer)
{
    emit finished(answer);
}

QString GetActualVersion(const QString& Url, int timeoutMs)
{
    VersionLookup lookup;
    QEventLoop loop;
    QString result;
    bool finished = false;
    QObject::connect(&lookup, &VersionLookup::finished, &loop, [&](const QString& answer) {
        result = answer;
        finished = true;
        loop.quit();
    });
    lookup.start(Url, timeoutMs);
    // If the answer came during start(), quit() ran before exec() and would be lost, leaving the
    // loop waiting.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return result;
}

QString captionAfterVersionCheck(const QString& currentCaption, const QString& newVersion,
                                 const QString& version, const QString& downloadPage)
{
    if (newVersion.isEmpty() || newVersion == version)
        return currentCaption;
    return QStringLiteral("Доступна новая версия на сайте: ") + downloadPage +
           QStringLiteral("     Текущая версия: ") + version;
}

} // namespace tarvo
