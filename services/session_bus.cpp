/*
 * Judges from the environment and the disk alone, without connecting, whether a session bus has an
 * address or could be launched. A launcher is looked for only when no address is known.
 */
#include "services/session_bus.h"

#include <QDir>
#include <QFileInfo>

namespace tarvo
{

bool sessionBusAddressKnown(const QProcessEnvironment& environment)
{
    if (!environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).isEmpty())
        return true;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // Without the first test an unset directory would ask for /bus at the root.
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

bool sessionBusLaunchIsFutile(const QProcessEnvironment& environment, const QStringList& systemDirs)
{
    if (sessionBusAddressKnown(environment))
        return false;
    QStringList dirs = systemDirs;
    // Empty entries are skipped, as they would look for the launcher at the root.
    dirs +=
        environment.value(QStringLiteral("PATH")).split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& dir : dirs) {
        const QFileInfo launcher(dir + QStringLiteral("/dbus-launch"));
        if (launcher.isFile() && launcher.isExecutable())
            return false;
    }
    return true;
}

} // namespace tarvo
