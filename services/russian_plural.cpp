/*
 * Picks the form of a Russian noun by the last two digits of its count.
 */
#include "services/russian_plural.h"

#include <cstdlib>

namespace tarvo
{

QString pluralRu(qint64 n, const QString& one, const QString& few, const QString& many)
{
    const qint64 tens = std::llabs(n) % 100;
    const qint64 units = tens % 10;
    // Comes before the units: 111 leaves 11 and takes `many`, though it ends in 1.
    if (tens >= 11 && tens <= 14)
        return many;
    if (units == 1)
        return one;
    if (units >= 2 && units <= 4)
        return few;
    return many;
}

QString countRu(qint64 n, const QString& one, const QString& few, const QString& many)
{
    return QString::number(n) + QLatin1Char(' ') + pluralRu(n, one, few, many);
}

} // namespace tarvo
