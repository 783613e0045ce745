// A loose rotation onto the folder of last week's, answered in the window.
#include "jobs/rotation/chain/rotation_replacement.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// A loose rotation of one song and one commercial.
struct JobWindow : JobWindowFixture {
    void rotation()
    {
        JobWindowFixture::rotation();
        window.NOTZIPCheckBox->setChecked(true);
    }
};

} // namespace

class TestMovePreviousRotation : public QObject
{
    Q_OBJECT
private slots:
    // "Да" moves last week's rotation into the folder of the day and builds; "Нет" leaves
    // the folder as it was and builds nothing.
    void movePreviousAnswer()
    {
        JobWindow w;
        w.rotation();
        w.buildRotation();
        const QStringList first = test::entries(w.out());
        QCOMPARE(first,
                 QStringList({".tarvo-rotation.json", "00000_ad.wav.mp3", "00001_song.wav.mp3",
                              "efir.airplay.csv", "efir.airplay.html", "efir.m3u8"}));
        w.dialogs.messages.clear();

        w.dialogs.questionAnswers = {false};
        w.window.BtnConvert4->click();
        QVERIFY(!w.window.isJobRunning());
        QCOMPARE(w.dialogs.calls.last().kind, QString("question"));
        QVERIFY2(w.dialogs.calls.last().title.endsWith(
                     "Перенести прошлую ротацию в папку «" +
                     previousRotationFolderName(QDate::currentDate()) + "»?"),
                 qPrintable(w.dialogs.calls.last().title));
        QCOMPARE(test::entries(w.out()), first);
        QVERIFY(w.dialogs.messages.isEmpty());

        w.dialogs.questionAnswers = {true};
        w.buildRotation();
        const QString aside = previousRotationFolderName(QDate::currentDate());
        // One box: the result, which says what was moved where.
        QCOMPARE(w.dialogs.firstLines(), QStringList{"Процесс завершен!"});
        QVERIFY2(w.dialogs.messages.first().contains(
                     "\nПрошлая ротация (файлов: 5) перенесена в папку " +
                     QDir(w.out()).filePath(aside)),
                 qPrintable(w.dialogs.messages.first()));
        QCOMPARE(test::entries(w.out()), first + QStringList{aside});
        QCOMPARE(test::entries(QDir(w.out()).filePath(aside)), first);
    }
};

QTEST_MAIN(TestMovePreviousRotation)
#include "tst_move_previous_rotation.moc"
