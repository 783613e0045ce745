// The rotation's manifest and the replacement's journal, read back from a folder whatever it
// holds: nothing read names a file outside its folder, and what is read writes back to bytes
// that read the same.
#include "jobs/rotation/chain/replacement_journal.h"
#include "jobs/rotation/chain/rotation_manifest.h"

#include <cstdlib>

// Hands the same bytes to both parsers in turn. A parse that refuses them skips its block and is
// no failure, while a broken rule ends the process through abort.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<tarvo::RotationManifest> manifest =
            tarvo::parseRotationManifest(bytes)) {
        // Played and kept files are held to one rule: a plain name and a size that is not
        // negative, so zero passes.
        for (const auto& files : {manifest->files, manifest->kept}) {
            for (const tarvo::RotationManifest::File& file : files) {
                if (!tarvo::isPlainFileName(file.name) || file.size < 0)
                    std::abort();
            }
        }
        // The input itself is not compared, since it may be laid out otherwise than the writer
        // does it. The first writing must parse and come out byte for byte the same when written
        // again.
        const QByteArray written = tarvo::rotationManifestBytes(*manifest);
        const std::optional<tarvo::RotationManifest> again = tarvo::parseRotationManifest(written);
        if (!again || tarvo::rotationManifestBytes(*again) != written)
            std::abort();
    }
    if (const std::optional<tarvo::ReplacementJournal> journal =
            tarvo::parseReplacementJournal(bytes)) {
        // The name in keptAs is checked under Keep alone; with another disposal it may hold
        // anything here.
        for (const tarvo::ReplacementJournal::Move& move : journal->moves) {
            if (!tarvo::isPlainFileName(move.name) ||
                (move.disposal == tarvo::ReplacementJournal::Disposal::Keep &&
                 !tarvo::isPlainFileName(move.keptAs)))
                std::abort();
        }
        for (const QString& name : journal->remove) {
            if (!tarvo::isPlainFileName(name))
                std::abort();
        }
        const QByteArray written = tarvo::replacementJournalBytes(*journal);
        const std::optional<tarvo::ReplacementJournal> again =
            tarvo::parseReplacementJournal(written);
        if (!again || tarvo::replacementJournalBytes(*again) != written)
            std::abort();
    }
    return 0;
}
