#pragma once

#include <QString>

namespace tarvo
{

// Empty for a regular readable file; otherwise why it cannot be an input.
QString unusableInput(const QString& path);

} // namespace tarvo
