#include "jobs/rotation/zip/zip_assembly.h"

#include "jobs/engine/per_input_runner.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/engine/tool_steps.h"
#include "jobs/rotation/rotation_parts.h"
#include "jobs/rotation/zip/zip_headers.h"
#include "services/file_io.h"
#include "services/media_probe.h"
#include "services/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThreadPool>
#include <QtConcurrent>
#include <fcntl.h>
#include <numeric>
#include <unistd.h>
#include <zlib.h>

namespace tarvo
{

namespace
{

// Past 2 GiB the archive may need ZIP64, which zip alone then writes (as the joining).
constexpr qint64 AssembledAtMost = qint64(2) << 30;

// One file of the archive and where its stream comes from: kept in the cache under `key`,
// or zipped alone in this run into `alone`, whose data starts at `dataOffset`.
struct StreamFile {
    QString path;
    ZipFileStamp stamp;
    QByteArray key;
    ZipStream stream;
    QByteArray keptFacts; // the kept stream's facts as read, which its copy must carry
    QString alone;
    qint64 dataOffset = 0;
    bool ready = false;
};

// What marks a kept stream as this zip's: its whole self-description, the options it reads
// from the environment included. A stream of another zip is zipped again.
QString zipIdentity(JobContext& context)
{
    const ToolRun run =
        context.runner().run(QStringLiteral("zip"), {QStringLiteral("-v")}, NoRunOptions, 10000);
    if (!run.ok() || run.output.isEmpty())
        return {};
    const QByteArray said = run.output.toUtf8();
    return QString::fromLatin1(Sha256::of(said.constData(), said.size()).toHex());
}

// The file's CRC-32 and size match the stream's: the stream is of these very bytes.
bool streamOf(const QString& path, const ZipStream& stream)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || file.size() != stream.size)
        return false;
    uLong crc = crc32(0, nullptr, 0);
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 got; (got = file.read(chunk.data(), chunk.size())) != 0;) {
        if (got < 0)
            return false;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(got));
    }
    return crc == stream.crc32;
}

// The stream kept for the file's entry, when it is this zip's and of the file's bytes.
bool takeKept(PreparedCache& cache, StreamFile& file, const QString& zip)
{
    const std::optional<QByteArray> facts = cache.packedFacts(file.key);
    if (!facts)
        return false;
    const QJsonObject json = QJsonDocument::fromJson(*facts).object();
    if (json.value(QStringLiteral("zip")).toString() != zip)
        return false;
    const std::optional<ZipStream> stream =
        zipStreamFromJson(json.value(QStringLiteral("stream")).toObject());
    if (!stream || !streamOf(file.path, *stream))
        return false;
    file.stream = *stream;
    file.keptFacts = *facts;
    return true;
}

// Zips the file alone, with the arguments of the whole archive's run, and lifts its stream:
// only when zip wrote the headers the assembly writes (its version and the locale decide
// them) may the assembly stand for a zip run.
bool zipAlone(JobContext& context, StreamFile& file, const QString& archive)
{
    JobContext packing = context;
    packing.setTimeBoundMs(toolTimeBoundMs(ToolWork{-1, qint64(QFileInfo(file.path).size())}));
    JobReport ignored; // on any trouble the whole archive is zipped as without the cache
    if (!runStep(packing, ignored, file.path,
                 ToolStep{Tool::Zip,
                          {QStringLiteral("-1"), QStringLiteral("-D"), QStringLiteral("-j"),
                           archive, file.path},
                          RotationPackStep}))
        return false;
    LiftedZipEntry lifted;
    if (!liftZipEntry(archive, lifted) || !zipWroteAsBuilt(lifted, file.stamp) ||
        lifted.name != QFile::encodeName(QFileInfo(file.path).fileName()))
        return false;
    file.stream = lifted.stream;
    file.alone = archive;
    file.dataOffset = lifted.localHeader.size();
    return true;
}

// Appends `length` bytes of `from` at `offset` to `to`.
bool appendRange(int to, const QString& from, qint64 offset, qint64 length)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    bool whole = true;
    while (whole && length > 0) {
        const ssize_t got =
            safeReadAt(in, chunk.data(), size_t(std::min<qint64>(length, chunk.size())), offset);
        whole = got > 0 && fullWrite(to, chunk.constData(), size_t(got));
        offset += got;
        length -= got;
    }
    ::close(in);
    return whole;
}

bool assemble(const QList<StreamFile>& files, const QString& packed, PreparedCache& cache)
{
    // Made as zip makes its archive (fopen: every right the umask leaves).
    const int out = ::open(QFile::encodeName(packed).constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0)
        return false;
    QByteArray directory;
    qint64 offset = 0;
    bool whole = true;
    for (const StreamFile& file : files) {
        const QByteArray name = QFile::encodeName(QFileInfo(file.path).fileName());
        const QByteArray header = zipLocalHeader(name, file.stamp, file.stream);
        directory += zipCentralRecord(name, file.stamp, file.stream, quint32(offset));
        whole = fullWrite(out, header.constData(), size_t(header.size())) &&
                (file.key.isEmpty()
                     ? appendRange(out, file.alone, file.dataOffset, file.stream.compressedSize)
                     : cache.appendPacked(file.key, file.keptFacts, out));
        offset += header.size() + file.stream.compressedSize;
        // A kept stream is as long as its record says, or it is not the one recorded.
        if (!whole || ::lseek(out, 0, SEEK_CUR) != off_t(offset)) {
            whole = false;
            break;
        }
    }
    if (whole) {
        directory +=
            zipEndRecord(quint16(files.size()), quint32(directory.size()), quint32(offset));
        whole = fullWrite(out, directory.constData(), size_t(directory.size()));
    }
    whole = ::close(out) == 0 && whole;
    if (!whole)
        QFile::remove(packed);
    return whole;
}

} // namespace

bool packFromStreams(const QStringList& files, const QList<QByteArray>& keys, const QString& packed,
                     const QString& work, JobContext& context)
{
    PreparedCache* const cache = context.cache();
    if (!cache || !cache->enabled() || files.isEmpty() || files.size() != keys.size() ||
        files.size() >= 0xFFFF)
        return false;
    const QString zip = zipIdentity(context);
    if (zip.isEmpty())
        return false;
    // Every stamp before any file is read: zip records a file's access time before it
    // reads the file.
    QList<StreamFile> streams;
    for (int k = 0; k < files.size(); ++k) {
        const std::optional<ZipFileStamp> stamp = zipFileStamp(files.at(k));
        if (!stamp)
            return false;
        StreamFile file;
        file.path = files.at(k);
        file.stamp = *stamp;
        file.key = keys.at(k);
        streams.append(file);
    }
    if (!QDir(work).removeRecursively() || !QDir().mkpath(work))
        return false;
    // Each entry's stream once, however many positions it holds; a file without an
    // entry (the playlist) zipped alone.
    QList<int> firsts;
    for (int k = 0; k < streams.size(); ++k) {
        const bool seen = !streams.at(k).key.isEmpty() &&
                          std::any_of(firsts.cbegin(), firsts.cend(), [&](int first) {
                              return streams.at(first).key == streams.at(k).key;
                          });
        if (!seen)
            firsts << k;
    }
    StreamFile* const streamAt = streams.data(); // written from the workers, no detach there
    QThreadPool pool;
    pool.setMaxThreadCount(workerCount(context.workers()));
    QtConcurrent::blockingMap(&pool, firsts, [&](int first) {
        StreamFile& file = streamAt[first];
        if (!file.key.isEmpty() && takeKept(*cache, file, zip)) {
            file.ready = true;
            return;
        }
        const QString alone = work + QString::number(first) + QStringLiteral(".zip");
        if (context.cancelled() || !zipAlone(context, file, alone))
            return;
        file.ready = true;
        if (file.key.isEmpty())
            return;
        cache->storePacked(
            file.key, alone, file.dataOffset, file.stream.compressedSize,
            PackedForm{file.stream.method == ZipDeflated, file.stream.crc32, file.stream.size},
            QJsonDocument(QJsonObject{{QStringLiteral("zip"), zip},
                                      {QStringLiteral("stream"), zipStreamJson(file.stream)}})
                .toJson(QJsonDocument::Compact));
    });
    // The other positions of an entry take its first position's stream, from the same place.
    for (StreamFile& file : streams) {
        const auto first = std::find_if(streams.cbegin(), streams.cend(), [&](const StreamFile& f) {
            return f.ready && !file.key.isEmpty() && f.key == file.key;
        });
        if (!file.ready && first != streams.cend()) {
            file.stream = first->stream;
            file.keptFacts = first->keptFacts;
            file.alone = first->alone;
            file.dataOffset = first->dataOffset;
            file.ready = true;
        }
    }
    qint64 total = 0;
    bool usable = true;
    for (StreamFile& file : streams) {
        if (!file.ready || QFileInfo(file.path).size() != file.stream.size) {
            usable = false;
            break;
        }
        // Zipped here, it is taken from here: the cache may have turned off while keeping it.
        if (!file.alone.isEmpty())
            file.key.clear();
        total += 2 * (46 + 28 + QFile::encodeName(QFileInfo(file.path).fileName()).size()) +
                 file.stream.compressedSize;
    }
    const bool assembled = usable && total < AssembledAtMost && !context.cancelled() &&
                           assemble(streams, packed, *cache);
    QDir(work).removeRecursively();
    return assembled;
}

} // namespace tarvo
