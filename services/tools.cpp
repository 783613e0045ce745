#include "services/tools.h"

#include "services/command_runner.h"

namespace tarvo
{

QString PacksChecked(ToolRunner& runner)
{
    QString result;
    for (const char* tool : {"ffmpeg", "mp3gain", "mid3v2", "mediainfo"}) {
        const QString name = QString::fromLatin1(tool);
        if (!runner.run(name, {QStringLiteral("-h")}).ok())
            result += QStringLiteral("  ") + name + QStringLiteral("  ");
    }
    return result;
}

QString missingPackagesMessage(const QString& missing)
{
    return QStringLiteral("Для работы нужны следующие пакеты: ") + missing;
}

} // namespace tarvo
