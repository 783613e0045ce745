#pragma once

#include <QStringList>
#include <functional>

namespace tarvo
{

// Position of the first line after StartPosition that contains Search, or -1. Only the
// Latin capitals A-Z are folded; every other letter must match exactly. An empty Search
// matches nothing.
int SearchList(const QStringList& Items, const QString& Search, int StartPosition);

// The same over `count` lines read one at a time, so that a long list is not copied for
// a search that stops at the next row.
int SearchList(int count, const std::function<QString(int)>& itemAt, const QString& Search,
               int StartPosition);

} // namespace tarvo
