#pragma once

#include <QStringList>

namespace tarvo
{

// Position of the first line after StartPosition that contains Search, or -1. Only the
// Latin capitals A-Z are folded; every other letter must match exactly. An empty Search
// matches nothing.
int SearchList(const QStringList& Items, const QString& Search, int StartPosition);

} // namespace tarvo
