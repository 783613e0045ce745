/*
 * Carries out a rotation's swap on the drive and keeps a JSON journal of it, so that a later run
 * can tell what an interrupted one left to do. Files travel between three places: the rotation's
 * folder, "new/" and "previous/" inside the staging folder. A journal still in the swapping state
 * leads to rollBackMoves, one marked swapped to disposePrevious. Both work from the files they
 * find rather than from a record of progress, so they can be run again after being cut short.
 * Names read from a journal must be plain file names before they are joined to a path.
 */
#include "jobs/rotation/chain/replacement_journal.h"

#include "jobs/engine/staged_output.h"
#include "jobs/rotation/chain/rotation_manifest.h"
#include "services/file_io.h"
#include "services/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvo
{

namespace
{

const QString Format = QStringLiteral("tarvo-rotation-journal-1");
const QString JournalName = QStringLiteral("journal.json");
constexpr qint64 MostBytes = 16 * 1024 * 1024;

// The journal stores these words, not the enum's numbers, so reordering the enum does no harm.
// Changing a word makes journals already written with it unreadable.
const QList<std::pair<ReplacementJournal::Move::Kind, QString>> KindNames{
    {ReplacementJournal::Move::Kind::Old, QStringLiteral("old")},
    {ReplacementJournal::Move::Kind::Replaced, QStringLiteral("replaced")},
    {ReplacementJournal::Move::Kind::New, QStringLiteral("new")}};
const QList<std::pair<ReplacementJournal::Disposal, QString>> DisposalNames{
    {ReplacementJournal::Disposal::Remove, QStringLiteral("remove")},
    {ReplacementJournal::Disposal::Keep, QStringLiteral("keep")},
    {ReplacementJournal::Disposal::Aside, QStringLiteral("aside")}};

// Gives an empty string for a value without a row in the table. valueOf finds no such word when
// the journal is read back, so a new enum value needs its row here.
template <typename Value> QString nameOf(const QList<std::pair<Value, QString>>& names, Value value)
{
    for (const auto& [known, name] : names) {
        if (known == value)
            return name;
    }
    return {};
}

// Leaves `value` as it was when the word is unknown; the false result then makes readMove refuse
// the entry.
template <typename Value>
bool valueOf(const QList<std::pair<Value, QString>>& names, const QString& name, Value& value)
{
    for (const auto& [known, text] : names) {
        if (text == name) {
            value = known;
            return true;
        }
    }
    return false;
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// `staging` must come without a trailing slash: "/m/.tarvo-rotation-x" gives "/m", but with a
// slash at the end QFileInfo would give the staging folder itself.
QString folderOf(const QString& staging)
{
    return QFileInfo(staging).absolutePath();
}

QString inFolder(const QString& staging, const QString& name)
{
    return joinPath(folderOf(staging), name);
}

QString inNew(const QString& staging, const QString& name)
{
    return staging + QStringLiteral("/new/") + name;
}

QString inPrevious(const QString& staging, const QString& name)
{
    return staging + QStringLiteral("/previous/") + name;
}

// lstat does not follow links, so a link whose target is gone still counts as a name in use.
bool present(const QString& path)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0;
}

// The new file of the move, by the inode and size it had when the journal was written.
bool isNewFile(const QString& path, const ReplacementJournal::Move& move)
{
    struct stat info;
    return ::lstat(encoded(path).constData(), &info) == 0 && quint64(info.st_ino) == move.inode &&
           qint64(info.st_size) == move.size;
}

// Both names must exist, since an exchange has nothing to swap otherwise. Returns 0 or the errno.
int exchangeNames(const QString& a, const QString& b)
{
    return ::renameat2(AT_FDCWD, encoded(a).constData(), AT_FDCWD, encoded(b).constData(),
                       RENAME_EXCHANGE) == 0
               ? 0
               : errno;
}

// The errors that mean the kernel or the drive lacks the renameat2 flag asked for, as opposed to a
// move that failed. Used for RENAME_EXCHANGE and RENAME_NOREPLACE alike, and answered with a
// plainer way to do the same.
bool exchangeUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

int claim(const QString& from, const QString& to)
{
    return claimFreeName(encoded(from), encoded(to));
}

// Moves the folder `from` to `wanted`, or the next free name; the path it took.
QString moveFolderAside(const QString& from, const QString& wanted, QString* error)
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        const QString target = numberedName(wanted, attempt);
        if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(target).constData(),
                        RENAME_NOREPLACE) == 0)
            return target;
        // Saved at once, because the calls below overwrite errno.
        int code = errno;
        // Without RENAME_NOREPLACE (FAT): an empty folder of our own claims the name, and
        // rename(2) replaces only such a one.
        if (exchangeUnsupported(code)) {
            if (::mkdir(encoded(target).constData(), 0777) == 0) {
                if (::rename(encoded(from).constData(), encoded(target).constData()) == 0)
                    return target;
                // Taken before rmdir, which may set errno itself. ENOTEMPTY here means something
                // was put into the claimed folder before the rename, and the next name is tried.
                code = errno;
                ::rmdir(encoded(target).constData());
            } else {
                code = errno;
            }
        }
        // A taken name leads to the next attempt; any other error would meet the next name too, so
        // the search ends.
        if (code != EEXIST && code != ENOTEMPTY) {
            *error = QStringLiteral("не удалось перенести прошлую ротацию в папку %1: %2")
                         .arg(target, systemErrorText(code));
            return {};
        }
    }
    *error = QStringLiteral("нет свободного имени для папки %1").arg(wanted);
    return {};
}

QJsonObject moveJson(const ReplacementJournal::Move& move)
{
    // The inode is written as text because a JSON number is read as a double, which is exact only
    // up to 2^53, while an inode may use all 64 bits.
    return QJsonObject{{QStringLiteral("name"), move.name},
                       {QStringLiteral("kind"), nameOf(KindNames, move.kind)},
                       {QStringLiteral("inode"), QString::number(move.inode)},
                       {QStringLiteral("size"), double(move.size)},
                       {QStringLiteral("disposal"), nameOf(DisposalNames, move.disposal)},
                       {QStringLiteral("keptAs"), move.keptAs}};
}

bool readMove(const QJsonObject& object, ReplacementJournal::Move& move)
{
    move.name = object.value(QStringLiteral("name")).toString();
    move.keptAs = object.value(QStringLiteral("keptAs")).toString();
    bool number = false;
    move.inode = object.value(QStringLiteral("inode")).toString().toULongLong(&number);
    // A missing or non-numeric size becomes -2, which the range check below refuses, while -1
    // stays valid. The check is written as a negation so that NaN fails it too. The upper bound,
    // 9e15, lies just under 2^53 (about 9.007e15), so whole sizes below it are exact in a double.
    const double size = object.value(QStringLiteral("size")).toDouble(-2);
    // Whole bytes a file system can hold (or -1, not known), checked before the conversion:
    // a journal's figure out of range must not be converted at all.
    if (!(size >= -1 && size < 9e15) || size != std::floor(size))
        return false;
    move.size = qint64(size);
    // `number` is false for a missing or malformed inode. keptAs has to be a plain name only for
    // Keep, the one disposal that uses it as a path.
    return isPlainFileName(move.name) && number &&
           valueOf(KindNames, object.value(QStringLiteral("kind")).toString(), move.kind) &&
           valueOf(DisposalNames, object.value(QStringLiteral("disposal")).toString(),
                   move.disposal) &&
           (move.disposal != ReplacementJournal::Disposal::Keep || isPlainFileName(move.keptAs));
}

} // namespace

QByteArray replacementJournalBytes(const ReplacementJournal& journal)
{
    QJsonArray moves;
    for (const ReplacementJournal::Move& move : journal.moves)
        moves.append(moveJson(move));
    return QJsonDocument(
               QJsonObject{
                   {QStringLiteral("format"), Format},
                   {QStringLiteral("state"), journal.state == ReplacementJournal::State::Swapped
                                                 ? QStringLiteral("swapped")
                                                 : QStringLiteral("swapping")},
                   {QStringLiteral("moves"), moves},
                   {QStringLiteral("aside"), journal.aside},
                   {QStringLiteral("remove"), QJsonArray::fromStringList(journal.remove)}})
        .toJson(QJsonDocument::Indented);
}

std::optional<ReplacementJournal> parseReplacementJournal(const QByteArray& bytes)
{
    const std::optional<QJsonObject> read = formattedJsonObject(bytes, Format);
    if (!read)
        return std::nullopt;
    const QJsonObject& object = *read;
    ReplacementJournal journal;
    const QString state = object.value(QStringLiteral("state")).toString();
    if (state == QLatin1String("swapped"))
        journal.state = ReplacementJournal::State::Swapped;
    else if (state != QLatin1String("swapping"))
        return std::nullopt;
    // One bad entry refuses the whole journal: acting on part of the list would leave the other
    // files of the swap where they are without a word.
    for (const QJsonValue& item : object.value(QStringLiteral("moves")).toArray()) {
        ReplacementJournal::Move move;
        if (!item.isObject() || !readMove(item.toObject(), move))
            return std::nullopt;
        journal.moves << move;
    }
    journal.aside = object.value(QStringLiteral("aside")).toString();
    // Empty is allowed and makes disposePrevious fall back to its own folder name.
    if (!journal.aside.isEmpty() && !isPlainFileName(journal.aside))
        return std::nullopt;
    for (const QJsonValue& item : object.value(QStringLiteral("remove")).toArray()) {
        if (!isPlainFileName(item.toString()))
            return std::nullopt;
        journal.remove << item.toString();
    }
    return journal;
}

bool writeReplacementJournal(const QString& staging, const ReplacementJournal& journal,
                             QString* error)
{
    // The journal already in place stays whole until commit, so a run killed while the state is
    // being rewritten leaves either the old journal or the new one, not a mixture.
    QSaveFile file(joinPath(staging, JournalName));
    const QByteArray bytes = replacementJournalBytes(journal);
    // QSaveFile flushes the file to the drive before its rename; the folder's entry after.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("не удалось записать журнал замены в %1: %2")
                     .arg(staging, file.errorString());
        return false;
    }
    // Flushes the rename itself. The journal is already in place here, so a folder that cannot be
    // opened does not turn the write into a failure.
    const int folder = ::open(encoded(staging).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

std::optional<ReplacementJournal> readReplacementJournal(const QString& staging)
{
    QFile file(joinPath(staging, JournalName));
    // A journal of exactly 16 MiB is still read, a larger one is not. The caller gets the same
    // empty result for a missing, oversized or malformed journal.
    if (!file.open(QIODevice::ReadOnly) || file.size() > MostBytes)
        return std::nullopt;
    return parseReplacementJournal(file.readAll());
}

// For "003.mp3" and staging "/m/.tarvo-rotation-x", `placed` is "/m/003.mp3", and `fresh` and
// `aside` are the same name under "new/" and "previous/" of the staging folder. An error can leave
// a replaced file exchanged but not yet set aside, a state rollBackMoves recognizes.
int makeMove(const QString& staging, const ReplacementJournal::Move& move, bool exchange)
{
    const QString placed = inFolder(staging, move.name);
    const QString fresh = inNew(staging, move.name);
    const QString aside = inPrevious(staging, move.name);
    switch (move.kind) {
    case ReplacementJournal::Move::Kind::Old:
        return claim(placed, aside);
    case ReplacementJournal::Move::Kind::New:
        return claim(fresh, placed);
    case ReplacementJournal::Move::Kind::Replaced:
        break;
    }
    // EINVAL stands in for "not supported" when no exchange is wanted, which leads to the two
    // renames below.
    const int exchanged = exchange ? exchangeNames(fresh, placed) : EINVAL;
    if (exchanged == 0)
        return claim(fresh, aside); // "new/" now holds the previous file
    // A real failure of the exchange has moved nothing, so it is returned without trying the
    // renames.
    if (!exchangeUnsupported(exchanged))
        return exchanged;
    if (const int moved = claim(placed, aside))
        return moved;
    // The previous file is already aside and its name is empty, so it is put back before
    // reporting. The error returned is the one that stopped the new file, not that of the way
    // back.
    if (const int placedNew = claim(fresh, placed)) {
        claim(aside, placed);
        return placedNew;
    }
    return 0;
}

// Which of the three paths exist tells how far each move got; moves not made, or already undone,
// count as put back. A name that fails is noted and the rest are still tried.
QStringList rollBackMoves(const QString& staging, const ReplacementJournal& journal)
{
    QStringList stuck;
    for (auto move = journal.moves.crbegin(); move != journal.moves.crend(); ++move) {
        const QString placed = inFolder(staging, move->name);
        const QString fresh = inNew(staging, move->name);
        const QString aside = inPrevious(staging, move->name);
        bool back = true;
        switch (move->kind) {
        // Nothing in "previous/" means the file was not moved or is already back.
        case ReplacementJournal::Move::Kind::Old:
            back = !present(aside) || claim(aside, placed) == 0;
            break;
        // The name was free when the journal was written: a file there now is the new one
        // (inode numbers are not asked: a FUSE drive may give a renamed file a new one).
        case ReplacementJournal::Move::Kind::New:
            // A file still in "new/" was not placed, and with neither file there is nothing to
            // undo. Only a file in the folder and none in "new/" has to go back.
            back = present(fresh) || !present(placed) || claim(placed, fresh) == 0;
            break;
        case ReplacementJournal::Move::Kind::Replaced:
            if (present(aside)) {
                // With the old file aside and "new/" empty, the file in the folder is the new one
                // and must free the name first. If "new/" still has its file, the swap stopped
                // between the two renames and the name is normally free.
                if (present(placed) && !present(fresh))
                    claim(placed, fresh);
                // Does not replace a file, so if the name is still occupied the old file stays in
                // "previous/" and the name is reported as stuck.
                back = claim(aside, placed) == 0;
            } else if (present(fresh) && isNewFile(placed, *move)) {
                // Exchanged, not yet moved aside (only drives with lasting inode numbers
                // exchange): exchanged back.
                back = exchangeNames(fresh, placed) == 0;
            }
            break;
        }
        if (!back)
            stuck << move->name;
    }
    return stuck;
}

// `error` must point to a string that is empty at the start, as only the first failure is written.
// Files already dealt with are skipped, which lets a later run finish the work.
QString disposePrevious(const QString& staging, const ReplacementJournal& journal, QString* error)
{
    for (const ReplacementJournal::Move& move : journal.moves) {
        const QString aside = inPrevious(staging, move.name);
        if (move.kind == ReplacementJournal::Move::Kind::New || !present(aside))
            continue;
        // Stays 0 for Aside: such a file is left in "previous/" on purpose and travels with the
        // folder at the end.
        int code = 0;
        if (move.disposal == ReplacementJournal::Disposal::Keep)
            // Over the one kept before, which is ours: rename(2) replaces it in one step.
            code = ::rename(encoded(aside).constData(),
                            encoded(inFolder(staging, move.keptAs)).constData()) == 0
                       ? 0
                       : errno;
        else if (move.disposal == ReplacementJournal::Disposal::Remove)
            code = ::unlink(encoded(aside).constData()) == 0 ? 0 : errno;
        if (code != 0 && error->isEmpty())
            *error = QStringLiteral("не удалось убрать прошлую ротацию (%1): %2")
                         .arg(move.name, systemErrorText(code));
    }
    // Runs after the kept files got their names, so `remove` must not list a move's keptAs, or the
    // file just kept would be deleted. A name already gone is no error.
    for (const QString& name : journal.remove)
        ::unlink(encoded(inFolder(staging, name)).constData());
    const QString previous = staging + QStringLiteral("/previous");
    // rmdir is the test for leftovers: it succeeds on an empty folder, and ENOTEMPTY means files
    // set aside, or ones that could not be kept or removed, are still inside. errno is read only
    // after rmdir has failed.
    if (!present(previous) || ::rmdir(encoded(previous).constData()) == 0 || errno != ENOTEMPTY)
        return {};
    QString moveError;
    const QString moved = moveFolderAside(previous,
                                          inFolder(staging, journal.aside.isEmpty()
                                                                ? QStringLiteral("прошлая ротация")
                                                                : journal.aside),
                                          &moveError);
    // An earlier failure from the loop above keeps its place in `error`.
    if (moved.isEmpty() && error->isEmpty())
        *error = moveError;
    return moved;
}

} // namespace tarvo
