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
    // Declined: the job's own check refuses it, with the words it always had.
    if (!dialogs.question(parent,
                          QStringLiteral("Папки выгрузки «%1» нет. Создать её?").arg(folder)))
        return true;
    if (QDir().mkpath(folder))
        return true;
    dialogs.information(parent, QStringLiteral("Не удалось создать папку «%1»: нет прав на "
                                               "запись или диск недоступен")
                                    .arg(folder));
    return false;
}

} // namespace tarvo
