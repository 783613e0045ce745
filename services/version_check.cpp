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

QString GetActualVersion(const QString& Url, int timeoutMs)
{
    const QUrl url(Url);
    if (!url.isValid() || url.scheme() != QLatin1String("http"))
        return {};

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    bool tooLong = false;
    QObject::connect(&deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64) {
        if (received > MaxVersionBody) {
            tooLong = true;
            reply->abort();
        }
    });
    deadline.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    QString result;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (!tooLong && reply->error() == QNetworkReply::NoError && status == 200)
        result = QString::fromUtf8(reply->read(MaxVersionBody));
    delete reply;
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
