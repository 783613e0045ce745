/*
 * Both filters judge one character alone, returning it unchanged or a null QChar in its place.
 */
#include "tracklist/key_filters.h"

#include <QString>

namespace tarvo
{

QChar CharFilter(QChar Ch)
{
    static const QString refused = QStringLiteral("+=[]:;,./\\*«<>|\"");
    return refused.contains(Ch) ? QChar() : Ch;
}

QChar DigitFilter(QChar Ch)
{
    const bool digit = Ch >= QLatin1Char('0') && Ch <= QLatin1Char('9');
    return digit || Ch == QChar(8) ? Ch : QChar();
}

} // namespace tarvo
