// The settings file reader on any text: what it writes back reads as the same values, and
// writing that again changes nothing.
#include "settings/ini_file.h"
#include "support/input_file.h"

#include <QRegularExpression>
#include <QStringList>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = tarvo::fuzz::inputText(data, size);
    tarvo::IniFile first;
    first.parse(text);
    const QString written = first.toText();
    tarvo::IniFile second;
    second.parse(written);
    if (second.toText() != written)
        std::abort();

    // Every section and key the text could name, asked of both.
    QStringList sections{QString()};
    QStringList keys;
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QString& raw : text.split(lineEnd)) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            sections << line.mid(1, line.size() - 2).trimmed();
        else if (line.indexOf(QLatin1Char('=')) > 0 && !line.startsWith(QLatin1Char(';')) &&
                 !line.startsWith(QLatin1Char('#')))
            keys << line.left(line.indexOf(QLatin1Char('='))).trimmed();
    }
    const QString absent = QStringLiteral("\x01absent");
    for (const QString& section : sections) {
        for (const QString& key : keys) {
            if (first.value(section, key, absent) != second.value(section, key, absent) ||
                first.contains(section, key) != second.contains(section, key))
                std::abort();
        }
    }

    // A value set is read back as set, and survives a rewrite.
    if (!sections.isEmpty() && !keys.isEmpty()) {
        const QString value = QStringLiteral("значение 1");
        second.setValue(sections.last(), keys.last(), value);
        tarvo::IniFile third;
        third.parse(second.toText());
        if (second.value(sections.last(), keys.last(), absent) != value ||
            third.value(sections.last(), keys.last(), absent) != value)
            std::abort();
    }
    return 0;
}
