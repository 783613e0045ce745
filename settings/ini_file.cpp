/*
 * Holds INI text as a list of sections, each a list of lines, and turns that list back into text.
 * load() refills the list through parse(), the look-ups walk it in file order, setValue() changes
 * or adds one line, and save() writes what toText() joins. A key line carries its key and value
 * and also the text to be written, so a change to a value has to update both. Edits stay in memory
 * until save() is called.
 */
#include "settings/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace tarvo
{

bool IniFile::load(const QString& path)
{
    // What was loaded before goes first, even when the file then turns out unreadable. A missing
    // file leaves the list with no section at all, while parse() makes at least one; setValue()
    // and listedSection() allow for both.
    m_sections.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parse(QString::fromUtf8(file.readAll()));
    return true;
}

void IniFile::parse(const QString& text)
{
    m_sections.clear();
    // Takes the lines before the first header, and gives m_sections.last() below something to
    // return. Its empty header marks it, not its empty name: a "[]" line also has an empty name,
    // but its header is "[]".
    m_sections.append(Section{});
    // "\r\n" comes first in the pattern, so a Windows line end counts as one break and not as two.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // "a=1\n" splits into "a=1" and an empty piece. toText() ends each line with a break, so
    // keeping that piece would add a blank line at every load and save.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            Section section;
            section.name = line.mid(1, line.size() - 2).trimmed();
            section.header = line;
            m_sections.append(section);
            continue;
        }
        Line entry;
        entry.text = line;
        // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c". A line that begins
        // with "=" has no key and stays as plain text.
        const int equals = line.indexOf(QLatin1Char('='));
        if (!line.startsWith(QLatin1Char(';')) && !line.startsWith(QLatin1Char('#')) &&
            equals > 0) {
            entry.key = line.left(equals).trimmed();
            entry.value = line.mid(equals + 1).trimmed();
            // Spaces around the "=" are lost here: "interval = 2" is written back as "interval=2".
            entry.text = entry.key + QLatin1Char('=') + entry.value;
        }
        m_sections.last().lines.append(entry);
    }
}

IniFile::Section* IniFile::findSection(const QString& name)
{
    // Sections without a header are skipped, so the lines before the first header are never found
    // by name. The pointer returned is good only until m_sections changes.
    for (Section& section : m_sections)
        if (!section.header.isEmpty() && section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const
{
    return const_cast<IniFile*>(this)->findSection(name);
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    // Tells a key with an empty value from a missing one, which value() cannot do when its default
    // is empty too.
    if (const Section* found = findSection(section))
        for (const Line& line : found->lines)
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    for (const Section& section : m_sections)
        if (!section.header.isEmpty())
            names << section.name;
    return names;
}

const IniFile::Section* IniFile::listedSection(const QString& name) const
{
    if (!name.isEmpty())
        return findSection(name);
    // The list is empty after load() of a missing file, hence the check before first().
    return !m_sections.isEmpty() && m_sections.first().header.isEmpty() ? &m_sections.first()
                                                                        : nullptr;
}

QStringList IniFile::values(const QString& section, const QString& key) const
{
    QStringList found;
    if (const Section* listed = listedSection(section))
        for (const Line& line : listed->lines)
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
                found << line.value;
    return found;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList found;
    if (const Section* listed = listedSection(section))
        for (const Line& line : listed->lines)
            if (!line.key.isEmpty())
                found << line.key;
    return found;
}

QStringList IniFile::strayLines(const QString& section) const
{
    QStringList found;
    if (const Section* listed = listedSection(section))
        for (const Line& line : listed->lines)
            if (line.key.isEmpty() && !line.text.isEmpty() &&
                !line.text.startsWith(QLatin1Char(';')) && !line.text.startsWith(QLatin1Char('#')))
                found << line.text;
    return found;
}

QString IniFile::value(const QString& section, const QString& key,
                       const QString& defaultValue) const
{
    if (const Section* found = findSection(section))
        for (const Line& line : found->lines)
            if (!line.key.isEmpty() && line.key.compare(key, Qt::CaseInsensitive) == 0)
                return line.value;
    return defaultValue;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value,
                       Qt::CaseSensitivity keyCase)
{
    Section* found = findSection(section);
    if (!found) {
        // After a missing file there is no section yet; the unnamed one lets last() below return
        // something.
        if (m_sections.isEmpty())
            m_sections.append(Section{});
        // Sections are separated by one empty line.
        Section& previous = m_sections.last();
        // False only for a file with nothing in it, so the first header of a new file gets no
        // blank line above it. After "a=1" one is added; after a line that is already blank, none.
        const bool fileHasContent = !previous.header.isEmpty() || !previous.lines.isEmpty();
        if (fileHasContent && (previous.lines.isEmpty() || !previous.lines.last().text.isEmpty()))
            previous.lines.append(Line{});
        Section created;
        created.name = section;
        created.header = QLatin1Char('[') + section + QLatin1Char(']');
        m_sections.append(created);
        // Looked up after the append, which may move the sections in memory; `previous` must not
        // be used from there on.
        found = &m_sections.last();
    }
    // The first match is changed and later repeats stay as they are. The key keeps the letter case
    // it has in the file, and an empty value leaves the line as "key=" instead of removing it.
    for (Line& line : found->lines) {
        if (!line.key.isEmpty() && line.key.compare(key, keyCase) == 0) {
            line.value = value;
            line.text = line.key + QLatin1Char('=') + value;
            return;
        }
    }
    // A new key goes after the section's last non-blank line.
    qsizetype at = found->lines.size();
    // With the lines "a=1" and "", `at` goes from 2 to 1: the new key lands under "a=1" and the
    // blank line still parts this section from the next.
    while (at > 0 && found->lines.at(at - 1).text.isEmpty())
        --at;
    found->lines.insert(at, Line{key + QLatin1Char('=') + value, key, value});
}

QString IniFile::toText() const
{
    QString text;
    for (const Section& section : m_sections) {
        if (!section.header.isEmpty())
            text += section.header + QLatin1Char('\n');
        for (const Line& line : section.lines)
            text += line.text + QLatin1Char('\n');
    }
    return text;
}

bool IniFile::save(const QString& path, QString* error) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(toText().toUtf8());
    // Only commit() puts the new text in place of the old file. It also fails when the write above
    // did, and the old file then stays as it was.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace tarvo
