#pragma once

#include "jobs/engine/job_definition.h"

class QWidget;

namespace tarvo
{

class Dialogs;

// The answers to the question about files a job would write over, in the order shown.
inline const QStringList ExistingFilesAnswers{QStringLiteral("Заменить"),
                                              QStringLiteral("Сохранить рядом с номером"),
                                              QStringLiteral("Отмена")};

// The question that lists the existing files a job would write over.
QString existingFilesQuestion(const QStringList& existing);

// The job as the user settles it before it starts: a refusal that offers a way out is asked
// (yes prepares it again with the offer's flag), then existing files the job would write
// over are asked about once ("Заменить", "Сохранить рядом с номером": --keep-existing,
// "Отмена"). `cancelled` when the user said no to either; a refusal left is returned as it is.
PreparedJob settleJob(Dialogs& dialogs, QWidget* parent, const JobDefinition& job,
                      JobRequest request, bool* cancelled);

} // namespace tarvo
