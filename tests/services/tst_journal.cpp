/*
 * Checks the journal's text byte for byte: journalHeader formats the title line, and Jornal_Save
 * adds a record to a file. A record is the header, one line for each entry and a blank line. What
 * the file held before stays in front, with its line ends turned into plain line feeds. The time
 * is passed in, so the expected header can be written out in full.
 */
#include "services/journal.h"
#include "support/media_fixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

class TestJournal : public QObject
{
    Q_OBJECT
private slots:
    void header_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("line");
        // Day and month stand without padding but the time keeps two digits: 5 March 2024, 9:07:03
        // becomes "5-3-24 09:07:03".
        QTest::newRow("no leading zeros")
            << "Склейка" << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))
            << "===========[Склейка]==== 5-3-24 09:07:03 =========";
        QTest::newRow("two-digit year padded")
            << "Архив" << QDateTime(QDate(2009, 12, 14), QTime(23, 59, 59))
            << "===========[Архив]==== 14-12-09 23:59:59 =========";
        QTest::newRow("new year") << "Архив" << QDateTime(QDate(2025, 1, 1), QTime(0, 0, 5))
                                  << "===========[Архив]==== 1-1-25 00:00:05 =========";
    }
    void header()
    {
        QFETCH(QString, head);
        QFETCH(QDateTime, when);
        QFETCH(QString, line);
        QCOMPARE(journalHeader(head, when), line);
    }

    void records_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QStringList>("info");
        QTest::addColumn<QByteArray>("after");
        // Must match the title and time that records() passes to Jornal_Save.
        const QByteArray head = "===========[Склейка]==== 5-3-24 09:07:03 =========\n";
        QTest::newRow("first record") << QByteArray() << QStringList{"/m/a.mp3", "/m/b.mp3"}
                                      << head + "/m/a.mp3\n/m/b.mp3\n\n";
        // A record without entries still gets its header and closing blank line.
        QTest::newRow("empty list") << QByteArray() << QStringList{} << head + "\n";
        QTest::newRow("second record")
            << head + "/m/a.mp3\n\n"
            << QStringList{"/m/c.mp3"} << head + "/m/a.mp3\n\n" + head + "/m/c.mp3\n\n";
        // The missing line feed is supplied first, or the header would run on from "old".
        QTest::newRow("last line without line end")
            << QByteArray("old") << QStringList{"x"} << "old\n" + head + "x\n\n";
        // CR LF counts as one line end and a lone CR as another, so the old text becomes three
        // lines with no blank ones between.
        QTest::newRow("CR LF and CR line ends")
            << QByteArray("a\r\nb\rc\r\n") << QStringList{} << "a\nb\nc\n" + head + "\n";
        // A file name's odd characters stay in its one line, each shown by the mark.
        const QByteArray mark = "\xEF\xBF\xBD"; // U+FFFD in UTF-8
        QTest::newRow("names with a line feed, a tab, a CR")
            << QByteArray() << QStringList{"/m/a\nb.mp3", "/m/c\td.mp3", "/m/e\r.mp3"}
            << head + "/m/a" + mark + "b.mp3\n/m/c" + mark + "d.mp3\n/m/e" + mark + ".mp3\n\n";
        // Each character gets a mark of its own, so four in a row give four marks, not one.
        QTest::newRow("DEL, C1 and Unicode line separators")
            << QByteArray()
            << QStringList{QString("/m/x") + QChar(0x7F) + QChar(0x85) + QChar(0x2028) +
                           QChar(0x2029) + ".mp3"}
            << head + "/m/x" + mark + mark + mark + mark + ".mp3\n\n";
        QTest::newRow("printable names untouched")
            << QByteArray() << QStringList{"/m/песня «1» — ü €.mp3"}
            << head + QString("/m/песня «1» — ü €.mp3\n\n").toUtf8();
    }
    void records()
    {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, info);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("journal.log");
        // The empty case creates no file at all, so Jornal_Save has to make it. Otherwise the
        // inner block closes the file, and so writes it out, before the save begins.
        if (!before.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        QVERIFY(Jornal_Save(path, info, "Склейка", QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3))));
        QCOMPARE(test::readAll(path), after);
    }

    void unwritableJournalReportsError()
    {
        QTemporaryDir dir;
        // A regular file stands where the path needs a folder. That makes the open fail even for
        // root, which taking away permissions would not.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QString error;
        QVERIFY(!Jornal_Save(dir.filePath("file/journal.log"), {}, "Склейка",
                             QDateTime::currentDateTime(), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
