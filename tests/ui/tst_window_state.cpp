/*
 * Checks that a window comes back with the size, place, maximised state and tab it was closed
 * with, and that a bad state file is ignored without a message. State is written either by closing
 * a real window or by writeState, then read by FormCreate or restoreWindowState. Where nothing
 * usable is stored, the expected size comes from fittedWindowSize, which the last test checks
 * alone with fixed screens.
 */
#include "settings/window_state.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

using namespace tarvo;

namespace
{

void writeState(const Session& session, const QByteArray& text)
{
    QDir().mkpath(session.WorkDir());
    QFile file(session.windowStateFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The damaged rows each spoil a copy of this text. Its size differs from the default 1206x764, so
// a restored window can be told from a default one.
const QByteArray Whole = "[window]\nx=30\ny=20\nwidth=1100\nheight=720\nmaximized=0\ntab=2\n";

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT
private slots:
    void savedStateReturns_data();
    void savedStateReturns();
    void damagedStateIgnored_data();
    void damagedStateIgnored();
    void placeOffEveryScreenBroughtBack();
    void defaultSizeFitsTheScreen_data();
    void defaultSizeFitsTheScreen();
};

void TestWindowState::savedStateReturns_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("tab");
    QTest::newRow("moved and resized, on Джингл") << QRect(40, 30, 1100, 720) << false << 2;
    QTest::newRow("maximised, on Конвертор") << QRect(60, 50, 1050, 700) << true << 4;
}

void TestWindowState::savedStateReturns()
{
    QFETCH(QRect, area);
    QFETCH(bool, maximized);
    QFETCH(int, tab);

    WindowFixture first;
    first.window.FormCreate();
    first.window.setGeometry(area);
    first.window.PageControl1->setCurrentIndex(tab);
    first.window.show();
    if (maximized)
        first.window.showMaximized();
    // normalGeometry() is the place and size without maximising, so the same comparison serves
    // both rows.
    const QRect closedWith = first.window.normalGeometry();
    // With the default size the check after the restart would pass even if nothing had been
    // restored.
    QVERIFY(closedWith.size() != QSize(1206, 764));
    QVERIFY(first.window.close());
    QVERIFY(QFile::exists(first.session.windowStateFile()));
    QVERIFY(!QString::fromUtf8(test::readAll(first.session.ConfigFile())).contains("width"));

    Session again(isolatedEnvironment(first.home.path()));
    FakeDialogs dialogs;
    TForm1 next(again, dialogs);
    next.FormCreate();
    QCOMPARE(next.normalGeometry(), closedWith);
    QCOMPARE(next.isMaximized(), maximized);
    QCOMPARE(next.PageControl1->currentIndex(), tab);
    // Holds for the two rows above only, tabs 2 and 4; a row for another tab needs its own
    // expected panel.
    QCOMPARE(next.ToolPanel->currentWidget(), tab == 2 ? next.Page1 : next.Convertor);
    QCOMPARE(dialogs.messages, QStringList());
}

void TestWindowState::damagedStateIgnored_data()
{
    QTest::addColumn<QByteArray>("text");
    // The length is given because the data has zero bytes, at which a plain C string would end
    // after 8 of the 18.
    QTest::newRow("not text") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18);
    QTest::newRow("a value missing") << QByteArray(Whole).replace("height=720\n", "");
    QTest::newRow("no size") << QByteArray(Whole).replace("width=1100", "width=0");
    QTest::newRow("a word for a number") << QByteArray(Whole).replace("tab=2", "tab=two");
    // 99999999999 does not fit a 32-bit int, whose largest value is 2147483647.
    QTest::newRow("beyond any screen") << QByteArray(Whole).replace("x=30", "x=99999999999");
    // The first 30 bytes are the header (9), x (5), y (5) and width (11) with their line breaks,
    // so the cut falls between lines and height, maximized and tab are missing.
    QTest::newRow("cut short") << Whole.left(30);
}

void TestWindowState::damagedStateIgnored()
{
    QFETCH(QByteArray, text);
    WindowFixture f;
    writeState(f.session, text);
    f.window.FormCreate();
    // The default size, as the test screen has room for it, in the default place.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The size is worked out from the actual screen, since the test may run on one too small for
    // 1206x764.
    QCOMPARE(f.window.size(),
             fittedWindowSize(QSize(1206, 764), f.window.minimumSize(), screen.size()));
    QCOMPARE(f.window.geometry().center(), screen.center());
    QVERIFY(!f.window.isMaximized());
    QCOMPARE(f.window.PageControl1->currentIndex(), 0);
    QCOMPARE(f.dialogs.messages, QStringList());

    // An intact file in the same place is taken: the damaged one was read, not missed.
    writeState(f.session, Whole);
    f.window.restoreWindowState();
    QCOMPARE(f.window.size(), QSize(1100, 720));
}

// At x=-9000 a window 1100 wide ends near -7900, left of the screen. The stored size is kept and
// only the place is replaced by the centre.
void TestWindowState::placeOffEveryScreenBroughtBack()
{
    WindowFixture f;
    writeState(f.session, QByteArray(Whole).replace("x=30", "x=-9000"));
    f.window.FormCreate();
    QCOMPARE(f.window.size(), QSize(1100, 720));
    QCOMPARE(f.window.geometry().center(),
             QGuiApplication::primaryScreen()->availableGeometry().center());
}

// The fitted heights are the screen's less 40: 768 gives 728 and 740 gives 700, while 1040 leaves
// room for the default 764. For 600 that would be 560, below the minimum, so the minimum 682 wins
// even though it is taller than the screen.
void TestWindowState::defaultSizeFitsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("size");
    QTest::newRow("full HD: the default") << QSize(1920, 1040) << QSize(1206, 764);
    QTest::newRow("1366x768 laptop: lower, frame and status bar in view")
        << QSize(1366, 768) << QSize(1206, 728);
    QTest::newRow("with a panel") << QSize(1366, 740) << QSize(1206, 700);
    QTest::newRow("smaller than the smallest window") << QSize(1024, 600) << QSize(1016, 682);
}

void TestWindowState::defaultSizeFitsTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, size);
    QCOMPARE(fittedWindowSize(QSize(1206, 764), QSize(1016, 682), screen), size);
}

QTEST_MAIN(TestWindowState)
#include "tst_window_state.moc"
