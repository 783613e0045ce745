#pragma once

#include <QString>
#include <QStringList>

namespace tarvo
{

// "rotations": every shop of a shops file built in one run.
inline const QString RotationsCommand = QStringLiteral("rotations");

// tarvo-cli rotations SHOPS.ini [--date ГГГГ-ММ-ДД] [--jobs N] [--no-cache]: the
// arguments after the command; the exit status (0 only when every shop was built).
int rotationsCommand(const QStringList& arguments);

// Its line of --help.
QString rotationsUsage();

} // namespace tarvo
