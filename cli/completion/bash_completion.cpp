#include "cli/completion/bash_completion.h"

#include <QRegularExpression>

namespace tarvo
{

namespace
{

// What the script offers after an option, from the value's name in the table: a list of
// choices ("mp3|mp4"), folders, files, or nothing for numbers and names.
QString valueKind(const QString& valueName)
{
    if (valueName.contains(QLatin1Char('|')))
        return QStringLiteral("'words ") +
               valueName.split(QLatin1Char('|')).join(QLatin1Char(' ')) + QLatin1Char('\'');
    if (valueName == QStringLiteral("ПАПКА"))
        return QStringLiteral("dirs");
    if (valueName == QStringLiteral("ФАЙЛ"))
        return QStringLiteral("files");
    return QStringLiteral("none");
}

// The words go into the script unquoted or inside '...': nothing that the shell reads.
bool plainWord(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    return plain.match(word).hasMatch();
}

} // namespace

QString bashCompletion(const QString& templateText, const QList<JobDefinition>& jobs,
                       const CliGrammar& grammar, QString* error)
{
    QString wrong;
    const auto plain = [&wrong](const QString& what, const QString& word) {
        if (wrong.isEmpty() && !plainWord(word))
            wrong = what + QStringLiteral(" is not a plain word: ") + word;
        return word;
    };
    const auto spelled = [&plain](const QList<CliOption>& options) {
        QStringList names;
        for (const CliOption& option : options)
            names << QStringLiteral("--") + plain(QStringLiteral("option name"), option.name);
        return names;
    };
    const QStringList jobOptions = spelled(grammar.jobOptions);

    QStringList commands;
    QStringList commandOptions;
    QStringList optionValues;
    for (const JobDefinition& job : jobs) {
        commands << plain(QStringLiteral("command name"), job.command);
        QStringList names;
        for (const JobOption& option : job.options) {
            names << QStringLiteral("--") + plain(QStringLiteral("option name"), option.name);
            // A value only after "=": the next word is no value of it.
            if (option.valueName.isEmpty() || option.valueOptional)
                continue;
            const QStringList choices = option.valueName.split(QLatin1Char('|'));
            if (choices.size() > 1) {
                for (const QString& choice : choices)
                    plain(QStringLiteral("value"), choice);
            }
            optionValues << QStringLiteral("        %1:--%2) value=%3 ;;")
                                .arg(job.command, option.name, valueKind(option.valueName));
        }
        commandOptions << QStringLiteral("        %1) options='%2' files=yes ;;")
                              .arg(job.command, (names + jobOptions).join(QLatin1Char(' ')));
    }
    // Commands of their own take one of their options and no files.
    for (const CliCommand& command : grammar.commands) {
        commands << plain(QStringLiteral("command name"), command.name);
        commandOptions << QStringLiteral("        %1) options='%2' files= ;;")
                              .arg(command.name, spelled(command.options).join(QLatin1Char(' ')));
    }
    // After the jobs' own arms: a job option of the same name comes first.
    for (const CliOption& option : grammar.jobOptions) {
        if (!option.valueName.isEmpty())
            optionValues << QStringLiteral("        *:--%1) value=%2 ;;")
                                .arg(option.name, valueKind(option.valueName));
    }
    if (!wrong.isEmpty()) {
        *error = wrong;
        return {};
    }
    QString script = templateText;
    script.replace(QStringLiteral("@PROGRAM_OPTIONS@"),
                   spelled(grammar.programOptions).join(QLatin1Char(' ')));
    script.replace(QStringLiteral("@COMMANDS@"), commands.join(QLatin1Char(' ')));
    script.replace(QStringLiteral("@COMMAND_OPTIONS@"), commandOptions.join(QLatin1Char('\n')));
    script.replace(QStringLiteral("@OPTION_VALUES@"), optionValues.join(QLatin1Char('\n')));
    return script;
}

} // namespace tarvo
