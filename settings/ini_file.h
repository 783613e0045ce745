#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvo
{

// A small INI reader/writer that keeps the file as the user left it: comments, unknown
// keys and the order of everything survive a rewrite. Section and key names compare
// without letter case; lines, keys and values are trimmed on reading.
class IniFile
{
public:
    // Reads path; a missing file gives an empty set of sections. False when it exists
    // but cannot be read.
    bool load(const QString& path);
    void parse(const QString& text);

    // The value of a present key (possibly empty), else defaultValue.
    QString value(const QString& section, const QString& key, const QString& defaultValue) const;
    bool contains(const QString& section, const QString& key) const;

    // For files that list things: the section names in file order, a name given twice
    // listed twice (value() and setValue() see the first of them); every value of a key
    // given more than once, in file order; the keys of a section as written, in file
    // order, repeats included; and its lines that are neither a key, a comment nor blank.
    // Lines before the first section belong to the section named "".
    QStringList sectionNames() const;
    QStringList values(const QString& section, const QString& key) const;
    QStringList keys(const QString& section) const;
    QStringList strayLines(const QString& section) const;

    // An existing key keeps its place; a new key goes to the end of its section, a new
    // section to the end of the file. Keys match without letter case, as the settings
    // file's always have; a section keyed by file paths asks for the exact case.
    void setValue(const QString& section, const QString& key, const QString& value,
                  Qt::CaseSensitivity keyCase = Qt::CaseInsensitive);

    QString toText() const;

    // Writes the whole file through a temporary file, creating missing folders.
    bool save(const QString& path, QString* error = nullptr) const;

private:
    struct Line {
        QString text;  // the line as it will be written
        QString key;   // non-empty for a key line
        QString value; // for a key line
    };
    struct Section {
        QString name;      // empty for lines before the first section
        QString header;    // the header line as read
        QList<Line> lines; // lines after the header (trailing blank lines kept)
    };
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    // The first section of that name; for "", the lines before the first section.
    const Section* listedSection(const QString& name) const;

    QList<Section> m_sections;
};

} // namespace tarvo
