#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tarvo
{

// The two methods zip packs a file's data with.
constexpr quint16 ZipStored = 0;
constexpr quint16 ZipDeflated = 8;

// One file's data as zip packed it: how, and what it checks against. It depends on the
// file's bytes alone (not on its name or times), so the prepared-file cache keeps it in
// place of the prepared file and an archive can be assembled from it without zip.
struct ZipStream {
    quint16 versionNeeded = 0;
    quint16 flags = 0;
    quint16 method = 0;
    quint16 internalAttributes = 0; // zip's text-or-binary guess
    quint32 crc32 = 0;
    quint32 compressedSize = 0;
    quint32 size = 0;

    bool operator==(const ZipStream&) const = default;
};

// The one entry of an archive zip wrote for a single file: its stream, where the stream's
// bytes lie, and the header and directory record zip wrote for it.
struct LiftedZipEntry {
    ZipStream stream;
    QByteArray name;
    QByteArray localHeader; // the data starts right after it
    QByteArray centralRecord;
};

// Reads the single entry of `archive` as zip writes it to a file (sizes before the data, no
// encryption, no ZIP64, stored or deflated). False, with the reason, for anything else.
bool liftZipEntry(const QString& archive, LiftedZipEntry& entry, QString* error = nullptr);

QJsonObject zipStreamJson(const ZipStream& stream);
// Nothing when the object is not a whole record of a stream.
std::optional<ZipStream> zipStreamFromJson(const QJsonObject& json);

} // namespace tarvo
