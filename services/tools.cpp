#include "services/tools.h"

#include "services/command_runner.h"

namespace tarvo
{

QList<ToolDeclaration> allTools()
{
    return {
        {Tool::Ffmpeg, QStringLiteral("ffmpeg"), false, true},
        {Tool::Mp3gain, QStringLiteral("mp3gain"), false, true},
        {Tool::Mid3v2, QStringLiteral("mid3v2"), true, true},
        {Tool::Mediainfo, QStringLiteral("mediainfo"), false, true},
        {Tool::Zip, QStringLiteral("zip"), false, false},
    };
}

const ToolDeclaration& declaration(Tool tool)
{
    static const QList<ToolDeclaration> tools = allTools();
    return tools.at(int(tool));
}

bool toolSucceeded(Tool tool, const ToolRun& run)
{
    if (!run.ok())
        return false;
    return !declaration(tool).stderrMeansFailure || run.errorOutput.trimmed().isEmpty();
}

QString PacksChecked(ToolRunner& runner)
{
    QString result;
    for (const ToolDeclaration& tool : allTools()) {
        if (tool.checkedAtStart && !runner.run(tool.program, {QStringLiteral("-h")}).ok())
            result += QStringLiteral("  ") + tool.program + QStringLiteral("  ");
    }
    return result;
}

QString missingPackagesMessage(const QString& missing)
{
    return QStringLiteral("Для работы нужны следующие пакеты: ") + missing;
}

QString checkJobTool(Tool tool, ToolRunner& runner)
{
    const QString program = programName(tool);
    if (!findProgram(program, runner.environment()).isEmpty())
        return {};
    return QStringLiteral("Не найдена программа %1: установите пакет %1").arg(program);
}

} // namespace tarvo
