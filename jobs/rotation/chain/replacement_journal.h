#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarvo
{

// What a rotation's swap moves where, written into its staging folder before the first
// move: a run killed in the middle is rolled back (or, once every move was made, carried
// forward) by the next run into that folder.
//
// The staging folder "<folder>/.tarvo-rotation-XXXXXX/" holds the new rotation in "new/",
// the previous one's files in "previous/" while they are out of the way, and
// "journal.json".
struct ReplacementJournal {
    // What becomes of a previous file once the new rotation is in place.
    enum class Disposal { Remove, Keep, Aside };
    struct Move {
        enum class Kind {
            Old,      // the previous rotation's, not in the new one: folder -> previous/
            Replaced, // in both: the previous one to previous/, the new one in its place
            New,      // the new rotation's only: new/ -> folder
        };
        QString name;
        Kind kind = Kind::New;
        // The new file's (Replaced, New): tells an exchange made from one not begun.
        quint64 inode = 0;
        qint64 size = -1;
        Disposal disposal = Disposal::Remove; // Old, Replaced
        QString keptAs;                       // Keep: its name beside the new rotation
    };
    // Swapping: a run that ends now is rolled back. Swapped: every move was made, and only
    // the previous rotation's disposal is left.
    enum class State { Swapping, Swapped };

    State state = State::Swapping;
    QList<Move> moves;
    QString aside;      // Aside: the folder they go to ("прошлая ротация 2026-12-16")
    QStringList remove; // the previous kept one's files that the new one does not replace
};

QByteArray replacementJournalBytes(const ReplacementJournal& journal);
// Nothing for bytes that are not a journal, or one naming a file outside its folder.
std::optional<ReplacementJournal> parseReplacementJournal(const QByteArray& bytes);

// Writes the journal whole into `staging` (a temporary file renamed, flushed to the drive).
bool writeReplacementJournal(const QString& staging, const ReplacementJournal& journal,
                             QString* error);
std::optional<ReplacementJournal> readReplacementJournal(const QString& staging);

// Makes one move of the swap: where the drive can, a replaced file and the new one change
// places in one step (renameat2 RENAME_EXCHANGE), so its name is never missing; elsewhere
// (FAT, exFAT) two renames, as always without `exchange`. 0 or the errno.
int makeMove(const QString& staging, const ReplacementJournal::Move& move, bool exchange = true);

// Undoes, last first, the moves of `journal` that were made between `staging` and its
// folder: the previous files back in their place, the new ones back in "new/". The names
// that could not be put back (empty when all were).
QStringList rollBackMoves(const QString& staging, const ReplacementJournal& journal);

// Carries out the disposal of the previous files left in "previous/" (kept beside, removed,
// or the folder moved aside as `journal.aside`, the next free name when taken), then removes
// `journal.remove`. The aside folder's path when one was made; `error` says what failed.
QString disposePrevious(const QString& staging, const ReplacementJournal& journal, QString* error);

} // namespace tarvo
