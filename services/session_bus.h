#pragma once

#include <QProcessEnvironment>
#include <QStringList>

namespace tarvo
{

// True when libdbus knows where the session bus is without launching one: its address is
// given, or the user bus socket exists.
bool sessionBusAddressKnown(const QProcessEnvironment& environment);

// True when asking for the D-Bus session bus can only end in libdbus trying to launch one
// with dbus-launch, and no dbus-launch is installed: no bus address is given, there is no
// user bus socket, and neither `systemDirs` nor the PATH holds the program. The attempt
// forks the whole process and tries every PATH entry, only to fail; the window's first
// widget pays it through Qt's accessibility bridge.
bool sessionBusLaunchIsFutile(const QProcessEnvironment& environment,
                              const QStringList& systemDirs = {QStringLiteral("/usr/bin")});

// The address that makes libdbus fail at once instead (an unknown transport).
inline constexpr char NoSessionBusAddress[] = "disabled:";

} // namespace tarvo
