#pragma once

#include "jobs/engine/job_definition.h"
#include "services/progress.h"
#include "services/session.h"
#include "settings/app_settings.h"
#include "tracklist/list_commands.h"
#include "tracklist/path_lists.h"

#include <QMainWindow>
#include <QRandomGenerator>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QMenu;
class QSpinBox;
class QStackedWidget;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace tarvo
{

class DesktopNotice;
class Dialogs;
class JobController;
class Listening;
class MediaLengths;
class RotationTab;
class THelpForm;
class ToolRunner;
struct JobMessage;
struct JobReport;

// The main window: five tabs of job settings, the track list with its tool panel, the
// status line and progress bar. Jobs are wired to the build buttons separately; the window
// offers them Status, setJobRunning, cancelRequested and the accessors below.
class TForm1 : public QMainWindow, public ProgressSink
{
    Q_OBJECT
public:
    TForm1(Session& session, Dialogs& dialogs, QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up: working folder, settings and caption at once; the tool probes and the
    // version check go on in the background while the window may already be shown, its
    // controls disabled until the probes are done (startupChecked). A version answer
    // changes the caption when it comes.
    void FormCreate();
    // Shutdown: settings written, temporary folder removed.
    void FormClose();

    // The tabs of PageControl1, in order.
    enum TabIndex {
        JoinTabIndex,
        RotationTabIndex,
        JingleTabIndex,
        JoinMp4TabIndex,
        ConverterTabIndex
    };

    void Config_Load();
    void Config_Save();

    // Status line and progress bar; callable from any thread (queued to the window's).
    // A negative Progress or Max leaves that value of the bar unchanged.
    void Status(const QString& Info, int Progress, int Max) override;
    QString statusText() const;

    // While a job runs, everything that would start another job or change the lists is
    // disabled, its settings read-only, and "Отмена" shows beside the progress bar.
    // Afterwards the controls that do not apply stay disabled.
    void setJobRunning(bool running);
    bool isJobRunning() const { return m_jobRunning; }

    QString activeTabCaption() const;
    // Full paths of the checked rows, in row order, from the list the rows mirror.
    QStringList checkedPaths() const;
    // The list the rows mirror on the active tab.
    const QStringList& activePaths() const;
    PathLists& lists() { return m_lists; }
    const PathLists& lists() const { return m_lists; }
    Session& session() { return m_session; }
    Dialogs& dialogs() { return m_dialogs; }
    // The "Архив" tab's controller, and listening on every tab.
    RotationTab& rotation() { return *m_rotation; }
    const RotationTab& rotation() const { return *m_rotation; }
    Listening& listening() { return *m_listening; }
    // Made on first use: its text and fixed font cost the window's first paint.
    THelpForm* HelpForm();
    int searchPosition() const { return m_searchPosition; }
    // Starting folders of the dialogs ("" until known).
    QString openDialogFilesFolder() const { return m_openDialogFilesFolder; }
    QString openCommercialDialogFolder() const { return m_openCommercialDialogFolder; }
    QString openMusicDialogFolder() const { return m_openMusicDialogFolder; }

    // Track list operations (each acts on FileList and the list its rows mirror).
    void Lister_Repaint(const QStringList& paths);
    bool FilesLoad();
    bool Jingle_MusicLoad();
    void ItemClear();
    // Ctrl+Z: the lists the last tab switch emptied come back, on the tab they belong to and
    // while no list has changed since; otherwise nothing happens.
    void undoTabSwitch();
    QString FileListShowHint() const;
    // Selected row of FileList, -1 for none.
    int selectedRow() const;

    // Files and folders from outside (a drop, the command line) join the active tab's
    // list as its loader adds them; on "Архив" as music, or as commercials.
    void addFilesFromOutside(const QStringList& paths, bool commercials = false);
    // The command line's files, on the first tab.
    void openStartFiles(const QStringList& paths);
    // Size, place, maximised state and tab of the last run; nothing changes when the
    // state file is missing or damaged.
    void restoreWindowState();
    void rememberWindowState() const;
    // Where notices of jobs that end while the user works elsewhere go; none by default.
    void setDesktopNotice(DesktopNotice* notice) { m_desktopNotice = notice; }
    // The lengths of the rotation's files (its controller's).
    MediaLengths& mediaLengths();

    // The shared open dialog: the files chosen, its starting folder following them.
    QStringList openFiles();
    // Any change of a list ends the chance to bring back what a tab switch emptied.
    void forgetClearedLists();
    // Checks the request by its job's rules, then runs it off the window's thread with
    // the inputs locked; a refusal is shown instead.
    void startJob(const QString& command, const JobRequest& request);
    QString loudnessAsked(bool levellingJob) const;

    // Controls, by their given names.
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
            *TabSheet5 = nullptr;
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr,
              *GroupBox4 = nullptr, *GroupBox5 = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* BtnCancel = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QListWidget* FileList = nullptr;
    QStackedWidget* ToolPanel = nullptr;
    QWidget *Glue = nullptr, *Mixer = nullptr, *Page1 = nullptr, *Convertor = nullptr;
    QStatusBar* StatusBar = nullptr;

    // "Склейка"
    QPushButton* BtnLoad = nullptr;
    QLineEdit* SplitSEdit = nullptr;
    QLineEdit* LabeledExport = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* LabeledExportFile = nullptr;
    QPushButton* BtnConvert = nullptr;
    // "Архив"
    QPushButton* BtnLoad14 = nullptr;
    QPushButton* BtnLoad12 = nullptr;
    QLineEdit* StepEdit = nullptr;
    QComboBox* RotationRuleBox = nullptr; // "Ролик каждые N треков" / "... минут музыки"
    QSpinBox* ArtistGapSpin = nullptr; // other tracks between two of one artist; 0: off
    QRadioButton* RadioButtonIsRolic = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLineEdit* LabeledExportZIP = nullptr;
    QCheckBox* NOTZIPCheckBox = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLineEdit* LabeledExportZIPfile = nullptr;
    QPushButton* BtnConvert4 = nullptr;
    QPushButton* BtnShops = nullptr; // "Собрать для всех магазинов…"
    // "Джингл"
    QPushButton* BtnLoad_Jingle = nullptr;
    QLineEdit* LabeledJingleFile = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QLineEdit* LabeledJingleExportDir = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QPushButton* BtnConvert2 = nullptr;
    // "Склейка mp4"
    QPushButton* BtnLoad1 = nullptr;
    QLineEdit* TimeFrameImage = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* RotateSelector = nullptr;
    QLineEdit* LabeledExportMP4 = nullptr;
    QToolButton* SpeedButton5 = nullptr;
    QLineEdit* LabeledExportFileMP4 = nullptr;
    QPushButton* BtnConvertMP4 = nullptr;
    // "Конвертор"
    QPushButton* BtnLoad17 = nullptr;
    QLineEdit* TimeFrameImageConvertor = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* RotateSelectorConvertor = nullptr;
    QLineEdit* LabeledDirectoryConvert = nullptr;
    QToolButton* SpeedButton6 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ConvertType = nullptr;
    QPushButton* BtnConvertStart = nullptr;
    // Tool pages: Glue / Convertor carry the same commands.
    QToolButton *BtnLoad2 = nullptr, *BtnLoad3 = nullptr, *BtnLoad7 = nullptr, *BtnLoad6 = nullptr,
                *BtnLoad8 = nullptr, *BtnLoad9 = nullptr, *BtnHealp = nullptr, *BtnLoad10 = nullptr,
                *BtnLoad5 = nullptr, *BtnLoad4 = nullptr, *BtnLoad11 = nullptr;
    QToolButton *BtnLoad31 = nullptr, *BtnLoad32 = nullptr, *BtnLoad38 = nullptr,
                *BtnLoad35 = nullptr, *BtnLoad33 = nullptr, *BtnLoad34 = nullptr,
                *BtnHealp4 = nullptr, *BtnLoad39 = nullptr, *BtnLoad37 = nullptr,
                *BtnLoad36 = nullptr, *BtnLoad40 = nullptr;
    QToolButton *BtnLoad16 = nullptr, *BtnLoad15 = nullptr, *BtnHealp1 = nullptr,
                *BtnLoad13 = nullptr;
    QToolButton *BtnHealp2 = nullptr, *BtnLoad24 = nullptr, *BtnLoad25 = nullptr,
                *BtnLoad27 = nullptr;

signals:
    void cancelRequested();
    // The start-up tool probes are done: true when every tool is there. Otherwise the
    // user has been told which are missing and the window has closed.
    void startupChecked(bool toolsPresent);

public slots:
    void PageControl1Change(int index);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void BtnLoadClick();
    void BtnLoad2Click();
    void BtnLoad3Click();
    void BtnLoad4Click();
    void BtnLoad5Click();
    void BtnLoad6Click();
    void BtnLoad7Click();
    void BtnLoad8Click();
    void BtnLoad9Click();
    void BtnLoad10Click();
    void BtnLoad11Click();
    void BtnLoad12Click();
    void BtnLoad13Click();
    void BtnLoad14Click();
    void BtnLoad15Click();
    void BtnLoad16Click();
    void StepEditChange();
    void RadioButtonIsRolicChange();
    void BtnLoad_JingleClick();
    void BtnHealpClick();
    void SearchEditKeyPress();
    void BtnConvertClick();
    void BtnConvert1Click();
    // Every shop of a shops file, as tarvo-cli rotations builds them.
    void BtnShopsClick();
    // What "Собрать для всех магазинов…" starts for a shops file: tarvo-cli rotations' request
    // for it, what it leaves out taken from the settings file.
    JobRequest shopsRequest(const QString& shopsFile) const;
    void BtnConvert2Click();
    void BtnConvertMP4Click();
    void BtnConvertStartClick();
    // A job has ended: journal record, status line, the report to the user.
    void jobFinished(const tarvo::JobReport& report);
    // The shops run's end: the count of shops and their table instead of the result box,
    // and a journal that could not be written.
    void showShopsRun(const tarvo::JobReport& report, const tarvo::JobMessage& message,
                      const QString& journalProblem);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout, one part per area of the window.
    void buildTabs();
    QWidget* buildJoinTab();
    QWidget* buildRotationTab();
    QWidget* buildJingleTab();
    QWidget* buildJoinMp4Tab();
    QWidget* buildConverterTab();
    void buildToolPanel();
    void buildProgressRow();
    void placeProgressRow();
    void connectHandlers();

    void toolsProbed(const QString& missing);

    // Keys of FileList: true when the key was a list command.
    bool FileListKeyDown(int key);
    // Drags over FileList and drops onto it; always handled here.
    bool FileListDragDrop(QDropEvent* event);
    void applyStatus(const QString& Info, int Progress, int Max);
    // The bar between two steps, from the tools' own progress.
    void applyWithin(double position);
    // "Ожидание" in an idle bar, so that it does not read as an empty text box.
    void showProgressIdle();

    // The list the rows stand for on the active tab, with its companions.
    Mirrors activeMirrors();
    QStringList& activeList();
    TrackRows fileListRows() const;
    void setFileListRows(const TrackRows& rows, int selected);
    void runCommand(int (*command)(TrackRows&, int, const Mirrors&));
    void setAllChecks(bool checked);
    void ItemShuffle();
    // The list's context menu: listening, and on "Архив" the row's own actions.
    void fillRowMenu(QMenu& menu, int row);
    void noticeJobEnded(const JobReport& report);
    void pickFolder(QLineEdit* edit);

    // The lists a tab switch emptied, with the rows as they were shown.
    struct ClearedLists {
        int tab = -1;
        PathLists lists;
        TrackRows rows;
        int selected = -1;
    };
    void clearAllLists();
    void keepClearedLists(ClearedLists cleared);
    // The picture interval and turn for MP3.
    void applyControlRules();

    AppSettings settingsFromControls() const;
    void applySettings(const AppSettings& settings);

    Session& m_session;
    Dialogs& m_dialogs;
    THelpForm* m_helpForm = nullptr;
    std::unique_ptr<ToolRunner> m_runner;
    DesktopNotice* m_desktopNotice = nullptr;
    RotationTab* m_rotation = nullptr;
    Listening* m_listening = nullptr;
    JobController* m_jobs = nullptr;
    PathLists m_lists;
    int m_listsTab = 0; // the tab whose lists m_lists holds
    std::optional<ClearedLists> m_cleared;
    QRandomGenerator m_random;
    QLabel* m_statusLabel = nullptr;
    QWidget* m_progressRow = nullptr;
    QList<QWidget*> m_jobLocked;
    int m_searchPosition = -1;
    int m_progressMax = 0;
    int m_progressPosition = 0;
    QString m_openDialogFilesFolder;
    QString m_openCommercialDialogFolder;
    QString m_openMusicDialogFolder;
    QString m_loudnessEverywhere; // [loudness] all, kept as read
    QString m_cacheMegabytes;     // [cache] megabytes, kept as read
    QString m_joinMp4Terminal;    // [gluemp4] terminal, kept as read
    QString m_saveDialogZIPFolder;
    bool m_jobRunning = false;
    bool m_closePending = false;
    bool m_closed = false;
};

} // namespace tarvo
