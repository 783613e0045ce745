#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarvo
{

// "===========[<head>]==== d-m-yy hh:mm:ss ========="
QString journalHeader(const QString& head, const QDateTime& when);

// Appends one record (header, lines, empty line) to the journal file at path, rewriting
// the file whole through a temporary file so a crash never loses earlier records. Runs of
// the program side by side take turns on "<path>.lock", so none loses another's record.
// Control characters in the head and lines (a file name's line break) are written as
// ControlMark (services/text_line.h): each line stays one line.
// On failure returns false and sets *error.
bool Jornal_Save(const QString& path, const QStringList& Info, const QString& Head,
                 const QDateTime& when = QDateTime::currentDateTime(), QString* error = nullptr);

} // namespace tarvo
