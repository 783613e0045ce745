// Start-up and shutdown of the window, and the settings file read into and written from
// its controls.
#include "build_config.h"
#include "jobs/common/video_clip.h"
#include "services/command_runner.h"
#include "services/tools.h"
#include "services/version_check.h"
#include "ui/after_first_paint.h"
#include "ui/dialogs.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

namespace tarvo
{

void TForm1::FormCreate()
{
    if (!m_session.prepare())
        m_dialogs.information(this,
                              QStringLiteral("Программа не смогла создать рабочую директорию"));
    Config_Load();
    restoreWindowState();

    // Nothing may start before the tools are known to be there; the window is shown
    // meanwhile, so start-up waits neither for the slowest tool to load nor for the
    // network, and both start after the window's first paint.
    centralWidget()->setEnabled(false);
    auto runner = std::make_shared<ToolRunner>();
    runner->setEnvironment(m_session.environment());
    auto* probes = new QFutureWatcher<QString>(this);
    connect(probes, &QFutureWatcher<QString>::finished, this, [this, probes] {
        probes->deleteLater();
        toolsProbed(probes->result());
    });
    // The probes start a process per tool: they wait for the window's first paint.
    runAfterFirstPaint(this, [probes = QPointer(probes), runner] {
        if (probes)
            probes->setFuture(QtConcurrent::run([runner] { return PacksChecked(*runner); }));
    });

    const QString version = QString::fromUtf8(build::Version);
    setWindowTitle(windowTitle() + QStringLiteral(" - версия ") + version);
    const QString url = m_session.versionUrl();
    if (url.isEmpty())
        return;
    auto* lookup = new VersionLookup(this);
    connect(lookup, &VersionLookup::finished, this, [this, lookup, version](const QString& answer) {
        lookup->deleteLater();
        setWindowTitle(captionAfterVersionCheck(windowTitle(), trimControls(answer), version,
                                                QString::fromUtf8(build::DownloadPage)));
    });
    // Its first use loads the network stack's plugins and proxy settings on this thread.
    runAfterFirstPaint(this, [lookup = QPointer<VersionLookup>(lookup), url] {
        if (lookup)
            lookup->start(url);
    });
}

void TForm1::toolsProbed(const QString& missing)
{
    if (m_closed)
        return;
    if (missing.isEmpty()) {
        centralWidget()->setEnabled(true);
        emit startupChecked(true);
        return;
    }
    m_dialogs.information(this, missingPackagesMessage(missing));
    FormClose();
    close();
    emit startupChecked(false);
}

void TForm1::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    rememberWindowState();
    Config_Save();
    m_session.temp().ClearAppTemp();
}

AppSettings TForm1::settingsFromControls() const
{
    AppSettings settings;
    settings.joinPause = SplitSEdit->text();
    settings.joinOutputDir = LabeledExport->text();
    settings.joinBaseName = LabeledExportFile->text();
    m_rotation->store(settings);
    settings.jingleFile = LabeledJingleFile->text();
    settings.jingleOutputDir = LabeledJingleExportDir->text();
    settings.openDialogFiles = m_openDialogFilesFolder;
    settings.openCommercialDialog = m_openCommercialDialogFolder;
    settings.openMusicDialog = m_openMusicDialogFolder;
    settings.joinMp4OutputDir = LabeledExportMP4->text();
    settings.joinMp4BaseName = LabeledExportFileMP4->text();
    settings.joinMp4ImageSeconds = TimeFrameImage->text();
    settings.joinMp4Rotate = rotationDegrees(std::max(0, RotateSelector->currentIndex()));
    settings.convertOutputDir = LabeledDirectoryConvert->text();
    settings.convertImageSeconds = TimeFrameImageConvertor->text();
    settings.convertFormat =
        ConvertType->currentIndex() == 1 ? QStringLiteral("mp4") : QStringLiteral("mp3");
    settings.convertRotate = rotationDegrees(std::max(0, RotateSelectorConvertor->currentIndex()));
    // The rotation's controls hold both targets; the tabs agree.
    levellingControlsIn({TabSheet2}).first()->store(settings);
    return settings;
}

void TForm1::applySettings(const AppSettings& settings)
{
    SplitSEdit->setText(settings.joinPause);
    LabeledExport->setText(settings.joinOutputDir);
    LabeledExportFile->setText(settings.joinBaseName);
    m_rotation->load(settings, m_session.ConfigFile());
    // The settings file's default names no jingle; the placeholder says it instead.
    const bool noJingle = settings.jingleFile == QLatin1String("outfile") ||
                          settings.jingleFile == QLatin1String("output");
    LabeledJingleFile->setText(noJingle ? QString() : settings.jingleFile);
    LabeledJingleExportDir->setText(settings.jingleOutputDir);
    m_openDialogFilesFolder = settings.openDialogFiles;
    m_openCommercialDialogFolder = settings.openCommercialDialog;
    m_openMusicDialogFolder = settings.openMusicDialog;
    LabeledExportMP4->setText(settings.joinMp4OutputDir);
    LabeledExportFileMP4->setText(settings.joinMp4BaseName);
    TimeFrameImage->setText(settings.joinMp4ImageSeconds);
    RotateSelector->setCurrentIndex(std::max(0, rotationIndex(settings.joinMp4Rotate)));
    LabeledDirectoryConvert->setText(settings.convertOutputDir);
    TimeFrameImageConvertor->setText(settings.convertImageSeconds);
    ConvertType->setCurrentIndex(settings.convertFormat == QLatin1String("mp4") ? 1 : 0);
    RotateSelectorConvertor->setCurrentIndex(std::max(0, rotationIndex(settings.convertRotate)));
    m_loudnessEverywhere = settings.loudnessEverywhere;
    for (LevellingControls* level :
         levellingControlsIn({TabSheet1, TabSheet2, TabSheet3, TabSheet5}))
        level->load(settings);
    m_cacheMegabytes = settings.cacheMegabytes;
    m_joinMp4Terminal = settings.joinMp4Terminal;
}

void TForm1::Config_Load()
{
    applySettings(
        loadAppSettings(m_session.ConfigFile(), m_session.homeDir(), settingsFromControls()));
}

void TForm1::Config_Save()
{
    // The user's typed settings would be lost without a word otherwise.
    // The reason first, then what it costs; the file's path below.
    QString error;
    if (!saveAppSettings(m_session.ConfigFile(), settingsFromControls(), &error)) {
        QString reason = error.isEmpty() ? QStringLiteral("файл настроек не записан") : error;
        reason[0] = reason[0].toUpper();
        m_dialogs.failure(this, reason + QStringLiteral(" — настройки этого сеанса не сохранены"),
                          m_session.ConfigFile());
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Removing the temporary folder under a running job would break it: the job is
    // stopped first (if the user agrees) and the window closes once it has ended.
    if (m_jobRunning && !m_closePending &&
        !m_dialogs.question(this, QStringLiteral("Идёт обработка файлов. Остановить её и "
                                                 "закрыть программу?"))) {
        event->ignore();
        return;
    }
    // The job may have ended while the question was open; then nothing is left to wait for.
    if (m_jobRunning) {
        event->ignore();
        m_closePending = true;
        emit cancelRequested();
        return;
    }
    FormClose();
    event->accept();
}

} // namespace tarvo
