#include "app/shown_report.h"
#include "build_config.h"
#include "services/session.h"
#include "services/session_bus.h"
#include "ui/desktop_notice.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"
#include "ui/qt_translation.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <thread>

namespace
{

// Qt aborts with a long message when it has no display; we say it in one line instead.
// A local X display ":N" is there only when its socket is.
bool displayAvailable(const QProcessEnvironment& environment)
{
    if (!environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() ||
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return true;
    const QString display = environment.value(QStringLiteral("DISPLAY"));
    if (display.isEmpty())
        return false;
    if (!display.startsWith(QLatin1Char(':')))
        return true;
    const QString number = display.mid(1).section(QLatin1Char('.'), 0, 0);
    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + number);
}

} // namespace

int main(int argc, char* argv[])
{
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!displayAvailable(environment)) {
        std::fputs("tarvo-tool: нет графического дисплея (DISPLAY не задан или недоступен); "
                   "без окна работает tarvo-cli\n",
                   stderr);
        return 1;
    }

    // Without a session bus libdbus would fork to try dbus-launch when the first widget is
    // made (9 ms of the window's start, measured); where that cannot succeed it fails at
    // once instead. Tools keep the environment as it was.
    if (tarvo::sessionBusLaunchIsFutile(environment))
        qputenv("DBUS_SESSION_BUS_ADDRESS", tarvo::NoSessionBusAddress);

    // The first text the window measures reads the font configuration, about 10 ms of its
    // thread; read here it overlaps the platform's start. Joined before any widget exists.
    std::thread fonts([] { FcInit(); });

    // Only the name: a display name would be appended to every window caption.
    QApplication::setApplicationName(QStringLiteral("tarvo-tool"));
    // Ties the window to the menu entry, so the desktop shows its name and icon.
    QApplication::setDesktopFileName(QString::fromLatin1(tarvo::build::DesktopId));
    QApplication app(argc, argv);
    fonts.join();
    tarvo::installQtRussian(app);

    tarvo::Session session(environment);
    tarvo::QtDialogs dialogs;
    tarvo::DBusDesktopNotice notice;
    tarvo::TForm1 window(session, dialogs);
    window.setDesktopNotice(&notice);
    bool toolsMissing = false; // the user has been told which, and the window has closed
    QObject::connect(&window, &tarvo::TForm1::startupChecked, &window,
                     [&toolsMissing](bool present) { toolsMissing = !present; });
    if (environment.contains(QStringLiteral("TARVO_REPORT_SHOWN")))
        window.installEventFilter(new tarvo::ShownReport(&window));
    window.FormCreate();
    // Files named on the command line, as a file manager's "Открыть с помощью" passes them.
    window.openStartFiles(app.arguments().mid(1));
    window.show();
    const int status = app.exec();
    return toolsMissing ? 1 : status;
}
