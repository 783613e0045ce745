/*
 * Picks the file names out of a concat list. concatListFiles cuts the bytes into lines, keyword
 * takes a line's first word, and token reads the name from where keyword left the shared cursor,
 * undoing quotes and backslashes. Malformed quoting is not reported: the token simply ends with
 * the line.
 */
#include "support/concat_reading.h"

#include <cstring>

namespace tarvo::fuzz
{

namespace
{

constexpr const char* SpaceCharacters = " \t\r\n"; // concatdec.c's SPACE_CHARS
constexpr const char* Whitespaces = " \n\t\r";     // avstring.c's WHITESPACES

bool isOneOf(char c, const char* set)
{
    // strchr also finds the set's terminating zero, so without the first test a NUL would count as
    // a blank.
    return c != 0 && std::strchr(set, c) != nullptr;
}

// get_keyword(): the word at the cursor, the cursor left after the blanks that follow it.
QByteArray keyword(const QByteArray& line, qsizetype& at)
{
    while (at < line.size() && isOneOf(line.at(at), SpaceCharacters))
        ++at;
    const qsizetype start = at;
    while (at < line.size() && !isOneOf(line.at(at), SpaceCharacters))
        ++at;
    const QByteArray word = line.mid(start, at - start);
    while (at < line.size() && isOneOf(line.at(at), SpaceCharacters))
        ++at;
    return word;
}

// av_get_token(&cursor, SPACE_CHARS).
QByteArray token(const QByteArray& line, qsizetype& at)
{
    while (at < line.size() && isOneOf(line.at(at), Whitespaces))
        ++at;
    QByteArray out;
    qsizetype end = 0; // out's length that trailing blanks may not eat into
    while (at < line.size() && !isOneOf(line.at(at), SpaceCharacters)) {
        const char c = line.at(at++);
        // A backslash that ends the line has nothing to escape and is kept as itself by the last
        // branch.
        if (c == '\\' && at < line.size()) {
            out += line.at(at++);
            end = out.size();
        } else if (c == '\'') {
            while (at < line.size() && line.at(at) != '\'')
                out += line.at(at++);
            if (at < line.size()) {
                ++at;
                // Only a closed quote protects its blanks: 'a ' keeps the space, while an unclosed
                // 'a followed by a space gives a.
                end = out.size();
            }
        } else {
            out += c;
        }
    }
    while (out.size() > end && isOneOf(out.back(), Whitespaces))
        out.chop(1);
    return out;
}

} // namespace

QByteArrayList concatListFiles(const QByteArray& list)
{
    QByteArrayList files;
    qsizetype start = 0;
    while (start < list.size()) {
        qsizetype stop = start;
        while (stop < list.size() && list.at(stop) != '\n' && list.at(stop) != '\r' &&
               list.at(stop) != '\0')
            ++stop;
        const QByteArray line = list.mid(start, stop - start);
        // Steps over one end character, so CR LF leaves an empty line between, whose keyword is
        // empty and adds nothing.
        start = stop + 1;
        qsizetype at = 0;
        if (keyword(line, at) == "file")
            files << token(line, at);
    }
    return files;
}

} // namespace tarvo::fuzz
