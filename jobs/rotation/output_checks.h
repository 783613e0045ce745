#pragma once

#include <QString>
#include <QStringList>

namespace tarvo
{

// What a rotation's output is checked for before any tool runs: a name that stays one
// file name in its folder, a folder it can write in, and room for what it will write.

// `name` as one file name that stays in its folder and that any drive takes: "/", "\",
// the characters FAT refuses and control characters become "-"; leading dots, spaces and
// dashes and trailing dots and spaces go ("Ленина 5/2" gives "Ленина 5-2", "../x" gives
// "x"). `remark` says so when the name changed. Empty with `refusal` set when nothing of it
// is left or it is too long for a file name.
QString safeBaseName(const QString& name, QString* remark, QString* refusal);

// Why files cannot be written into `folder`: missing (with `make`, made first when the
// folder it lies in is there: never a whole path, which on an unplugged stick would land
// on the system's drive), not a folder, on a drive mounted read-only, or without the right
// to write. Empty when they can.
QString outputFolderProblem(const QString& folder, bool make);

// About how many bytes the plan's files take in the common form: each position its
// source's play time at 192 kbit/s (an MP3's frames counted, other files estimated from
// their size by their kind).
qint64 estimatedRotationBytes(const QStringList& plan);

// "В папке … мало места: нужно около 310 МБ, свободно 120 МБ" when `bytes` do not fit in
// `folder`; empty when they do or the drive does not say.
QString roomProblem(const QString& folder, qint64 bytes);

} // namespace tarvo
