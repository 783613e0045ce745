/*
 * Runs the built command-line program as a child process and judges it from outside: by exit
 * status, stdout, stderr and the files it leaves behind. One temporary tree with source, output,
 * home and temporary folders is built before the first test, and the tests share it, so a run
 * reads its settings, cache and journal from that home. Arguments are written with @src and @out,
 * which are replaced by the real folders just before the program starts. Most tests go through a
 * blocking call that returns the finished result; those that send signals or overlap runs hold the
 * process themselves. Output files, settings and journal are cleared after each test or data row,
 * while the sources and the cache carry over to the next.
 */
#include "jobs/rotation/chain/rotation_manifest.h"
#include "support/cli_run.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using namespace tarvo;

// Test functions paired with a _data function run once per row. The helpers are const because the
// paths are fixed once the set-up has filled them in.
class TestCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    // Also the working directory of the started program, so a bare b.mp3 in the arguments means
    // the file in this folder.
    QString m_src;
    // Tests compare its full listing, so a file left here by one test would fail the next.
    QString m_out;
    // Stands in for the user's home: settings and journal lie under .config/tarvotools, the cache
    // under .cache/tarvotools.
    QString m_home;
    // Given to the program as TEMP. An empty listing here after a run shows that the run removed
    // its temporary folder.
    QString m_temp;

    // Takes a copy because QString::replace edits in place. The markers are replaced wherever they
    // stand, so --jingle=@src/jingle.wav works as well as a bare @src/a.wav.
    QString expand(QString text) const
    {
        return text.replace("@src", m_src).replace("@out", m_out);
    }

    // Works on its own copy of the given environment and overrides just what ties a run to the
    // test's folders. With an empty environment passed in, the run gets PATH, HOME and TEMP and
    // nothing else.
    QProcessEnvironment runEnvironment(const QString& path, QProcessEnvironment environment) const
    {
        // The caller chooses the PATH, which is how the tests take a tool away or put a
        // replacement in its place.
        environment.insert("PATH", path);
        environment.insert("HOME", m_home);
        environment.remove("XDG_CACHE_HOME"); // the cache under the test's home
        environment.insert("TEMP", m_temp);
        return environment;
    }

    // Starts the program and returns without waiting, so the caller can signal it while it works
    // and must wait for its end itself. The environment and folder are the same as for run().
    void
    start(QProcess& process, const QStringList& arguments,
          const QString& path = qEnvironmentVariable("PATH"),
          const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
    {
        // Environment and working directory take effect at the moment of starting, so both are set
        // before start().
        process.setProcessEnvironment(runEnvironment(path, environment));
        process.setWorkingDirectory(m_src);
        process.start(test::cliProgram(), expanded(arguments));
    }

    // Expands word by word, so a folder path containing a space still reaches the program as one
    // argument.
    QStringList expanded(const QStringList& arguments) const
    {
        QStringList all;
        for (const QString& argument : arguments)
            all << expand(argument);
        return all;
    }

    using Result = test::CliResult;
    // The blocking counterpart of start(): hands back exit code, stdout and stderr together.
    Result
    run(const QStringList& arguments, const QString& path = qEnvironmentVariable("PATH"),
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) const
    {
        return test::runCli(expanded(arguments), runEnvironment(path, environment), m_src);
    }

    // A PATH with the real tools but an mp3gain that only writes its pid beside itself and
    // waits: a job there stops at its first levelling with its temporary folder in use.
    QString slowLevellingPath() const
    {
        // The folder is built on the first call and reused by later tests and rows, since the
        // shared root outlives them.
        const QString bin = m_root.path() + "/slow-mp3gain";
        if (!QDir(bin).exists()) {
            QDir().mkpath(bin);
            // This folder is the whole PATH of the run, so the real tools the job needs are linked
            // into it.
            for (const char* tool : {"ffmpeg", "mid3v2", "mediainfo", "zip"})
                QFile::link(QStandardPaths::findExecutable(tool), bin + "/" + tool);
            QFile shim(bin + "/mp3gain");
            shim.open(QIODevice::WriteOnly);
            // The shell writes its own pid and then turns into sleep through exec, which keeps the
            // pid: the number in the file is that of the process that waits. The path of sleep is
            // written out in full because the run's PATH holds no sleep.
            shim.write("#!/bin/sh\necho $$ > \"$0.pid\"\nexec " +
                       QFile::encodeName(QStandardPaths::findExecutable("sleep")) + " 600\n");
            // Closing writes out the buffered text, so the script is complete before a run
            // executes it.
            shim.close();
            // A newly written file has no execute permission, and without it the script could not
            // be started as a tool.
            shim.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // Done on each call, not just the first: a pid file from an earlier run would make
        // slowToolPid() return at once with the pid of a process long gone.
        QFile::remove(bin + "/mp3gain.pid");
        return bin;
    }
    // The pid of the waiting mp3gain once a job has started it; 0 when none did.
    pid_t slowToolPid(const QString& bin) const
    {
        // The script names the file after its own path with .pid added, which gives this name.
        const QString pidFile = bin + "/mp3gain.pid";
        // Waits for the closing newline that echo writes, not for the file to appear, so a
        // half-written number is not taken for the pid. Gives up after 30 seconds.
        if (!QTest::qWaitFor([&pidFile] { return test::readAll(pidFile).endsWith('\n'); }, 30000))
            return 0;
        // Trimming drops the newline; text that is not a number turns into 0, the same answer as
        // for no tool.
        return pid_t(test::readAll(pidFile).trimmed().toLongLong());
    }
    // Signal 0 delivers nothing and just asks whether the process exists. The pid > 0 test matters
    // because kill() with 0 addresses the test's own process group and would succeed. A process
    // that has ended but is not yet reaped still counts as existing.
    static bool processExists(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }
    // Running, not merely waiting to be reaped: a killed run's tool is nobody's child to
    // reap where the first process of the system reaps none.
    static bool processRuns(pid_t pid)
    {
        // The line reads pid, name in parentheses, state letter. The name may itself hold spaces
        // or parentheses, so the search goes for the last closing one. In "4711 (sleep) S 1" it
        // stands at index 11, and the state letter at 13.
        const QByteArray stat = test::readAll(QString("/proc/%1/stat").arg(pid));
        const qsizetype state = stat.lastIndexOf(')') + 2;
        // With no closing parenthesis, as in an unreadable file, lastIndexOf gives -1 and state
        // becomes 1, which the state > 1 test turns away before the character is read. Z marks an
        // ended process waiting to be reaped.
        return processExists(pid) && state > 1 && state < stat.size() && stat.at(state) != 'Z';
    }

    // Writes the settings file the next runs will read; cleanup() removes it again, so the text
    // holds for one test. The file is closed, and so flushed, when the function returns.
    void writeSettings(const QByteArray& text) const
    {
        QDir().mkpath(m_home + "/.config/tarvotools");
        QFile file(m_home + "/.config/tarvotools/tarvo-tool.cfg");
        // QVERIFY returns from this helper alone: the test is marked as failed, but its caller
        // carries on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

private slots:
    // Runs once before the tests, and Qt Test skips them all if a check here fails. The sources
    // made here are shared, so tests add files beside them but leave these as they are.
    void initTestCase()
    {
        // A QTemporaryDir may fail to be created; without this check the paths below would be
        // built on an empty root.
        QVERIFY(m_root.isValid());
        QVERIFY2(QFile::exists(test::cliProgram()), qPrintable(test::cliProgram()));
        QDir root(m_root.path());
        for (const char* name : {"src", "out", "home", "tmp"})
            QVERIFY(root.mkdir(name));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        m_home = root.filePath("home");
        m_temp = root.filePath("tmp");
        const QDir src(m_src);
        QVERIFY(!test::makeTone(src.filePath("a.wav"), 1, 44100, 2).isEmpty());
        QVERIFY(!test::makeTone(src.filePath("b.mp3"), 1, 48000, 1).isEmpty());
        QVERIFY(!test::makeTone(src.filePath("jingle.wav"), 1, 44100, 1).isEmpty());
        // A name beginning with a dash looks like an option, which the row using "--" relies on.
        QVERIFY(QFile::copy(src.filePath("a.wav"), src.filePath("-dash.wav")));
        // Text under an .mp3 name: it exists and has a fitting extension, so a job accepts it and
        // fails when it comes to convert it.
        QVERIFY(!test::makeText(src.filePath("bad.mp3")).isEmpty());
        QVERIFY(!test::makeRedOverBluePicture(src.filePath("photo.png")).isEmpty());
        QVERIFY(!test::makeFlatVideo(src.filePath("clip.mp4"), 1).isEmpty());
    }

    // Qt Test calls this after each test function and each data row, and
    // jobsOneGivesTheSameFiles() calls it between its two passes. It leaves the cache alone, so a
    // test that needs an empty cache has to clear it first.
    void cleanup()
    {
        // QFile::remove deletes files but not folders, so a test that creates a folder in the
        // output must remove it itself.
        for (const QString& name : test::entries(m_out))
            QFile::remove(QDir(m_out).filePath(name));
        QFile::remove(m_home + "/.config/tarvotools/tarvo-tool.cfg");
        QFile::remove(m_home + "/.config/tarvotools/journal.log");
    }

    // The rows share three outcomes: 0 when the work was done, 1 when files failed, 2 when the run
    // was refused over its arguments, folders or lists. Rows with status 2 expect an empty stdout;
    // rows with status 1 may still list what was made from the good files.
    void exitStatus_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out"); // a pattern for all of stdout; @out is the folder
        QTest::addColumn<QString>("err"); // a fragment of stderr

        // Fourteen digits stand between the chosen name and the extension. The pattern accepts
        // whatever digits the run puts there, so the clock does not matter.
        const QString stamp = "_\\d{14}\\.mp3\\n";
        // A rotation's airplay report beside what it delivered.
        const auto airplay = [](const QString& base) {
            // arg() fills both places of %1, so "rot" yields the lines for rot.airplay.csv and
            // rot.airplay.html, in that order. The base carries no time stamp even when the
            // archive beside it does.
            return QString("@out/%1\\.airplay\\.csv\\n@out/%1\\.airplay\\.html\\n").arg(base);
        };
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << "^tarvo-cli \\d+\\.\\d+\\.\\d+\\n$"
                                 << "";
        // Not anchored, unlike most patterns here: the usage text may grow around this line
        // without breaking the row.
        QTest::newRow("help") << QStringList{"--help"} << 0 << "tarvo-cli jingle \\[--jingle"
                              << "";
        // Asking for help does not rescue an unknown command: the status is 2 and the help text is
        // not printed.
        QTest::newRow("help of a command that does not exist")
            << QStringList{"rotate", "--help"} << 2 << "^$"
            << "неизвестная команда: rotate";
        QTest::newRow("jobs not a number")
            << QStringList{"join", "--jobs", "x", "--out-dir", "@out", "@src/a.wav"} << 2 << "^$"
            << "неверное число потоков: x";
        QTest::newRow("no command") << QStringList{} << 2 << "^$"
                                    << "не указана команда";
        QTest::newRow("unknown command") << QStringList{"rotate", "@src/a.wav"} << 2 << "^$"
                                         << "неизвестная команда: rotate";
        QTest::newRow("unknown option")
            << QStringList{"join", "--speed", "2", "@src/a.wav"} << 2 << "^$"
            << "неизвестный параметр: --speed";
        // The option exists, but for another command, so the message differs from the one for an
        // unknown option.
        QTest::newRow("option of the other command")
            << QStringList{"join", "--jingle", "@src/jingle.wav", "--out-dir", "@out", "@src/a.wav"}
            << 2 << "^$"
            << "параметр --jingle не относится к команде join";
        QTest::newRow("no files") << QStringList{"join", "--out-dir", "@out"} << 2 << "^$"
                                  << "не указаны файлы";
        QTest::newRow("pause with a comma")
            << QStringList{"join", "--pause", "1,5", "--out-dir", "@out", "@src/a.wav"} << 2 << "^$"
            << "неверная длина паузы: 1,5";
        // Written with an equals sign, the value belongs to the option and is checked as a length;
        // the row "join trimmed" covers the option standing alone.
        QTest::newRow("trim silence, not a length")
            << QStringList{"join", "--trim-silence=yes", "--out-dir", "@out", "@src/a.wav"} << 2
            << "^$"
            << "неверная длина тишины по краям: yes";
        QTest::newRow("no output folder")
            << QStringList{"join", "--out-dir", "@out/none", "@src/a.wav"} << 2 << "^$"
            << "Укажите существующую директорию выгрузки";
        QTest::newRow("no jingle")
            << QStringList{"jingle", "--jingle", "@src/none.wav", "--out-dir", "@out", "@src/a.wav"}
            << 2 << "^$"
            << "Файл джингла не найден";
        QTest::newRow("join made")
            << QStringList{"join",   "--pause", "0.5",        "--out-dir", "@out",
                           "--name", "mix",     "@src/a.wav", "@src/b.mp3"}
            << 0 << "^@out/mix" + stamp + "$"
            << "";
        // Alone, the option is a flag: the next word is the next option, not its value.
        QTest::newRow("join trimmed")
            << QStringList{"join", "--trim-silence", "--out-dir", "@out", "--name",
                           "mix",  "@src/a.wav",     "@src/b.mp3"}
            << 0 << "^@out/mix" + stamp + "$"
            << "";
        // One unusable source sinks the whole join: the good a.wav does not come out as a shorter
        // result. The row also covers options written with an equals sign.
        QTest::newRow("join, a source fails")
            << QStringList{"join", "--pause=0.5", "--out-dir=@out", "--name",
                           "mix",  "@src/a.wav",  "@src/bad.mp3"}
            << 1 << "^$"
            << "bad.mp3 — перевод в MP3";
        // The word "--" ends the options, so -dash.wav is read as a file. The name has no folder
        // and is found through the working directory.
        QTest::newRow("relative name beginning with a dash")
            << QStringList{"join", "--out-dir", "@out", "--name", "d", "--", "-dash.wav"} << 0
            << "^@out/d" + stamp + "$"
            << "";
        // The source's extension stays in the output name, so a.wav gives jingle_a.wav_.mp3. The
        // results are listed in the order of the arguments.
        QTest::newRow("jingle made")
            << QStringList{"jingle", "--jingle=@src/jingle.wav", "--out-dir", "@out", "@src/a.wav",
                           "b.mp3"}
            << 0 << "^@out/jingle_a\\.wav_\\.mp3\\n@out/jingle_b\\.mp3_\\.mp3\\n$"
            << "";
        // Each commercial is a result of its own, so the good one is delivered even though the
        // other fails; the status is still 1.
        QTest::newRow("jingle, one commercial fails")
            << QStringList{"jingle", "--jingle",     "@src/jingle.wav", "--out-dir",
                           "@out",   "@src/bad.mp3", "@src/a.wav"}
            << 1 << "^@out/jingle_a\\.wav_\\.mp3\\n$"
            << "Готово: 1 из 2";
        QTest::newRow("rotation made")
            << QStringList{"rotation", "--music",   "@src/a.wav", "--ad",   "@src/b.mp3", "--every",
                           "1",        "--out-dir", "@out",       "--name", "rot"}
            << 0 << "^@out/rot_\\d{14}\\.zip\\n" + airplay("rot") + "$"
            << "Сделан файл: @out/rot_";
        // The measured line names position 00001 for a.wav because the commercial opens the
        // rotation when no start is given and takes 00000.
        QTest::newRow("rotation measured")
            << QStringList{"rotation",   "--music", "@src/a.wav", "--ad",
                           "@src/b.mp3", "--every", "1",          "--out-dir",
                           "@out",       "--name",  "rot",        "--loudness"}
            << 0 << "^@out/rot_\\d{14}\\.zip\\n" + airplay("rot") + "$"
            << " dBTP  00001_a.wav.mp3\n";
        // Two music files with a step of 2 and music first leave no place for the commercial, so
        // jingle.wav is missing from the expected list. Without --name the playlist and report are
        // called outfile. The stderr fragment stops before the last digit of the total length, so
        // a slightly longer encoding still passes.
        QTest::newRow("rotation loose, starting with music")
            << QStringList{"rotation", "--music",         "@src/a.wav", "--music", "b.mp3",
                           "--ad",     "@src/jingle.wav", "--every",    "2",       "--start",
                           "music",    "--loose",         "--out-dir",  "@out"}
            << 0
            << "^@out/00000_a\\.wav\\.mp3\\n@out/00001_b\\.mp3\\.mp3\\n@out/outfile\\.m3u8\\n" +
                   airplay("outfile") + "$"
            << "Сделано: 2 файла в папке @out\nОбщая длительность: 0:0";
        // Unlike a join, a rotation is still delivered when a commercial fails. The message gives
        // the position that file would have held: 00000, the opening place.
        QTest::newRow("rotation, a commercial fails")
            << QStringList{"rotation",     "--music", "@src/a.wav", "--ad",
                           "@src/bad.mp3", "--every", "1",          "--out-dir",
                           "@out",         "--name",  "rot"}
            << 1 << "^@out/rot_\\d{14}\\.zip\\n" + airplay("rot") + "$"
            << "bad.mp3 — перевод в MP3 (позиция 00000)";
        QTest::newRow("rotation without output folder")
            << QStringList{"rotation", "--music", "@src/a.wav", "--out-dir", "@out/none"} << 2
            << "^$"
            << "Рабочая директория не найдена!";
        QTest::newRow("rotation of nothing")
            << QStringList{"rotation", "--every", "3", "--out-dir", "@out"} << 2 << "^$"
            << "Список ротации пуст: собирать нечего";
        QTest::newRow("rotation step zero")
            << QStringList{"rotation", "--music", "@src/a.wav", "--every", "0", "--out-dir", "@out"}
            << 2 << "^$"
            << "неверный шаг ротации: 0";
        // An option given with nothing after the equals sign gets a message of its own, different
        // from the one for a number out of range such as 0.
        QTest::newRow("rotation step empty")
            << QStringList{"rotation", "--music", "@src/a.wav", "--every=", "--out-dir", "@out"}
            << 2 << "^$"
            << "не указан шаг ротации (нужно целое число от 1 до 999)";
        QTest::newRow("rotation start neither")
            << QStringList{"rotation", "--music",   "@src/a.wav", "--start",
                           "jingle",   "--out-dir", "@out"}
            << 2 << "^$"
            << "неверное начало ротации: jingle";
        // Hours without minutes are refused, not completed to 09:00-21:00.
        QTest::newRow("rotation, opening hours not understood")
            << QStringList{"rotation", "--music",   "@src/a.wav", "--hours",
                           "9-21",     "--out-dir", "@out"}
            << 2 << "^$"
            << "неверные часы работы: 9-21 (нужно ЧЧ:ММ-ЧЧ:ММ от 00:00 до 24:00, например "
               "09:00-21:00)";
        // Bare file names do not say whether they are music or commercials, so rotation refuses
        // them.
        QTest::newRow("rotation files without --music")
            << QStringList{"rotation", "--out-dir", "@out", "@src/a.wav"} << 2 << "^$"
            << "файлы ротации задаются параметрами --music и --ad";
        QTest::newRow("convert without a type")
            << QStringList{"convert", "--out-dir", "@out", "@src/a.wav"} << 2 << "^$"
            << "Некорректный выбор типа!";
        QTest::newRow("convert to another type")
            << QStringList{"convert", "--to", "ogg", "--out-dir", "@out", "@src/a.wav"} << 2 << "^$"
            << "неверный формат: ogg";
        QTest::newRow("rotation not a right angle")
            << QStringList{"join-mp4", "--rotate", "45", "--out-dir", "@out", "@src/photo.png"} << 2
            << "^$"
            << "неверный поворот: 45";
        QTest::newRow("picture seconds not whole")
            << QStringList{"convert", "--to",      "mp4",  "--image-seconds",
                           "1.5",     "--out-dir", "@out", "@src/photo.png"}
            << 2 << "^$"
            << "неверная длительность картинки: 1.5";
        QTest::newRow("convert without output folder")
            << QStringList{"convert", "--to", "mp3", "--out-dir", "@out/none", "@src/a.wav"} << 2
            << "^$"
            << "Укажите существующую директорию выгрузки";
        QTest::newRow("convert made")
            << QStringList{"convert", "--to", "mp3", "--out-dir", "@out", "@src/a.wav", "b.mp3"}
            << 0 << "^@out/a\\.mp3\\n@out/b\\.mp3\\n$"
            << "";
        // Fails at the check of the file, before conversion, and the next file is still converted.
        // The mp4 row below does the same with the roles of sound and picture reversed.
        QTest::newRow("convert, a picture has no sound")
            << QStringList{"convert", "--to=mp3", "--out-dir=@out", "@src/photo.png", "@src/a.wav"}
            << 1 << "^@out/a\\.mp3\\n$"
            << "photo.png — проверка файла: в картинке нет звука";
        QTest::newRow("convert to mp4, a sound file has no video")
            << QStringList{"convert", "--to",       "mp4",          "--out-dir",
                           "@out",    "@src/b.mp3", "@src/clip.mp4"}
            << 1 << "^@out/clip\\.mp4\\n$"
            << "b.mp3 — проверка файла: в файле нет видео";
        // A single picture is enough for a film; the rotation shows up as a progress line on
        // stderr while stdout holds just the path.
        QTest::newRow("join-mp4 made")
            << QStringList{"join-mp4", "--image-seconds", "1",    "--rotate",
                           "90",       "--out-dir",       "@out", "--name",
                           "film",     "@src/photo.png"}
            << 0 << "^@out/film_\\d{14}\\.mp4\\n$"
            << "Поворачиваю на 90 градусов";
        // Nothing usable is never success: exit 1, each file with its reason.
        QTest::newRow("join of nothing usable")
            << QStringList{"join", "--out-dir", "@out", "@src/bad.mp3", "@src/none.wav"} << 1
            << "^$"
            << "bad.mp3 — перевод в MP3";
        QTest::newRow("convert of nothing usable")
            << QStringList{"convert", "--to", "mp4", "--out-dir", "@out", "@src/b.mp3"} << 1 << "^$"
            << "b.mp3 — проверка файла: в файле нет видео";
        QTest::newRow("join-mp4, a source has no picture")
            << QStringList{"join-mp4", "--out-dir", "@out", "@src/a.wav"} << 1 << "^$"
            << "a.wav — проверка файла: в файле нет видео";
    }
    // Runs one row and then compares what stdout claims with what really lies in the folders. That
    // second half holds for refused runs too: nothing is listed, so the output folder must be
    // empty.
    void exitStatus()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Result result = run(arguments);
        // Prints the program's stderr when the status is wrong, since that is where the reason
        // stands.
        QVERIFY2(result.exitCode == exitCode,
                 qPrintable(QString("exit %1\n%2").arg(result.exitCode).arg(result.err)));
        // Only the inserted folder is escaped, because a dot in its path would otherwise match any
        // character; the rest of the row stays a regular expression.
        const QString pattern = QString(out).replace("@out", QRegularExpression::escape(m_out));
        QVERIFY2(QRegularExpression(pattern).match(result.out).hasMatch(), qPrintable(result.out));
        // This column is plain text, so the folder goes in unescaped here.
        QVERIFY2(result.err.contains(QString(err).replace("@out", m_out)), qPrintable(result.err));

        // What stdout lists is all there is in the output folder, and the run's temporary
        // folder is gone.
        QStringList made;
        // Keeps lines that begin with the output folder, so version or help text is not mistaken
        // for a file. The extra 1 skips the slash after the folder.
        for (const QString& line : result.out.split('\n', Qt::SkipEmptyParts))
            if (line.startsWith(m_out))
                made << line.mid(m_out.size() + 1);
        // Stdout lists in the order of the job, the folder by name: a zip is printed before its
        // report, yet rot.airplay.csv sorts before rot_ with its digits, as a dot comes before an
        // underscore.
        made.sort();
        // A loose rotation's manifest lies beside it, not listed among what was made.
        QStringList inFolder = test::entries(m_out);
        inFolder.removeIf(isRotationManifestName);
        QCOMPARE(inFolder, made);
        QCOMPARE(test::entries(m_temp), QStringList());
    }

    // Where the taken name and the resulting name are equal, the row expects a replacement; the
    // test derives its other expectations from that.
    void existingFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("taken");  // the output name a file of the user's holds
        QTest::addColumn<QString>("madeAs"); // where the new output went
        QTest::newRow("convert replaces")
            << QStringList{"convert", "--to", "mp3", "--out-dir", "@out", "@src/a.wav"} << "a.mp3"
            << "a.mp3";
        // The number goes before the extension: a.mp3 becomes a_2.mp3. The option stands after the
        // file, so options need not come first.
        QTest::newRow("convert keeps existing")
            << QStringList{"convert",    "--to",           "mp3", "--out-dir", "@out",
                           "@src/a.wav", "--keep-existing"}
            << "a.mp3"
            << "a_2.mp3";
        QTest::newRow("jingle replaces") << QStringList{"jingle",    "--jingle", "@src/jingle.wav",
                                                        "--out-dir", "@out",     "@src/b.mp3"}
                                         << "jingle_b.mp3_.mp3"
                                         << "jingle_b.mp3_.mp3";
        // The double underscore is right: the name without its extension, jingle_b.mp3_, already
        // ends in one, and _2 is added to it.
        QTest::newRow("jingle keeps existing")
            << QStringList{"jingle", "--jingle",   "@src/jingle.wav", "--out-dir",
                           "@out",   "@src/b.mp3", "--keep-existing"}
            << "jingle_b.mp3_.mp3"
            << "jingle_b.mp3__2.mp3";
    }
    // Replacing stays the default, announced; --keep-existing leaves the user's file as it
    // was and puts the output beside it under the next free name.
    void existingFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, taken);
        QFETCH(QString, madeAs);
        // Text no job would produce, so equal bytes afterwards prove that the file was not
        // touched.
        const QByteArray own("the user's own file");
        {
            // The inner block closes the file before the program starts, so the run finds it
            // complete on disk.
            QFile file(QDir(m_out).filePath(taken));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(own);
        }
        const Result result = run(arguments);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        QCOMPARE(result.out, QDir(m_out).filePath(madeAs) + "\n");
        const bool replaced = taken == madeAs;
        // Checked in both directions: the warning must appear when the file is replaced and must
        // be absent when it is kept.
        QCOMPARE(
            result.err.contains("файл уже есть и будет заменён: " + QDir(m_out).filePath(taken)),
            replaced);
        QCOMPARE(test::readAll(QDir(m_out).filePath(taken)) == own, !replaced);
        // A replacement leaves one file under the old name; keeping leaves two, the user's and the
        // new one.
        QCOMPARE(test::entries(m_out).size(), replaced ? 1 : 2);
    }

    // Last week's loose rotation in the folder: refused as before; --move-previous moves it
    // (numbered files, playlist, the airplay report beside it) into the folder of the day
    // and builds; numbered files no playlist lists refuse the move.
    void looseRotationMovesPrevious()
    {
        const QString aside = "прошлая ротация " + QDate::currentDate().toString("yyyy-MM-dd");
        // cleanup() cannot remove a folder, so the guard does. It also runs when a check fails and
        // returns early, which keeps the folder out of later listings.
        const auto removeAside =
            qScopeGuard([&] { QDir(m_out + "/" + aside).removeRecursively(); });
        const QStringList build{"rotation",   "--music", "@src/a.wav", "--ad",
                                "@src/b.mp3", "--every", "1",          "--loose",
                                "--name",     "efir",    "--out-dir",  "@out"};
        Result result = run(build);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // A file that belongs to no rotation: it must stay in place through the move.
        QVERIFY(!test::makeText(m_out + "/notes.txt").isEmpty());
        // Written in the order the folder listing returns, since the comparisons below are by
        // position. The commercial b.mp3 holds 00000 because the rotation opens with it.
        const QStringList previous{".tarvo-rotation.json", "00000_b.mp3.mp3",   "00001_a.wav.mp3",
                                   "efir.airplay.csv",     "efir.airplay.html", "efir.m3u8"};
        QCOMPARE(test::entries(m_out), previous + QStringList{"notes.txt"});

        // The same command again without --move-previous: the numbered files already there make it
        // refuse with status 2.
        result = run(build);
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("уже есть пронумерованные файлы"), qPrintable(result.err));

        result = run(build + QStringList{"--move-previous"});
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        // The message counts five files: two tracks, the playlist and two report files. The
        // manifest moves too, as the listing below shows, but is not in the count.
        QVERIFY2(result.err.contains("Прошлая ротация (файлов: 5) перенесена в папку " + m_out +
                                     "/" + aside),
                 qPrintable(result.err));
        QCOMPARE(test::entries(m_out + "/" + aside), previous);
        // The new build gives the same six names in the output folder, the text file has stayed,
        // and the folder of the day sorts last because its name is Cyrillic.
        QCOMPARE(test::entries(m_out), previous + QStringList({"notes.txt", aside}));

        // A build that delivers nothing leaves the shop its rotation, not an empty folder.
        const QStringList current = test::entries(m_out);
        // The same unusable file serves as music and as commercial, so nothing at all can be
        // delivered.
        QVERIFY(!test::makeText(m_src + "/broken.mp3").isEmpty());
        result =
            run({"rotation", "--music", "@src/broken.mp3", "--ad", "@src/broken.mp3", "--every",
                 "1", "--loose", "--name", "efir", "--out-dir", "@out", "--move-previous"});
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(
            result.err.contains("Новая ротация не собрана: прошлая ротация оставлена на месте"),
            qPrintable(result.err));
        // Same names as before the failed build, so the rotation was either never moved or fully
        // put back.
        QCOMPARE(test::entries(m_out), current);

        // A numbered file of the user's in the way: nothing moves.
        QVERIFY(QFile::rename(m_out + "/00001_a.wav.mp3", m_out + "/00001_mine.mp3"));
        const QStringList before = test::entries(m_out);
        result = run(build + QStringList{"--move-previous"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("00001_mine.mp3"), qPrintable(result.err));
        QCOMPARE(test::entries(m_out), before);
        // The folder from the earlier move must be unchanged as well, with nothing added by the
        // refused run.
        QCOMPARE(test::entries(m_out + "/" + aside), previous);

        // Without --loose there is nothing it could move: a usage error.
        QStringList archive = build;
        // Works on a copy, so the shared list keeps its --loose.
        archive.removeAll("--loose");
        result = run(archive + QStringList{"--move-previous"});
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("параметр --move-previous действует только вместе с --loose"),
                 qPrintable(result.err));
        QCOMPARE(test::entries(m_out), before);
    }

    // A scheduled run (cron, a systemd timer) has no locale at all or an ASCII one: the jobs
    // still read Cyrillic names, and what they make is still checked against its length.
    void cyrillicNamesWithoutLocale_data()
    {
        QTest::addColumn<QString>("locale"); // "-": no locale variable at all, as `env -i`
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("made");
        // Two commands for each of three locales give six rows; the locale is part of the row
        // name, so a failure shows which one it was.
        for (const char* locale : {"-", "C", "POSIX"}) {
            QTest::addRow("join-mp4, %s", locale)
                << locale
                << QStringList{"join-mp4", "--out-dir", "@out", "--name", "фильм", "ролик.mp4"}
                << "^@out/фильм_\\d{14}\\.mp4\\n$";
            QTest::addRow("convert to mp3, %s", locale)
                << locale << QStringList{"convert", "--to", "mp3", "--out-dir", "@out", "песня.wav"}
                << "^@out/песня\\.mp3\\n$";
        }
    }
    void cyrillicNamesWithoutLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, arguments);
        QFETCH(QString, made);
        const QDir src(m_src);
        // The rows share the source folder and QFile::copy refuses to overwrite, so the copy is
        // made by the first row alone.
        if (!QFile::exists(src.filePath("ролик.mp4")))
            QVERIFY(QFile::copy(src.filePath("clip.mp4"), src.filePath("ролик.mp4")));
        if (!QFile::exists(src.filePath("песня.wav")))
            QVERIFY(QFile::copy(src.filePath("a.wav"), src.filePath("песня.wav")));
        // For "-" this stays empty, and the run sees only the three variables that
        // runEnvironment() adds.
        QProcessEnvironment environment;
        if (locale != "-") {
            environment = QProcessEnvironment::systemEnvironment();
            // LC_ALL and the other LC_ variables take precedence over LANG, so setting LANG alone
            // could leave the developer's own locale in force. keys() returns a separate list, so
            // removing inside the loop does not disturb it.
            for (const QString& name : environment.keys())
                if (name.startsWith("LC_") || name == "LANG" || name == "LANGUAGE")
                    environment.remove(name);
            environment.insert("LANG", locale);
        }
        const Result result = run(arguments, qEnvironmentVariable("PATH"), environment);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        const QString pattern = QString(made).replace("@out", QRegularExpression::escape(m_out));
        QVERIFY2(QRegularExpression(pattern).match(result.out).hasMatch(), qPrintable(result.out));
        // The play time is known only when mediainfo read the file made.
        QVERIFY2(result.err.contains("Длительность: 0:01"), qPrintable(result.err));
    }

    // --plan builds nothing and prints the play order: the worked examples of the rule.
    // Music M1..Mm and commercials R1..Rr, given as names relative to the working folder.
    void rotationPlan_data()
    {
        // Where the music numbers at least commercials times step, it plays once through and the
        // commercials fit themselves to it: 7 against 2 × 3 brings R1 back before M7. Where it is
        // fewer, as 4 against 3 × 2, every commercial gets a turn, and with music first the music
        // repeats.
        QTest::addColumn<int>("music");
        QTest::addColumn<int>("ads");
        QTest::addColumn<QString>("every"); // empty: the settings file's default, 5
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("order");
        QTest::newRow("music-led, commercial first") << 7 << 2 << "3"
                                                     << "ad"
                                                     << "R1 M1 M2 M3 R2 M4 M5 M6 R1 M7";
        // The commercial-first order with its opening R1 taken off: the first commercial heard is
        // R2, and R1 comes round later.
        QTest::newRow("music-led, music first") << 7 << 2 << "3"
                                                << "music"
                                                << "M1 M2 M3 R2 M4 M5 M6 R1 M7";
        // With two commercials for two blocks of three there is no second round, so R1, dropped
        // from the opening, is not played at all.
        QTest::newRow("music first drops the first commercial") << 6 << 2 << "3"
                                                                << "music"
                                                                << "M1 M2 M3 R2 M4 M5 M6";
        QTest::newRow("commercial-led, commercial first") << 4 << 3 << "2"
                                                          << "ad"
                                                          << "R1 M1 M2 R2 M3 M4 R3";
        // Three blocks of two need six music files and there are four, so M1 and M2 return before
        // R3.
        QTest::newRow("commercial-led, music cycles") << 4 << 3 << "2"
                                                      << "music"
                                                      << "M1 M2 R1 M3 M4 R2 M1 M2 R3";
        // The step is kept even when the music is short: two files fill the five places before the
        // commercial.
        QTest::newRow("short music cycles before the one commercial") << 2 << 1 << "5"
                                                                      << "music"
                                                                      << "M1 M2 M1 M2 M1 R1";
        QTest::newRow("default step: the one commercial, then the music once") << 2 << 1 << ""
                                                                               << "ad"
                                                                               << "R1 M1 M2";
        QTest::newRow("only music") << 3 << 0 << "2"
                                    << "ad"
                                    << "M1 M2 M3";
    }
    // Builds the command and the expected text from the same row. M1, R1 and the rest do not exist
    // on disk; the plan prints them as full paths under the working directory.
    void rotationPlan()
    {
        QFETCH(int, music);
        QFETCH(int, ads);
        QFETCH(QString, every);
        QFETCH(QString, start);
        QFETCH(QString, order);
        QStringList arguments{"rotation", "--plan", "--start", start};
        // A count of 0 adds no option at all, which is how the row with only music is made.
        for (int k = 1; k <= music; ++k)
            arguments << "--music" << QString("M%1").arg(k);
        for (int k = 1; k <= ads; ++k)
            arguments << "--ad" << QString("R%1").arg(k);
        if (!every.isEmpty())
            arguments << "--every" << every;
        QString expected;
        const QStringList entries = order.split(' ');
        // For the order "R1 M1 M2" the first line is 00000, then R, then the source folder with
        // /R1. The letter is the first of the name, so the names must begin with M or R.
        for (int position = 0; position < entries.size(); ++position)
            expected += QString("%1 %2 %3/%4\n")
                            .arg(position, 5, 10, QChar('0'))
                            .arg(entries.at(position).left(1), m_src, entries.at(position));
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, expected);
        QCOMPARE(test::entries(m_out), QStringList());
        // A plan is not a job: it leaves no journal record, just as it leaves no output.
        QVERIFY(!QFile::exists(m_home + "/.config/tarvotools/journal.log"));
    }

    // A second run over the same sources takes them from the cache and says so; --no-cache
    // neither takes nor keeps; "cache" shows and empties it.
    void cacheAcrossRuns()
    {
        // Earlier tests used the same sources and the cache outlives cleanup(), so without this
        // the first run below could already find its files there.
        QVERIFY(run({"cache", "--clear"}).exitCode == 0);
        const QStringList join{"join", "--out-dir",  "@out",      "--name",
                               "c",    "@src/a.wav", "@src/b.mp3"};
        const Result cold = run(join);
        QVERIFY2(cold.exitCode == 0 && !cold.err.contains("из кэша"), qPrintable(cold.err));
        // Two files, one for each source of the join.
        const Result size = run({"cache", "--size"});
        QVERIFY2(size.out.contains("файлов: 2, " + m_home + "/.cache/tarvotools/"),
                 qPrintable(size.out));
        // A join packs nothing: no file is kept as a stream, nothing saved.
        QVERIFY2(size.out.contains("\nв виде потока zip: 0; с распакованными рядом было бы ") &&
                     size.out.endsWith(" МБ, экономия 0.0 МБ\n"),
                 qPrintable(size.out));
        const Result warm = run(join);
        QVERIFY2(warm.err.contains("из кэша: 2 из 2"), qPrintable(warm.err));
        // The cache holds both files at this point, so the missing message shows that the option,
        // not an empty cache, kept the run from using them.
        const Result without = run(join + QStringList{"--no-cache"});
        QVERIFY2(without.exitCode == 0 && !without.err.contains("из кэша"),
                 qPrintable(without.err));
        QCOMPARE(run({"cache", "--clear"}).exitCode, 0);
        QVERIFY(run({"cache", "--size"}).out.startsWith("0.0 МБ, файлов: 0"));
        // An unknown option is a usage error here too, with the same status 2 as for the jobs.
        QCOMPARE(run({"cache", "--bogus"}).exitCode, 2);
    }

    // zip is named before any work starts; loose files need no zip.
    void rotationWithoutZip()
    {
        // A PATH with links to the needed tools except zip. The links are found through the test's
        // own PATH, so the real tools must be installed.
        const QString bin = m_root.path() + "/no-zip";
        QVERIFY(QDir().mkpath(bin));
        for (const char* tool : {"ffmpeg", "mp3gain", "mid3v2", "mediainfo"})
            QVERIFY(QFile::link(QStandardPaths::findExecutable(tool), bin + "/" + tool));
        const QStringList arguments{"rotation", "--music", "@src/a.wav", "--out-dir", "@out"};
        // Refused before work begins: no output, nothing left in the temporary folder and no
        // journal record.
        const Result packed = run(arguments, bin);
        QCOMPARE(packed.exitCode, 2);
        QVERIFY2(packed.err.contains("Не найдена программа zip"), qPrintable(packed.err));
        QCOMPARE(test::entries(m_out), QStringList());
        QCOMPARE(test::entries(m_temp), QStringList());
        QVERIFY(!QFile::exists(m_home + "/.config/tarvotools/journal.log"));

        // The same command with --loose succeeds on the same PATH. The exact text also fixes the
        // order of stdout: tracks, playlist, then the two report files.
        const Result loose = run(arguments + QStringList{"--loose"}, bin);
        QCOMPARE(loose.exitCode, 0);
        QCOMPARE(loose.out, m_out + "/00000_a.wav.mp3\n" + m_out + "/outfile.m3u8\n" + m_out +
                                "/outfile.airplay.csv\n" + m_out + "/outfile.airplay.html\n");
    }

    // Like the window at start-up, the command line refuses to start without its tools.
    void missingToolsRefuse()
    {
        // This folder is not created, so the run's PATH leads to no tool.
        const Result result =
            run({"join", "--out-dir", "@out", "@src/a.wav"}, m_root.path() + "/no-tools");
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains("Для работы нужны следующие пакеты:   ffmpeg"),
                 qPrintable(result.err));
        QCOMPARE(test::entries(m_out), QStringList());
        QCOMPARE(test::entries(m_temp), QStringList());

        // The rules that need each track's length and artist need mediainfo to read them:
        // without it every length would be "unknown" and every artist missing.
        const QString bin = m_root.path() + "/no-mediainfo";
        QVERIFY(QDir().mkpath(bin));
        for (const char* tool : {"ffmpeg", "mp3gain", "zip"})
            QVERIFY(QFile::link(QStandardPaths::findExecutable(tool), bin + "/" + tool));
        // Tried one at a time, so each rule must ask for mediainfo by itself. Even --plan, which
        // builds nothing, is refused.
        for (const QStringList& rule :
             {QStringList{"--every-minutes", "5"}, QStringList{"--artist-gap", "1"}}) {
            const Result rotation =
                run(QStringList{"rotation", "--plan", "--music", "@src/a.wav"} + rule, bin);
            QCOMPARE(rotation.exitCode, 2);
            QVERIFY2(rotation.err.contains("mediainfo"), qPrintable(rotation.err));
        }
    }

    // Leaves out what the settings file can supply: the output folder and name for the join, the
    // jingle and folder for the second job. Both runs then share one journal, which is read at the
    // end.
    void defaultsAndJournal()
    {
        // The folders are filled in before the text is encoded. Each command reads its own
        // section: glue for join, jingle for jingle.
        writeSettings(expand("[glue]\ninterval=0.5\nworkdir=@out\nexpfile=fromcfg\n"
                             "[jingle]\njnfile=@src/jingle.wav\nworkdir=@out\n")
                          .toUtf8());
        // Given as a bare name, yet recorded in the journal with its full path, as checked below.
        const Result join = run({"join", "a.wav"});
        QCOMPARE(join.exitCode, 0);
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(m_out) +
                                    "/fromcfg_\\d{14}\\.mp3\\n$")
                     .match(join.out)
                     .hasMatch(),
                 qPrintable(join.out));
        const Result jingle = run({"jingle", "@src/b.mp3"});
        QCOMPARE(jingle.exitCode, 0);
        QCOMPARE(jingle.out, m_out + "/jingle_b.mp3_.mp3\n");

        const QStringList journal =
            QString::fromUtf8(test::readAll(m_home + "/.config/tarvotools/journal.log"))
                .split('\n');
        // A record is a heading, the file's path and a blank line. Two records make six lines, and
        // the split adds an empty seventh after the last newline. The join comes first, so a
        // record is appended and does not replace the one before.
        QCOMPARE(journal.size(), 7);
        QVERIFY(journal.at(0).startsWith("===========[Склейка]==== "));
        QCOMPARE(journal.at(1), m_src + "/a.wav");
        QCOMPARE(journal.at(2), QString());
        QVERIFY(journal.at(3).startsWith("===========[Джингл]==== "));
        QCOMPARE(journal.at(4), m_src + "/b.mp3");
    }

    // Runs side by side (scheduled jobs) each add their record; none is lost.
    void concurrentRunsKeepEveryJournalRecord()
    {
        // All are started before the first is waited for, so they run at the same time.
        constexpr int runs = 20;
        QList<QProcess*> processes;
        for (int k = 0; k < runs; ++k) {
            // Owned by the test object, so a check that fails and returns early still leaves the
            // process object with an owner.
            auto* process = new QProcess(this);
            // Fails at its first check, so the runs overlap in writing the journal.
            start(*process,
                  {"convert", "--to", "mp3", "--out-dir", "@out", QString("missing%1.mp3").arg(k)});
            processes << process;
        }
        for (QProcess* process : processes) {
            QVERIFY(process->waitForFinished(60000));
            // The single source does not exist, so nothing can be made: status 1, but the run is
            // still recorded.
            QCOMPARE(process->exitCode(), 1);
            delete process;
        }
        const QString journal =
            QString::fromUtf8(test::readAll(m_home + "/.config/tarvotools/journal.log"));
        QStringList listed;
        for (const QString& line : journal.split('\n'))
            if (line.startsWith(m_src + "/missing"))
                listed << line;
        // Three counts, since each catches something else: a heading lost, a path line lost or
        // broken by another run's text, and one path recorded twice in place of another.
        QCOMPARE(journal.count("===========[Конвертор]"), runs);
        QCOMPARE(listed.size(), runs);
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()).size(), runs);
    }

    // One after another or side by side, the same files come out.
    void jobsOneGivesTheSameFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("join") << QStringList{"join", "--pause",    "0.5",        "--out-dir",
                                             "@out", "@src/a.wav", "@src/b.mp3", "@src/jingle.wav"};
        QTest::newRow("jingle") << QStringList{"jingle",    "--jingle", "@src/jingle.wav",
                                               "--out-dir", "@out",     "@src/a.wav",
                                               "@src/b.mp3"};
    }
    void jobsOneGivesTheSameFiles()
    {
        QFETCH(QStringList, arguments);
        QList<QByteArray> made[2];
        for (int pass = 0; pass < 2; ++pass) {
            // The first pass works with one job at a time, the second with the program's default
            // number.
            const Result result =
                run(pass == 0 ? arguments + QStringList{"--jobs", "1"} : arguments);
            QCOMPARE(result.exitCode, 0);
            // Collects the contents in the order of stdout and leaves the names out, because a
            // join's name carries a time stamp that may differ between passes.
            for (const QString& file : result.out.split('\n', Qt::SkipEmptyParts))
                made[pass] << test::readAll(file);
            // Clears the first pass's files once they are in memory, so the second starts with an
            // empty output folder.
            cleanup();
        }
        // Two empty lists would compare as equal, so at least one file must have been made.
        QVERIFY(!made[0].isEmpty());
        QCOMPARE(made[0], made[1]);
    }

    // A closed terminal or a dropped ssh session (SIGHUP) ends a run as SIGTERM does: its
    // tool stopped, its temporary folder removed, its journal record written, status 130.
    void signalStopsTheJob_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }
    void signalStopsTheJob()
    {
        QFETCH(int, signal);
        // The job halts at its first levelling, so the signal arrives at a known point and not
        // after a lucky delay.
        const QString bin = slowLevellingPath();
        QProcess process;
        start(process, {"join", "--out-dir", "@out", "@src/a.wav"}, bin);
        // Returns once the tool has written its pid, which proves the job is under way and its
        // temporary folder in use.
        const pid_t tool = slowToolPid(bin);
        QVERIFY(processExists(tool));
        QCOMPARE(test::entries(m_temp).size(), 1);

        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(10000));
        // A process ended by the signal itself would be reported as CrashExit. NormalExit shows
        // that the program handled it and left by its own path.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        // The stricter check: a tool that has ended but was not reaped would still exist, so the
        // program must also have waited for it.
        QVERIFY(!processExists(tool));
        QCOMPARE(test::entries(m_temp), QStringList());
        QCOMPARE(test::entries(m_out), QStringList());
        const QStringList journal =
            QString::fromUtf8(test::readAll(m_home + "/.config/tarvotools/journal.log"))
                .split('\n');
        // One record of three lines plus the empty piece after the last newline gives four. The
        // interrupted job is thus recorded once, with its source.
        QVERIFY2(journal.size() == 4 && journal.at(0).startsWith("===========[Склейка]") &&
                     journal.at(1) == m_src + "/a.wav",
                 qPrintable(journal.join('\n')));
    }

    // A run killed outright leaves its temporary folder behind, the next run removes it; its
    // tool, started from a worker thread, dies with it.
    void nextStartRemovesAKilledRunsFolder()
    {
        const QString bin = slowLevellingPath();
        QProcess process;
        start(process, {"join", "--out-dir", "@out", "@src/a.wav"}, bin);
        const pid_t tool = slowToolPid(bin);
        // Ends the waiting tool if the test leaves early, as it would otherwise sleep for ten
        // minutes. The check for a pid above 0 keeps SIGKILL from reaching the test's own process
        // group.
        const auto stopTool = qScopeGuard([tool] {
            if (tool > 0)
                ::kill(tool, SIGKILL);
        });
        const QStringList left = test::entries(m_temp);
        QCOMPARE(left.size(), 1);
        QVERIFY(processRuns(tool));
        // SIGKILL cannot be caught, so the program has no chance to clean up, and the same folder
        // must still be there afterwards.
        process.kill();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(test::entries(m_temp), left);
        // The tool may die a moment after its parent, so this polls. It asks whether the tool
        // runs, not whether it exists, because an ended one may stay unreaped.
        QTRY_VERIFY_WITH_TIMEOUT(!processRuns(tool), 10000);

        // An ordinary run on the normal PATH. The empty listing afterwards covers both the folder
        // left behind and the one this run used itself.
        const Result next = run({"convert", "--to", "mp3", "--out-dir", "@out", "@src/a.wav"});
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(test::entries(m_temp), QStringList());
    }

    // A terminated run stops its tool, cleans up and says so with status 130.
    void interruptStopsTheJob()
    {
        // Signals the run later than signalStopsTheJob() does: during assembly with the real
        // tools, not at the first levelling.
        QProcess process;
        // A pause of an hour makes the joining long enough for the signal to arrive while it is
        // still going on.
        start(process,
              {"join", "--pause", "3600", "--out-dir", "@out", "@src/a.wav", "@src/b.mp3"});
        QString err;
        // Reading empties the buffer and the message may come in pieces, so the text is gathered
        // across the polls before it is searched.
        QTRY_VERIFY_WITH_TIMEOUT(
            (err += QString::fromUtf8(process.readAllStandardError())).contains("Собираю"), 30000);
        process.terminate();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        // A stopped job must not print a path, as a script reading stdout would take it for a
        // finished file.
        QVERIFY(process.readAllStandardOutput().isEmpty());
        // The loop above took what was printed before the signal, so this reads what came after
        // its last poll.
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains("Задание остановлено"));
        QCOMPARE(test::entries(m_out), QStringList());
        QCOMPARE(test::entries(m_temp), QStringList());
    }
};

// Sets up a QCoreApplication without a window system, so the tests also run on a machine with no
// display.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
