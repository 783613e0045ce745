#include "ui/missing_folder.h"

#include "ui/dialogs.h"

#include <QDir>
#include <QFileInfo>

namespace tarvo
{

bool offerMissingFolder(Dialogs& dialogs, QWidget* parent, const QString& folder)
{
    // A relative name would be made wherever the program happened to start.
    if (folder.isEmpty() || QDir::isRelativePath(folder) || QFileInfo::exists(folder))
        return true;
    // Declined: the user knows the folder is missing, and a second box would only say so.
    if (!dialogs.question(parent,
                          QStringLiteral("Папки выгрузки «%1» нет. Создать её?").arg(folder)))
        return false;
    if (QDir().mkpath(folder))
        return true;
    dialogs.information(parent, QStringLiteral("Нет прав на запись или диск недоступен: папка "
                                               "«%1» не создана")
                                    .arg(folder));
    return false;
}

} // namespace tarvo
