/*
 * Finds and replaces the control characters that would break or garble a line of text.
 */
#include "services/text_line.h"

#include <algorithm>

namespace tarvo
{

bool isControlCharacter(QChar c)
{
    const char16_t code = c.unicode();
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029;
}

bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), isControlCharacter);
}

QString singleLine(QString text)
{
    // One UTF-16 unit replaces another, so the length stays the same.
    for (QChar& c : text) {
        if (isControlCharacter(c))
            c = QChar(ControlMark);
    }
    return text;
}

} // namespace tarvo
