/*
 * Checks the settings file on two levels: IniFile, which reads and rewrites the text, and
 * loadAppSettings with saveAppSettings, which map it to AppSettings. The first two tests parse
 * strings in memory and cover lookup rules and rewriting in place. The others work in a temporary
 * folder and go through a fresh file, a file edited by hand and a path that cannot be written.
 * Together they pin that saving keeps the comments, unknown keys and spelling a user put there.
 */
#include "settings/app_settings.h"
#include "settings/ini_file.h"
#include "support/media_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{
// A failed QVERIFY returns from this helper alone: the test is marked as failed, but its body runs
// on.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("plain") << QByteArray("[glue]\ninterval=2\n") << "glue"
                               << "interval"
                               << "2";
        QTest::newRow("names ignore case, blanks around =")
            << QByteArray("[GLUE]\n  Interval = 2  \n") << "glue"
            << "interval"
            << "2";
        // A key with nothing after the = gives an empty string; the default is for keys that are
        // absent.
        QTest::newRow("empty value is not missing") << QByteArray("[glue]\nexpfile=\n") << "glue"
                                                    << "expfile"
                                                    << "";
        QTest::newRow("missing key gives default") << QByteArray("[glue]\nworkdir=/x\n") << "glue"
                                                   << "expfile"
                                                   << "<default>";
        // Later = signs belong to the value, so a path such as /m/a=b.mp3 survives whole.
        QTest::newRow("value split at first =")
            << QByteArray("[jingle]\njnfile=/m/a=b.mp3\n") << "jingle"
            << "jnfile"
            << "/m/a=b.mp3";
        QTest::newRow("comment is not a key") << QByteArray("[glue]\n;interval=9\n") << "glue"
                                              << "interval"
                                              << "<default>";
        QTest::newRow("key of another section") << QByteArray("[mixer]\ninterval=7\n") << "glue"
                                                << "interval"
                                                << "<default>";
        // The CR must not stay on the value, or "3\r" would be compared with "3".
        QTest::newRow("CR LF file") << QByteArray("[glue]\r\ninterval=3\r\n") << "glue"
                                    << "interval"
                                    << "3";
    }
    void reading()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        IniFile ini;
        ini.parse(QString::fromUtf8(text));
        // The default is a text that no row stores, so a missing key can be told from an empty
        // value.
        QCOMPARE(ini.value(section, key, "<default>"), value);
    }

    void rewriteKeepsCommentsUnknownKeysAndOrder()
    {
        IniFile ini;
        ini.parse("; made by hand\n[glue]\nInterval = 2\nfavourite=blue\n\n[extra]\nkeep=me\n");
        // The key is found whatever its case and changed where it stands: the file's spelling
        // "Interval" stays, the blanks around = go.
        ini.setValue("glue", "interval", "3");
        // A new key goes after the last key of its section and before the blank line that parts it
        // from the next one.
        ini.setValue("glue", "workdir", "/out");
        // An unknown section is added at the end of the text, after a blank line.
        ini.setValue("mixer", "interval", "5");
        QCOMPARE(ini.toText(),
                 QString("; made by hand\n[glue]\nInterval=3\nfavourite=blue\n"
                         "workdir=/out\n\n[extra]\nkeep=me\n\n[mixer]\ninterval=5\n"));
    }

    void freshFileOrderAndDefaults()
    {
        QTemporaryDir dir;
        // Neither the file nor the folder "sub" exists yet: loading must fall back to defaults,
        // and saving must create the folder.
        const QString path = dir.filePath("sub/tarvo-tool.cfg");
        const AppSettings settings = loadAppSettings(path, "/home/anna/");
        QCOMPARE(settings.joinPause, QString("1.5"));
        QCOMPARE(settings.joinBaseName, QString("outfile"));
        QCOMPARE(settings.rotationStep, QString("5"));
        QCOMPARE(settings.rotationBaseName, QString("outfile"));
        QCOMPARE(settings.jingleFile, QString("outfile"));
        QCOMPARE(settings.joinMp4BaseName, QString("output"));
        QCOMPARE(settings.convertImageSeconds, QString("5"));
        // The five output folders start as the home folder passed in, with its closing slash kept.
        for (const QString& folder :
             {settings.joinOutputDir, settings.rotationOutputDir, settings.jingleOutputDir,
              settings.joinMp4OutputDir, settings.convertOutputDir})
            QCOMPARE(folder, QString("/home/anna/"));
        QVERIFY(settings.openDialogFiles.isEmpty());

        QVERIFY(saveAppSettings(path, settings));
        // The whole file is compared byte by byte, so section order, key order and keys with empty
        // values are fixed here. A setting added to the file needs its line in this text.
        QCOMPARE(test::readAll(path),
                 QByteArray("[glue]\ninterval=1.5\nworkdir=/home/anna/\nexpfile=outfile\n\n"
                            "[mixer]\ninterval=5\nworkdir=/home/anna/\nexpfile=outfile\n\n"
                            "[jingle]\njnfile=outfile\nworkdir=/home/anna/\n\n"
                            "[folders]\nOpenDialogFiles=\nOpenRolicDialog=\nOpenMusicDialog=\n\n"
                            "[gluemp4]\nworkdir=/home/anna/\nexpfile=output\n\n"
                            "[convert]\nworkdir=/home/anna/\ninterval=5\n\n"
                            "[loudness]\nmode=mp3gain\nmusic=-15\ncommercial=-12\nceiling=-1\n"));
    }

    void handEditedFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("tarvo-tool.cfg");
        write(path, "; mine\n[GLUE]\nInterval = 2\nexpfile=\n  workdir =  /srv/out  \n"
                    "[folders]\nOpenDialogFiles=" +
                        dir.path().toUtf8() +
                        "/\n"
                        "OpenRolicDialog=/gone/away/\n[custom]\nx=1\n");
        // These are the values in force before loading; they stay where the file offers nothing
        // usable.
        AppSettings current;
        current.openCommercialDialog = "/still/here/";
        const AppSettings settings = loadAppSettings(path, "/home/anna/", current);
        QCOMPARE(settings.joinPause, QString("2"));
        // An empty name in the file is taken as the user's choice and is not replaced by the
        // default "outfile".
        QCOMPARE(settings.joinBaseName, QString(""));
        QCOMPARE(settings.joinOutputDir, QString("/srv/out"));
        // This folder is accepted because the temporary directory exists; /gone/away/ in the next
        // key does not.
        QCOMPARE(settings.openDialogFiles, dir.path() + "/");
        // A stored folder that no longer exists leaves the dialog's folder as it was.
        QCOMPARE(settings.openCommercialDialog, QString("/still/here/"));

        // AppSettings has no place for the comment or the [custom] section, so they can survive
        // only if saving starts from the text already in the file.
        QVERIFY(saveAppSettings(path, settings));
        const QString text = QString::fromUtf8(test::readAll(path));
        QVERIFY(text.startsWith("; mine\n[GLUE]\nInterval=2\nexpfile=\nworkdir=/srv/out\n"));
        QVERIFY(text.contains("[custom]\nx=1\n"));
        // The stale folder is overwritten by the one that was in force, so the next load no longer
        // meets it.
        QVERIFY(text.contains("OpenRolicDialog=/still/here/\n"));
    }

    void unwritableFileFails()
    {
        QTemporaryDir dir;
        // "blocker" is a plain file, so no folder of that name can be made and the save fails
        // whatever rights the user running the test has.
        write(dir.filePath("blocker"), "x");
        QString error;
        QVERIFY(!saveAppSettings(dir.filePath("blocker/tarvo-tool.cfg"), AppSettings{}, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
