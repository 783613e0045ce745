/*
 * Finds where the audio of an MPEG file held in memory can lie by stepping over the tags at either
 * end. One function walks forward over ID3v2 tags stacked at the start, the other peels tags
 * backward off the end until none is recognised. Both only compute offsets from the sizes the tags
 * state and change no bytes. A size that cannot hold stops the walk, keeping what was passed
 * before it.
 */
#include "services/mp3_tags.h"

#include <algorithm>

namespace tarvo
{

LeadingTags leadingTags(const Mp3Bytes& bytes)
{
    const qsizetype size = bytes.size();
    LeadingTags tags;
    qsizetype at = 0;
    // at() checks no bounds, so has() must vouch for all ten header bytes before the flags and
    // size are read.
    while (bytes.textAt(at, "ID3") && bytes.has(at, 10)) {
        qsizetype length = 0;
        for (int k = 6; k < 10; ++k) {
            if (bytes.at(at + k) & 0x80) {
                tags.end = at; // not a synchsafe size: not a tag
                return tags;
            }
            // Seven bits a byte: 00 00 02 01 gives 2 * 128 + 1 = 257, so a tag without footer
            // moves the position by 267.
            length = (length << 7) | bytes.at(at + k);
        }
        const qsizetype footer = (bytes.at(at + 5) & 0x10) ? 10 : 0;
        // Set before the size is checked, so a tag running past the end still tells where its body
        // begins.
        tags.lastBody = at + 10;
        if (length + 10 + footer > size - at) {
            tags.end = size; // a tag running past the end: nothing but the tag
            return tags;
        }
        at += 10 + length + footer;
    }
    tags.end = at;
    return tags;
}

qsizetype beforeTrailingTags(const Mp3Bytes& bytes, qsizetype begin, qsizetype end)
{
    // Tags come in any order, so each removal starts the tests again at the new end. Every removal
    // shortens the range, which ends the loop.
    for (bool found = true; found;) {
        found = false;
        const qsizetype room = end - begin;
        if (room >= 128 && bytes.textAt(end - 128, "TAG")) {
            end -= 128;
            // The enhanced tag stands before it.
            if (end - begin >= 227 && bytes.textAt(end - 227, "TAG+"))
                end -= 227;
            found = true;
        } else if (room >= 32 && bytes.textAt(end - 32, "APETAGEX")) {
            // The footer's size counts the items and the footer, not the optional header.
            const qint64 length = bytes.littleEndian32(end - 32 + 12);
            const bool header = (bytes.littleEndian32(end - 32 + 20) & 0x80000000u) != 0;
            // Items and footer of 1000 bytes with a header take 1032.
            const qint64 whole = length + (header ? 32 : 0);
            if (length < 32 || whole > room)
                return end;
            end -= qsizetype(whole);
            found = true;
        } else if (room >= 15 && bytes.textAt(end - 9, "LYRICS200")) {
            // Six digits give the size from "LYRICSBEGIN" to them.
            qint64 length = 0;
            for (qsizetype k = end - 15; k < end - 9; ++k) {
                const unsigned char digit = bytes.at(k);
                if (digit < '0' || digit > '9')
                    return end;
                length = length * 10 + (digit - '0');
            }
            if (length + 15 > room || !bytes.textAt(end - 15 - qsizetype(length), "LYRICSBEGIN"))
                return end;
            end -= qsizetype(length) + 15;
            found = true;
        } else if (room >= 9 && bytes.textAt(end - 9, "LYRICSEND")) {
            // Version 1 has no size: its lyrics are at most 5100 bytes.
            const qsizetype earliest = std::max(begin, end - 9 - 5100 - 11);
            qsizetype start = -1;
            // Searches backward, so the nearest opening mark wins; with no room for one the loop
            // never runs.
            for (qsizetype k = end - 9 - 11; k >= earliest; --k) {
                if (bytes.textAt(k, "LYRICSBEGIN")) {
                    start = k;
                    break;
                }
            }
            if (start < 0)
                return end;
            end = start;
            found = true;
        } else if (room >= 20 && bytes.textAt(end - 10, "3DI")) {
            qint64 length = 0;
            for (qsizetype k = end - 4; k < end; ++k) {
                if (bytes.at(k) & 0x80)
                    return end;
                length = (length << 7) | bytes.at(k);
            }
            if (length + 20 > room)
                return end;
            // The size leaves out the ten-byte header and the ten-byte footer, hence 20.
            end -= qsizetype(length) + 20;
            found = true;
        }
    }
    return end;
}

} // namespace tarvo
