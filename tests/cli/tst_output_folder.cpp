// What reaches the user's folder, tried through tarvo-cli with the real tools behind
// stand-ins: the tools never write there, and an output a tool cut short is no success.
#include "jobs/rotation/chain/rotation_manifest.h"
#include "support/cli_run.h"
#include "support/job_fixtures.h"
#include "support/media_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestOutputFolder : public QObject
{
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_src;
    QString m_out;
    QString m_bin;

    QString src(const QString& name) const { return QDir(m_src).filePath(name); }
    QString log() const { return QDir(m_root.path()).filePath("shim.log"); }

    using Result = test::CliResult;
    // tarvo-cli with the stand-ins first on PATH; `cut` names the output ffmpeg cuts short.
    Result run(QStringList arguments, const QString& cut = QString()) const
    {
        QProcessEnvironment environment = test::cliEnvironment(
            QDir(m_root.path()).filePath("home"), QDir(m_root.path()).filePath("temp"));
        environment.insert("PATH", m_bin + ":" + environment.value("PATH"));
        environment.insert("SHIM_OUT", m_out);
        environment.insert("SHIM_LOG", log());
        environment.insert("SHIM_CUT", cut);
        return test::runCli(arguments.replaceInStrings("@out", m_out), environment);
    }

    // A stand-in for a tool: refuses (and logs) any argument in the output folder, else
    // runs the real tool; ffmpeg then cuts its output short when its name holds SHIM_CUT.
    void writeShim(const QString& tool)
    {
        const QString real = QStandardPaths::findExecutable(tool);
        QVERIFY2(!real.isEmpty(), qPrintable(tool));
        QByteArray body = "#!/bin/sh\n"
                          "for a; do case \"$a\" in \"$SHIM_OUT\"|\"$SHIM_OUT\"/*)\n"
                          "  echo \"$0 $*\" >> \"$SHIM_LOG\"; exit 97;; esac; done\n";
        if (tool == "ffmpeg") {
            body += "'" + real.toUtf8() +
                    "' \"$@\" || exit $?\n"
                    "for a; do out=$previous; previous=$a; done\n"
                    "case \"$out\" in *\"$SHIM_CUT\"*) if [ -n \"$SHIM_CUT\" ]; then\n"
                    "  '" +
                    real.toUtf8() +
                    "' -loglevel error -y -i \"$out\" -t 0.3 -c copy "
                    "\"$out.cut.${out##*.}\" && mv \"$out.cut.${out##*.}\" \"$out\"; fi;; esac\n";
        } else {
            body += "exec '" + real.toUtf8() + "' \"$@\"\n";
        }
        QFile file(QDir(m_bin).filePath(tool));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir root(m_root.path());
        QVERIFY(root.mkdir("src") && root.mkdir("out") && root.mkdir("bin") && root.mkdir("temp"));
        m_src = root.filePath("src");
        m_out = root.filePath("out");
        m_bin = root.filePath("bin");
        for (const char* tool : {"ffmpeg", "mp3gain", "mid3v2", "mediainfo", "zip"})
            writeShim(tool);
        QVERIFY(!test::makeTone(src("one.wav"), 2, 44100, 2).isEmpty());
        QVERIFY(!test::makeTone(src("two.mp3"), 2, 44100, 1, {"-b:a", "192k"}).isEmpty());
        QVERIFY(!test::makeTone(src("jingle.wav"), 1, 48000, 1).isEmpty());
        QVERIFY(!test::makePicture(src("picture.png")).isEmpty());
        QVERIFY(!test::makeFlatVideo(src("clip.mp4"), 1).isEmpty());
    }

    void cleanup()
    {
        QDir(m_out).removeRecursively();
        QDir().mkdir(m_out);
        QFile::remove(log());
    }

    // Every job, every kind of output: the tools work only in the temporary folder, and
    // what they made is in the output folder at the end.
    void toolsNeverWriteInTheOutputFolder_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("files");
        QTest::newRow("join") << QStringList{"join",   "--out-dir",    "@out",
                                             "--name", "efir",         "--pause",
                                             "0.5",    "@src/one.wav", "@src/two.mp3"}
                              << 1;
        QTest::newRow("jingle") << QStringList{"jingle",      "--jingle", "@src/jingle.wav",
                                               "--out-dir",   "@out",     "@src/one.wav",
                                               "@src/two.mp3"}
                                << 2;
        QTest::newRow("rotation, archive")
            << QStringList{"rotation", "--music",         "@src/one.wav", "--music", "@src/two.mp3",
                           "--ad",     "@src/jingle.wav", "--every",      "1",       "--out-dir",
                           "@out",     "--name",          "efir"}
            << 3; // the archive and the airplay report beside it
        QTest::newRow("rotation, loose")
            << QStringList{"rotation", "--music", "@src/one.wav", "--ad",      "@src/jingle.wav",
                           "--every",  "1",       "--loose",      "--out-dir", "@out"}
            << 5; // two numbered files, the playlist, the airplay report (and the manifest)
        QTest::newRow("converter to mp3")
            << QStringList{"convert", "--to", "mp3", "--out-dir", "@out", "@src/one.wav"} << 1;
        QTest::newRow("converter to mp4")
            << QStringList{"convert", "--to",      "mp4",  "--rotate",
                           "90",      "--out-dir", "@out", "@src/clip.mp4"}
            << 1;
        QTest::newRow("MP4 join")
            << QStringList{"join-mp4",         "--image-seconds", "1", "--out-dir", "@out",
                           "@src/picture.png", "@src/clip.mp4"}
            << 1;
    }
    void toolsNeverWriteInTheOutputFolder()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, files);
        arguments.replaceInStrings("@src", m_src);
        const Result result = run(arguments);
        QVERIFY2(!QFile::exists(log()), test::readAll(log()).constData());
        QVERIFY2(result.exitCode == 0, qPrintable(result.err));
        const QStringList made = result.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(made.size(), files);
        // A loose rotation's manifest is made beside it, not listed among what was made.
        QStringList inFolder = test::entries(m_out);
        inFolder.removeIf(isRotationManifestName);
        QCOMPARE(inFolder.size(), files);
        for (const QString& path : made)
            QVERIFY2(path.startsWith(m_out + "/") && QFile::exists(path), qPrintable(path));
    }

    // A tool that ends with status 0 having written a short file: the job fails with both
    // lengths, and nothing is delivered.
    void shortOutputIsAFailure_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("expected"); // the length meant, as the report writes it
        QTest::newRow("join") << QStringList{"join", "--out-dir",    "@out",        "--pause",
                                             "1.5",  "@src/one.wav", "@src/two.mp3"}
                              << "joined.mp3"
                              << "вместо 5,"; // 2 s + 2 s + 1.5 s, and the encoder's few hundredths
        QTest::newRow("conversion")
            << QStringList{"convert", "--to", "mp3", "--out-dir", "@out", "@src/one.wav"}
            << "converted.mp3"
            << "вместо 2,0 с";
        QTest::newRow("clip") << QStringList{"join-mp4", "--image-seconds", "2", "--out-dir",
                                             "@out",     "@src/picture.png"}
                              << "imgtovideo_"
                              << "вместо 2,0 с";
    }
    void shortOutputIsAFailure()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, cut);
        QFETCH(QString, expected);
        arguments.replaceInStrings("@src", m_src);
        const Result result = run(arguments, cut);
        QCOMPARE(result.exitCode, 1);
        QVERIFY2(result.err.contains("проверка результата") && result.err.contains("длина 0,") &&
                     result.err.contains(expected),
                 qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        QCOMPARE(test::entries(m_out), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestOutputFolder)
#include "tst_output_folder.moc"
