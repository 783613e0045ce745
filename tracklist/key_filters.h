#pragma once

#include <QChar>

namespace tarvo
{

// File-name filter of the base-name edits: the refused characters give the null character.
QChar CharFilter(QChar Ch);

// Digit filter of the number edits: only 0-9 and backspace pass.
QChar DigitFilter(QChar Ch);

} // namespace tarvo
