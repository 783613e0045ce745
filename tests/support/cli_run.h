#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tarvo::test
{

// How a tarvo-cli run ended and what it printed.
struct CliResult {
    int exitCode = -1; // -1 when it crashed or did not end in time
    QString out;
    QString err;
};

// tarvo-cli: TARVO_CLI when set (ctest sets it), else the one built beside the tests.
QString cliProgram();

// The system's environment with a private home (the cache under it) and temporary folder.
QProcessEnvironment cliEnvironment(const QString& home, const QString& temp);

// tarvo-cli run with `arguments` in `environment` (in `folder` when given), waited for two
// minutes at the most.
CliResult runCli(const QStringList& arguments, const QProcessEnvironment& environment,
                 const QString& folder = QString());

} // namespace tarvo::test
