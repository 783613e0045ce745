/*
 * Gives the fuzz targets their input as a file on disk or as text.
 */
#include "support/input_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace tarvo::fuzz
{

QString writeInputFile(const std::uint8_t* data, std::size_t size, const QString& name)
{
    // Static, so the folder outlives the call and later inputs of the same name overwrite the
    // earlier file, while another name lies beside it.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size) ||
        !file.flush())
        std::abort(); // the harness itself failed: no input may pass unread
    return path;
}

QString inputText(const std::uint8_t* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace tarvo::fuzz
