/*
 * Runs the tarvo-cli program as a child process for the tests and collects its exit code and
 * output. A test usually builds an environment with cliEnvironment and hands it to runCli, which
 * finds the program through cliProgram.
 */
#include "support/cli_run.h"

#include <QCoreApplication>
#include <QProcess>

namespace tarvo::test
{

QString cliProgram()
{
    const QString given = qEnvironmentVariable("TARVO_CLI");
    return given.isEmpty()
               ? QCoreApplication::applicationDirPath() + QStringLiteral("/../tarvo-cli")
               : given;
}

QProcessEnvironment cliEnvironment(const QString& home, const QString& temp)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    // A value inherited from the system would take the cache out of the private home.
    environment.remove(QStringLiteral("XDG_CACHE_HOME"));
    environment.insert(QStringLiteral("TEMP"), temp);
    return environment;
}

CliResult runCli(const QStringList& arguments, const QProcessEnvironment& environment,
                 const QString& folder)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(cliProgram(), arguments);
    CliResult result;
    // This is also false when the program could not be started. The result then keeps its exit
    // code of -1 and empty output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // The second wait lets the killed process end before its QProcess is destroyed.
        process.waitForFinished();
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace tarvo::test
