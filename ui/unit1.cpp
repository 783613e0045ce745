/*
 * Runs the main window's start-up and shutdown around a shared session. FormCreate prepares the
 * session, loads settings, probes for tools and then builds the caption. FormClose saves the
 * settings and clears the temporary folder, whether start-up fails on a missing tool or the window
 * is closed.
 */
#include "ui/unit1.h"

#include "build_config.h"
#include "services/command_runner.h"
#include "services/tools.h"
#include "services/version_check.h"
#include "ui/dialogs.h"

#include <QCloseEvent>

namespace tarvo {

TForm1::TForm1(Session& session, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_dialogs(dialogs)
{
    setWindowTitle(QStringLiteral("Обработка файлов mp3"));
    resize(1206, 764);
    setMinimumSize(1016, 682);
}

TForm1::~TForm1() = default;

bool TForm1::FormCreate()
{
    // A failure here is only reported; start-up goes on.
    if (!m_session.prepare())
        m_dialogs.information(this, QStringLiteral("Программа не смогла создать рабочую директорию"));
    Config_Load();

    ToolRunner runner;
    runner.setEnvironment(m_session.environment());
    const QString missing = PacksChecked(runner);
    if (!missing.isEmpty()) {
        m_dialogs.information(this, missingPackagesMessage(missing));
        FormClose();
        return false;
    }

    const QString version = QString::fromUtf8(build::Version);
    // The version goes into the caption first, because captionAfterVersionCheck starts from the
    // current title.
    setWindowTitle(windowTitle() + QStringLiteral(" - версия ") + version);
    const QString url = m_session.versionUrl();
    // With an empty address the check is skipped and the caption keeps just the version.
    if (!url.isEmpty()) {
        const QString newVersion = trimControls(GetActualVersion(url));
        setWindowTitle(captionAfterVersionCheck(windowTitle(), newVersion, version,
                                                QString::fromUtf8(build::DownloadPage)));
    }
    return true;
}

void TForm1::FormClose()
{
    if (m_closed)
        return;
    // Set before the work, so a closeEvent after a failed start-up does not save and clear again.
    m_closed = true;
    Config_Save();
    m_session.temp().ClearAppTemp();
}

void TForm1::Config_Load()
{
    m_settings = loadAppSettings(m_session.ConfigFile(), m_session.homeDir(), m_settings);
}

void TForm1::Config_Save()
{
    saveAppSettings(m_session.ConfigFile(), m_settings);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

} // namespace tarvo
