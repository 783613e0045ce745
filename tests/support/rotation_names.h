#pragma once

#include "jobs/rotation/rotation_plan.h"

#include <QStringList>

namespace tarvo::test
{

// "/in/M1.mp3" ... "/in/Mn.mp3": sources whose short names ("M1") read like the rotation's
// worked examples.
inline QStringList named(const QString& prefix, int count)
{
    QStringList list;
    for (int index = 1; index <= count; ++index)
        list << QStringLiteral("/in/%1%2.mp3").arg(prefix).arg(index);
    return list;
}

// "M1" for "/in/M1.mp3".
inline QString shortName(const QString& path)
{
    return path.mid(4).chopped(4);
}

// "R1 M1 ..." from a plan, so rows read like the worked examples.
inline QString orderOf(const RotationPlan& plan)
{
    QStringList names;
    for (const QString& path : plan.paths)
        names << shortName(path);
    return names.join(QLatin1Char(' '));
}

} // namespace tarvo::test
