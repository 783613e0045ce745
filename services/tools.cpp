/*
 * Holds the table of external tools and answers from it whether they are present and whether a run
 * succeeded. PacksChecked() runs the start-up tools, while missingStartTools() and checkJobTool()
 * only search for them. The reports are strings, empty when nothing is missing.
 */
#include "services/tools.h"

#include "services/command_runner.h"

#include <QList>
#include <thread>
#include <vector>

namespace tarvo
{

QList<ToolDeclaration> allTools()
{
    // The order must match the Tool enum, because declaration() indexes this list by the enum's
    // value: Tool::Zip is 4 and sits at index 4.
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
    // Surrounding white space on stderr is ignored, so a lone newline is not a failure.
    return !declaration(tool).stderrMeansFailure || run.errorOutput.trimmed().isEmpty();
}

QString PacksChecked(ToolRunner& runner)
{
    // Side by side: each probe mostly waits for its tool to load, and start-up waits for
    // the slowest one instead of the sum of all.
    const QList<ToolDeclaration> tools = allTools();
    // Tools not checked at start keep true and so are not reported.
    QList<bool> present(tools.size(), true);
    bool* const presentOf = present.data(); // written from the threads, no detach there
    std::vector<std::thread> probes;
    for (int k = 0; k < tools.size(); ++k) {
        if (tools.at(k).checkedAtStart)
            probes.emplace_back([&runner, &tools, presentOf, k] {
                // The runner is shared, so run() is called from several threads at once.
                presentOf[k] = runner.run(tools.at(k).program, {QStringLiteral("-h")}).ok();
            });
    }
    // The threads hold references to locals here, and present is complete only once all have
    // joined.
    for (std::thread& probe : probes)
        probe.join();
    QString result;
    for (int k = 0; k < tools.size(); ++k) {
        if (!present.at(k))
            result += QStringLiteral("  ") + tools.at(k).program + QStringLiteral("  ");
    }
    return result;
}

QString missingStartTools(const ToolRunner& runner)
{
    QString result;
    for (const ToolDeclaration& tool : allTools()) {
        if (tool.checkedAtStart && findProgram(tool.program, runner.environment()).isEmpty())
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
