// The network module: Qt's network stack, loaded by the program only when it first asks
// for a GET (see services/http_get.h).
#include "network/http_get.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace tarvo
{

namespace
{

// One GET, owned by `owner`, that calls `done` once and then deletes itself. The answer is the
// body for status 200 and an empty string for an error, a timeout, a redirect or a body that is
// too long. Deleted before that, it never calls `done`.
class HttpGetRequest : public QObject
{
public:
    HttpGetRequest(QObject* owner, const QUrl& url, int timeoutMs, qint64 maxBody,
                   std::function<void(const QString&)> done)
        : QObject(owner), m_maxBody(maxBody), m_done(std::move(done))
    {
        auto* manager = new QNetworkAccessManager(this);
        QNetworkRequest request(url);
        // A redirect is not followed: it ends the request with its own status, which is not 200.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                             QNetworkRequest::AlwaysNetwork);
        m_reply = manager->get(request);
        // Bounds the whole request, not just a silence in it. As the reply's child the timer goes
        // when the reply does.
        auto* deadline = new QTimer(m_reply);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, m_reply, &QNetworkReply::abort);
        deadline->start(timeoutMs);
        connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
            if (received > m_maxBody && m_reply) {
                // Set before the abort, because aborting emits finished, whose handler reads this
                // flag.
                m_tooLong = true;
                m_reply->abort();
            }
        });
        connect(m_reply, &QNetworkReply::finished, this, [this] {
            const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            QString answer;
            if (!m_tooLong && m_reply->error() == QNetworkReply::NoError && status == 200)
                answer = QString::fromUtf8(m_reply->read(m_maxBody));
            // The reply is still emitting its signal, so it cannot be deleted on the spot. The
            // null pointer tells the destructor that nothing is left to abort.
            m_reply->deleteLater();
            m_reply = nullptr;
            deleteLater();
            // The callback may delete this object's owner, and with it this object.
            const auto done = std::move(m_done);
            done(answer);
        });
    }

    ~HttpGetRequest() override
    {
        // A request still waiting for its server is dropped with the object.
        if (m_reply) {
            // Disconnected first: abort emits finished, and the handler would otherwise call
            // `done` from an object being destroyed.
            m_reply->disconnect(this);
            m_reply->abort();
        }
    }

private:
    qint64 m_maxBody;
    std::function<void(const QString&)> m_done;
    QPointer<QNetworkReply> m_reply;
    bool m_tooLong = false;
};

} // namespace

} // namespace tarvo

// The returned object may be deleted to drop the request, but it goes by itself after answering,
// so a plain pointer to it must not be used later.
extern "C" Q_DECL_EXPORT QObject* tarvo_http_get(QObject* owner, const QString& url, int timeoutMs,
                                                 qint64 maxBody,
                                                 const std::function<void(const QString&)>& done)
{
    return new tarvo::HttpGetRequest(owner, QUrl(url), timeoutMs, maxBody, done);
}
