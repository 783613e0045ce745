#include "services/version_check.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace tarvo
{

namespace
{
constexpr qint64 MaxVersionBody = 256;
}

VersionLookup::VersionLookup(QObject* parent) : QObject(parent) {}

VersionLookup::~VersionLookup()
{
    // A look-up still waiting for its server is dropped with the object.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void VersionLookup::start(const QString& Url, int timeoutMs)
{
    const QUrl url(Url);
    if (!url.isValid() || url.scheme() != QLatin1String("http")) {
        QTimer::singleShot(0, this, [this] { done({}); });
        return;
    }
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    m_tooLong = false;
    m_reply = m_manager->get(request);
    auto* deadline = new QTimer(m_reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, m_reply, &QNetworkReply::abort);
    deadline->start(timeoutMs);
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > MaxVersionBody && m_reply) {
            m_tooLong = true;
            m_reply->abort();
        }
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QString answer;
        if (!m_tooLong && reply->error() == QNetworkReply::NoError && status == 200)
            answer = QString::fromUtf8(reply->read(MaxVersionBody));
        reply->deleteLater();
        done(answer);
    });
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
