#include "ui/help_window.h"

#include "build_config.h"

#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The resources live in a static library; make sure the linker keeps them.
static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace tarvo
{

THelpForm::THelpForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Справка"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The headings are centred with spaces over the rule lines.
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Memo1->setPlainText(helpText());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    resize(927, 772);
}

QString THelpForm::helpText()
{
    initResources();
    QFile file(QStringLiteral(":/help.txt"));
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()) + QString(10, QLatin1Char(' ')) +
           QString::fromUtf8(build::DownloadPage);
}

} // namespace tarvo
