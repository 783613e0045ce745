// A rotation's folder holding the previous one: what the replacement object takes for the
// program's own, where it puts it, and that every end of a replacement leaves one whole
// rotation there.
#include "jobs/engine/job_definition.h"
#include "jobs/rotation/chain/rotation_replacement.h"
#include "jobs/rotation/rotation_build.h"
#include "jobs/rotation/rotation_parts.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using namespace tarvo;

namespace
{

const QDate Day(2026, 12, 16);
const QString Aside = QStringLiteral("прошлая ротация 2026-12-16");
using Files = QMap<QString, QByteArray>; // name in the folder -> bytes

// The rotation of the first run and the one of the second: a name in both (another
// file), names of the first only, of the second only.
const Files First{{"00000_a.mp3.mp3", "first a"},
                  {"00001_b.mp3.mp3", "first b"},
                  {"00002_c.mp3.mp3", "first c"},
                  {"efir.m3u8", "#EXTM3U\n00000_a.mp3.mp3\n00001_b.mp3.mp3\n00002_c.mp3.mp3\n"},
                  {"efir.airplay.csv", "first report"}};
const Files Second{{"00000_d.mp3.mp3", "second d"},
                   {"00001_b.mp3.mp3", "second b, longer"},
                   {"efir.m3u8", "#EXTM3U\n00000_d.mp3.mp3\n00001_b.mp3.mp3\n"},
                   {"efir.airplay.csv", "second report"}};

} // namespace

class TestPreviousRotation : public QObject
{
    Q_OBJECT
    // In memory where the system has it: every replacement flushes its journal to the drive,
    // and the invariant below makes a few hundred of them.
    QTemporaryDir m_dir{QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                            ? QStringLiteral("/dev/shm/tst_previous_rotation-XXXXXX")
                            : QDir::tempPath() + QStringLiteral("/tst_previous_rotation-XXXXXX")};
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
    QString newFolder()
    {
        const QString folder = m_dir.filePath(QString::number(++m_folders));
        return QDir().mkpath(folder) ? folder : QString();
    }

    // One replacement of `files` into `folder`: begin, every file placed (named as `files`
    // does), commit. The error of the step that failed; empty when it committed.
    static QString replace(const QString& folder, const Files& files, RotationManifest::Form form,
                           PreviousRotationUse use, ToolRunner& runner,
                           const QString& base = "efir")
    {
        AppTemp temp(test::environmentWithTemp(QFileInfo(folder).absolutePath()));
        test::RecordingProgress progress;
        JobContext context(runner, progress, temp);
        const QString source = temp.GetAppTemp();
        RotationReplacement replacement({folder, form, base, use, Day, 3});
        QString error;
        if (!replacement.begin(&error))
            return error;
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            const QString made = test::makeText(source + file.key(), file.value());
            if (!replacement.place(made, file.key(), context, &error))
                return error.isEmpty() ? QStringLiteral("stopped") : error;
        }
        RotationManifest manifest;
        manifest.source = QJsonObject{{"plan", QString::number(files.size())}};
        if (!replacement.commit(manifest, context, &error))
            return error.isEmpty() ? QStringLiteral("stopped") : error;
        return {};
    }
    static QString replace(const QString& folder, const Files& files, RotationManifest::Form form,
                           PreviousRotationUse use)
    {
        ToolRunner runner;
        return replace(folder, files, form, use, runner);
    }

    // What the folder holds: every file with its checksum, and no staging folder left.
    static QMap<QString, QByteArray> holds(const QString& folder)
    {
        const QStringList names = test::entries(folder);
        for (const QString& name : names) {
            if (name.startsWith(".tarvo-rotation-"))
                return {{"staging folder left", name.toUtf8()}};
        }
        return test::checksums(folder);
    }

private slots:
    void init()
    {
        m_out = newFolder(); // a folder of its own per case
        QVERIFY(!m_out.isEmpty());
    }
    void cleanup() { setReplacementHook({}); }

    // A rotation of an earlier version (no manifest): its numbered files, its playlist and
    // the reports beside it move aside; the user's files, another playlist and numbered
    // files beyond the new plan that no playlist lists stay.
    void earlierRotationMovesAside()
    {
        make({"00000_a.mp3.mp3", "00001_b.wav.mp3", "00002_c.mp3.mp3", "efir.airplay.csv",
              "efir.airplay.html", "notes.txt", "00009_later.mp3"});
        playlist("efir.m3u8", {"00000_a.mp3.mp3", "00001_b.wav.mp3", "00002_c.mp3.mp3"});
        playlist("mine.m3u8", {"/music/song.mp3"});
        const RotationInPlace found =
            findRotationInPlace(m_out, RotationManifest::Form::Loose, "efir", 3);
        const QStringList previous{"00000_a.mp3.mp3",  "00001_b.wav.mp3",   "00002_c.mp3.mp3",
                                   "efir.airplay.csv", "efir.airplay.html", "efir.m3u8"};
        QCOMPARE(found.legacy, previous);
        QVERIFY(found.foreign.isEmpty());
        const QByteArray kept = test::readAll(out("00001_b.wav.mp3"));

        QCOMPARE(replace(m_out, {{"00000_new.mp3.mp3", "new"}}, RotationManifest::Form::Loose,
                         PreviousRotationUse::MoveAside),
                 QString());
        QCOMPARE(test::entries(out(Aside)), previous);
        QCOMPARE(test::readAll(out(Aside + "/00001_b.wav.mp3")), kept);
        QCOMPARE(test::entries(m_out),
                 QStringList({".tarvo-rotation.json", "00000_new.mp3.mp3", "00009_later.mp3",
                              "mine.m3u8", "notes.txt", Aside}));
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
    // Numbered files in the way that belong to no rotation told apart: nothing moves, the
    // refusal names them, and the window offers nothing it could not do.
    void foreignFilesRefuse()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, foreign);
        make(files);
        if (!listed.isEmpty())
            playlist("efir.m3u8", listed);
        const QMap<QString, QByteArray> before = holds(m_out);
        const RotationInPlace found =
            findRotationInPlace(m_out, RotationManifest::Form::Loose, "efir", 2);
        QCOMPARE(found.foreign, foreign);

        RotationBuildOptions options;
        options.outputDir = m_out;
        options.baseName = "efir";
        options.loose = true;
        options.plan = {"/music/x.mp3", "/music/y.mp3"};
        options.types = {"M", "M"};
        for (const bool replacing : {false, true}) {
            options.movePrevious = !replacing;
            options.replace = replacing;
            const QString problem = checkRotationInputs(options);
            QVERIFY2(problem.contains(foreign.first()), qPrintable(problem));
            ToolRunner runner;
            QVERIFY(!replace(m_out, {{"00000_x.mp3.mp3", "x"}}, RotationManifest::Form::Loose,
                             previousRotationUse(options), runner)
                         .isEmpty());
        }
        options.movePrevious = false;
        options.replace = false;
        bool offerable = true;
        QVERIFY(!checkRotationInputs(options, &offerable).isEmpty());
        QVERIFY(!offerable);
        QCOMPARE(holds(m_out), before);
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
        QCOMPARE(replace(m_out, First, RotationManifest::Form::Loose, PreviousRotationUse::Refuse),
                 QString());
        QCOMPARE(
            replace(m_out, Second, RotationManifest::Form::Loose, PreviousRotationUse::MoveAside),
            QString());
        QCOMPARE(test::entries(out(chosen)), QStringList{".tarvo-rotation.json"} + First.keys());
        for (const QString& entry : taken)
            QCOMPARE(QFileInfo(out(entry.mid(2))).isDir(), entry.startsWith("d "));
    }

    // The shops run: a loose rotation of the program's is replaced, its files gone; a file
    // of it changed since is the user's, and refuses.
    void looseRotationIsReplaced()
    {
        make({"notes.txt"});
        QCOMPARE(replace(m_out, First, RotationManifest::Form::Loose, PreviousRotationUse::Replace),
                 QString());
        const QByteArray notes = test::readAll(out("notes.txt"));
        QCOMPARE(
            replace(m_out, Second, RotationManifest::Form::Loose, PreviousRotationUse::Replace),
            QString());
        QCOMPARE(test::entries(m_out),
                 QStringList{".tarvo-rotation.json"} + Second.keys() + QStringList{"notes.txt"});
        for (auto file = Second.cbegin(); file != Second.cend(); ++file)
            QCOMPARE(test::readAll(out(file.key())), file.value());
        QCOMPARE(test::readAll(out("notes.txt")), notes);
        // The manifest names its files as they were left, the manifest itself not among them.
        const std::optional<RotationManifest> manifest =
            readRotationManifest(out(".tarvo-rotation.json"));
        QVERIFY(manifest);
        QCOMPARE(manifest->files.size(), Second.size());

        QVERIFY(!test::makeText(out("00000_d.mp3.mp3"), "the user's own now").isEmpty());
        const QMap<QString, QByteArray> before = holds(m_out);
        const QString refused =
            replace(m_out, First, RotationManifest::Form::Loose, PreviousRotationUse::Replace);
        QVERIFY2(refused.contains("00000_d.mp3.mp3"), qPrintable(refused));
        QCOMPARE(holds(m_out), before);
    }

    // An archive rotation keeps the previous one once, beside it, the one before that gone;
    // a file of the user's at a name it needs refuses before anything moves.
    void archiveKeepsThePreviousOnce()
    {
        const auto archive = [](const QByteArray& text) {
            return Files{{"efir.zip", "zip " + text},
                         {"efir.airplay.csv", "csv " + text},
                         {"efir.airplay.html", "html " + text}};
        };
        make({"notes.txt"});
        for (const QByteArray week : {"1", "2", "3"})
            QCOMPARE(replace(m_out, archive(week), RotationManifest::Form::Archive,
                             PreviousRotationUse::Replace),
                     QString());
        QCOMPARE(test::entries(m_out),
                 QStringList({".efir.tarvo-rotation.json", "efir.airplay.csv", "efir.airplay.html",
                              "efir.zip", "efir.прошлая.airplay.csv", "efir.прошлая.airplay.html",
                              "efir.прошлая.zip", "notes.txt"}));
        QCOMPARE(test::readAll(out("efir.zip")), QByteArray("zip 3"));
        QCOMPARE(test::readAll(out("efir.прошлая.zip")), QByteArray("zip 2"));
        QCOMPARE(test::readAll(out("efir.прошлая.airplay.html")), QByteArray("html 2"));

        QVERIFY(QFile::remove(out("efir.прошлая.zip")));
        make({"efir.прошлая.zip"});
        const QMap<QString, QByteArray> before = holds(m_out);
        const QString refused = replace(m_out, archive("4"), RotationManifest::Form::Archive,
                                        PreviousRotationUse::Replace);
        QVERIFY2(refused.contains("efir.прошлая.zip"), qPrintable(refused));
        QCOMPARE(holds(m_out), before);
    }

    // An archive shop's folder as earlier versions left it: stamped archives (never touched)
    // and the airplay report under the fixed name, which is kept as the previous one.
    void earlierArchiveReportIsKept()
    {
        make({"efir_20261209090000.zip"});
        QVERIFY(!test::makeText(out("efir.airplay.csv"),
                                "\xEF\xBB\xBFФайл;Показ с;Показ по;Выходов\r\n")
                     .isEmpty());
        QVERIFY(!test::makeText(out("efir.airplay.html"), "a page of the user's").isEmpty());
        QVERIFY(!replace(m_out, {{"efir.zip", "zip"}, {"efir.airplay.csv", "csv"}},
                         RotationManifest::Form::Archive, PreviousRotationUse::Replace)
                     .isEmpty()); // the page is not ours: refused
        QVERIFY(QFile::remove(out("efir.airplay.html")));
        QCOMPARE(replace(m_out, {{"efir.zip", "zip"}, {"efir.airplay.csv", "csv"}},
                         RotationManifest::Form::Archive, PreviousRotationUse::Replace),
                 QString());
        QCOMPARE(test::entries(m_out),
                 QStringList({".efir.tarvo-rotation.json", "efir.airplay.csv", "efir.zip",
                              "efir.прошлая.airplay.csv", "efir_20261209090000.zip"}));
    }

    void everyEndLeavesOneWholeRotation_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("use");
        QTest::addColumn<bool>("exchange"); // names exchanged in one step, or (FAT) two renames
        for (const bool exchange : {true, false}) {
            const QString drive = exchange ? "" : ", two renames";
            QTest::newRow(qPrintable("loose, replaced" + drive))
                << int(RotationManifest::Form::Loose) << int(PreviousRotationUse::Replace)
                << exchange;
            QTest::newRow(qPrintable("loose, moved aside" + drive))
                << int(RotationManifest::Form::Loose) << int(PreviousRotationUse::MoveAside)
                << exchange;
            QTest::newRow(qPrintable("archive, kept once" + drive))
                << int(RotationManifest::Form::Archive) << int(PreviousRotationUse::Replace)
                << exchange;
        }
    }
    // The invariant, tried at every step of a replacement with every way it can end there:
    // a drive that is full, a stop (Ctrl+C, SIGTERM), and the process killed outright (the
    // next run's sweep then puts the folder right). Afterwards the folder holds the previous
    // rotation or the new one, whole, beside the user's file, and nothing else.
    void everyEndLeavesOneWholeRotation()
    {
        QFETCH(int, form);
        QFETCH(int, use);
        QFETCH(bool, exchange);
        const auto theForm = RotationManifest::Form(form);
        const auto theUse = PreviousRotationUse(use);
        const Files first = theForm == RotationManifest::Form::Loose
                                ? First
                                : Files{{"efir.zip", "zip 1"}, {"efir.airplay.csv", "csv 1"}};
        const Files second = theForm == RotationManifest::Form::Loose
                                 ? Second
                                 : Files{{"efir.zip", "zip 2, longer"},
                                         {"efir.airplay.csv", "csv 2"},
                                         {"efir.airplay.html", "html 2"}};
        // The two states a folder may be left in, made without a fault.
        const auto prepared = [&]() {
            const QString folder = newFolder();
            if (folder.isEmpty() || test::makeText(folder + "/notes.txt", "mine").isEmpty() ||
                !replace(folder, first, theForm, PreviousRotationUse::Replace).isEmpty())
                return QString();
            return folder;
        };
        const QString reference = prepared();
        QVERIFY(!reference.isEmpty());
        const QMap<QString, QByteArray> previous = holds(reference);
        QCOMPARE(replace(reference, second, theForm, theUse), QString());
        const QMap<QString, QByteArray> next = holds(reference);
        QVERIFY(previous != next);

        // Without exchange the swap goes as on FAT, whatever the drive the test runs on.
        const auto drive = [&](ReplacementStep kind) {
            return kind == ReplacementStep::Exchange && !exchange ? EINVAL : 0;
        };
        int steps = 0;
        const QString counted = prepared();
        setReplacementHook(
            [&](ReplacementStep kind, const QString&) { return ++steps, drive(kind); });
        QCOMPARE(replace(counted, second, theForm, theUse), QString());
        QVERIFY(steps > int(second.size()) + 3);

        for (const QString& end : QStringList{"full", "stopped", "killed"}) {
            for (int at = 1; at <= steps; ++at) {
                const QString folder = prepared();
                QVERIFY(!folder.isEmpty());
                ToolRunner runner;
                int step = 0;
                bool swapped = false;
                setReplacementHook([&](ReplacementStep kind, const QString&) {
                    swapped = swapped || kind == ReplacementStep::Dispose;
                    if (++step != at)
                        return drive(kind);
                    if (end == "full")
                        return ENOSPC;
                    if (end == "killed")
                        return ReplacementVanishes;
                    runner.cancel();
                    return 0;
                });
                const QString error = replace(folder, second, theForm, theUse, runner);
                setReplacementHook({});
                if (end == "killed")
                    recoverRotationFolder(folder);
                const QMap<QString, QByteArray> left = holds(folder);
                const QString where =
                    QStringLiteral("%1 at step %2 of %3").arg(end).arg(at).arg(steps);
                // Once every move is made, the new rotation stays.
                QVERIFY2(left == (swapped ? next : previous), qPrintable(where));
                QCOMPARE(error.isEmpty(), swapped);
            }
        }
    }

    void manifestNamesOnlyItsFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("read");
        QTest::newRow("a numbered file") << "00000_a.mp3.mp3" << true;
        QTest::newRow("Cyrillic and spaces") << "Ленина 5-2.прошлая.zip" << true;
        QTest::newRow("up a folder") << "../notes.txt" << false;
        QTest::newRow("a path from the root") << "/etc/passwd" << false;
        QTest::newRow("in a subfolder") << "sub/a.mp3" << false;
        QTest::newRow("the folder itself") << "." << false;
        QTest::newRow("its parent") << ".." << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a line break") << "a\nb.mp3" << false;
    }
    // A manifest is read back as written; one naming anything but a file of its own
    // folder is foreign, so nothing outside the folder is ever moved on its word.
    void manifestNamesOnlyItsFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, read);
        RotationManifest manifest;
        manifest.form = RotationManifest::Form::Archive;
        manifest.base = "efir";
        manifest.files = {{name, 12}};
        manifest.loop = {{"R", 3.5}, {"M", -1}};
        manifest.source = QJsonObject{{"program", "1"}};
        const QByteArray bytes = rotationManifestBytes(manifest);
        const std::optional<RotationManifest> back = parseRotationManifest(bytes);
        QCOMPARE(bool(back), read);
        if (back)
            QCOMPARE(rotationManifestBytes(*back), bytes);
        QVERIFY(!parseRotationManifest(bytes.left(bytes.size() / 2)));
    }

    // The offer names the folder of the day the build is asked for, after the refusal.
    void offerNamesTheFolder()
    {
        QCOMPARE(replace(m_out, First, RotationManifest::Form::Loose, PreviousRotationUse::Refuse),
                 QString());
        RotationBuildOptions options;
        options.outputDir = m_out;
        options.loose = true;
        options.plan = {"/music/x.mp3"};
        options.types = {"M"};
        bool offerable = false;
        const QString refusal = checkRotationInputs(options, &offerable);
        QVERIFY2(refusal.contains("уже есть пронумерованные файлы"), qPrintable(refusal));
        QVERIFY(offerable);
        QCOMPARE(previousRotationOffer(refusal, Day),
                 refusal + "\n\nПеренести прошлую ротацию в папку «прошлая ротация 2026-12-16»?");
    }
};

QTEST_GUILESS_MAIN(TestPreviousRotation)
#include "tst_previous_rotation.moc"
