#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace tarvo
{

// tarvo-cli's command line, read but not yet acted on.
struct CliArguments {
    QString command; // "join", "jingle", or empty
    bool help = false;
    bool version = false;
    QHash<QString, QString> options; // long option name without "--" -> value
    QStringList files;
    QString error; // a usage error in Russian, empty when the line is well formed
};

// Parses the arguments after the program name: long options "--name value" or
// "--name=value" anywhere, "--" ends the options.
CliArguments parseCliArguments(const QStringList& arguments);

// The --help text.
QString cliUsage();

// A pause text the command line accepts: seconds as digits with an optional ".fraction".
bool isPauseText(const QString& text);

} // namespace tarvo
