#pragma once

#include <QString>

namespace tarvo
{

// The form of a Russian noun that goes with the count n: `one` for 1, 21, 101 ("трек"),
// `few` for 2-4, 22-24 ("трека"), `many` for 0, 5-20, 25 ("треков"); 11-14 take `many`.
QString pluralRu(qint64 n, const QString& one, const QString& few, const QString& many);

// "4 трека": the count and its form.
QString countRu(qint64 n, const QString& one, const QString& few, const QString& many);

} // namespace tarvo
