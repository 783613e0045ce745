#include "services/media_lengths.h"
#include "support/media_fixtures.h"
#include "tests/ui/window_fixture.h"
#include "ui/rotation_tab.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace tarvo;

namespace
{

// "0:01 R" per row: the length shown and "R" for a row marked as a commercial.
QString looks(const TForm1& window)
{
    QStringList shown;
    for (int row = 0; row < window.FileList->count(); ++row) {
        const PreviewRowLook look = window.rotation().previewRow(row);
        shown << (look.commercial ? look.length + " R" : look.length);
    }
    return shown.join(", ");
}

} // namespace

class TestRotationPreview : public QObject
{
    Q_OBJECT
    QTemporaryDir m_media;

private slots:
    void lengthsAndTotal();
    void windowTurnsWhileManyAreMeasured();
    void summaryTellsWhatThePlanLeavesOut();
    void gainPerRowWhenLevellingByLoudness();
};

void TestRotationPreview::lengthsAndTotal()
{
    const QString one = test::makeTone(m_media.filePath("one.mp3"), 1, 44100, 1);
    const QString two = test::makeTone(m_media.filePath("two.mp3"), 2, 44100, 1);
    const QString spot = test::makeTone(m_media.filePath("spot.wav"), 1, 8000, 1);
    const QString bad = m_media.filePath("notes.mp3");
    QFile text(bad);
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a sound\n") > 0);
    text.close();

    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    QVERIFY(f.window.rotation().RotationSummary->isVisibleTo(&f.window));
    f.window.StepEdit->setText("1");
    f.dialogs.fileAnswers.append({one, two, bad});
    f.window.BtnLoad12->click();
    f.dialogs.fileAnswers.append({spot});
    f.window.BtnLoad14->click();
    // The names come at once; the lengths follow from the background.
    QCOMPARE(f.rows(), QString("spot.wav one.mp3 spot.wav two.mp3 spot.wav notes.mp3"));
    QCOMPARE(looks(f.window), QString("… R, …, … R, …, … R, …"));
    QCOMPARE(f.window.rotation().RotationSummary->text(),
             QString("Музыка: 3 файла, 3 выхода в эфир; ролики: 1 файл, 3 выхода в эфир; "
                     "время звучания: измеряется (осталось 4 файла)"));

    QTRY_VERIFY_WITH_TIMEOUT(!f.window.mediaLengths().busy(), 60000);
    QCOMPARE(looks(f.window), QString("0:01 R, 0:01, 0:01 R, 0:02, 0:01 R, ?"));
    QCOMPARE(f.window.rotation().RotationSummary->text(),
             QString("Музыка: 3 файла, 3 выхода в эфир; ролики: 1 файл, 3 выхода в эфир; "
                     "время звучания: не менее 0:06. Не удалось прочитать: notes.mp3"));

    // Row k still stands for entry k: a moved row takes its length and mark along.
    f.select(0);
    QTest::keyClick(f.window.FileList, Qt::Key_Down);
    QCOMPARE(f.rows(), QString("one.mp3 spot.wav spot.wav two.mp3 spot.wav notes.mp3"));
    QCOMPARE(looks(f.window), QString("0:01, 0:01 R, 0:01 R, 0:02, 0:01 R, ?"));

    // Lengths are kept per path: after a tab switch the same files need no new run.
    f.window.PageControl1->setCurrentIndex(0);
    QVERIFY(!f.window.rotation().RotationSummary->isVisibleTo(&f.window));
    QCOMPARE(f.window.rotation().previewRow(0).shown, false);
    f.window.PageControl1->setCurrentIndex(1);
    f.dialogs.fileAnswers.append({two});
    f.window.BtnLoad12->click();
    QVERIFY(!f.window.mediaLengths().busy());
    QCOMPARE(f.window.rotation().RotationSummary->text(),
             QString("Музыка: 1 файл, 1 выход в эфир; ролики: нет; время звучания: 0:02"));
}

void TestRotationPreview::windowTurnsWhileManyAreMeasured()
{
    const QString folder = m_media.filePath("many");
    QVERIFY(QDir().mkpath(folder));
    const QString tone = test::makeTone(m_media.filePath("tick.wav"), 1, 8000, 1);
    QVERIFY(!tone.isEmpty());
    constexpr int Count = 200;
    QStringList files;
    for (int index = 0; index < Count; ++index) {
        files << QString("%1/t%2.wav").arg(folder).arg(index, 3, 10, QChar('0'));
        QVERIFY(QFile::copy(tone, files.last()));
    }

    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    f.dialogs.fileAnswers.append(files);
    f.window.BtnLoad12->click();
    QCOMPARE(f.window.FileList->count(), Count);
    QVERIFY(f.window.mediaLengths().busy());
    QCOMPARE(f.window.rotation().previewRow(Count - 1).length, QString("…"));

    // While the lengths come in, the window answers: a timer fires and the list obeys keys.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ticks += f.window.mediaLengths().busy(); });
    timer.start(0);
    bool movedWhileMeasuring = false;
    connect(&f.window.mediaLengths(), &MediaLengths::measured, &f.window, [&] {
        if (movedWhileMeasuring)
            return;
        f.select(0);
        QTest::keyClick(f.window.FileList, Qt::Key_Down);
        movedWhileMeasuring = f.window.mediaLengths().busy() &&
                              f.window.lists().MixedList.at(1) == files.at(0) &&
                              f.window.selectedRow() == 1;
    });
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.mediaLengths().busy(), 240000);
    QVERIFY(movedWhileMeasuring);
    QVERIFY(ticks > 0);
    for (int row = 0; row < Count; ++row)
        QCOMPARE(f.window.rotation().previewRow(row).length, QString("0:01"));
    QCOMPARE(f.window.rotation().RotationSummary->text(),
             QString("Музыка: 200 файлов, 200 выходов в эфир; ролики: нет; время звучания: 3:20"));
}

// The line under the preview says which tracks the plan leaves out or repeats, and follows
// the step, the start choice and deletions in the preview.
void TestRotationPreview::summaryTellsWhatThePlanLeavesOut()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    const auto summary = [&f] { return f.window.rotation().RotationSummary->text(); };
    f.dialogs.fileAnswers.append(
        paths("/m", {"M1.mp3", "M2.mp3", "M3.mp3", "M4.mp3", "M5.mp3", "M6.mp3"}));
    f.window.BtnLoad12->click();
    f.dialogs.fileAnswers.append(paths("/r", {"R1.mp3", "R2.mp3"}));
    f.window.BtnLoad14->click();
    QCOMPARE(f.rows(), QString("R1.mp3 M1.mp3 M2.mp3 M3.mp3 M4.mp3 M5.mp3 R2.mp3"));
    // Files loaded and their plays, each named: six songs, five of them played.
    QVERIFY2(summary().startsWith("Музыка: 6 файлов, 5 выходов в эфир; ролики: 2 файла, 2 "
                                  "выхода в эфир; не войдут: 1 трек; время звучания: "),
             qPrintable(summary()));
    QCOMPARE(f.window.rotation().RotationSummary->toolTip(), QString("M6.mp3"));

    f.select(1); // the first track goes from the list; the sixth then fits
    QTest::keyClick(f.window.FileList, Qt::Key_Delete);
    QVERIFY2(summary().startsWith("Музыка: 5 файлов, 5 выходов в эфир; ролики: 2 файла, 2 выхода "
                                  "в эфир; время звучания: "),
             qPrintable(summary()));
    QCOMPARE(f.window.rotation().RotationSummary->toolTip(), QString());

    f.window.StepEdit->setText("2");
    emit f.window.StepEdit->editingFinished();
    f.dialogs.fileAnswers.append(paths("/r", {"R3.mp3"}));
    f.window.BtnLoad14->click();
    f.window.RadioButton2->click();
    QCOMPARE(f.rows(), QString("M2.mp3 M3.mp3 R1.mp3 M4.mp3 M5.mp3 R2.mp3 M6.mp3 M2.mp3 R3.mp3"));
    QVERIFY2(summary().startsWith("Музыка: 5 файлов, 6 выходов в эфир; ролики: 3 файла, 3 выхода "
                                  "в эфир; повторятся: 1 трек; время звучания: "),
             qPrintable(summary()));
    QCOMPARE(f.window.rotation().RotationSummary->toolTip(), QString());
}

// By loudness, each row shows the gain its file will get: a 997 Hz tone at 0.1 of full
// scale measures -23.0 LUFS whatever the program does, so it takes +8 dB to -15 LUFS; a
// quiet file with near-full-scale clicks is held back by its peak.
void TestRotationPreview::gainPerRowWhenLevellingByLoudness()
{
    const QString tone = m_media.filePath("tone.wav");
    const QString clicks = m_media.filePath("clicks.mp3");
    QVERIFY(test::ffmpeg(
        {"-f", "lavfi", "-i", "aevalsrc=exprs=0.1*sin(2*PI*997*t):s=44100", "-t", "4", tone}));
    QVERIFY(
        test::ffmpeg({"-f", "lavfi", "-i",
                      "aevalsrc=exprs=0.015*sin(2*PI*440*t)+0.95*lt(mod(t\\,1)\\,0.0002):s=44100",
                      "-t", "4", clicks}));

    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    f.window.StepEdit->setText("1");
    f.dialogs.fileAnswers.append({tone});
    f.window.BtnLoad12->click();
    f.dialogs.fileAnswers.append({clicks});
    f.window.BtnLoad14->click();
    QCOMPARE(f.rows(), QString("clicks.mp3 tone.wav"));
    // mp3gain levels: nothing is measured for it, and no gain is shown.
    QVERIFY(!f.window.rotation().mediaLevels());
    QCOMPARE(f.window.rotation().previewRow(1).gain, QString());

    auto* mode = f.window.TabSheet2->findChild<QComboBox*>("LevelMode");
    QVERIFY(mode);
    mode->setCurrentIndex(1);
    QVERIFY(f.window.rotation().mediaLevels());
    QCOMPARE(f.window.rotation().previewRow(1).gain, QString("…"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.rotation().mediaLevels()->busy(), 60000);
    QCOMPARE(f.window.rotation().previewRow(1).gain, QString("+8,0 дБ"));
    const QString held = f.window.rotation().previewRow(0).gain;
    QVERIFY2(held.startsWith("-") && held.endsWith(" дБ (пик)"), qPrintable(held));
    QVERIFY2(f.window.rotation().RotationSummary->text().endsWith(
                 "Пик не даст дотянуть до цели 1 файлу (помечены «пик»)"),
             qPrintable(f.window.rotation().RotationSummary->text()));

    // A target typed anew moves the gain at once: the loudness is known.
    auto* music = f.window.TabSheet2->findChild<QLineEdit*>("MusicTarget");
    QVERIFY(music);
    music->selectAll();
    QTest::keyClicks(music, "-20");
    QVERIFY(!f.window.rotation().mediaLevels()->busy());
    QCOMPARE(f.window.rotation().previewRow(1).gain, QString("+3,0 дБ"));

    // A file that cannot be measured is named under the preview, not only marked "?".
    const QString notes = m_media.filePath("notes.mp3");
    QFile text(notes);
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("not a sound\n") > 0);
    text.close();
    f.dialogs.fileAnswers.append({notes});
    f.window.BtnLoad12->click();
    QTRY_VERIFY_WITH_TIMEOUT(!f.window.rotation().mediaLevels()->busy(), 60000);
    QVERIFY2(f.window.rotation().RotationSummary->text().endsWith(
                 "Не удалось измерить громкость: notes.mp3"),
             qPrintable(f.window.rotation().RotationSummary->text()));

    mode->setCurrentIndex(0);
    QCOMPARE(f.window.rotation().previewRow(1).gain, QString());
    QVERIFY(!f.window.rotation().RotationSummary->text().contains("Пик"));
    QVERIFY(!f.window.rotation().RotationSummary->text().contains("громкость"));
}

QTEST_MAIN(TestRotationPreview)
#include "tst_rotation_preview.moc"
