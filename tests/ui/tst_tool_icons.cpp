// The tool pages' pictures say what their buttons do: the freedesktop icon that names the
// button's action, and where the theme has none a picture that still means it.
#include "tests/ui/window_fixture.h"
#include "ui/icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>

using namespace tarvo;

namespace
{

QList<QToolButton*> toolButtons(const TForm1& window)
{
    QList<QToolButton*> buttons;
    for (QWidget* page : {window.Glue, window.Mixer, window.Page1, window.Convertor})
        buttons += page->findChildren<QToolButton*>();
    return buttons;
}

QImage picture(const QIcon& icon)
{
    return icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestToolIcons : public QObject
{
    Q_OBJECT
private slots:
    void themeIconMatchesTip_data();
    void themeIconMatchesTip();
    void clearButtonsDiffer();
    void drawnWhereTheThemeLacksIt();
    void checkMarkButtonsShowCheckBoxes();
};

void TestToolIcons::themeIconMatchesTip_data()
{
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("inAdwaita"); // Debian's default theme has it
    QTest::newRow("to the top") << "Переместить в начало списка"
                                << "go-top" << true;
    QTest::newRow("up") << "На 1 элемент выше"
                        << "go-up" << true;
    QTest::newRow("copy") << "Скопировать элемент"
                          << "edit-copy" << true;
    QTest::newRow("delete") << "Удалить элемент"
                            << "edit-delete" << true;
    QTest::newRow("down") << "На 1 элемент ниже"
                          << "go-down" << true;
    QTest::newRow("to the bottom") << "Переместить в конец списка"
                                   << "go-bottom" << true;
    QTest::newRow("help") << "Справка"
                          << "help-contents" << true;
    QTest::newRow("shuffle") << "Перемешать"
                             << "media-playlist-shuffle" << true;
    QTest::newRow("clear") << "Очистить список"
                           << "edit-clear-all" << true;
    QTest::newRow("listen") << "Прослушать выбранный файл"
                            << "media-playback-start" << false;
    QTest::newRow("listen to the joint") << "Прослушать стык"
                                         << "media-skip-forward" << false;
}

// Every button with the tip, on every page, shows the icon of that name.
void TestToolIcons::themeIconMatchesTip()
{
    QFETCH(QString, tip);
    QFETCH(QString, icon);
    QFETCH(bool, inAdwaita);
    WindowFixture f;
    const bool adwaita = QFileInfo::exists("/usr/share/icons/Adwaita/index.theme");
    int found = 0;
    for (const QToolButton* button : toolButtons(f.window)) {
        if (button->toolTip() != tip)
            continue;
        ++found;
        if ((adwaita && inAdwaita) || QIcon::hasThemeIcon(icon))
            QCOMPARE(button->icon().name(), icon);
        else
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
    }
    QVERIFY(found > 0);
}

// "Очистить список" and the rotation's two partial clears each look different.
void TestToolIcons::clearButtonsDiffer()
{
    WindowFixture f;
    const QImage all = picture(f.window.BtnLoad13->icon());
    const QImage music = picture(f.window.BtnLoad15->icon());
    const QImage commercials = picture(f.window.BtnLoad16->icon());
    QVERIFY(!all.isNull() && !music.isNull() && !commercials.isNull());
    QVERIFY(all != music);
    QVERIFY(all != commercials);
    QVERIFY(music != commercials);
}

// Without any icon theme: help and shuffle are drawn, never the style's reload arrows,
// and no button is left blank.
void TestToolIcons::drawnWhereTheThemeLacksIt()
{
    const QStringList paths = QIcon::themeSearchPaths();
    const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
    QTemporaryDir nothing;
    QIcon::setThemeSearchPaths({nothing.path()});
    QIcon::setFallbackSearchPaths({});
    const auto restore = qScopeGuard([&] {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackSearchPaths(fallbackPaths);
    });
    QVERIFY(!QIcon::hasThemeIcon("media-playlist-shuffle"));

    WindowFixture f;
    const QImage reload = picture(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
    for (const QToolButton* button : toolButtons(f.window)) {
        QVERIFY2(!picture(button->icon()).isNull(), qPrintable(button->objectName()));
        QVERIFY2(picture(button->icon()) != reload, qPrintable(button->objectName()));
    }
    QVERIFY(picture(f.window.BtnHealp->icon()) != picture(f.window.BtnLoad4->icon()));
}

// "Выделить всё" and "Снять выделение" set and clear check marks: their pictures are
// ticked and empty boxes of our own, not the theme's text selection, on every page; and a
// disabled button's picture looks disabled, an enabled one's does not.
void TestToolIcons::checkMarkButtonsShowCheckBoxes()
{
    WindowFixture f;
    const QImage ticked = picture(f.window.BtnLoad10->icon());
    const QImage empty = picture(f.window.BtnLoad5->icon());
    QVERIFY(!ticked.isNull() && !empty.isNull());
    QVERIFY(ticked != empty);
    QVERIFY(ticked != picture(QIcon::fromTheme("edit-select-all")));
    for (const QToolButton* button : {f.window.BtnLoad10, f.window.BtnLoad39, f.window.BtnLoad24}) {
        QCOMPARE(button->icon().name(), QString());
        QCOMPARE(picture(button->icon()), ticked);
    }
    for (const QToolButton* button : {f.window.BtnLoad5, f.window.BtnLoad37, f.window.BtnLoad25})
        QCOMPARE(picture(button->icon()), empty);
    const QImage disabled = f.window.BtnLoad10->icon()
                                .pixmap(QSize(22, 22), QIcon::Disabled)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    QVERIFY(disabled != ticked);
}

QTEST_MAIN(TestToolIcons)
#include "tst_tool_icons.moc"
