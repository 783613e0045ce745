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
                       QString* error)
{
    QStringList commands;
    QStringList commandOptions;
    QStringList optionValues;
    for (const JobDefinition& job : jobs) {
        if (!plainWord(job.command)) {
            *error = QStringLiteral("command name is not a plain word: ") + job.command;
            return {};
        }
        commands << job.command;
        QStringList names;
        for (const JobOption& option : job.options) {
            if (!plainWord(option.name)) {
                *error = QStringLiteral("option name is not a plain word: ") + option.name;
                return {};
            }
            names << QStringLiteral("--") + option.name;
            if (option.valueName.isEmpty())
                continue;
            const QStringList choices = option.valueName.split(QLatin1Char('|'));
            if (choices.size() > 1) {
                for (const QString& choice : choices) {
                    if (!plainWord(choice)) {
                        *error = QStringLiteral("value is not a plain word: ") + choice;
                        return {};
                    }
                }
            }
            optionValues << QStringLiteral("        %1:--%2) value=%3 ;;")
                                .arg(job.command, option.name, valueKind(option.valueName));
        }
        commandOptions << QStringLiteral("        %1) options='%2' ;;")
                              .arg(job.command, names.join(QLatin1Char(' ')));
    }
    QString script = templateText;
    script.replace(QStringLiteral("@COMMANDS@"), commands.join(QLatin1Char(' ')));
    script.replace(QStringLiteral("@COMMAND_OPTIONS@"), commandOptions.join(QLatin1Char('\n')));
    script.replace(QStringLiteral("@OPTION_VALUES@"), optionValues.join(QLatin1Char('\n')));
    return script;
}

} // namespace tarvo
