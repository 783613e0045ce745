#include "jobs/job_table.h"
#include "jobs/rotation/chain/shops_run.h"
#include "settings/app_settings.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

namespace tarvo
{

// The shops are built as tarvo-cli builds them: what a shop leaves out comes from the
// settings file, not from the controls of "Архив".
void TForm1::BtnShopsClick()
{
    const QString picked =
        m_dialogs.openFile(this, QStringLiteral("Файл магазинов"), m_openDialogFilesFolder,
                           QStringLiteral("Файлы магазинов (*.ini);;Все файлы (*)"));
    if (picked.isEmpty())
        return;
    JobRequest request;
    request.files = {picked};
    startJob(RotationsCommand,
             withDefaults(*findJob(RotationsCommand), request,
                          loadAppSettings(m_session.ConfigFile(), m_session.homeDir())));
}

} // namespace tarvo
