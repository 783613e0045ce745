#include "jobs/engine/job_report.h"
#include "jobs/job_table.h"
#include "jobs/rotation/chain/shops_run.h"
#include "settings/app_settings.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

namespace tarvo
{

// The shops are built as tarvo-cli builds them: what a shop leaves out comes from the
// settings file, not from the controls of "Архив".
JobRequest TForm1::shopsRequest(const QString& shopsFile) const
{
    JobRequest request;
    request.files = {shopsFile};
    return withDefaults(*findJob(RotationsCommand), request,
                        loadAppSettings(m_session.ConfigFile(), m_session.homeDir()));
}

void TForm1::BtnShopsClick()
{
    const QString picked =
        m_dialogs.openFile(this, QStringLiteral("Файл магазинов"), m_openDialogFilesFolder,
                           QStringLiteral("Файлы магазинов (*.ini);;Все файлы (*)"));
    if (picked.isEmpty())
        return;
    startJob(RotationsCommand, shopsRequest(picked));
}

// The run counts shops, not files, and ends with the table of them.
void TForm1::showShopsRun(const JobReport& report, const JobMessage& message,
                          const QString& journalProblem)
{
    QStringList text{report.successText};
    if (report.cancelled)
        text << QStringLiteral("Задание остановлено.");
    if (!journalProblem.isEmpty())
        text << journalProblem;
    // The chain's report is the run's last file; what the shops made is in their rows.
    if (!report.files.isEmpty() && report.files.last().endsWith(QLatin1String(".airplay.html")))
        text << QStringLiteral("Эфирная справка сети: ") + report.files.last();
    QStringList details;
    if (!report.notices.isEmpty())
        details << report.notices.join(QLatin1Char('\n'));
    if (!message.loudness.isEmpty())
        details << QStringLiteral("Громкость и истинный пик:\n") +
                       message.loudness.join(QLatin1Char('\n'));
    if (!message.details.isEmpty())
        details << message.details;
    Status(report.successText, 0, 0);
    m_dialogs.shopsResult(this, ShopsBox{!report.succeeded(), text.join(QLatin1Char('\n')),
                                         report.parts, details.join(QStringLiteral("\n\n"))});
}

} // namespace tarvo
