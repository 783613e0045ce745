/*
 * Finds which planned output paths are already taken on disk, leaving out those that are the job's
 * own inputs, and defines the option for keeping such files. Paths are made absolute first, so a
 * relative and an absolute spelling of one file count once, and the result holds absolute paths.
 */
#include "jobs/common/existing_outputs.h"

#include "jobs/engine/input_identities.h"

#include <QFileInfo>
#include <QSet>

namespace tarvo
{

JobOption keepExistingOption()
{
    return {KeepExistingOption, QString(),
            QStringLiteral("не заменять файлы, что уже есть в папке: сохранить рядом с номером "
                           "(имя_2.mp3)")};
}

QStringList existingOutputs(const QStringList& outputs, const QStringList& inputs)
{
    const InputIdentities identities(inputs);
    QStringList existing;
    QSet<QString> seen;
    for (const QString& output : outputs) {
        const QString path = QFileInfo(output).absoluteFilePath();
        if (seen.contains(path))
            continue;
        seen.insert(path);
        // A link that leads nowhere is a name taken all the same.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            continue;
        // A non-empty answer means the output would land on an input, which is not reported here.
        if (replacesInput(path, identities).isEmpty())
            existing << path;
    }
    return existing;
}

} // namespace tarvo
