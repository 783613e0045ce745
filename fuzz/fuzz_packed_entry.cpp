// A prepared-file cache entry on any bytes, as fetch reads it: the frame, then the data
// unpacked as a packed entry's form says; and the bytes as a deflated stream alone. Never a
// crash, never more bytes than the form allows, and a whole read gives the recorded file.
#include "jobs/engine/packed_entry.h"
#include "jobs/engine/prepared_entry.h"
#include "support/input_file.h"

#include <QFile>
#include <QJsonDocument>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Feeds `data` to a sink of `form` in pieces of varying size; its outcome.
tarvo::EntryCopy unpack(const std::uint8_t* data, std::size_t size, const tarvo::PackedForm& form)
{
    tarvo::PreparedFileSink sink(-1, form);
    std::size_t at = 0;
    for (std::size_t piece = 1; at < size; piece = piece * 3 + 1) {
        const std::size_t length = std::min(piece, size - at);
        const tarvo::EntryCopy taken =
            sink.take(QByteArrayView(reinterpret_cast<const char*>(data) + at, qsizetype(length)));
        if (sink.size() > form.size)
            std::abort();
        if (taken != tarvo::EntryCopy::Whole)
            return taken;
        at += length;
    }
    const tarvo::EntryCopy finished = sink.finish();
    if (finished == tarvo::EntryCopy::Whole &&
        (sink.size() != form.size || sink.crc32() != form.crc32))
        std::abort();
    return finished;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    unpack(data, size, tarvo::PackedForm{true, 0, 1 << 16});

    const QString input = tarvo::fuzz::writeInputFile(data, size);
    const int entry = ::open(QFile::encodeName(input).constData(), O_RDONLY | O_CLOEXEC);
    if (entry < 0)
        return 0;
    QByteArray stored;
    tarvo::EntryForm form = tarvo::EntryForm::File;
    if (tarvo::readPreparedFacts(entry, qint64(size), stored, &form) == tarvo::EntryCopy::Whole &&
        form == tarvo::EntryForm::Packed) {
        // The facts after the owner's line, as the cache reads them.
        const QJsonObject facts =
            QJsonDocument::fromJson(stored.mid(stored.indexOf('\n') + 1)).object();
        if (const std::optional<tarvo::PackedForm> packed =
                tarvo::packedFormFromJson(facts.value(QStringLiteral("form")).toObject())) {
            tarvo::PreparedFileSink sink(-1, packed);
            QByteArray checked;
            tarvo::EntryForm read = form;
            tarvo::EntryCopy whole = tarvo::readPreparedData(
                entry, qint64(size), [&sink](QByteArrayView chunk) { return sink.take(chunk); },
                checked, read);
            if (whole == tarvo::EntryCopy::Whole)
                whole = sink.finish();
            if (sink.size() > packed->size ||
                (whole == tarvo::EntryCopy::Whole &&
                 (sink.size() != packed->size || sink.crc32() != packed->crc32)))
                std::abort();
            if (tarvo::packedFormFromJson(tarvo::packedFormJson(*packed)) != packed)
                std::abort();
        }
    }
    ::close(entry);
    return 0;
}
