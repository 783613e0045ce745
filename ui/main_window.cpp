// The main window: its parts put together, handlers wired to the controls, the help button.
#include "ui/main_window.h"

#include "jobs/engine/job_controller.h"
#include "services/command_runner.h"
#include "services/media_lengths.h"
#include "ui/after_first_paint.h"
#include "ui/help_window.h"
#include "ui/icons.h"
#include "ui/listening.h"
#include "ui/rotation_tab.h"
#include "ui/row_menu.h"
#include "ui/tool_button_states.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvo
{

// Puts the window together from its tabs, track list and tool panel, ties their signals to the
// handlers, and takes it down again in a fixed order. The widgets are built first, because the
// lock list and connectHandlers use their pointers as they stand at that moment. From then on
// control runs through signals: buttons call slots of the window, and the job controller sends its
// progress and its end back to the window. The destructor deletes the helpers that work on the
// window while the widgets are still alive.
TForm1::TForm1(Session& session, Dialogs& dialogs, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_dialogs(dialogs),
      m_random(quint32(QDateTime::currentSecsSinceEpoch()))
{
    setWindowTitle(QStringLiteral("Обработка файлов mp3"));
    buildTabs();
    SearchEdit = new QLineEdit;
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("Поиск по трекам"));
    // Neither is part of the window's first picture, and both cost its start: the icon is
    // drawn at five sizes (the desktop names it from the desktop entry meanwhile); the
    // search field's clear button reads its picture through the image readers, and shows
    // only once text is typed.
    runAfterFirstPaint(this, [this] {
        setWindowIcon(applicationIcon());
        SearchEdit->setClearButtonEnabled(true);
    });
    FileList = new QListWidget;
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the list measure one row and use that height for the rest, which is quick on long lists
    // but needs rows of equal height.
    FileList->setUniformItemSizes(true);
    buildToolPanel();
    // Has to exist before the column is filled, since its two labels are placed at the bottom of
    // it.
    m_rotation = new RotationTab(*this);

    auto* central = new QWidget;
    // Focus order follows the order widgets join their parent: the tool panel goes first.
    ToolPanel->setParent(central);
    // Widgets added to this layout become children of central, so the tabs, search field and list,
    // made without a parent, are owned from here on.
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 6, 6, 0);
    column->setSpacing(6);
    column->addWidget(PageControl1);
    column->addWidget(SearchEdit);
    auto* listRow = new QHBoxLayout;
    listRow->setSpacing(4);
    listRow->addWidget(FileList, 1);
    listRow->addWidget(ToolPanel);
    column->addLayout(listRow, 1);
    column->addWidget(m_rotation->RotationSummary);
    column->addWidget(m_rotation->RotationResting);
    setCentralWidget(central);

    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(true);
    m_statusLabel = new QLabel;
    StatusBar->addWidget(m_statusLabel, 1);

    // The controller works with this runner by reference. The runner is a member, so it outlives
    // the destructor's body, where the controller is deleted.
    m_runner = std::make_unique<ToolRunner>();
    m_runner->setEnvironment(m_session.environment());
    m_jobs = new JobController(m_session.temp(), *m_runner, this);
    // The tab bar is locked rather than PageControl1 itself: BtnCancel sits in a child of
    // PageControl1, and disabling a parent disables its children, so a running job could not be
    // cancelled.
    m_jobLocked = {BtnConvert,         BtnConvert4,     BtnConvert2,
                   BtnConvertMP4,      BtnConvertStart, BtnLoad,
                   BtnLoad1,           BtnLoad17,       BtnLoad12,
                   BtnLoad14,          BtnLoad_Jingle,  SpeedButton1,
                   SpeedButton2,       SpeedButton3,    SpeedButton4,
                   SpeedButton5,       SpeedButton6,    StepEdit,
                   RadioButtonIsRolic, RadioButton2,    PageControl1->tabBar(),
                   RotationRuleBox,    ArtistGapSpin};
    m_jobLocked.append(BtnShops);
    // The buttons of the four tool pages are found by type, not listed, so buildToolPanel must
    // have run. A name beginning with BtnHealp keeps a button out of the lock, which leaves help
    // open during a job.
    for (QWidget* page : {Glue, Mixer, Page1, Convertor})
        for (QToolButton* button : page->findChildren<QToolButton*>())
            if (!button->objectName().startsWith(QStringLiteral("BtnHealp")))
                m_jobLocked.append(button);

    connectHandlers();
    m_listening = new Listening(*this); // not locked by a job: listening goes on while one runs
    addRowMenu(FileList, [this](QMenu& menu, int row) { fillRowMenu(menu, row); });
    followToolButtonStates(*this);
    // connectHandlers ties these rules to a change of ConvertType, so the starting choice needs
    // this direct call.
    applyControlRules();
    // currentChanged comes only when the index changes, so the tool page for the first tab is set
    // here by hand.
    PageControl1->setCurrentIndex(0);
    ToolPanel->setCurrentWidget(Glue);

    resize(1206, 764);
    setMinimumSize(1016, 682);
    // The size must be set first, because rect() is half of the sum. On a free area of 1920 x 1040
    // at 0,0 the centres are 959,519 and 602,381, so the window goes to 357,138.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Child widgets are deleted later, by the base class, so FileList and the tabs still exist
// throughout this body. Deleting a child here also takes it off the window's list of children, so
// it is not deleted twice.
TForm1::~TForm1()
{
    // The controller stops a running job with the runner, so it goes first.
    delete m_jobs;
    // The tab stops its measures and its joint while the window is whole; listening
    // follows the list too and stops its player.
    delete m_rotation;
    m_rotation = nullptr;
    delete m_listening;
    m_listening = nullptr;
    // The list empties as it goes, and the tool buttons it would update may be gone.
    disconnect(FileList->model(), nullptr, this, nullptr);
    // By the time the base class deletes the list, the members of TForm1 are gone, and a slot
    // called then would read them.
    disconnect(FileList, nullptr, this, nullptr);
}

// Runs once, after the controls and m_jobs exist. A second call would connect everything again,
// and one click would run its handler twice.
void TForm1::connectHandlers()
{
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TForm1::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TForm1::SpeedButton4Click);
    connect(SpeedButton5, &QToolButton::clicked, this, &TForm1::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TForm1::SpeedButton6Click);
    for (QPushButton* load : {BtnLoad, BtnLoad1, BtnLoad17})
        connect(load, &QPushButton::clicked, this, &TForm1::BtnLoadClick);
    // One command has a button on several tool pages, so a row pairs those buttons with their
    // shared slot: BtnLoad10, BtnLoad39 and BtnLoad24 all end in BtnLoad10Click.
    const QList<std::pair<QList<QToolButton*>, void (TForm1::*)()>> tools{
        {{BtnLoad2, BtnLoad31}, &TForm1::BtnLoad2Click},
        {{BtnLoad3, BtnLoad32}, &TForm1::BtnLoad3Click},
        {{BtnLoad7, BtnLoad38}, &TForm1::BtnLoad7Click},
        {{BtnLoad6, BtnLoad35}, &TForm1::BtnLoad6Click},
        {{BtnLoad8, BtnLoad33}, &TForm1::BtnLoad8Click},
        {{BtnLoad9, BtnLoad34}, &TForm1::BtnLoad9Click},
        {{BtnLoad10, BtnLoad39, BtnLoad24}, &TForm1::BtnLoad10Click},
        {{BtnLoad5, BtnLoad37, BtnLoad25}, &TForm1::BtnLoad5Click},
        {{BtnLoad4, BtnLoad36}, &TForm1::BtnLoad4Click},
        {{BtnLoad11, BtnLoad40, BtnLoad27}, &TForm1::BtnLoad11Click},
        {{BtnLoad13}, &TForm1::BtnLoad13Click},
        {{BtnLoad15}, &TForm1::BtnLoad15Click},
        {{BtnLoad16}, &TForm1::BtnLoad16Click},
        {{BtnHealp, BtnHealp1, BtnHealp2, BtnHealp4}, &TForm1::BtnHealpClick},
    };
    for (const auto& [buttons, handler] : tools)
        for (QToolButton* button : buttons)
            connect(button, &QToolButton::clicked, this, handler);
    connect(BtnLoad12, &QPushButton::clicked, this, &TForm1::BtnLoad12Click);
    connect(BtnLoad14, &QPushButton::clicked, this, &TForm1::BtnLoad14Click);
    connect(BtnLoad_Jingle, &QPushButton::clicked, this, &TForm1::BtnLoad_JingleClick);
    connect(SearchEdit, &QLineEdit::returnPressed, this, &TForm1::SearchEditKeyPress);
    connect(ConvertType, &QComboBox::currentIndexChanged, this, &TForm1::applyControlRules);
    // The window's only shortcut. A focused line edit takes Ctrl+Z for its own undo first.
    connect(new QShortcut(QKeySequence::Undo, this), &QShortcut::activated, this,
            &TForm1::undoTabSwitch);
    connect(BtnConvert, &QPushButton::clicked, this, &TForm1::BtnConvertClick);
    connect(BtnConvert4, &QPushButton::clicked, this, &TForm1::BtnConvert1Click);
    connect(BtnConvert2, &QPushButton::clicked, this, &TForm1::BtnConvert2Click);
    connect(BtnConvertMP4, &QPushButton::clicked, this, &TForm1::BtnConvertMP4Click);
    connect(BtnConvertStart, &QPushButton::clicked, this, &TForm1::BtnConvertStartClick);
    connect(m_jobs, &JobController::progress, this, &TForm1::Status);
    connect(m_jobs, &JobController::within, this, &TForm1::applyWithin);
    connect(m_jobs, &JobController::finished, this, &TForm1::jobFinished);
    connect(this, &TForm1::cancelRequested, m_jobs, &JobController::cancel);
    connect(BtnCancel, &QPushButton::clicked, this, [this] {
        // Disabled before the signal goes out, so impatient clicks cannot ask for the same cancel
        // again.
        BtnCancel->setEnabled(false);
        emit cancelRequested();
    });

    for (QLineEdit* name :
         {LabeledExportFile, LabeledExportZIPfile, LabeledExportFileMP4, StepEdit, TimeFrameImage,
          TimeFrameImageConvertor, LabeledExportMP4, LabeledDirectoryConvert, SplitSEdit})
        name->installEventFilter(this);
    FileList->installEventFilter(this);
    // A scroll area gets its keys itself, but mouse and drag events arrive at its viewport, so
    // both are watched. Without setAcceptDrops Qt would not deliver the drags at all.
    FileList->viewport()->installEventFilter(this);
    FileList->viewport()->setAcceptDrops(true);
}

QString TForm1::activeTabCaption() const
{
    return PageControl1->tabText(PageControl1->currentIndex());
}

// Usable only between the making of m_rotation in the constructor and its deletion in the
// destructor.
MediaLengths& TForm1::mediaLengths()
{
    return m_rotation->mediaLengths();
}

void TForm1::fillRowMenu(QMenu& menu, int row)
{
    // Rows count from 0: with three paths, -1 and 3 both leave the menu without entries.
    if (row < 0 || row >= activePaths().size())
        return;
    QAction* listen = menu.addAction(roleIcon(IconRole::Play), QStringLiteral("Прослушать"));
    listen->setObjectName(QStringLiteral("ListenAction"));
    // The row is copied into the handler, so it names a position in the list, not a file.
    connect(listen, &QAction::triggered, this, [this, row] { m_listening->playRow(row); });
    m_rotation->addRowActions(menu, row);
}

// The form is a child of the window and is kept for the next call. It must not delete itself on
// closing, or m_helpForm would point to a dead object.
THelpForm* TForm1::HelpForm()
{
    if (!m_helpForm)
        m_helpForm = new THelpForm(this);
    return m_helpForm;
}

void TForm1::BtnHealpClick()
{
    THelpForm* help = HelpForm();
    // Modal without a nested event loop, so nothing waits on the help window.
    help->setWindowModality(Qt::ApplicationModal);
    // Qt ignores a change of modality on a visible window, so show comes after it. raise and
    // activateWindow bring forward a form that was already open.
    help->show();
    help->raise();
    help->activateWindow();
}

} // namespace tarvo
