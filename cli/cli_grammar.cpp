/*
 * Holds the part of the tarvo-cli command line that no job defines and offers lookups on it. The
 * option names are constants, so the table here and the code that tests for an option compare the
 * same strings. The table is built once, on first use, and readers share it by const reference.
 */
#include "cli/cli_grammar.h"

namespace tarvo
{

const QString CliGrammar::Help = QStringLiteral("help");
const QString CliGrammar::Version = QStringLiteral("version");
const QString CliGrammar::Jobs = QStringLiteral("jobs");
const QString CliGrammar::NoCache = QStringLiteral("no-cache");
const QString CliGrammar::Cache = QStringLiteral("cache");
const QString CliGrammar::Size = QStringLiteral("size");
const QString CliGrammar::Clear = QStringLiteral("clear");

const CliGrammar& cliGrammar()
{
    // Static so that option pointers taken from these lists stay valid after the call returns.
    static const CliGrammar grammar = [] {
        // One value goes into both lists, so help is recognised before and after a job's command
        // with the same spellings.
        const CliOption help{CliGrammar::Help, QString(), QStringLiteral("эта справка"),
                             QStringLiteral("h")};
        CliGrammar made;
        made.programOptions = {
            help,
            {CliGrammar::Version, QString(), QStringLiteral("версия программы")},
        };
        made.jobOptions = {
            {CliGrammar::Jobs, QStringLiteral("N"),
             QStringLiteral("сколько файлов обрабатывать одновременно (по умолчанию —\n"
                            "по числу ядер; 1 — строго по очереди)")},
            {CliGrammar::NoCache, QString(),
             QStringLiteral("не брать подготовленные файлы из кэша и не класть их туда")},
            help,
        };
        made.commands = {
            {CliGrammar::Cache,
             {{CliGrammar::Size, QString(), QString()}, {CliGrammar::Clear, QString(), QString()}}},
        };
        return made;
    }();
    return grammar;
}

const CliOption* findCliOption(const QList<CliOption>& options, const QString& name)
{
    // Names are compared without dashes, so the caller strips them first; "--jobs" itself finds
    // nothing.
    for (const CliOption& option : options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

QString cliOptionSpelling(const CliOption& option)
{
    QString spelling = QStringLiteral("--") + option.name;
    if (!option.shortName.isEmpty())
        spelling.prepend(QStringLiteral("-%1, ").arg(option.shortName));
    if (!option.valueName.isEmpty())
        spelling += QLatin1Char(' ') + option.valueName;
    return spelling;
}

} // namespace tarvo
