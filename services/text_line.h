#pragma once

#include <QString>

namespace tarvo
{

// The mark that stands for a control character in a line the program writes.
inline constexpr char16_t ControlMark = u'\uFFFD';

// True for the characters that must not reach a line of a text file: the C0 and C1
// control characters (tab, line feed, carriage return among them), DEL, and Unicode's
// line and paragraph separators. A file name may hold any of them.
bool isControlCharacter(QChar c);
bool hasControlCharacters(const QString& text);

// The text with each such character replaced by ControlMark, so a file name written into
// the journal or a playlist stays on its one line and shows where the odd character was.
QString singleLine(QString text);

} // namespace tarvo
