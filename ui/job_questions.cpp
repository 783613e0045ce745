/*
 * Settles a job with the user before it starts. The job is prepared, a refusal with an offer is
 * put as a yes/no question, and files that would be overwritten as a three-way one. An answer that
 * changes the job sets an option in the local copy of the request and prepares it again, so the
 * caller's request stays untouched.
 */
#include "ui/job_questions.h"

#include "jobs/common/existing_outputs.h"
#include "jobs/job_table.h"
#include "services/russian_plural.h"
#include "ui/dialogs.h"

#include <QFileInfo>

namespace tarvo
{

namespace
{

// Enough names to recognise them; the details hold every path.
constexpr int NamesShown = 10;

} // namespace

QString existingFilesQuestion(const QStringList& existing)
{
    QStringList names;
    for (const QString& file : existing.mid(0, NamesShown))
        names << QStringLiteral("  ") + QFileInfo(file).fileName();
    // Twelve files give ten names and "… и ещё 2"; exactly ten give no such line.
    if (existing.size() > NamesShown)
        names << QStringLiteral("  … и ещё %1").arg(existing.size() - NamesShown);
    if (existing.size() == 1)
        return QStringLiteral("В папке выгрузки уже есть файл с тем же именем:\n%1\n\n"
                              "Заменить его или сохранить новый рядом, с номером в имени?")
            .arg(names.first());
    return QStringLiteral("В папке выгрузки уже есть %1 с теми же именами:\n%2\n\n"
                          "Заменить их или сохранить новые рядом, с номером в имени?")
        .arg(countRu(existing.size(), QStringLiteral("файл"), QStringLiteral("файла"),
                     QStringLiteral("файлов")),
             names.join(QLatin1Char('\n')));
}

PreparedJob settleJob(Dialogs& dialogs, QWidget* parent, const JobDefinition& job,
                      JobRequest request, bool* cancelled)
{
    *cancelled = false;
    PreparedJob prepared = prepareJob(job, request);
    if (!prepared.refusal.isEmpty() && !prepared.offer.isEmpty()) {
        if (!dialogs.question(parent, prepared.offer)) {
            *cancelled = true;
            return prepared;
        }
        request.set(prepared.offerFlag, QStringLiteral("1"));
        prepared = prepareJob(job, request);
    }
    // A refusal that remains returns with `cancelled` false, so the caller has to look at both.
    if (!prepared.refusal.isEmpty() || prepared.existing.isEmpty())
        return prepared;
    const int answer =
        dialogs.choose(parent, existingFilesQuestion(prepared.existing),
                       prepared.existing.join(QLatin1Char('\n')), ExistingFilesAnswers);
    if (answer == 0)
        return prepared;
    // The numbers are positions in ExistingFilesAnswers; whatever is neither 0 nor 1 counts as
    // cancelling.
    if (answer == 1) {
        request.set(KeepExistingOption, QStringLiteral("1"));
        return prepareJob(job, request);
    }
    *cancelled = true;
    return prepared;
}

} // namespace tarvo
