// The tool pages' pictures say what their buttons do: the freedesktop icon that names the
// button's action, and where the theme has none a picture that still means it.
#include "tests/ui/window_fixture.h"
#include "ui/icons.h"

#include <QApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStyle>
#include <QTemporaryDir>
#include <algorithm>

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
    void disabledButtonsLookDisabled();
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

namespace
{

// How much a picture covers: the sum of its pixels' opacity.
qint64 coverage(const QImage& picture)
{
    qint64 sum = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            sum += qAlpha(picture.pixel(x, y));
    return sum;
}

// A picture in light grey only, as a disabled one looks: its pixels' lightness and colour
// weighted by their opacity.
bool paleGrey(const QImage& picture)
{
    qint64 weight = 0;
    qint64 lightness = 0;
    qint64 colour = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            weight += qAlpha(pixel);
            lightness += qAlpha(pixel) * qGray(pixel);
            colour += qAlpha(pixel) * (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) -
                                       std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}));
        }
    return weight > 0 && lightness / weight >= 150 && colour / weight <= 40;
}

} // namespace

// A disabled tool button's picture is faded, every one on every page (the play and joint
// buttons too), whatever the theme gives, and an enabled one is not pale: the theme's
// arrows are light grey already, and greying them again changed nothing to see.
void TestToolIcons::disabledButtonsLookDisabled()
{
    WindowFixture f;
    f.window.show();
    const QList<QToolButton*> buttons = toolButtons(f.window);
    QVERIFY(buttons.size() >= 30);
    for (QToolButton* button : buttons) {
        const QImage normal = picture(button->icon());
        const QImage disabled = button->icon()
                                    .pixmap(QSize(22, 22), QIcon::Disabled)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(disabled != normal, qPrintable(button->objectName()));
        // An enabled picture is never the pale grey a disabled one is.
        QVERIFY2(!paleGrey(normal), qPrintable(button->objectName()));
        QVERIFY2(coverage(disabled) * 2 < coverage(normal), qPrintable(button->objectName()));
        // And so the button itself.
        button->setEnabled(true);
        const QImage enabledButton = button->grab().toImage();
        button->setEnabled(false);
        QVERIFY2(button->grab().toImage() != enabledButton, qPrintable(button->objectName()));
    }
}

QTEST_MAIN(TestToolIcons)
#include "tst_tool_icons.moc"
