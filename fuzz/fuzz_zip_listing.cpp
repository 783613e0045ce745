// The ZIP central directory reader on any bytes: listing an archive, and joining it after
// itself (every record read and its offset moved), must refuse or succeed, never crash.
#include "jobs/rotation/zip/zip_listing.h"
#include "support/input_file.h"

#include <QFile>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = tarvo::fuzz::writeInputFile(data, size);
    QByteArrayList names;
    QString error;
    const bool listed = tarvo::readZipEntryNames(input, names, &error);
    if (listed != error.isEmpty())
        std::abort(); // a refusal always says why, a listing never does

    const QString joined = tarvo::fuzz::writeInputFile(data, size, QStringLiteral("joined"));
    QString joinError;
    if (tarvo::appendZipArchives(joined, {input}, &joinError) && listed) {
        // The joined archive lists the entries twice, in order.
        QByteArrayList twice;
        if (!tarvo::readZipEntryNames(joined, twice) || twice != names + names)
            std::abort();
    }
    return 0;
}
