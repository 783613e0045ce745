// Listening before building: a row on any audio tab, a joint on "Архив".
#include "services/audio_player.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/listening.h"
#include "ui/main_window.h"
#include "ui/rotation_tab.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace tarvo;

namespace
{

struct JobWindow : JobWindowFixture {
    Listening& listening() { return *window.findChild<Listening*>("Listening"); }
};

// Whether a library whose file name holds `name` is mapped into this process.
bool mapped(const QString& name)
{
    return test::readAll("/proc/self/maps").contains(name.toUtf8());
}

} // namespace

class TestListening : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { setAudioPlayerModule(TARVO_PLAYER_MODULE_FILE); }

    // Qt Multimedia comes with the first play, not with the window; the play ends in a
    // state the user sees (playing, or a failure said), whether or not there is a sound
    // device, and never blocks.
    void playerLoadsOnFirstPlay()
    {
        JobWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QVERIFY(!mapped("libQt6Multimedia"));
        QVERIFY(!mapped("libtarvo-player"));
        w.window.PageControl1->setCurrentIndex(0);
        w.dialogs.fileAnswers.append({test::makeTone(w.root.filePath("song.wav"), 3, 44100, 1)});
        w.window.BtnLoadClick();
        w.window.FileList->setCurrentRow(0);

        QSignalSpy changed(&w.listening(), &Listening::stateChanged);
        auto* play = w.window.findChild<QToolButton*>("BtnListen");
        QVERIFY(play && play->isVisibleTo(&w.window));
        play->click();
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 30000);
        QVERIFY(mapped("libQt6Multimedia"));
        QCOMPARE(w.listening().playedFile(), w.root.filePath("song.wav"));
        if (w.listening().isPlaying()) {
            QCOMPARE(play->toolTip(), QString("Остановить прослушивание"));
            play->click();
            QVERIFY(!w.listening().isPlaying());
            QCOMPARE(play->toolTip(), QString("Прослушать выбранный файл"));
        } else {
            // One box, the reason first, the file as the list names it.
            QCOMPARE(w.dialogs.messages.size(), 1);
            QCOMPARE(w.dialogs.calls.last().kind, QString("failure"));
            const QString said = w.dialogs.calls.last().title;
            QVERIFY2(said.endsWith(" — прослушать «song.wav» нельзя") && !said.contains("/"),
                     qPrintable(said));
            QVERIFY2(!said.startsWith("Не удалось"), qPrintable(said));
        }
    }

    // With no row selected the buttons are unavailable, and a play asked for anyway says
    // what to do instead of playing nothing.
    void nothingSelected()
    {
        JobWindow w;
        QVERIFY(!w.window.findChild<QToolButton*>("BtnListen")->isEnabled());
        QVERIFY(!w.window.findChild<QToolButton*>("BtnListenJoint")->isEnabled());
        w.listening().playOrStop();
        QCOMPARE(w.dialogs.messages, QStringList{"Выберите в списке файл для прослушивания"});
        QVERIFY(!w.listening().isPlaying());
    }

    // "Прослушать стык" renders the selected entry's end into the next entry's start as
    // the build makes them, and plays that.
    void jointIsRenderedThenPlayed()
    {
        JobWindow w;
        w.rotation();
        w.window.FileList->setCurrentRow(1); // the song, then (looping) the commercial
        QSignalSpy changed(&w.listening(), &Listening::stateChanged);
        auto* joint = w.window.findChild<QToolButton*>("BtnListenJoint");
        QVERIFY(joint && joint->isVisibleTo(&w.window));
        joint->click();
        QVERIFY(w.window.rotation().isRenderingJoint());
        QTRY_VERIFY_WITH_TIMEOUT(!changed.isEmpty(), 60000);
        const QString played = w.listening().playedFile();
        QVERIFY2(played.endsWith("/joint.wav"), qPrintable(played));
        // Each side is shorter than the joint's five seconds: both play whole.
        QVERIFY2(std::abs(test::duration(played) - 6) < 0.2,
                 qPrintable(QString::number(test::duration(played))));
        // Without a sound device: the joint is named as the rows name it, never by the
        // temporary file it was rendered to.
        if (!w.listening().isPlaying()) {
            QCOMPARE(w.dialogs.messages.size(), 1);
            QVERIFY2(
                w.dialogs.messages.first().endsWith(" — прослушать «song.wav → ad.wav» нельзя"),
                qPrintable(w.dialogs.messages.first()));
        }
        w.listening().stop();
        QCOMPARE(test::entries(w.out()), QStringList()); // listening makes nothing there
    }
};

QTEST_MAIN(TestListening)
#include "tst_listening.moc"
