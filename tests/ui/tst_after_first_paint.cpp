#include "ui/after_first_paint.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

using namespace tarvo;

namespace
{

class CountingWindow : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class TestAfterFirstPaint : public QObject
{
    Q_OBJECT
private slots:
    // The work waits for the first paint, and a later paint does not run it again.
    void shownWindowRunsItAfterItsFirstPaint()
    {
        CountingWindow window;
        int runs = 0;
        int paintsBefore = -1;
        runAfterFirstPaint(
            &window,
            [&] {
                ++runs;
                paintsBefore = window.paints;
            },
            60000);
        window.show();
        QTRY_COMPARE(runs, 1);
        QVERIFY(paintsBefore >= 1);
        window.repaint();
        QTRY_VERIFY(window.paints > paintsBefore);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 1);
    }

    // Nobody shows it: nothing to wait for, not even the longest wait.
    void hiddenWindowRunsItOnceTheEventLoopRuns()
    {
        CountingWindow window;
        int runs = 0;
        runAfterFirstPaint(
            &window, [&] { ++runs; }, 60000);
        QCOMPARE(runs, 0); // never from inside the call
        QTRY_COMPARE(runs, 1);
        QCOMPARE(window.paints, 0);
    }

    void droppedWithTheWindow()
    {
        auto window = std::make_unique<CountingWindow>();
        int runs = 0;
        runAfterFirstPaint(
            window.get(), [&] { ++runs; }, 0);
        window.reset();
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0);
    }
};

QTEST_MAIN(TestAfterFirstPaint)
#include "tst_after_first_paint.moc"
