#include "ui/help_window.h"

#include "build_config.h"
#include "settings/window_state.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

// The resources live in a static library; make sure the linker keeps them.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace tarvo
{

namespace
{

QPlainTextEdit* helpPage(const char* name, const QString& text)
{
    auto* page = new QPlainTextEdit;
    page->setObjectName(QString::fromLatin1(name));
    page->setReadOnly(true);
    page->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The headings are centred with spaces over the rule lines.
    page->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    page->setPlainText(text);
    return page;
}

} // namespace

THelpForm::THelpForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Справка"));
    Memo1 = helpPage("Memo1", helpText());
    Memo2 = helpPage("Memo2", moreHelpText());
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("HelpPages"));
    Pages->setDocumentMode(true);
    Pages->addTab(Memo1, QStringLiteral("Справка"));
    Pages->addTab(Memo2, QStringLiteral("Что ещё умеет программа"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Pages);
    // 927 × 772 where the screen has room; on a 768-pixel screen the text scrolls within
    // a window whose title bar stays in sight.
    resize(927, 772);
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(fittedWindowSize(size(), QSize(400, 300), area.size()));
        move(area.center() - rect().center());
    }
}

QString THelpForm::helpText()
{
    initResources();
    QFile file(QStringLiteral(":/help.txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()) + QString(10, QLatin1Char(' ')) +
           QString::fromUtf8(build::DownloadPage);
}

QString THelpForm::moreHelpText()
{
    initResources();
    QFile file(QStringLiteral(":/help-more.txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace tarvo
