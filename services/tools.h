#pragma once

#include <QList>
#include <QString>

namespace tarvo
{

class ToolRunner;
struct ToolRun;

// The external programs the jobs drive.
enum class Tool { Ffmpeg, Mp3gain, Mid3v2, Mediainfo, Zip };

// Everything the program knows about one tool, in one place.
struct ToolDeclaration {
    Tool tool;
    QString program; // looked up on PATH
    // mid3v2 ends with status 0 even when it cannot open the file and only says so on
    // stderr: for such a tool, a word on stderr is a failure.
    bool stderrMeansFailure = false;
    // Checked when the program starts (the window cannot work without it); the others
    // are checked by the job that needs them.
    bool checkedAtStart = false;
};

const ToolDeclaration& declaration(Tool tool);
QList<ToolDeclaration> allTools();
inline QString programName(Tool tool)
{
    return declaration(tool).program;
}

// Whether a finished run of the tool did its work, by that tool's way of failing.
bool toolSucceeded(Tool tool, const ToolRun& run);

// Probes the tools checked at start with "-h"; returns the missing ones, each written
// as two spaces, its name, two spaces; empty when all are there.
QString PacksChecked(ToolRunner& runner);

// The same list for the tools that are not on PATH at all, found without running any:
// for tarvo-cli, where a tool that is there but broken fails its first step with its own
// words, and waiting for four tools to load would only delay every run.
QString missingStartTools(const ToolRunner& runner);

// The message shown for a non-empty PacksChecked result.
QString missingPackagesMessage(const QString& missing);

// A job's own check of a tool that the start-up check does not cover: the message that
// names it when it is missing, else empty.
QString checkJobTool(Tool tool, ToolRunner& runner);

} // namespace tarvo
