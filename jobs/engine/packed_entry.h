#pragma once

#include "jobs/engine/prepared_entry.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <memory>
#include <optional>

namespace tarvo
{

// How a packed entry's data (an archive tool's stream of the prepared file) turns back into
// the file: stored (the file's bytes as they are) or deflated, and the CRC-32 and size the
// file it gives must have.
struct PackedForm {
    bool deflated = false;
    quint32 crc32 = 0;
    qint64 size = 0;

    bool operator==(const PackedForm&) const = default;
};

QJsonObject packedFormJson(const PackedForm& form);
// Nothing when the object is not a whole record of a form.
std::optional<PackedForm> packedFormFromJson(const QJsonObject& json);

// Takes an entry's data a chunk at a time and gives back the prepared file: written to
// `out` (-1: only measured), its CRC-32 and size counted on the way. A file entry's data is
// the file; a packed entry's is unpacked as its form says, and never to more bytes than the
// form's size.
class PreparedFileSink
{
public:
    PreparedFileSink(int out, const std::optional<PackedForm>& packed);
    ~PreparedFileSink();
    PreparedFileSink(const PreparedFileSink&) = delete;
    PreparedFileSink& operator=(const PreparedFileSink&) = delete;

    // Damaged when the data cannot be the packed stream it says; Failed (errno set) when
    // writing failed.
    EntryCopy take(QByteArrayView chunk);
    // After the last chunk: Whole when a deflated stream ended there and a packed entry's
    // file is the one its form records.
    EntryCopy finish();

    quint32 crc32() const { return m_crc32; }
    qint64 size() const { return m_size; }

private:
    EntryCopy give(const char* bytes, qint64 length);

    struct Inflater;
    int m_out;
    std::optional<PackedForm> m_packed;
    std::unique_ptr<Inflater> m_inflater;
    quint32 m_crc32;
    qint64 m_size = 0;
};

} // namespace tarvo
