#pragma once

#include "jobs/engine/job_context.h"
#include "jobs/rotation/chain/replacement_journal.h"
#include "jobs/rotation/chain/replacement_sweep.h"
#include "jobs/rotation/chain/rotation_in_place.h"
#include "jobs/rotation/chain/rotation_manifest.h"

#include <QDate>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace tarvo
{

// The flag that lets a loose build move a previous rotation in its way aside.
inline const QString MovePreviousOption = QStringLiteral("move-previous");

// The steps a test may stop or fail (setReplacementHook): a new file placed in the staging
// folder, the journal written, the swap about to begin (failed: it goes without exchanging
// names, as on FAT), a move of the swap about to be made, the previous rotation's disposal
// about to begin.
enum class ReplacementStep { Placed, Journal, Exchange, Move, Dispose };
// The hook's answer that ends the replacement where it stands, as a killed process would.
constexpr int ReplacementVanishes = -1;
// Called before each step with the file's name; 0 goes on, an errno fails the step with it.
using ReplacementHook = std::function<int(ReplacementStep step, const QString& name)>;
void setReplacementHook(ReplacementHook hook);

// The one place that moves or removes a previous rotation: the new one is built beside it,
// in a hidden staging folder inside the output folder (the same drive), and swapped in
// whole by commit(), or thrown away by rollBack() (also on destruction), the previous
// rotation then untouched. Only the program's own files (by the manifest it writes with
// each rotation) and rotations of earlier versions told by their content are ever moved.
class RotationReplacement
{
public:
    struct Setup {
        QString folder; // the output folder
        RotationManifest::Form form = RotationManifest::Form::Loose;
        QString base; // the name the rotation's files take
        PreviousRotationUse use = PreviousRotationUse::Refuse;
        QDate day; // names the folder a previous rotation is moved aside into
        int entries = 0;
    };

    explicit RotationReplacement(Setup setup);
    ~RotationReplacement();
    RotationReplacement(const RotationReplacement&) = delete;
    RotationReplacement& operator=(const RotationReplacement&) = delete;

    // Puts away what stopped runs left, finds what is in place, and refuses what cannot be
    // replaced. Writes nothing more: the staging folder is made by the first place().
    bool begin(QString* error);
    const RotationInPlace& inPlace() const { return m_inPlace; }
    // Whether the rotation in place was built from `source` (its manifest says so) and all
    // its files are there as they were delivered.
    bool unchanged(const QJsonObject& source) const;

    // `file` (of the temporary folder: moved when it can be) becomes the new rotation's file
    // `name`, complete before it takes that name. False with `error`; no error when the job
    // was stopped.
    bool place(const QString& file, const QString& name, const JobContext& context, QString* error);

    // Writes `manifest` (its files and kept ones filled in here), then the journal, then
    // swaps the new rotation in and disposes of the previous one. Stopped or failed before
    // the swap ended, everything is put back and false returned (no error when stopped).
    bool commit(RotationManifest manifest, const JobContext& context, QString* error);
    // Throws the new rotation away; the previous one stays as it is.
    void rollBack();

    // After commit: the new rotation's files in the folder (its manifest not among them).
    QStringList files() const { return m_files; }
    // After commit: where the previous rotation was moved aside, and how many files it had.
    QString movedAside() const { return m_movedAside; }
    int movedAsideFiles() const { return m_movedAsideFiles; }

private:
    int hook(ReplacementStep step, const QString& name);
    bool vanish(QString* error);
    bool makeStaging(QString* error);
    bool planSwap(RotationManifest& manifest, ReplacementJournal& journal, QString* error);
    bool swap(const ReplacementJournal& journal, const JobContext& context, QString* error);
    void releaseStaging();

    Setup m_setup;
    RotationInPlace m_inPlace;
    QString m_staging;
    int m_stagingLock = -1;
    QStringList m_placed;
    QStringList m_files;
    QString m_movedAside;
    int m_movedAsideFiles = 0;
    bool m_committed = false;
    bool m_vanished = false;
};

} // namespace tarvo
