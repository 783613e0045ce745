/*
 * Puts a finished rotation into its output folder as one step that can be undone. The order is
 * `begin`, then `place` for each file, then `commit`; `unchanged` can be asked after `begin`.
 * Files gather in a staging folder inside the output folder, and `commit` looks at the folder
 * again, plans the moves, writes manifest and journal, swaps, and disposes of the previous
 * rotation. Until the swap is complete a failure puts things back, and after it the new rotation
 * stays. An object destroyed without a commit rolls back.
 */
#include "jobs/rotation/chain/rotation_replacement.h"

#include "jobs/engine/delivery.h"
#include "jobs/engine/staged_output.h"
#include "services/file_io.h"
#include "services/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

// Guards `g_hook`, which is shared by all replacements in the process.
QMutex g_hookMutex;
ReplacementHook g_hook;

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// -1 when the entry cannot be looked at. Unlike a check for regular files, it gives a size for any
// kind of entry.
qint64 sizeOf(const QString& path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

} // namespace

void setReplacementHook(ReplacementHook hook)
{
    const QMutexLocker locker(&g_hookMutex);
    g_hook = std::move(hook);
}

RotationReplacement::RotationReplacement(Setup setup) : m_setup(std::move(setup))
{
    // Made absolute once, so a later change of the working directory cannot redirect the moves.
    m_setup.folder = QFileInfo(m_setup.folder).absoluteFilePath();
}

RotationReplacement::~RotationReplacement()
{
    // After `vanish` the staging folder must stay as a killed process would leave it, so nothing
    // is rolled back, but the lock is still let go.
    if (!m_committed && !m_vanished)
        rollBack();
    releaseStaging();
}

void RotationReplacement::releaseStaging()
{
    // Closing the descriptor drops the `flock` taken in `makeStaging`. Setting -1 makes a second
    // call harmless, which the destructor relies on after `rollBack`.
    if (m_stagingLock >= 0)
        ::close(m_stagingLock);
    m_stagingLock = -1;
}

// The hook is copied under the mutex and called outside it, so it may itself call
// `setReplacementHook` without a deadlock. 0 means go on, `ReplacementVanishes` stands for a
// killed process, and other values are mostly used as error numbers.
int RotationReplacement::hook(ReplacementStep step, const QString& name)
{
    ReplacementHook hook;
    {
        const QMutexLocker locker(&g_hookMutex);
        hook = g_hook;
    }
    return hook ? hook(step, name) : 0;
}

bool RotationReplacement::vanish(QString* error)
{
    // As a process killed here: nothing put back, nothing removed, the locks let go.
    m_vanished = true;
    releaseStaging();
    *error = QStringLiteral("замена прервана");
    return false;
}

bool RotationReplacement::begin(QString* error)
{
    // Comes before the search, so that files an interrupted run had moved are back in place when
    // the folder is judged.
    recoverRotationFolder(m_setup.folder);
    {
        const FolderLock lock(m_setup.folder);
        // An early answer, before the rotation is built. The lock ends with this block, so
        // `commit` searches again.
        m_inPlace =
            findRotationInPlace(m_setup.folder, m_setup.form, m_setup.base, m_setup.entries);
    }
    *error =
        rotationInPlaceProblem(m_setup.folder, m_inPlace, m_setup.form, m_setup.base, m_setup.use);
    return error->isEmpty();
}

bool RotationReplacement::makeStaging(QString* error)
{
    // `place` calls this each time; from the second call on the folder is already there.
    if (!m_staging.isEmpty())
        return true;
    // Made only once something is to be placed: a run that finds nothing changed leaves the
    // folder as it was, its time stamp included.
    QByteArray pattern =
        encoded(joinPath(m_setup.folder, StagingFolderPrefix + QStringLiteral("XXXXXX")));
    // `mkdtemp` writes the chosen name over the X's in `pattern`, so `pattern` holds the real path
    // afterwards.
    if (!::mkdtemp(pattern.data())) {
        *error = QStringLiteral("не удалось создать папку в %1: %2")
                     .arg(m_setup.folder, systemErrorText(errno));
        return false;
    }
    m_staging = QFile::decodeName(pattern);
    // Held while this run lives: the next run's sweep leaves a held folder alone.
    m_stagingLock = openFolder(m_staging);
    // The result is not looked at: a drive that cannot lock goes without.
    if (m_stagingLock >= 0)
        ::flock(m_stagingLock, LOCK_EX | LOCK_NB);
    if (::mkdir(encoded(m_staging + QStringLiteral("/new")).constData(), 0700) != 0 ||
        ::mkdir(encoded(m_staging + QStringLiteral("/previous")).constData(), 0777) != 0) {
        *error = QStringLiteral("не удалось создать папку в %1: %2")
                     .arg(m_staging, systemErrorText(errno));
        // Removes the half-made folder and clears `m_staging`, so a later call starts afresh.
        rollBack();
        return false;
    }
    return true;
}

// Needs `begin` first, which fills `m_inPlace`. An equal source is not enough: each file the
// manifest names must also be in `own`, so one deleted or resized file makes the rotation count as
// changed.
bool RotationReplacement::unchanged(const QJsonObject& source) const
{
    const std::optional<RotationManifest>& manifest = m_inPlace.manifest;
    if (!manifest || manifest->source.isEmpty() || manifest->source != source)
        return false;
    const QSet<QString> own(m_inPlace.own.cbegin(), m_inPlace.own.cend());
    return std::all_of(manifest->files.cbegin(), manifest->files.cend(),
                       [&](const RotationManifest::File& file) { return own.contains(file.name); });
}

bool RotationReplacement::place(const QString& file, const QString& name, const JobContext& context,
                                QString* error)
{
    // The first call makes the staging folder. A false after `vanish` leaves `error` untouched.
    if (m_vanished || !makeStaging(error))
        return false;
    if (const int code = hook(ReplacementStep::Placed, name)) {
        if (code == ReplacementVanishes)
            return vanish(error);
        *error = QStringLiteral("не удалось записать %1: %2").arg(name, systemErrorText(code));
        return false;
    }
    if (deliverFile(file, m_staging + QStringLiteral("/new/") + name, Claim::NoReplace,
                    InputIdentities(), &context, error)
            .isEmpty())
        return false;
    // The order of calls is remembered: `planSwap` lists the new files in it.
    m_placed << name;
    return true;
}

// Settles the final names and lists the moves, filling `manifest.files`, `manifest.kept` and the
// journal. The output folder's own files are not touched yet; renames happen only inside the
// staging folder's "new".
bool RotationReplacement::planSwap(RotationManifest& manifest, ReplacementJournal& journal,
                                   QString* error)
{
    const QString fresh = m_staging + QStringLiteral("/new/");
    const QStringList present = entriesOf(m_setup.folder, QDir::AllEntries);
    const QSet<QString> taken(present.cbegin(), present.cend());
    // Names the new files may take over: those of the manifest's rotation and of an earlier
    // version's.
    QSet<QString> ours(m_inPlace.own.cbegin(), m_inPlace.own.cend());
    for (const QString& name : m_inPlace.legacy)
        ours.insert(name);
    const QStringList renamable = rotationFixedNames(m_setup.form, m_setup.base);

    QStringList finals;
    for (const QString& name : m_placed) {
        QString final = name;
        // A loose rotation's playlist or report whose name a file of the user's holds takes
        // the next free one, as it always did; anything else of the user's refuses.
        if (taken.contains(name) && !ours.contains(name)) {
            if (m_setup.form != RotationManifest::Form::Loose || !renamable.contains(name)) {
                *error = QStringLiteral("файл %1 уже есть в папке %2 и сделан не этой "
                                        "программой: он не заменяется")
                             .arg(name, m_setup.folder);
                return false;
            }
            // The candidate must be free in the folder and among the placed files, or two new
            // files could end up with one name.
            for (int attempt = 2; taken.contains(final) || m_placed.contains(final); ++attempt)
                final = QFileInfo(numberedName(fresh + name, attempt)).fileName();
            // Renamed in staging already, so the journal needs just one name for a new file, both
            // there and in the folder.
            if (::rename(encoded(fresh + name).constData(), encoded(fresh + final).constData()) !=
                0) {
                *error = QStringLiteral("не удалось дать файлу имя %1: %2")
                             .arg(final, systemErrorText(errno));
                return false;
            }
        }
        finals << final;
        // Measured after the rename. This is the size `findRotationInPlace` later compares to
        // decide whether the file is still ours.
        manifest.files << RotationManifest::File{final, sizeOf(fresh + final)};
    }

    // Outside `Replace`, everything previous goes aside. Under `Replace`, loose files with a
    // manifest are removed and those of an earlier version go aside; an archive's files are kept
    // under their marked names, except its manifest, which is removed.
    const auto disposalOf = [&](const QString& name) {
        if (m_setup.use != PreviousRotationUse::Replace)
            return ReplacementJournal::Disposal::Aside;
        const bool earlier = m_inPlace.legacy.contains(name);
        if (m_setup.form == RotationManifest::Form::Loose)
            return earlier ? ReplacementJournal::Disposal::Aside
                           : ReplacementJournal::Disposal::Remove;
        return isRotationManifestName(name) ? ReplacementJournal::Disposal::Remove
                                            : ReplacementJournal::Disposal::Keep;
    };
    QStringList keptNames;
    // With a and b in place and b and c placed, a is `Old`, b is `Replaced` and c is `New`. A
    // `New` move has nothing previous to dispose of and returns early.
    const auto moveOf = [&](const QString& name, bool placed) {
        ReplacementJournal::Move move;
        move.name = name;
        move.kind = !ours.contains(name) ? ReplacementJournal::Move::Kind::New
                    : placed             ? ReplacementJournal::Move::Kind::Replaced
                                         : ReplacementJournal::Move::Kind::Old;
        if (move.kind == ReplacementJournal::Move::Kind::New)
            return move;
        move.disposal = disposalOf(name);
        if (move.disposal == ReplacementJournal::Disposal::Keep) {
            move.keptAs = keptName(m_setup.base, name);
            keptNames << move.keptAs;
            // The size is read while the file still has its old name. The next run recognises the
            // kept file by it.
            manifest.kept << RotationManifest::File{move.keptAs,
                                                    sizeOf(joinPath(m_setup.folder, name))};
        }
        return move;
    };
    // The previous files out of the way first, then the new ones in play order, the
    // manifest last: it names what is in place.
    const QString manifestName = rotationManifestName(m_setup.form, m_setup.base);
    // Names that a new file takes over are left to the next loop as `Replaced`, and the manifest
    // to the last move; listing them here too would move them twice.
    for (const QString& name : m_inPlace.own + m_inPlace.legacy) {
        if (!finals.contains(name) && name != manifestName)
            journal.moves << moveOf(name, false);
    }
    for (const QString& name : finals)
        journal.moves << moveOf(name, true);
    journal.moves << moveOf(manifestName, true);
    // Files kept from the rotation before last go, unless their name is being used again: listing
    // that name would mark the newly kept file for removal.
    for (const QString& name : m_inPlace.kept) {
        if (!keptNames.contains(name))
            journal.remove << name;
    }
    journal.aside = previousRotationFolderName(m_setup.day);
    return true;
}

// Makes the journal's moves in order and undoes them when one fails. After `vanish` nothing is
// undone, which leaves the folder for recovery by the journal.
bool RotationReplacement::swap(const ReplacementJournal& journal, const JobContext& context,
                               QString* error)
{
    // Any other nonzero answer does not stop the swap; it only passes false to `makeMove` as its
    // last argument.
    const int exchange = hook(ReplacementStep::Exchange, QString());
    if (exchange == ReplacementVanishes)
        return vanish(error);
    for (const ReplacementJournal::Move& move : journal.moves) {
        // Cancelling is noticed before each move, so a cancel at the third one undoes the first
        // two.
        int code = context.cancelled() ? ECANCELED : hook(ReplacementStep::Move, move.name);
        if (code == ReplacementVanishes)
            return vanish(error);
        if (code == 0)
            code = makeMove(m_staging, move, exchange == 0);
        if (code == 0)
            continue;
        // Names that could not be put back are added to the error with the staging folder's path,
        // so the user can find the files.
        const QStringList stuck = rollBackMoves(m_staging, journal);
        // A cancel is not reported as a failed move.
        if (code != ECANCELED)
            *error = QStringLiteral("не удалось поставить %1 на место в папке %2: %3")
                         .arg(move.name, m_setup.folder, systemErrorText(code));
        if (!stuck.isEmpty())
            *error += QStringLiteral("; не вернулись на место (остались в %1): %2")
                          .arg(m_staging, stuck.join(QStringLiteral(", ")));
        return false;
    }
    return true;
}

bool RotationReplacement::commit(RotationManifest manifest, const JobContext& context,
                                 QString* error)
{
    // An empty `m_staging` means nothing was placed. These cases return false without setting
    // `error`.
    if (m_vanished || m_staging.isEmpty() || m_committed)
        return false;
    if (context.cancelled()) {
        rollBack();
        return false;
    }
    // Held until the function returns, so search, swap and disposal see one state of the folder.
    const FolderLock lock(m_setup.folder);
    // Found again: the folder may have changed while the rotation was built.
    m_inPlace = findRotationInPlace(m_setup.folder, m_setup.form, m_setup.base, m_setup.entries);
    *error =
        rotationInPlaceProblem(m_setup.folder, m_inPlace, m_setup.form, m_setup.base, m_setup.use);
    // Form, base and both file lists are set here whatever the caller passed; `loop` and `source`
    // are written as given.
    manifest.form = m_setup.form;
    manifest.base = m_setup.base;
    manifest.files.clear();
    manifest.kept.clear();
    ReplacementJournal journal;
    if (!error->isEmpty() || !planSwap(manifest, journal, error)) {
        rollBack();
        return false;
    }
    const QString fresh = m_staging + QStringLiteral("/new/");
    // Can be written only after `planSwap`, which settles names and sizes. `QSaveFile` puts the
    // file under its name on `commit`, so no half-written manifest appears there.
    QSaveFile written(fresh + rotationManifestName(m_setup.form, m_setup.base));
    const QByteArray bytes = rotationManifestBytes(manifest);
    if (!written.open(QIODevice::WriteOnly) || written.write(bytes) != bytes.size() ||
        !written.commit()) {
        *error = QStringLiteral("не удалось записать опись ротации в %1: %2")
                     .arg(m_staging, written.errorString());
        rollBack();
        return false;
    }
    // A rename within one file system keeps the inode, so inode and size can tell the new file
    // from a previous one of the same name. `Old` moves have no new file and are skipped.
    for (ReplacementJournal::Move& move : journal.moves) {
        struct stat info;
        if (move.kind != ReplacementJournal::Move::Kind::Old &&
            ::lstat(encoded(fresh + move.name).constData(), &info) == 0) {
            move.inode = quint64(info.st_ino);
            move.size = qint64(info.st_size);
        }
    }
    // Has to be written before the first move: a run killed during the swap leaves the journal as
    // the record of how to put files back.
    if (!writeReplacementJournal(m_staging, journal, error)) {
        rollBack();
        return false;
    }
    if (const int code = hook(ReplacementStep::Journal, QString())) {
        if (code == ReplacementVanishes)
            return vanish(error);
        *error = systemErrorText(code);
        rollBack();
        return false;
    }
    // `swap` has already undone its moves, so `rollBack` only clears the staging folder away;
    // `removeStaging` keeps one that still holds previous files.
    if (!swap(journal, context, error)) {
        if (!m_vanished)
            rollBack();
        return false;
    }
    // Every move made: from here a run that ends is carried forward, not back.
    if (const int folder = openFolder(m_setup.folder); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    journal.state = ReplacementJournal::State::Swapped;
    QString unsaved;
    // A failure to write is not reported, since the rotation is already in place.
    writeReplacementJournal(m_staging, journal, &unsaved);
    // Set before disposal, so that from here neither `rollBack` nor the destructor undoes
    // anything.
    m_committed = true;
    for (const RotationManifest::File& file : manifest.files)
        m_files << joinPath(m_setup.folder, file.name);
    error->clear();
    // True even when vanishing, because the new rotation is in place; the disposal is left to a
    // later run. Other codes have no effect at this step.
    if (hook(ReplacementStep::Dispose, QString()) == ReplacementVanishes) {
        m_vanished = true;
        releaseStaging();
        return true;
    }
    QString disposal;
    m_movedAside = disposePrevious(m_staging, journal, &disposal);
    // Counts what the user would call moved files, without the manifest: 100 numbered files, a
    // playlist and a manifest moved aside give 101.
    for (const ReplacementJournal::Move& move : journal.moves) {
        if (!m_movedAside.isEmpty() && move.disposal == ReplacementJournal::Disposal::Aside &&
            move.kind != ReplacementJournal::Move::Kind::New && !isRotationManifestName(move.name))
            ++m_movedAsideFiles;
    }
    removeStaging(m_staging);
    // The new rotation is in place; what is left of the previous one is said, not failed.
    if (!disposal.isEmpty())
        *error = disposal;
    // True can come with text in `error`, so callers should go by the return value and treat the
    // text as a remark.
    return true;
}

void RotationReplacement::rollBack()
{
    if (m_committed || m_vanished || m_staging.isEmpty())
        return;
    // Works on the staging folder only; moves already made must have been undone by `swap`. The
    // lock is let go last, so another run's sweep does not take the folder during removal.
    // Clearing `m_staging` makes a second call do nothing.
    removeStaging(m_staging);
    m_staging.clear();
    releaseStaging();
}

} // namespace tarvo
