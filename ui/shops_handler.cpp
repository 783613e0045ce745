#include "jobs/engine/job_controller.h"
#include "jobs/engine/prepared_cache.h"
#include "jobs/rotation/shops_run.h"
#include "settings/app_settings.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

namespace tarvo
{

// The shops file is picked, read and checked here; the shops are built on the job thread
// as any job, and the summary table comes with the result.
void TForm1::BtnShopsClick()
{
    const QStringList picked =
        m_dialogs.openFiles(this, QStringLiteral("Файл магазинов"), m_openDialogFilesFolder);
    if (picked.isEmpty())
        return;
    const ShopsFile shops = readShopsFile(picked.first());
    if (!shops.problem.isEmpty()) {
        m_dialogs.information(this, shops.problem);
        return;
    }
    for (const Shop& shop : shops.shops) {
        if (shop.loose || !shop.problem.isEmpty())
            continue;
        if (const QString missing = checkJobTool(Tool::Zip, m_jobs->runner()); !missing.isEmpty()) {
            m_dialogs.information(this, missing);
            return;
        }
        break;
    }
    // What a shop leaves out comes from the settings file, as for tarvo-cli.
    const AppSettings settings = loadAppSettings(m_session.ConfigFile(), m_session.homeDir());
    setJobRunning(true);
    const auto pipeline = [shops = shops.shops, settings](JobContext& context) {
        return runShops(shops, QString(), settings, context);
    };
    if (!m_jobs->start(pipeline, 0, openPreparedCache(m_cacheMegabytes, m_session.environment())))
        setJobRunning(false);
}

} // namespace tarvo
