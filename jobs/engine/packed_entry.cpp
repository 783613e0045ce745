/*
 * Unpacks an entry's data chunk by chunk and checks it against its recorded form. take() hands
 * stored bytes straight to give(), or inflates them first; give() enforces the size limit, counts
 * and writes; finish(), called after the last chunk, compares the totals. One sink serves one
 * entry, because the zlib stream, CRC-32 and size carry over between chunks. The JSON functions
 * convert the form to and from its record.
 */
#include "jobs/engine/packed_entry.h"

#include "services/file_io.h"

#include <QJsonValue>
#include <cerrno>
#include <zlib.h>

namespace tarvo
{

// Defined here to keep zlib out of the header, which is why the destructor is in this file too.
// `ready` means that inflateInit2 succeeded, `ended` that the stream's end was reached.
struct PreparedFileSink::Inflater {
    z_stream stream{};
    bool ready = false;
    bool ended = false;
    QByteArray buffer = QByteArray(PreparedChunkBytes, Qt::Uninitialized);
};

QJsonObject packedFormJson(const PackedForm& form)
{
    return QJsonObject{{QStringLiteral("deflated"), form.deflated},
                       {QStringLiteral("crc32"), qint64(form.crc32)},
                       {QStringLiteral("size"), form.size}};
}

std::optional<PackedForm> packedFormFromJson(const QJsonObject& json)
{
    const QJsonValue deflated = json.value(QStringLiteral("deflated"));
    const QJsonValue crc = json.value(QStringLiteral("crc32"));
    const QJsonValue size = json.value(QStringLiteral("size"));
    // Whole numbers within their widths: zip's sizes are 32-bit without ZIP64.
    const auto whole = [](const QJsonValue& value, double most) {
        // A missing or non-numeric value is refused. The range is tested before the cast, as
        // converting a double too large for qint64 is undefined; 1.5 casts to 1, differs and is
        // refused.
        const double number = value.toDouble(-1);
        return value.isDouble() && number >= 0 && number <= most &&
               number == double(qint64(number));
    };
    if (!deflated.isBool() || !whole(crc, 0xFFFFFFFF) || !whole(size, 0xFFFFFFFF))
        return std::nullopt;
    return PackedForm{deflated.toBool(), quint32(qint64(crc.toDouble())), qint64(size.toDouble())};
}

PreparedFileSink::PreparedFileSink(int out, const std::optional<PackedForm>& packed)
    : m_out(out), m_packed(packed), m_crc32(quint32(::crc32(0, nullptr, 0)))
{
    if (!packed || !packed->deflated)
        return;
    m_inflater = std::make_unique<Inflater>();
    // Raw deflate, as zip keeps it: no zlib header or trailer.
    m_inflater->ready = inflateInit2(&m_inflater->stream, -MAX_WBITS) == Z_OK;
}

PreparedFileSink::~PreparedFileSink()
{
    if (m_inflater && m_inflater->ready)
        inflateEnd(&m_inflater->stream);
}

// Checked before anything is counted or written: with a form size of 1000 and 900 bytes given, a
// piece of 200 is refused whole. A small chunk that inflates hugely thus stops within one buffer
// of the limit.
EntryCopy PreparedFileSink::give(const char* bytes, qint64 length)
{
    // More than the form says is not the file, however the stream goes on.
    if (m_packed && m_size + length > m_packed->size)
        return EntryCopy::Damaged;
    m_crc32 = quint32(::crc32(m_crc32, reinterpret_cast<const Bytef*>(bytes), uInt(length)));
    m_size += length;
    if (m_out >= 0 && !fullWrite(m_out, bytes, size_t(length)))
        return EntryCopy::Failed;
    return EntryCopy::Whole;
}

EntryCopy PreparedFileSink::take(QByteArrayView chunk)
{
    if (!m_inflater)
        return give(chunk.data(), chunk.size());
    Inflater& inflater = *m_inflater;
    // The constructor cannot return an error, so a failed setup is reported at the first chunk,
    // with errno set as Failed requires.
    if (!inflater.ready) {
        errno = ENOMEM;
        return EntryCopy::Failed;
    }
    if (chunk.isEmpty())
        return EntryCopy::Whole;
    if (inflater.ended)
        return EntryCopy::Damaged; // bytes after the stream's end
    z_stream& stream = inflater.stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
    stream.avail_in = uInt(chunk.size());
    // One chunk may unpack to many buffers. A full output buffer means inflate may still hold
    // more, so the loop goes on even with the input used up.
    do {
        stream.next_out = reinterpret_cast<Bytef*>(inflater.buffer.data());
        stream.avail_out = uInt(inflater.buffer.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status == Z_MEM_ERROR) {
            errno = ENOMEM;
            return EntryCopy::Failed;
        }
        // Z_BUF_ERROR only means that no progress was possible. It comes, for instance, when the
        // output exactly filled the buffer and the extra round finds nothing left.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
            return EntryCopy::Damaged;
        const qint64 made = inflater.buffer.size() - qint64(stream.avail_out);
        if (const EntryCopy given = give(inflater.buffer.constData(), made);
            given != EntryCopy::Whole)
            return given;
        if (status == Z_STREAM_END) {
            inflater.ended = true;
            // Bytes left in this same chunk are damage just as a further chunk would be.
            return stream.avail_in == 0 ? EntryCopy::Whole : EntryCopy::Damaged;
        }
        if (status == Z_BUF_ERROR && made == 0)
            break; // needs the next chunk
    } while (stream.avail_in > 0 || stream.avail_out == 0);
    return EntryCopy::Whole;
}

EntryCopy PreparedFileSink::finish()
{
    // Without a form there is nothing to compare with; the caller can read crc32() and size()
    // itself.
    if (!m_packed)
        return EntryCopy::Whole;
    // Size and CRC-32 alone could miss this: all the file's bytes may be out before the stream's
    // end marker is read.
    if (m_inflater && !m_inflater->ended)
        return EntryCopy::Damaged; // cut short
    return m_size == m_packed->size && m_crc32 == m_packed->crc32 ? EntryCopy::Whole
                                                                  : EntryCopy::Damaged;
}

} // namespace tarvo
