/*
 * Runs unusableInput over one sample of each kind of path and compares the reason it gives, where
 * an empty string means the file can be used. initTestCase builds the samples once in m_dir, and
 * the rows of reasons_data refer to them by name. Nearly all end in .mp3, so the name cannot give
 * the answer away.
 */
#include "services/input_check.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tarvo;

class TestInputCheck : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // A member, because the socket file has to outlive initTestCase: closing the server removes
    // it.
    QLocalServer m_socket;

    QString at(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile sound(at("sound.mp3"));
        QVERIFY(sound.open(QIODevice::WriteOnly));
        sound.write("ID3");
        sound.close();
        QFile locked(at("locked.mp3"));
        QVERIFY(locked.open(QIODevice::WriteOnly));
        locked.close();
        // Write permission alone remains, so the file exists and is regular but its owner cannot
        // read it.
        QVERIFY(locked.setPermissions(QFile::WriteOwner));
        // Nobody ever writes to this pipe. An ordinary blocking open for reading would wait
        // forever, so the kind must be found out before opening.
        QCOMPARE(::mkfifo(QFile::encodeName(at("pipe.mp3")).constData(), 0600), 0);
        QVERIFY(QDir(m_dir.path()).mkdir("folder.mp3"));
        QVERIFY(QFile::link(at("sound.mp3"), at("link.mp3")));
        QVERIFY(QFile::link(at("pipe.mp3"), at("link-to-pipe.mp3")));
        // gone.mp3 is never created.
        QVERIFY(QFile::link(at("gone.mp3"), at("dangling.mp3")));
        // A link may be made before its target exists, which is how the two can point at each
        // other.
        QVERIFY(QFile::link(at("loop-b.mp3"), at("loop-a.mp3")));
        QVERIFY(QFile::link(at("loop-a.mp3"), at("loop-b.mp3")));
        m_socket.setSocketOptions(QLocalServer::UserAccessOption);
        QVERIFY(m_socket.listen(at("socket.mp3")));
    }

    void reasons_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("regular file") << "sound.mp3"
                                      << "";
        QTest::newRow("link to a regular file") << "link.mp3"
                                                << "";
        QTest::newRow("named pipe") << "pipe.mp3"
                                    << "это именованный канал (FIFO), а не файл";
        QTest::newRow("link to a named pipe") << "link-to-pipe.mp3"
                                              << "это именованный канал (FIFO), а не файл";
        QTest::newRow("folder") << "folder.mp3"
                                << "это папка, а не файл";
        QTest::newRow("device") << "/dev/null"
                                << "это устройство, а не файл";
        QTest::newRow("socket") << "socket.mp3"
                                << "это сокет, а не файл";
        QTest::newRow("dangling link") << "dangling.mp3"
                                       << "ссылка ведёт в никуда";
        QTest::newRow("links in a loop") << "loop-a.mp3"
                                         << "ссылки замкнуты в круг";
        QTest::newRow("missing") << "missing.mp3"
                                 << "файл не найден";
        // sound.mp3 is a regular file, so nothing can lie beneath it; the system's error differs
        // from that for a missing name, but the reason must be the same.
        QTest::newRow("missing folder on the way") << "sound.mp3/x.mp3"
                                                   << "файл не найден";
        QTest::newRow("empty path") << QString() << "файл не найден";
        QTest::newRow("not readable") << "locked.mp3"
                                      << "нет прав на чтение";
    }
    void reasons()
    {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Permission bits do not hold root back, so locked.mp3 would be readable.
        if (reason.contains("прав") && ::geteuid() == 0)
            QSKIP("root reads every file");
        // An empty path is passed on as it is, since at() would turn it into m_dir's own path and
        // test a folder instead. Absolute paths such as /dev/null do not belong under m_dir
        // either.
        const QString full = path.isEmpty() || path.startsWith('/') ? path : at(path);
        QCOMPARE(unusableInput(full), reason);
    }
};

QTEST_GUILESS_MAIN(TestInputCheck)
#include "tst_input_check.moc"
