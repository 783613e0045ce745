// The yardstick of bench/run's start-up figures: a Qt Widgets program that only shows a
// window of the program's size and reports its first paint as tarvo-tool does with
// TARVO_REPORT_SHOWN, so the program's start-up can be given as a ratio to this one.
#include "app/shown_report.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1206, 764); // the program window's first size
    window.installEventFilter(new tarvo::ShownReport(&window));
    window.show();
    return app.exec();
}
