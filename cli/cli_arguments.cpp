#include "cli/cli_arguments.h"

#include <QRegularExpression>

namespace tarvo
{

namespace
{

// Options that take a value, and the commands they belong to.
const QHash<QString, QStringList>& valueOptions()
{
    static const QHash<QString, QStringList> options{
        {QStringLiteral("pause"), {QStringLiteral("join")}},
        {QStringLiteral("name"), {QStringLiteral("join")}},
        {QStringLiteral("out-dir"), {QStringLiteral("join"), QStringLiteral("jingle")}},
        {QStringLiteral("jingle"), {QStringLiteral("jingle")}},
    };
    return options;
}

} // namespace

CliArguments parseCliArguments(const QStringList& arguments)
{
    CliArguments parsed;
    bool optionsEnded = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (optionsEnded || !argument.startsWith(QLatin1Char('-')) ||
            argument == QLatin1String("-")) {
            if (parsed.command.isEmpty() && !optionsEnded)
                parsed.command = argument;
            else
                parsed.files << argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            if (parsed.command.isEmpty() && i + 1 < arguments.size())
                parsed.command = arguments.at(++i);
            continue;
        }
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            parsed.help = true;
            continue;
        }
        if (argument == QLatin1String("--version")) {
            parsed.version = true;
            continue;
        }
        QString name = argument.mid(2);
        QString value;
        bool hasValue = false;
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        if (equals >= 0) {
            value = name.mid(equals + 1);
            name.truncate(equals);
            hasValue = true;
        }
        if (!argument.startsWith(QLatin1String("--")) || !valueOptions().contains(name)) {
            parsed.error = QStringLiteral("неизвестный параметр: %1").arg(argument);
            return parsed;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                parsed.error = QStringLiteral("параметру --%1 нужно значение").arg(name);
                return parsed;
            }
            value = arguments.at(++i);
        }
        parsed.options.insert(name, value);
    }
    if (parsed.help || parsed.version)
        return parsed;
    if (parsed.command.isEmpty()) {
        parsed.error = QStringLiteral("не указана команда (join или jingle)");
        return parsed;
    }
    if (parsed.command != QLatin1String("join") && parsed.command != QLatin1String("jingle")) {
        parsed.error = QStringLiteral("неизвестная команда: %1").arg(parsed.command);
        return parsed;
    }
    for (auto it = parsed.options.cbegin(); it != parsed.options.cend(); ++it) {
        if (!valueOptions().value(it.key()).contains(parsed.command)) {
            parsed.error = QStringLiteral("параметр --%1 не относится к команде %2")
                               .arg(it.key(), parsed.command);
            return parsed;
        }
    }
    if (parsed.files.isEmpty())
        parsed.error = QStringLiteral("не указаны файлы");
    return parsed;
}

bool isPauseText(const QString& text)
{
    static const QRegularExpression pause(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
    return pause.match(text).hasMatch();
}

QString cliUsage()
{
    return QStringLiteral(
        "Использование:\n"
        "  tarvo-cli join [--pause СЕКУНДЫ] --out-dir ПАПКА [--name ИМЯ] ФАЙЛ...\n"
        "  tarvo-cli jingle --jingle ФАЙЛ --out-dir ПАПКА ФАЙЛ...\n"
        "  tarvo-cli --help | --version\n"
        "\n"
        "Команды:\n"
        "  join     склеить файлы в один MP3 с паузами между ними (вкладка «Склейка»)\n"
        "  jingle   поставить джингл перед каждым роликом, по MP3 на ролик (вкладка «Джингл»)\n"
        "\n"
        "Параметры:\n"
        "  --pause СЕКУНДЫ  длина паузы между треками, например 1.5\n"
        "  --out-dir ПАПКА  существующая папка для результата\n"
        "  --name ИМЯ       начало имени результата: ИМЯ_ггггММддччммсс.mp3\n"
        "  --jingle ФАЙЛ    файл джингла\n"
        "  -h, --help       эта справка\n"
        "  --version        версия программы\n"
        "\n"
        "Что не указано, берётся из файла настроек ~/.config/tarvotools/tarvo-tool.cfg,\n"
        "как в окне программы. В stdout выводится путь каждого созданного файла, по одному\n"
        "в строке; ход работы и ошибки выводятся в stderr. Запись о задании добавляется\n"
        "в журнал ~/.config/tarvotools/journal.log.\n"
        "\n"
        "Код завершения: 0 — всё сделано; 1 — не все файлы обработаны; 2 — ошибка\n"
        "в параметрах или входных данных; 130 — работа прервана.\n");
}

} // namespace tarvo
