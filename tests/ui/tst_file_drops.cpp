/*
 * Sends made-up drag and drop events to the window's file list and checks what the window did with
 * them: the rows shown, the path lists behind them, the status line and the current tab. A folder
 * tree is built on disk once, before the first test, and the tests only read it. Each test then
 * opens its own WindowFixture, so no window state passes from one to the next. Most paths go in
 * through dropFiles, and the last test hands them to openStartFiles instead. Both ways are judged
 * by the fixture's rows and by listsOf.
 */
#include "tests/ui/window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>

using namespace tarvo;

namespace
{

// Drags the paths over FileList and drops them there; the action the drop ended with.
Qt::DropAction dropFiles(TForm1& window, const QStringList& paths,
                         Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                         Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction)
{
    // Both events below keep only a pointer to this object, so it has to outlive them.
    QMimeData data;
    QList<QUrl> urls;
    // A string with "://" in it becomes a URL as it stands, which is how a test drops something
    // remote. Anything else is turned into a local file URL.
    for (const QString& path : paths)
        urls << (path.contains("://") ? QUrl(path) : QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // The viewport gets the events, not the list: in a Qt scroll area it is the widget under the
    // mouse.
    QWidget* target = window.FileList->viewport();
    const QPointF where(10, 10);
    QDragEnterEvent enter(where.toPoint(), possible, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &enter);
    // As in a real drag, a target that refuses the enter event gets no drop.
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent drop(where, possible, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(target, &drop);
    // A refused drop event may still carry its proposed action, so acceptance is checked first.
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

} // namespace

class TestFileDrops : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // a.mp3, b.mp3, .hidden.mp3; album/ with three tracks, a hidden picture and sub/;
    // quiet/ with only a hidden file and an empty folder
    QString m_folder;

    QString at(const QString& name) const { return m_folder + '/' + name; }
    // The non-empty path lists, paths shown below the test folder.
    QString listsOf(const TForm1& window) const
    {
        const PathLists& lists = window.lists();
        QStringList shown;
        // The order here is fixed, so an expected string with several parts must follow it:
        // "music=...; commercials=a.mp3", not the reverse.
        const QList<std::pair<const char*, const QStringList*>> all{
            {"join", &lists.JoinMList},
            {"music", &lists.MusicList},
            {"commercials", &lists.RolicList},
            {"jingle", &lists.JingleList}};
        for (const auto& [name, list] : all) {
            // Only filled lists are shown, so a path that lands in a wrong list as well adds a
            // part and fails the comparison.
            if (list->isEmpty())
                continue;
            // The slash goes together with the folder: below "/t/in", the path
            // "/t/in/album/track1.mp3" is shown as "album/track1.mp3". Any path from elsewhere is
            // marked and so cannot match.
            QStringList relative;
            for (const QString& path : *list)
                relative << (path.startsWith(m_folder + '/') ? path.mid(m_folder.size() + 1)
                                                             : "outside:" + path);
            shown << QString(name) + "=" + relative.join(',');
        }
        return shown.join("; ");
    }

private slots:
    void initTestCase();
    void drops_data();
    void drops();
    void neverAMoveAndOnlyLocalFiles();
    void commandLineFilesOnFirstTab();
};

void TestFileDrops::initTestCase()
{
    m_folder = m_root.path() + "/in";
    // Making the deepest folders makes their parents too. They must exist before the files,
    // because QFile does not create folders.
    QVERIFY(QDir().mkpath(m_folder + "/album/sub"));
    QVERIFY(QDir().mkpath(m_folder + "/quiet/inner"));
    // The files stay empty, since the tests compare only names and paths. The three album names
    // are picked for sorting: plain character order would give Track2, track1, track10, while the
    // expected order is 1, 2, 10 whatever the case.
    for (const QString name :
         {"a.mp3", "b.mp3", ".hidden.mp3", "album/track10.mp3", "album/Track2.mp3",
          "album/track1.mp3", "album/.cover.jpg", "album/sub/deep.mp3", "quiet/.only-hidden.mp3"}) {
        QFile file(at(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

// Each drop is a comma list of names below the test folder; "Ctrl+" holds Ctrl.
void TestFileDrops::drops_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("drops");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("lists");
    QTest::addColumn<QString>("status");

    const QString album = "album/track1.mp3,album/Track2.mp3,album/track10.mp3";
    QTest::newRow("files, in the order dropped") << 0 << QStringList{"b.mp3,a.mp3"} << "b.mp3 a.mp3"
                                                 << "join=b.mp3,a.mp3"
                                                 << "Добавлено: 2 файла";
    QTest::newRow("a folder: its files by name, hidden ones and sub-folders left out")
        << 0 << QStringList{"album"} << "track1.mp3 Track2.mp3 track10.mp3"
        << "join=" + album << "Добавлено: 3 файла";
    // Duplicates are kept: b.mp3 comes in with both drops and has two rows. The status counts the
    // last drop only, 1 + 3 + 1 = 5.
    QTest::newRow("a mix, after a first drop")
        << 3 << QStringList{"b.mp3", "a.mp3,album,b.mp3"}
        << "b.mp3 a.mp3 track1.mp3 Track2.mp3 track10.mp3 b.mp3"
        << "join=b.mp3,a.mp3," + album + ",b.mp3"
        << "Добавлено: 5 файлов";
    QTest::newRow("a hidden file named by itself is taken")
        << 4 << QStringList{".hidden.mp3"} << ".hidden.mp3"
        << "join=.hidden.mp3"
        << "Добавлено: 1 файл";
    // The second drop adds nothing, yet drops() expects it to be accepted as a copy. The row of
    // the first drop stays, and only the status changes.
    QTest::newRow("a folder of nothing to add")
        << 0 << QStringList{"album/sub/deep.mp3", "quiet"} << "deep.mp3"
        << "join=album/sub/deep.mp3"
        << "Нет файлов для добавления";
    QTest::newRow("Архив: music") << 1 << QStringList{"album"}
                                  << "track1.mp3 Track2.mp3 track10.mp3"
                                  << "music=" + album
                                  << "Добавлено в музыку: 3 файла (с Ctrl — в ролики)";
    // The commercials list holds a.mp3 once, though it has three rows, one before each track.
    QTest::newRow("Архив: Ctrl adds commercials")
        << 1 << QStringList{"album", "Ctrl+a.mp3"}
        << "a.mp3 track1.mp3 a.mp3 Track2.mp3 a.mp3 track10.mp3"
        << "music=" + album + "; commercials=a.mp3"
        << "Добавлено в ролики: 1 файл";
    QTest::newRow("Джингл") << 2 << QStringList{"b.mp3,album/track1.mp3"} << "b.mp3 track1.mp3"
                            << "jingle=b.mp3,album/track1.mp3"
                            << "Добавлено: 2 файла";
}

void TestFileDrops::drops()
{
    QFETCH(int, tab);
    QFETCH(QStringList, drops);
    QFETCH(QString, rows);
    QFETCH(QString, lists);
    QFETCH(QString, status);

    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(tab);
    // The Ctrl row's expected order, a commercial before each single track, goes with a step of 1.
    f.window.StepEdit->setText("1");
    for (QString drop : drops) {
        const bool control = drop.startsWith("Ctrl+");
        drop.remove("Ctrl+");
        QStringList paths;
        for (const QString& name : drop.split(',', Qt::SkipEmptyParts))
            paths << at(name);
        QCOMPARE(dropFiles(f.window, paths, control ? Qt::ControlModifier : Qt::NoModifier),
                 Qt::CopyAction);
    }
    // Compared after the last drop: rows and lists have added up over all drops, the status has
    // not.
    QCOMPARE(f.rows(), rows);
    QCOMPARE(listsOf(f.window), lists);
    QCOMPARE(f.window.statusText(), status);
    QCOMPARE(f.window.PageControl1->currentIndex(), tab);
}

void TestFileDrops::neverAMoveAndOnlyLocalFiles()
{
    WindowFixture f;
    // Shift asks a file manager for a move; taking it would let it delete the file.
    QCOMPARE(dropFiles(f.window, {at("a.mp3")}, Qt::ShiftModifier), Qt::CopyAction);
    // The source offers nothing but a move, so there is no copy to fall back on and the drop is
    // refused.
    QCOMPARE(dropFiles(f.window, {at("b.mp3")}, Qt::NoModifier, Qt::MoveAction), Qt::IgnoreAction);
    QCOMPARE(dropFiles(f.window, {"https://example.org/song.mp3"}), Qt::IgnoreAction);
    QCOMPARE(f.rows(), QString("a.mp3"));

    f.window.setJobRunning(true); // the lists are locked while a job runs
    QCOMPARE(dropFiles(f.window, {at("b.mp3")}), Qt::IgnoreAction);
    QCOMPARE(f.rows(), QString("a.mp3"));
    QVERIFY(QFile::exists(at("a.mp3")) && QFile::exists(at("b.mp3")));
}

void TestFileDrops::commandLineFilesOnFirstTab()
{
    WindowFixture f;
    f.window.PageControl1->setCurrentIndex(1);
    // With no files to open, the current tab is left alone.
    f.window.openStartFiles({});
    QCOMPARE(f.window.PageControl1->currentIndex(), 1);

    const QString before = QDir::currentPath();
    // "a.mp3" is a relative path, so it is found only from this folder. No check stands between
    // the two setCurrent calls, so the old folder is put back whatever the result.
    QDir::setCurrent(m_folder);
    f.window.openStartFiles({"a.mp3", at("album"), "gone.mp3"});
    QDir::setCurrent(before);
    QCOMPARE(f.window.PageControl1->currentIndex(), 0);
    QCOMPARE(f.rows(), QString("a.mp3 track1.mp3 Track2.mp3 track10.mp3"));
    QCOMPARE(listsOf(f.window),
             QString("join=a.mp3,album/track1.mp3,album/Track2.mp3,album/track10.mp3"));
    // One file and three from the album make 4. The missing one is named, not counted, and does
    // not stop the others.
    QCOMPARE(f.window.statusText(), QString("Добавлено: 4 файла. Не найдено: gone.mp3"));
}

QTEST_MAIN(TestFileDrops)
#include "tst_file_drops.moc"
