// A loose rotation's folder holding last week's rotation: what moves aside, and how.
#include "jobs/engine/job_definition.h"
#include "jobs/rotation/chain/previous_rotation.h"
#include "support/job_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

const QDate Day(2026, 12, 16);
const QString Aside = QStringLiteral("прошлая ротация 2026-12-16");

} // namespace

class TestPreviousRotation : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_out;
    int m_folders = 0;

    QString out(const QString& name) const { return QDir(m_out).filePath(name); }
    void make(const QStringList& names)
    {
        for (const QString& name : names)
            QVERIFY(!test::makeText(out(name)).isEmpty());
    }
    void playlist(const QString& name, const QStringList& listed)
    {
        QByteArray text("#EXTM3U\n");
        for (const QString& file : listed)
            text += "#EXTINF:3,song\n" + file.toUtf8() + "\n";
        QVERIFY(!test::makeText(out(name), text).isEmpty());
    }

private slots:
    void init()
    {
        m_out = m_dir.filePath(QString::number(++m_folders)); // a folder of its own per case
        QVERIFY(QDir().mkpath(m_out));
    }

    // Its numbered files, its playlist and the reports beside it move; the user's files,
    // another playlist and numbered files beyond the new plan that no playlist lists stay.
    void whatMoves()
    {
        make({"00000_a.mp3.mp3", "00001_b.wav.mp3", "00002_c.mp3.mp3", "efir.airplay.csv",
              "efir.airplay.html", "notes.txt", "00009_later.mp3"});
        playlist("efir.m3u8", {"00000_a.mp3.mp3", "00001_b.wav.mp3", "00002_c.mp3.mp3"});
        playlist("mine.m3u8", {"/music/song.mp3"});
        const PreviousRotation previous = findPreviousRotation(m_out, 3);
        QCOMPARE(previous.files,
                 QStringList({"00000_a.mp3.mp3", "00001_b.wav.mp3", "00002_c.mp3.mp3",
                              "efir.airplay.csv", "efir.airplay.html", "efir.m3u8"}));
        QVERIFY(previous.foreign.isEmpty());
        QVERIFY(previousRotationProblem(m_out, 3).isEmpty());

        QString error;
        const QString moved = movePreviousRotation(m_out, previous, Day, &error);
        QCOMPARE(moved, out(Aside));
        QCOMPARE(test::entries(moved), previous.files);
        QCOMPARE(test::entries(m_out),
                 QStringList({"00009_later.mp3", "mine.m3u8", "notes.txt", Aside}));
    }

    void foreignFilesRefuse_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("listed");  // by the playlist "efir.m3u8"
        QTest::addColumn<QStringList>("foreign"); // in the way, listed by none
        QTest::newRow("one not listed")
            << QStringList{"00000_a.mp3.mp3", "00001_mine.mp3"} << QStringList{"00000_a.mp3.mp3"}
            << QStringList{"00001_mine.mp3"};
        QTest::newRow("no playlist at all")
            << QStringList{"00000_a.mp3.mp3"} << QStringList() << QStringList{"00000_a.mp3.mp3"};
        // A rotation's playlist lists numbered files only: this one is the user's.
        QTest::newRow("listed among the user's songs")
            << QStringList{"00000_a.mp3.mp3"} << QStringList{"00000_a.mp3.mp3", "/music/song.mp3"}
            << QStringList{"00000_a.mp3.mp3"};
        // Listed but named in another case: on a case-sensitive drive another file.
        QTest::newRow("case differs")
            << QStringList{"00000_A.mp3.mp3"} << QStringList{"00000_a.mp3.mp3"}
            << QStringList{"00000_A.mp3.mp3"};
    }
    // Numbered files in the way that belong to no rotation told apart: nothing moves, and
    // the refusal names them.
    void foreignFilesRefuse()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, foreign);
        make(files);
        if (!listed.isEmpty())
            playlist("efir.m3u8", listed);
        const QStringList before = test::entries(m_out);
        QCOMPARE(findPreviousRotation(m_out, 2).foreign, foreign);
        const QString problem = previousRotationProblem(m_out, 2);
        QVERIFY2(problem.contains(foreign.first()), qPrintable(problem));

        RotationBuildOptions options;
        options.outputDir = m_out;
        options.loose = true;
        options.movePrevious = true;
        options.plan = {"/music/x.mp3", "/music/y.mp3"};
        options.types = {"M", "M"};
        QCOMPARE(checkRotationInputs(options), problem);
        // The window offers nothing it could not do.
        options.movePrevious = false;
        PreparedJob prepared;
        prepared.refusal = checkRotationInputs(options);
        QVERIFY(!prepared.refusal.isEmpty());
        offerMovingPrevious(options, Day, prepared);
        QVERIFY(prepared.offer.isEmpty());
        QCOMPARE(test::entries(m_out), before);
    }

    void takenFolderName_data()
    {
        QTest::addColumn<QStringList>("taken"); // "f NAME" a file, "d NAME" a folder
        QTest::addColumn<QString>("chosen");
        QTest::newRow("free") << QStringList() << Aside;
        QTest::newRow("a folder of that name") << QStringList{"d " + Aside} << Aside + "_2";
        // A FAT drive refuses a name that differs only in case from an entry; a file of the
        // same name is what such a drive shows for it.
        QTest::newRow("a file of that name, then a folder")
            << QStringList{"f " + Aside, "d " + Aside + "_2"} << Aside + "_3";
    }
    // A name taken, by a folder (last week's move on the same day) or by a file, gives way
    // to the next free one; nothing that stood there is touched.
    void takenFolderName()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, chosen);
        for (const QString& entry : taken) {
            if (entry.startsWith("d "))
                QVERIFY(QDir(m_out).mkdir(entry.mid(2)));
            else
                make({entry.mid(2)});
        }
        make({"00000_a.mp3.mp3"});
        playlist("efir.m3u8", {"00000_a.mp3.mp3"});
        QString error;
        const QString moved =
            movePreviousRotation(m_out, findPreviousRotation(m_out, 1), Day, &error);
        QCOMPARE(moved, out(chosen));
        QCOMPARE(test::entries(moved), QStringList({"00000_a.mp3.mp3", "efir.m3u8"}));
        for (const QString& entry : taken)
            QCOMPARE(QFileInfo(out(entry.mid(2))).isDir(), entry.startsWith("d "));
    }

    // A file that cannot be moved (gone since the folder was read) puts back what moved
    // before it and leaves no folder behind: the folder is as it was.
    void failedMoveIsUndone()
    {
        make({"00000_a.mp3.mp3", "00002_c.mp3.mp3"});
        playlist("efir.m3u8", {"00000_a.mp3.mp3", "00002_c.mp3.mp3"});
        const QStringList before = test::entries(m_out);
        PreviousRotation previous = findPreviousRotation(m_out, 3);
        previous.files.insert(1, "00001_gone.mp3.mp3");
        QString error;
        QVERIFY(movePreviousRotation(m_out, previous, Day, &error).isEmpty());
        QVERIFY2(error.contains("00001_gone.mp3.mp3"), qPrintable(error));
        QCOMPARE(test::entries(m_out), before);
    }

    // The offer names the folder of the day the build is asked for, after the refusal.
    void offerNamesTheFolder()
    {
        make({"00000_a.mp3.mp3"});
        playlist("efir.m3u8", {"00000_a.mp3.mp3"});
        RotationBuildOptions options;
        options.outputDir = m_out;
        options.loose = true;
        options.plan = {"/music/x.mp3"};
        options.types = {"M"};
        PreparedJob prepared;
        prepared.refusal = checkRotationInputs(options);
        offerMovingPrevious(options, Day, prepared);
        QCOMPARE(prepared.offer, prepared.refusal +
                                     "\n\nПеренести прошлую ротацию в папку «прошлая ротация "
                                     "2026-12-16»?");
        QCOMPARE(prepared.offerFlag, MovePreviousOption);
    }
};

QTEST_GUILESS_MAIN(TestPreviousRotation)
#include "tst_previous_rotation.moc"
