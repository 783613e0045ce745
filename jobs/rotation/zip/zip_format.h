#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace tarvo
{

// The records of a zip archive that the listing check, the stream lifter and the assembler
// all read or write: their signatures and fixed sizes, and little-endian fields read from
// bytes already checked to be long enough.

inline const QByteArray ZipLocalSignature("PK\x03\x04", 4);
inline const QByteArray ZipCentralSignature("PK\x01\x02", 4);
inline const QByteArray ZipEndSignature("PK\x05\x06", 4);
inline const QByteArray Zip64LocatorSignature("PK\x06\x07", 4);
inline const QByteArray Zip64EndSignature("PK\x06\x06", 4);
constexpr qint64 ZipLocalSize = 30;
constexpr qint64 ZipCentralSize = 46;
constexpr qint64 ZipEndSize = 22;
// A 32-bit size or offset, or a 16-bit count, set to all ones: the real value is in the
// ZIP64 records.
constexpr quint32 Zip64Mark = 0xFFFFFFFF;
constexpr quint16 Zip64CountMark = 0xFFFF;

// Says why an archive was refused, when asked; always false.
inline bool zipRefused(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

inline quint16 zipRead16(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

inline quint32 zipRead32(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

inline quint64 zipRead64(const QByteArray& bytes, qint64 at)
{
    return qFromLittleEndian<quint64>(bytes.constData() + at);
}

} // namespace tarvo
