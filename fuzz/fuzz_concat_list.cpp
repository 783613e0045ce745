// A concat list line, read back as ffmpeg reads it, names the path it was written for and
// nothing else; a path no line can carry is refused instead of written.
#include "jobs/common/concat_list.h"
#include "support/concat_reading.h"
#include "support/input_file.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = tarvo::fuzz::inputText(data, size);
    const QString list = tarvo::fuzz::writeInputFile(nullptr, 0, QStringLiteral("concat.txt"));
    const bool written = tarvo::writeConcatList(list, {path, path});
    const bool carried = !path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')) &&
                         !path.contains(QChar(0));
    if (written != carried)
        std::abort();
    if (!carried)
        return 0;
    const QByteArray bytes = path.toUtf8();
    if (tarvo::fuzz::concatListFiles(tarvo::concatList({path, path})) !=
        QByteArrayList{bytes, bytes})
        std::abort();
    return 0;
}
