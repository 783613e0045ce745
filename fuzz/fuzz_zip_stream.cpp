// The one-entry archive reader on any bytes: lifting the stream of a file zip packed alone
// must refuse or give a stream that lies whole within the archive, never crash.
#include "jobs/rotation/zip/zip_headers.h"
#include "jobs/rotation/zip/zip_stream.h"
#include "support/input_file.h"

#include <QFileInfo>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString input = tarvo::fuzz::writeInputFile(data, size);
    tarvo::LiftedZipEntry entry;
    QString error;
    const bool lifted = tarvo::liftZipEntry(input, entry, &error);
    if (lifted != error.isEmpty())
        std::abort(); // a refusal always says why, a stream never does
    if (!lifted)
        return 0;
    // Header, stream, directory record and end record fill the archive exactly.
    if (entry.localHeader.size() + qint64(entry.stream.compressedSize) +
            entry.centralRecord.size() + 22 !=
        QFileInfo(input).size())
        std::abort();
    if (tarvo::zipStreamFromJson(tarvo::zipStreamJson(entry.stream)) != entry.stream)
        std::abort();
    // Comparing with the headers the assembly would write reads every field it lifted.
    tarvo::zipWroteAsBuilt(entry, tarvo::ZipFileStamp{});
    return 0;
}
