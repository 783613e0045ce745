// Before the converter or the jingle writes over files of the user's, the window asks once.
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/job_questions.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

using namespace tarvo;

namespace
{

using JobWindow = JobWindowFixture;

const QByteArray OwnBytes("the user's own file");

} // namespace

class TestReplaceQuestion : public QObject
{
    Q_OBJECT
private slots:
    void threeAnswers_data()
    {
        QTest::addColumn<int>("tab");          // 2 "Джингл", 4 "Конвертор"
        QTest::addColumn<int>("answer");       // index of ExistingFilesAnswers
        QTest::addColumn<QString>("taken");    // the output name the user's file holds
        QTest::addColumn<QStringList>("left"); // the output folder afterwards
        QTest::newRow("converter, replace") << 4 << 0 << "song.mp3" << QStringList{"song.mp3"};
        QTest::newRow("converter, keep beside")
            << 4 << 1 << "song.mp3" << QStringList{"song.mp3", "song_2.mp3"};
        QTest::newRow("converter, cancel") << 4 << 2 << "song.mp3" << QStringList{"song.mp3"};
        QTest::newRow("jingle, keep beside")
            << 2 << 1 << "jingle_song.wav_.mp3"
            << QStringList{"jingle_song.wav_.mp3", "jingle_song.wav__2.mp3"};
        QTest::newRow("jingle, cancel")
            << 2 << 2 << "jingle_song.wav_.mp3" << QStringList{"jingle_song.wav_.mp3"};
    }
    // Asked once, naming the file; each answer does what it says, and "Отмена" runs nothing
    // and writes no journal record.
    void threeAnswers()
    {
        QFETCH(int, tab);
        QFETCH(int, answer);
        QFETCH(QString, taken);
        QFETCH(QStringList, left);
        JobWindow w;
        const QString song = test::makeTone(w.root.filePath("song.wav"), 1, 44100, 1);
        {
            QFile own(w.out(taken));
            QVERIFY(own.open(QIODevice::WriteOnly));
            own.write(OwnBytes);
        }
        w.window.PageControl1->setCurrentIndex(tab);
        w.dialogs.fileAnswers.append({song});
        w.dialogs.choiceAnswers = {answer};
        QPushButton* build = nullptr;
        if (tab == 4) {
            w.window.BtnLoadClick();
            w.window.LabeledDirectoryConvert->setText(w.out());
            w.window.ConvertType->setCurrentIndex(0);
            build = w.window.BtnConvertStart;
        } else {
            w.window.BtnLoad_JingleClick();
            w.window.LabeledJingleFile->setText(
                test::makeTone(w.root.filePath("jingle.wav"), 1, 44100, 1));
            w.window.LabeledJingleExportDir->setText(w.out());
            build = w.window.BtnConvert2;
        }
        build->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 60000);

        QCOMPARE(w.dialogs.choiceTexts, QList<QStringList>{ExistingFilesAnswers});
        const auto asked =
            std::find_if(w.dialogs.calls.cbegin(), w.dialogs.calls.cend(),
                         [](const FakeDialogs::Call& call) { return call.kind == "choose"; });
        QVERIFY(asked != w.dialogs.calls.cend());
        QVERIFY2(asked->title.contains(taken), qPrintable(asked->title));
        QCOMPARE(asked->startFolder, w.out(taken)); // the details: the paths
        QCOMPARE(QDir(w.out()).entryList(QDir::Files | QDir::Hidden), left);
        QCOMPARE(test::readAll(w.out(taken)) == OwnBytes, answer != 0);
        const bool ran = answer != 2;
        QCOMPARE(w.dialogs.messages.size(), ran ? 1 : 0);
        QCOMPARE(QFile::exists(w.session.journalFile()), ran);
    }

    // A source in the output folder is no file to ask about: the converter refuses to write
    // over it on its own, so the question would offer to replace what is never replaced.
    void sourceIsNotAsked()
    {
        JobWindow w;
        const QString song = test::makeTone(w.out("song.mp3"), 1, 44100, 1);
        w.window.PageControl1->setCurrentIndex(4);
        w.dialogs.fileAnswers.append({song});
        w.window.BtnLoadClick();
        w.window.LabeledDirectoryConvert->setText(w.out());
        w.window.BtnConvertStart->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isJobRunning(), 60000);
        QVERIFY(w.dialogs.choiceTexts.isEmpty());
        QCOMPARE(w.dialogs.messages.size(), 1);
    }
};

QTEST_MAIN(TestReplaceQuestion)
#include "tst_replace_question.moc"
