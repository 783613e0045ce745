#include "services/input_check.h"

#include <QFileInfo>

namespace tarvo
{

QString unusableInput(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("файл не найден");
    if (!info.isFile())
        return QStringLiteral("не обычный файл");
    if (!info.isReadable())
        return QStringLiteral("нет доступа на чтение");
    return {};
}

} // namespace tarvo
