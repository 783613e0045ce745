#include "services/session.h"
#include "ui/dialogs.h"
#include "ui/unit1.h"

#include <QApplication>
#include <QProcessEnvironment>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Qt aborts with a long message when it has no display; say it in one line instead.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() &&
        environment.value(QStringLiteral("DISPLAY")).isEmpty() &&
        environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        std::fputs("tarvo-tool: нет графического дисплея (DISPLAY не задан); "
                   "для работы без окна есть tarvo-cli\n",
                   stderr);
        return 1;
    }

    QApplication::setApplicationName(QStringLiteral("tarvo-tool"));
    QApplication::setApplicationDisplayName(QStringLiteral("tarvo-tool"));
    QApplication app(argc, argv);

    tarvo::Session session(environment);
    tarvo::QtDialogs dialogs;
    tarvo::TForm1 window(session, dialogs);
    if (!window.FormCreate())
        return 0;
    window.show();
    return app.exec();
}
