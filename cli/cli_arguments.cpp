/*
 * Turns a tarvo-cli command line into a CliArguments value and builds the help text, both from the
 * job table and the shared grammar. Parsing goes in one pass: program options, then the command,
 * then its options and files mixed. What depends on the whole line, such as options that exclude
 * each other or a missing file, is checked after that pass. The first error found ends the parsing
 * with a message in "error", so the request may then be half filled and callers must look at
 * "error" first.
 */
#include "cli/cli_arguments.h"

#include "cli/cli_grammar.h"
#include "jobs/job_table.h"

namespace tarvo
{

namespace
{

// "--name" or "-n" of an option in the list, or nullptr.
const CliOption* spelledOption(const QList<CliOption>& options, const QString& argument)
{
    // The pointer leads into the caller's list, so that list must outlive it; the calls here pass
    // lists of the static grammar.
    for (const CliOption& option : options) {
        if (argument == QStringLiteral("--") + option.name ||
            (!option.shortName.isEmpty() && argument == QLatin1Char('-') + option.shortName))
            return &option;
    }
    return nullptr;
}

// -h or --help after a command.
bool isHelp(const QString& argument)
{
    const CliOption* option = spelledOption(cliGrammar().jobOptions, argument);
    return option && option->name == CliGrammar::Help;
}

// The command that has an option of this name, for a clearer message.
const JobDefinition* jobWithOption(const QString& name)
{
    for (const JobDefinition& job : jobTable()) {
        if (job.option(name))
            return &job;
    }
    return nullptr;
}

QString commandNames()
{
    QStringList names;
    for (const JobDefinition& job : jobTable())
        names << job.command;
    return names.join(QStringLiteral(", "));
}

} // namespace

CliArguments parseCliArguments(const QStringList& arguments)
{
    CliArguments parsed;
    int i = 0;
    // Stops at the first argument that is not a program option; with "--version COMMAND" it leaves
    // i at 1, on the command.
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const CliOption* option = spelledOption(cliGrammar().programOptions, argument);
        if (!option)
            break;
        if (option->name == CliGrammar::Help)
            parsed.help = true;
        else if (option->name == CliGrammar::Version)
            parsed.version = true;
    }
    if (i < arguments.size() && arguments.at(i) == QLatin1String("--"))
        ++i;
    if (i >= arguments.size()) {
        if (!parsed.help && !parsed.version)
            parsed.error = QStringLiteral("не указана команда (%1)").arg(commandNames());
        return parsed;
    }
    const QString command = arguments.at(i++);
    parsed.job = findJob(command);
    if (!parsed.job) {
        parsed.error = QStringLiteral("неизвестная команда: %1").arg(command);
        return parsed;
    }
    const JobDefinition& job = *parsed.job;

    bool optionsEnded = false;
    for (; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone "-" counts as a file name, and after "--" so does every argument, dashes or not.
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            parsed.request.files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        // Checked before the general lookup, which knows only the long spellings and would reject
        // -h. Parsing goes on, so a later bad option is still reported.
        if (isHelp(argument)) {
            parsed.help = true;
            continue;
        }
        // For "--interval=2.5" the name starts as "interval=2.5"; the first "=" splits it into
        // "interval" and "2.5", and a further "=" stays in the value. A one-dash argument loses
        // its first letter here, but its name is not looked up.
        QString name = argument.mid(2);
        QString value;
        bool hasValue = false;
        if (const qsizetype equals = name.indexOf(QLatin1Char('=')); equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            hasValue = true;
        }
        const bool longOption = argument.startsWith(QLatin1String("--"));
        // The grammar's options win over a job option of the same name, so at most one of "common"
        // and "option" is set.
        const CliOption* common =
            longOption ? findCliOption(cliGrammar().jobOptions, name) : nullptr;
        const JobOption* option = longOption && !common ? job.option(name) : nullptr;
        const bool takesValue =
            common ? !common->valueName.isEmpty() : option && !option->valueName.isEmpty();
        if (!option && !common) {
            parsed.error = argument.startsWith(QLatin1String("--")) && jobWithOption(name)
                               ? QStringLiteral("параметр --%1 не относится к команде %2")
                                     .arg(name, job.command)
                               : QStringLiteral("неизвестный параметр: %1").arg(argument);
            return parsed;
        }
        if (!takesValue) {
            if (hasValue) {
                parsed.error = QStringLiteral("параметр --%1 не принимает значения").arg(name);
                return parsed;
            }
            value = QStringLiteral("1");
        } else if (!hasValue && option && option->valueOptional) {
            // An optional value is taken only from the "=" form; the next argument is left to be
            // read as a file or an option.
            value = QStringLiteral("on");
        } else if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                parsed.error = QStringLiteral("параметру --%1 нужно значение").arg(name);
                return parsed;
            }
            // The next argument is taken whatever it looks like, so a value such as "-3" needs no
            // "=" form.
            value = arguments.at(++i);
        }
        if (name == CliGrammar::NoCache) {
            parsed.noCache = true;
            continue;
        }
        if (name == CliGrammar::Jobs) {
            bool number = false;
            parsed.workers = value.toInt(&number);
            // toInt gives 0 for text that is not a number; only 1 to 256 passes, so 0 keeps
            // meaning that no count was given.
            if (!number || parsed.workers < 1 || parsed.workers > 256) {
                parsed.error =
                    QStringLiteral("неверное число потоков: %1 (нужно от 1 до 256)").arg(value);
                return parsed;
            }
            continue;
        }
        // From here on "option" is not null: help, no-cache and jobs, the grammar's job options,
        // have all left the loop body above. Another one added to the grammar needs its own branch
        // before this line.
        if (!option->qualifier.of.isEmpty()) {
            const OptionQualifier& qualifier = option->qualifier;
            const qsizetype given = parsed.request.values.value(qualifier.of).size();
            if (given == 0) {
                parsed.error = QStringLiteral("параметр --%1 относится к последнему --%2: "
                                              "укажите его после --%2 ФАЙЛ")
                                   .arg(name, qualifier.of);
                return parsed;
            }
            // Entries run parallel to the values of the option they qualify. If three values were
            // given and only the third is qualified, the loop adds three blanks and the last one
            // is handed to apply; qualifying the same value again reuses that entry.
            QStringList& entries = parsed.request.values[qualifier.key];
            while (entries.size() < given)
                entries << qualifier.blank;
            if (const QString wrong = qualifier.apply(entries.last(), value); !wrong.isEmpty()) {
                parsed.error = wrong;
                return parsed;
            }
            continue;
        }
        if (option->check) {
            if (const QString wrong = option->check(value); !wrong.isEmpty()) {
                parsed.error = wrong;
                return parsed;
            }
        }
        if (option->repeatable)
            parsed.request.values[name] << value;
        else
            parsed.request.set(name, value);
    }
    // Done after the loop because options come in any order; a pair needs "excludes" on only one
    // side.
    for (const JobOption& option : job.options) {
        if (!option.excludes.isEmpty() && parsed.request.values.contains(option.name) &&
            parsed.request.values.contains(option.excludes)) {
            parsed.error = QStringLiteral("параметры --%1 и --%2 не сочетаются: укажите один")
                               .arg(option.excludes, option.name);
            return parsed;
        }
        // Values given after the last qualifier still need their entries.
        const OptionQualifier& qualifier = option.qualifier;
        // No entries at all means no value was qualified, and the key stays absent. With two
        // entries and four values, two blanks are added, so both lists end equal in length.
        if (!qualifier.of.isEmpty() && parsed.request.values.contains(qualifier.key)) {
            QStringList& entries = parsed.request.values[qualifier.key];
            while (entries.size() < parsed.request.values.value(qualifier.of).size())
                entries << qualifier.blank;
        }
    }
    // Asking for help lifts the need for files, so a command with only --help is well formed.
    if (!parsed.help && job.needsFiles && parsed.request.files.isEmpty())
        parsed.error = QStringLiteral("не указаны файлы");
    return parsed;
}

QString cliUsage()
{
    const CliGrammar& grammar = cliGrammar();
    // Joins option names for a usage line: with brackets "[--jobs N] [--no-cache]", without them
    // "--size | --clear".
    const auto spelled = [](const QList<CliOption>& options, const QString& gap, bool bracketed) {
        QStringList words;
        for (const CliOption& option : options) {
            QString word = QStringLiteral("--") + option.name;
            if (!option.valueName.isEmpty())
                word += QLatin1Char(' ') + option.valueName;
            words << (bracketed ? QLatin1Char('[') + word + QLatin1Char(']') : word);
        }
        return words.join(gap);
    };
    // A job's usage line names the options only jobs take; --help has its own line.
    QList<CliOption> jobOnly;
    for (const CliOption& option : grammar.jobOptions) {
        if (!findCliOption(grammar.programOptions, option.name))
            jobOnly << option;
    }
    QString text = QStringLiteral("Использование:\n");
    for (const JobDefinition& job : jobTable())
        text += QStringLiteral("  tarvo-cli %1 %2\n")
                    .arg(job.usage(), spelled(jobOnly, QStringLiteral(" "), true));
    for (const CliCommand& command : grammar.commands)
        text += QStringLiteral("  tarvo-cli %1 %2\n")
                    .arg(command.name, spelled(command.options, QStringLiteral(" | "), false));
    text += QStringLiteral("  tarvo-cli %1\n\nКоманды:\n")
                .arg(spelled(grammar.programOptions, QStringLiteral(" | "), false));
    for (const JobDefinition& job : jobTable())
        text += QStringLiteral("  %1  %2 (вкладка «%3»)\n")
                    .arg(job.command.leftJustified(10), job.summary, job.caption);
    // Per command: the same option may mean a different thing in another job.
    for (const JobDefinition& job : jobTable()) {
        text += QStringLiteral("\nПараметры %1:\n").arg(job.command);
        for (const JobOption& option : job.options) {
            const QString name =
                option.valueOptional
                    ? QStringLiteral("--%1[=%2]").arg(option.name, option.valueName)
                    : QStringLiteral("--%1 %2").arg(option.name, option.valueName);
            // Padding to 20 plus two spaces on each side puts the help after 24 characters, in
            // line with the common options below. A longer name is not cut; it pushes its help to
            // the right.
            text += QStringLiteral("  %1  %2\n").arg(name.leftJustified(20), option.help);
        }
    }
    text += QStringLiteral("\nОбщие параметры:\n");
    // Job options first, then the program options not yet listed, so help appears once: jobs,
    // no-cache, help, version.
    QList<CliOption> common = grammar.jobOptions;
    for (const CliOption& option : grammar.programOptions) {
        if (!findCliOption(common, option.name))
            common << option;
    }
    for (const CliOption& option : common) {
        // 24 is the two leading spaces plus the padded width of 22, so the second line of a help
        // text starts under the first.
        const QString indent(24, QLatin1Char(' '));
        text +=
            QStringLiteral("  %1%2\n")
                .arg(cliOptionSpelling(option).leftJustified(22),
                     QString(option.help).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent));
    }
    text += QStringLiteral(
        "\n"
        "Что не указано, берётся из файла настроек ~/.config/tarvotools/tarvo-tool.cfg,\n"
        "как в окне программы. В stdout выводится путь каждого созданного файла, по одному\n"
        "в строке; ход работы и ошибки выводятся в stderr. Запись о задании добавляется\n"
        "в журнал ~/.config/tarvotools/journal.log.\n"
        "\n"
        "Подготовленные файлы (MP3 в общем виде после выравнивания громкости) хранятся\n"
        "в кэше ~/.cache/tarvotools/ (или $XDG_CACHE_HOME/tarvotools/) до [cache]\n"
        "megabytes мегабайт (2048; 0 — без кэша): cache --size печатает его размер,\n"
        "число файлов и сколько из них хранится потоком zip (файл, упакованный для\n"
        "архива, хранится один раз), cache --clear очищает его.\n"
        "\n"
        "Код завершения: 0 — всё сделано; 1 — не все файлы обработаны; 2 — ошибка\n"
        "в параметрах или входных данных; 130 — работа прервана.\n");
    return text;
}

} // namespace tarvo
