// Building the main window's tabs with their settings and the progress row in the tab
// header.
#include "ui/edit_widgets.h"
#include "ui/icons.h"
#include "ui/levelling_controls.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tarvo
{

namespace
{

// Builds the five settings tabs and the progress row beside the tab headers. Small helpers make a
// control, give it its object name and hand it back, and the tab builders store it in the window's
// public fields and line it up in a group box. buildTabs calls the builders before it adds their
// pages to PageControl1, and makes the progress row last, since that row lives inside
// PageControl1. The row belongs to no layout, so placeProgressRow works out its place from the tab
// bar.
const QString PictureHint = QStringLiteral("Длительность фрагмента с картинкой в итоговом видео");
const QString PauseHint =
    QStringLiteral("Пауза между треками в секундах, от 0.1 до 3600, например 1.5");
// Both rotation selectors take their entries from here, so an index means the same turn in each:
// index 2 is 180 degrees. A change of order changes what an index means.
const QStringList Rotations{QStringLiteral("↻ 0 градусов"), QStringLiteral("↻ 90 градусов"),
                            QStringLiteral("↻ 180 градусов"), QStringLiteral("↻ 270 градусов")};

// Returns the pointer with its own type, so a control can be made, named and stored in one
// expression. The name matters beyond looks: the window's constructor decides by its beginning
// which tool buttons a job locks.
template <class Widget> Widget* named(Widget* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton* loadButton(const QString& caption, IconRole role, const char* name)
{
    auto* button = named(new QPushButton(roleIcon(role), caption), name);
    button->setIconSize(QSize(20, 20));
    return button;
}

QPushButton* buildButton(const QString& caption, IconRole role, const char* name)
{
    QPushButton* button = loadButton(caption, role, name);
    // font() gives the button's font to read only, so a copy is made bold and set back. Size and
    // family stay as the style chose them.
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

QToolButton* pickerButton(IconRole role, const char* name)
{
    auto* button = named(new QToolButton, name);
    button->setIcon(roleIcon(role));
    return button;
}

// A width > 0 is the most the edit takes; it may shrink to half of it on a narrow window.
QLineEdit* edit(const QString& text, const char* name, int width = 0)
{
    auto* line = named(new QLineEdit(text), name);
    if (width > 0)
        line->setMinimumWidth(width / 2);
    // Kept on the edit itself so that capped can read it later. The limit is not put on the edit,
    // because the column around it may also hold a picker button that has to fit within the same
    // width.
    line->setProperty("widest", width);
    return line;
}

// Caps a labelled column at the width its edit asked for.
QWidget* capped(QWidget* column, const QLineEdit* line)
{
    // An edit made with no width carries 0 here, and a line without the property reads as 0 too;
    // in both cases the column may grow freely. With 260, as for LabeledJingleExportDir, the
    // column with its picker stops at 260, while the edit's own minimum is 130.
    const int widest = line->property("widest").toInt();
    if (widest > 0)
        column->setMaximumWidth(widest);
    return column;
}

// A QComboBox cannot be typed into unless it is made editable, so the choice stays within the
// entries. The first entry is the default, so the caller's order decides it.
QComboBox* fixedList(const QStringList& entries, const char* name)
{
    auto* combo = named(new QComboBox, name);
    combo->addItems(entries);
    combo->setCurrentIndex(0);
    return combo;
}

// The new row belongs to the layout it is added to, so callers fill it but do not delete it.
QHBoxLayout* addRow(QVBoxLayout* rows)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    rows->addLayout(row);
    return row;
}

// The group box "Параметры:" holding a tab's controls in one row (a second row goes below
// with addRow on the group's layout).
QHBoxLayout* parametersRow(QWidget* tab, QGroupBox*& group, const char* name)
{
    auto* tabLayout = new QVBoxLayout(tab);
    tabLayout->setContentsMargins(6, 6, 6, 6);
    group = named(new QGroupBox(QStringLiteral("Параметры:")), name);
    tabLayout->addWidget(group);
    // The group's layout has to stay a QVBoxLayout: buildRotationTab and buildConverterTab cast it
    // back to that type without a check when they add their second row.
    auto* rows = new QVBoxLayout(group);
    rows->setSpacing(8);
    return addRow(rows);
}

// Bottom alignment keeps a widget at its natural height on the lower edge, so a button without a
// caption lines up with the edits that have one above them. A stretch of 0 leaves the spare width
// to widgets with a higher number.
void addBottom(QHBoxLayout* row, QWidget* widget, int stretch = 0)
{
    row->addWidget(widget, stretch, Qt::AlignBottom);
}

QLabel* caption(const QString& text)
{
    return new QLabel(text);
}

// "Интервал картинки" with "секунд" inside the box; box, caption and word share one hint.
QWidget* pictureSecondsColumn(QLineEdit*& edit, const char* name)
{
    auto* seconds = named(new SuffixLineEdit(QStringLiteral("секунд")), name);
    seconds->setText(QStringLiteral("5"));
    // Russian needs three forms after a number: 1 секунда, 2 секунды, 5 секунд.
    seconds->followCount(QStringLiteral("секунда"), QStringLiteral("секунды"),
                         QStringLiteral("секунд"));
    seconds->suffixLabel()->setToolTip(PictureHint);
    seconds->setToolTip(PictureHint);
    // The caller gets two results: the column to place in its row, and through this reference the
    // edit itself, which the window keeps as a plain QLineEdit.
    edit = seconds;
    QLabel* secondsCaption = caption(QStringLiteral("Интервал картинки"));
    secondsCaption->setToolTip(PictureHint);
    return labeledColumn(secondsCaption, seconds);
}

} // namespace

// Leaves the window's control pointers for the tabs filled in. They are null before this, so it
// comes ahead of the code that lays out, locks or connects those controls.
void TForm1::buildTabs()
{
    PageControl1 = named(new ShownPageTabs, "PageControl1");
    // A fixed height keeps the tabs at their natural size, so extra window height goes to the
    // track list below.
    PageControl1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    TabSheet1 = named(buildJoinTab(), "TabSheet1");
    TabSheet2 = named(buildRotationTab(), "TabSheet2");
    TabSheet3 = named(buildJingleTab(), "TabSheet3");
    TabSheet4 = named(buildJoinMp4Tab(), "TabSheet4");
    TabSheet5 = named(buildConverterTab(), "TabSheet5");
    // Looks inside finished pages, so it follows the five builders. TabSheet4 is left out because
    // buildJoinMp4Tab makes no levelling controls.
    linkLevellingControls(levellingControlsIn({TabSheet1, TabSheet2, TabSheet3, TabSheet5}));
    // The order of these calls gives the tabs their indexes and must match TabIndex in the class.
    // The captions are also what activeTabCaption returns.
    PageControl1->addTab(TabSheet1, QStringLiteral("Склейка"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Архив"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Джингл"));
    PageControl1->addTab(TabSheet4, QStringLiteral("Склейка mp4"));
    PageControl1->addTab(TabSheet5, QStringLiteral("Конвертор"));
    buildProgressRow();
}

// Like the other tab builders, returns a page that has no parent yet; addTab in buildTabs takes it
// over. The controls become children of the group box as they are put in its row.
QWidget* TForm1::buildJoinTab()
{
    auto* tab = new QWidget;
    QHBoxLayout* row = parametersRow(tab, GroupBox1, "GroupBox1");
    BtnLoad = loadButton(QStringLiteral("Выбрать файлы"), IconRole::OpenFiles, "BtnLoad");
    // Shown, unlike the settings-file-only pause it once was: a newcomer finds no file.
    auto* pause = named(new SuffixLineEdit(QStringLiteral("с")), "SplitSEdit");
    pause->setText(QStringLiteral("1.5"));
    pause->setToolTip(PauseHint);
    pause->suffixLabel()->setToolTip(PauseHint);
    // The suffix and its label are reached through the local pointer, because the field's type is
    // a plain QLineEdit that does not have them.
    SplitSEdit = pause;
    QLabel* pauseCaption = caption(QStringLiteral("Интервал"));
    pauseCaption->setToolTip(PauseHint);
    LabeledExport = edit(QStringLiteral("output"), "LabeledExport");
    SpeedButton1 = pickerButton(IconRole::Folder, "SpeedButton1");
    LabeledExportFile = edit(QStringLiteral("output"), "LabeledExportFile", 200);
    BtnConvert = buildButton(QStringLiteral("Собрать"), IconRole::Build, "BtnConvert");

    addBottom(row, BtnLoad);
    addBottom(row, labeledColumn(pauseCaption, SplitSEdit));
    addBottom(
        row,
        labeledColumn(caption(QStringLiteral("Директория выгрузки")), LabeledExport, SpeedButton1),
        3);
    // Folder and file name share the spare width 3 to 1, up to the cap. Of 1000 pixels for the
    // two, the name's quarter would be 250, but it stops at 200 and the folder gets the other 800.
    addBottom(row,
              capped(labeledColumn(caption(QStringLiteral("Имя файла (mp3)")), LabeledExportFile),
                     LabeledExportFile),
              1);
    addBottom(row, new LevellingControls(false, true));
    addBottom(row, BtnConvert);
    return tab;
}

QWidget* TForm1::buildRotationTab()
{
    auto* tab = new QWidget;
    QHBoxLayout* row = parametersRow(tab, GroupBox2, "GroupBox2");
    BtnLoad14 = loadButton(QStringLiteral("Ролики"), IconRole::Commercials, "BtnLoad14");
    BtnLoad12 = loadButton(QStringLiteral("Музыка"), IconRole::Music, "BtnLoad12");
    auto* step = named(new SuffixLineEdit(QStringLiteral("треков")), "StepEdit");
    step->setText(QStringLiteral("5"));
    step->followCount(QStringLiteral("трек"), QStringLiteral("трека"), QStringLiteral("треков"));
    // Three characters at most, so no typed number can go above 999.
    step->setMaxLength(3);
    StepEdit = step;
    // Radio buttons with the same parent switch each other off, so this pair gets a widget of its
    // own and stays independent of other radio buttons in the group box.
    auto* radios = new QWidget;
    auto* radioColumn = new QVBoxLayout(radios);
    radioColumn->setContentsMargins(0, 0, 0, 0);
    radioColumn->setSpacing(2);
    RadioButtonIsRolic =
        named(new QRadioButton(QStringLiteral("Начать с ролика")), "RadioButtonIsRolic");
    RadioButton2 = named(new QRadioButton(QStringLiteral("Начать с музыки")), "RadioButton2");
    RadioButtonIsRolic->setChecked(true);
    radioColumn->addWidget(RadioButtonIsRolic);
    radioColumn->addWidget(RadioButton2);
    RotationRuleBox = fixedList(
        {QStringLiteral("Ролик каждые N треков"), QStringLiteral("Ролик каждые N минут музыки")},
        "RotationRuleBox");
    ArtistGapSpin = named(new QSpinBox, "ArtistGapSpin");
    ArtistGapSpin->setRange(0, 99);
    // The text stands in for the lowest value of the range, here 0, which means that artists are
    // not spread apart. If the range began at 1, the text would cover 1 instead.
    ArtistGapSpin->setSpecialValueText(QStringLiteral("не разносить"));
    const QString gapHint = QStringLiteral(
        "Сколько других треков должно быть между треками одного исполнителя (исполнитель — "
        "из тегов, иначе из имени файла «Исполнитель - Название»)");
    ArtistGapSpin->setToolTip(gapHint);
    QLabel* gapCaption = caption(QStringLiteral("Исполнитель через"));
    gapCaption->setToolTip(gapHint);
    LabeledExportZIP = edit(QStringLiteral("output"), "LabeledExportZIP");
    NOTZIPCheckBox = named(new QCheckBox(QStringLiteral("Выгрузить без сжатия")), "NOTZIPCheckBox");
    SpeedButton2 = pickerButton(IconRole::Folder, "SpeedButton2");
    LabeledExportZIPfile = edit(QStringLiteral("output"), "LabeledExportZIPfile", 170);
    LabeledExportZIPfile->setToolTip(QStringLiteral(
        "Начало имени архива; без сжатия — имя списка воспроизведения и эфирной справки"));
    BtnConvert4 = buildButton(QStringLiteral("Собрать"), IconRole::Build, "BtnConvert4");

    // Two rows: what the rotation is made of and how it is levelled, then its order by
    // artist and where it goes.
    auto* loads = new QWidget;
    auto* loadColumn = new QVBoxLayout(loads);
    loadColumn->setContentsMargins(0, 0, 0, 0);
    loadColumn->setSpacing(2);
    loadColumn->addWidget(BtnLoad14);
    loadColumn->addWidget(BtnLoad12);
    addBottom(row, loads);
    addBottom(row, labeledColumn(caption(QStringLiteral("Ролик каждые")), StepEdit, nullptr,
                                 RotationRuleBox));
    addBottom(row, radios);
    // Takes the spare width of the first row, which pushes the levelling controls to its right
    // end.
    row->addStretch(1);
    addBottom(row, new LevellingControls(true, true));

    // The cast relies on parametersRow having given the group a QVBoxLayout; layout() itself
    // returns only the general type.
    QHBoxLayout* second = addRow(static_cast<QVBoxLayout*>(GroupBox2->layout()));
    addBottom(second, labeledColumn(gapCaption, ArtistGapSpin));
    addBottom(second,
              labeledColumn(caption(QStringLiteral("Выходная директория")), LabeledExportZIP,
                            SpeedButton2, NOTZIPCheckBox),
              3);
    addBottom(
        second,
        capped(labeledColumn(caption(QStringLiteral("Имя файла (zip)")), LabeledExportZIPfile),
               LabeledExportZIPfile),
        1);
    BtnShops = named(new QPushButton(QStringLiteral("Собрать для всех магазинов…")), "BtnShops");
    addBottom(second, BtnShops);
    addBottom(second, BtnConvert4);
    return tab;
}

QWidget* TForm1::buildJingleTab()
{
    auto* tab = new QWidget;
    QHBoxLayout* row = parametersRow(tab, GroupBox3, "GroupBox3");
    BtnLoad_Jingle = loadButton(QStringLiteral("Ролики"), IconRole::Commercials, "BtnLoad_Jingle");
    // The default names no file: a greyed hint says what goes here, not a path the job
    // would look for.
    LabeledJingleFile = edit(QString(), "LabeledJingleFile");
    LabeledJingleFile->setPlaceholderText(QStringLiteral("выберите файл джингла кнопкой справа"));
    SpeedButton4 = pickerButton(IconRole::PickFile, "SpeedButton4");
    LabeledJingleExportDir = edit(QStringLiteral("output"), "LabeledJingleExportDir", 260);
    SpeedButton3 = pickerButton(IconRole::Folder, "SpeedButton3");
    BtnConvert2 = buildButton(QStringLiteral("Собрать"), IconRole::Build, "BtnConvert2");

    addBottom(row, BtnLoad_Jingle);
    addBottom(row,
              labeledColumn(caption(QStringLiteral("Путь к джингл файлу")), LabeledJingleFile,
                            SpeedButton4),
              3);
    addBottom(row,
              capped(labeledColumn(caption(QStringLiteral("Директория для выгрузки")),
                                   LabeledJingleExportDir, SpeedButton3),
                     LabeledJingleExportDir),
              1);
    addBottom(row, new LevellingControls(false, true));
    addBottom(row, BtnConvert2);
    return tab;
}

QWidget* TForm1::buildJoinMp4Tab()
{
    auto* tab = new QWidget;
    QHBoxLayout* row = parametersRow(tab, GroupBox4, "GroupBox4");
    BtnLoad1 = loadButton(QStringLiteral("Выбрать файлы"), IconRole::OpenFiles, "BtnLoad1");
    // This call also sets TimeFrameImage, which connectHandlers later uses without a null check.
    QWidget* secondsColumn = pictureSecondsColumn(TimeFrameImage, "TimeFrameImage");
    Label1 = named(caption(QStringLiteral("Повернуть видео на")), "Label1");
    RotateSelector = fixedList(Rotations, "RotateSelector");
    LabeledExportMP4 = edit(QStringLiteral("output"), "LabeledExportMP4");
    SpeedButton5 = pickerButton(IconRole::Folder, "SpeedButton5");
    LabeledExportFileMP4 = edit(QStringLiteral("output"), "LabeledExportFileMP4", 170);
    BtnConvertMP4 = buildButton(QStringLiteral("Собрать"), IconRole::Build, "BtnConvertMP4");

    addBottom(row, BtnLoad1);
    addBottom(row, secondsColumn);
    addBottom(row, labeledColumn(Label1, RotateSelector));
    addBottom(row,
              labeledColumn(caption(QStringLiteral("Директория выгрузки")), LabeledExportMP4,
                            SpeedButton5),
              3);
    addBottom(
        row,
        capped(labeledColumn(caption(QStringLiteral("Имя файла (mp4)")), LabeledExportFileMP4),
               LabeledExportFileMP4),
        1);
    addBottom(row, BtnConvertMP4);
    return tab;
}

QWidget* TForm1::buildConverterTab()
{
    auto* tab = new QWidget;
    QHBoxLayout* row = parametersRow(tab, GroupBox5, "GroupBox5");
    BtnLoad17 = loadButton(QStringLiteral("Выбрать файлы"), IconRole::OpenFiles, "BtnLoad17");
    QWidget* secondsColumn =
        pictureSecondsColumn(TimeFrameImageConvertor, "TimeFrameImageConvertor");
    Label3 = named(caption(QStringLiteral("Повернуть видео на")), "Label3");
    RotateSelectorConvertor = fixedList(Rotations, "RotateSelectorConvertor");
    LabeledDirectoryConvert = edit(QStringLiteral("output"), "LabeledDirectoryConvert");
    SpeedButton6 = pickerButton(IconRole::Folder, "SpeedButton6");
    Label2 = named(caption(QStringLiteral("Выходной формат")), "Label2");
    // The mp3 entry comes first and is the starting format, the case in which applyControlRules
    // deals with the picture interval and turn. The constructor applies those rules once, and
    // later changes of this box apply them again.
    ConvertType =
        fixedList({QStringLiteral("Аудио - mp3"), QStringLiteral("Видео - mp4")}, "ConvertType");
    BtnConvertStart =
        buildButton(QStringLiteral("Конвертировать"), IconRole::Convert, "BtnConvertStart");

    addBottom(row, BtnLoad17);
    addBottom(row, secondsColumn);
    addBottom(row, labeledColumn(Label3, RotateSelectorConvertor));
    // No file name is asked for here, so the folder column is the one item with a stretch and
    // takes the whole spare width.
    addBottom(row,
              labeledColumn(caption(QStringLiteral("Директория выгрузки")), LabeledDirectoryConvert,
                            SpeedButton6),
              3);
    addBottom(row, labeledColumn(Label2, ConvertType));
    addBottom(row, BtnConvertStart);
    // Levelling is the MP3 output's: below the format, where the row has no room for it.
    QHBoxLayout* second = addRow(static_cast<QVBoxLayout*>(GroupBox5->layout()));
    // Pushes the levelling controls to the right end of the second row.
    second->addStretch(1);
    addBottom(second, new LevellingControls(false));
    return tab;
}

void TForm1::buildProgressRow()
{
    // Sits in the free part of the tab-header row; placeProgressRow keeps it there.
    m_progressRow = new QWidget(PageControl1);
    auto* layout = new QHBoxLayout(m_progressRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    ProgressBar = named(new QProgressBar, "ProgressBar");
    // A range of 0 to 1 at value 0 draws an empty bar. A range of 0 to 0 would make Qt show its
    // moving busy bar instead.
    ProgressBar->setRange(0, 1);
    ProgressBar->setValue(0);
    ProgressBar->setAccessibleName(QStringLiteral("Ход обработки"));
    BtnCancel =
        named(new QPushButton(roleIcon(IconRole::Cancel), QStringLiteral("Отмена")), "BtnCancel");
    // Hidden explicitly, so it stays out of sight when the row is shown, and the bar has the full
    // width until a job needs the button.
    BtnCancel->hide();
    showProgressIdle();
    layout->addWidget(ProgressBar, 1);
    layout->addWidget(BtnCancel);
    // placeProgressRow reads the width of the tab widget and the geometry of its tab bar, so the
    // window watches both for changes.
    PageControl1->installEventFilter(this);
    PageControl1->tabBar()->installEventFilter(this);
}

// Fits the row between the last tab and the right edge, centred on the tab bar. With a bar of 500
// x 30 at 0,0, a tab widget 1000 wide and a row that wants 24: right() is 499, so left is 511,
// height is 24, top is 3 and the width is 485.
void TForm1::placeProgressRow()
{
    const QWidget* tabs = PageControl1->tabBar();
    const int left = tabs->geometry().right() + 12;
    const int height = std::min(tabs->height() - 4, m_progressRow->sizeHint().height());
    const int top = tabs->geometry().top() + (tabs->height() - height) / 2;
    // When the tabs leave no room, the difference goes below zero: a tab widget 500 wide would
    // give -15 in the same example. The row then gets width 0 instead of a negative one.
    m_progressRow->setGeometry(left, top, std::max(PageControl1->width() - left - 4, 0), height);
    // The tab bar and the pages are children of the same widget, so the row is lifted above them
    // to stay visible and clickable.
    m_progressRow->raise();
}

} // namespace tarvo
