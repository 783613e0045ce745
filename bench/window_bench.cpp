// The window's own timings for bench/run: a list of many rows (load and show, shuffle,
// search steps) and the longest pause of the user-interface thread while a job runs.
// Usage: tarvo-window-bench ROWS WORK_FOLDER FILE... (the files of the job).
#include "services/session.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace tarvo;

namespace
{

// Answers the file dialog from a queue; every message is kept.
class BenchDialogs : public Dialogs
{
public:
    QStringList openFiles(QWidget*, const QString&, const QString&) override
    {
        return answers.isEmpty() ? QStringList() : answers.takeFirst();
    }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void information(QWidget*, const QString& text) override { messages << text; }
    void failure(QWidget*, const QString& text, const QString& details) override
    {
        messages << text + QLatin1Char('\n') + details;
    }
    bool question(QWidget*, const QString&) override { return true; }

    QList<QStringList> answers;
    QStringList messages;
};

double milliseconds(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// What the event loop does next: among it, drawing what the step changed.
void settle()
{
    QCoreApplication::processEvents();
}

void say(const QString& line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        std::fputs("usage: tarvo-window-bench ROWS WORK_FOLDER FILE...\n", stderr);
        return 2;
    }
    const int rows = arguments.at(1).toInt();
    const QString work = arguments.at(2);
    const QStringList jobFiles = arguments.mid(3);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVO_VERSION_URL"), QString());
    Session session(environment);
    BenchDialogs dialogs;
    TForm1 window(session, dialogs);
    QSignalSpy checked(&window, &TForm1::startupChecked);
    window.FormCreate();
    window.resize(1000, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) ||
        !QTest::qWaitFor([&] { return !checked.isEmpty(); }, 60000) ||
        !checked.first().first().toBool()) {
        std::fputs("tarvo-window-bench: the window did not start\n", stderr);
        return 1;
    }

    // Many rows: names as long as real ones, in folders like a music library's.
    QStringList many;
    for (int k = 0; k < rows; ++k)
        many << QStringLiteral("/home/user/Музыка/Исполнитель %1/Альбом/%2 - Песня номер %3.mp3")
                    .arg(k % 97)
                    .arg(k % 20 + 1, 2, 10, QLatin1Char('0'))
                    .arg(k, 5, 10, QLatin1Char('0'));
    dialogs.answers << many;
    QElapsedTimer clock;
    clock.start();
    window.BtnLoadClick();
    settle();
    const double load = milliseconds(clock);

    QList<double> shuffles;
    for (int k = 0; k < 5; ++k) {
        clock.restart();
        window.BtnLoad4Click();
        settle();
        shuffles << milliseconds(clock);
    }

    // Each step walks to the next match: a text on every row, one on the last row only,
    // and one on none (the whole list is read).
    QStringList stepTexts;
    double stepMax = 0;
    for (const QString& text : {QStringLiteral("Песня"),
                                QStringLiteral("номер %1").arg(rows - 1, 5, 10, QLatin1Char('0')),
                                QStringLiteral("Нет такой")}) {
        window.SearchEdit->setText(text);
        QList<double> steps;
        for (int k = 0; k < 20; ++k) {
            clock.restart();
            window.SearchEditKeyPress();
            settle();
            steps << milliseconds(clock);
        }
        std::sort(steps.begin(), steps.end());
        stepMax = std::max(stepMax, steps.last());
        stepTexts << QStringLiteral("\"%1\" %2 ms (at most %3)")
                         .arg(text)
                         .arg(steps.at(steps.size() / 2), 0, 'f', 1)
                         .arg(steps.last(), 0, 'f', 1);
    }
    std::sort(shuffles.begin(), shuffles.end());
    say(QStringLiteral("window, %1 rows: load and show %2 ms (goal <= 150), shuffle %3 ms "
                       "(median of 5; goal <= 50)")
            .arg(rows)
            .arg(load, 0, 'f', 0)
            .arg(shuffles.at(shuffles.size() / 2), 0, 'f', 0));
    say(QStringLiteral("window, %1 rows: search step (median of 20) %2 (goal <= 5)")
            .arg(rows)
            .arg(stepTexts.join(QStringLiteral(", "))));

    // A job from the window while a 10 ms timer ticks on the user-interface thread.
    window.ItemClear();
    window.SearchEdit->clear();
    const QString out = QDir(work).filePath(QStringLiteral("window-out"));
    QDir().mkpath(out);
    window.LabeledExport->setText(out);
    dialogs.answers << jobFiles;
    window.BtnLoadClick();
    dialogs.messages.clear();
    QElapsedTimer sinceTick;
    double longestGap = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, milliseconds(sinceTick));
        sinceTick.restart();
    });
    sinceTick.start();
    ticks.start(10);
    clock.restart();
    window.BtnConvertClick();
    while (window.isJobRunning() || dialogs.messages.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ticks.stop();
    const double jobSeconds = milliseconds(clock) / 1000;
    if (dialogs.messages.last() != QStringLiteral("Процесс завершен!")) {
        std::fprintf(stderr, "tarvo-window-bench: the job failed: %s\n",
                     dialogs.messages.join(QLatin1Char('\n')).toUtf8().constData());
        return 1;
    }
    say(QStringLiteral("window, MP3 join of %1 files from the window (%2 s): longest gap "
                       "between two ticks of a 10 ms timer %3 ms (goal <= 50)")
            .arg(jobFiles.size())
            .arg(jobSeconds, 0, 'f', 1)
            .arg(longestGap, 0, 'f', 0));
    window.close();
    return 0;
}
