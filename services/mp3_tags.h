#pragma once

#include <QtGlobal>
#include <cstring>

namespace tarvo
{

// Bytes of an MPEG audio file held in memory, read only within their bounds.
class Mp3Bytes
{
public:
    Mp3Bytes(const unsigned char* data, qsizetype size) : m_data(data), m_size(size) {}

    qsizetype size() const { return m_size; }
    const unsigned char* data() const { return m_data; }
    bool has(qsizetype at, qsizetype length) const
    {
        return at >= 0 && length >= 0 && at <= m_size && length <= m_size - at;
    }
    bool textAt(qsizetype at, const char* text) const
    {
        const qsizetype length = qsizetype(std::strlen(text));
        return has(at, length) && std::memcmp(m_data + at, text, size_t(length)) == 0;
    }
    quint32 bigEndian32(qsizetype at) const
    {
        return quint32(m_data[at]) << 24 | quint32(m_data[at + 1]) << 16 |
               quint32(m_data[at + 2]) << 8 | quint32(m_data[at + 3]);
    }
    quint32 littleEndian32(qsizetype at) const
    {
        return quint32(m_data[at + 3]) << 24 | quint32(m_data[at + 2]) << 16 |
               quint32(m_data[at + 1]) << 8 | quint32(m_data[at]);
    }
    unsigned char at(qsizetype at) const { return m_data[at]; }

private:
    const unsigned char* m_data;
    qsizetype m_size;
};

// The ID3v2 tags at the start of a file.
struct LeadingTags {
    qsizetype end = 0;       // where the sound may begin, as the tags' sizes say
    qsizetype lastBody = -1; // where the last tag's own bytes begin; -1 when there is none
};
LeadingTags leadingTags(const Mp3Bytes& bytes);

// The tags at the end (ID3v1, APE, Lyrics3 v1 and v2, an appended ID3v2 with its footer,
// in any order) of [begin, end): where the sound must end.
qsizetype beforeTrailingTags(const Mp3Bytes& bytes, qsizetype begin, qsizetype end);

} // namespace tarvo
