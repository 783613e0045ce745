#include "ui/desktop_notice.h"

#include "build_config.h"
#include "services/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcessEnvironment>
#include <QVariantMap>

namespace tarvo
{

void DBusDesktopNotice::show(const QString& summary, const QString& body)
{
    // Without a known bus libdbus would try to autolaunch one, starting a daemon for a
    // notice nobody would see.
    if (!sessionBusAddressKnown(QProcessEnvironment::systemEnvironment()))
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QString::fromLatin1(build::DesktopId)}};
    notify << QStringLiteral("tarvo-tool") // application name
           << uint(0)                      // replaces no earlier notice
           << QStringLiteral("tarvo-tool") // icon from the theme
           // Notification servers read the body as simple markup; names may hold "&" or "<".
           << summary << body.toHtmlEscaped() << QStringList() << hints
           << int(-1); // the server's own display time
    bus.send(notify);
}

} // namespace tarvo
