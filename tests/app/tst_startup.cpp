#include "network/http_get.h"
#include "services/session.h"
#include "services/version_check.h"
#include "ui/dialogs.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

namespace
{

// Records every message instead of showing it; file dialogs are cancelled.
class RecordingDialogs : public Dialogs
{
public:
    QStringList openFiles(QWidget*, const QString&, const QString&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    QString openFile(QWidget*, const QString&, const QString&, const QString&) override
    {
        return {};
    }
    void information(QWidget*, const QString& text) override { messages << text; }
    // The last argument is dropped: a test sees only the main text of a failure.
    void failure(QWidget*, const QString& text, const QString&) override { messages << text; }
    // Says yes without recording the question, so an empty `messages` does not prove that nothing
    // was asked.
    bool question(QWidget*, const QString&) override { return true; }
    bool result(QWidget*, const ResultBox& box) override
    {
        messages << box.text;
        return false;
    }
    void openFolder(QWidget*, const QString&) override {}
    std::optional<Campaign> campaignPeriod(QWidget*, const QString&, const Campaign&) override
    {
        return std::nullopt;
    }
    // Texts from information(), failure() and result() share this one list, in the order they
    // came.
    QStringList messages;
};

// Starts from the environment of the test run, so PATH, and with it the tools found, are the
// machine's own unless a test replaces them in the copy it gets.
QProcessEnvironment environmentFor(const QString& home, const QString& temp)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.remove("XDG_CACHE_HOME"); // the cache under the test's home
    environment.insert("TEMP", temp);
    environment.insert("TARVO_VERSION_URL", "");
    return environment;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // The look-up's code linked in, as the program would load it.
    void initTestCase() { setHttpGet(&tarvo_http_get); }

    // Expects the tool check to succeed, so the tools it looks for must be installed where the
    // test runs.
    void startsAndShutsDown()
    {
        QTemporaryDir home;
        QTemporaryDir temp;
        Session session(environmentFor(home.path(), temp.path()));
        RecordingDialogs dialogs;
        TForm1 window(session, dialogs);
        // Connected before FormCreate(), so a signal sent during that call would be counted as
        // well.
        QSignalSpy checked(&window, &TForm1::startupChecked);
        window.FormCreate();
        // Nothing can be started before the tools are known to be there.
        QVERIFY(!window.BtnConvert->isEnabled());
        // Runs the event loop while it waits, for up to 30 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 30000);
        QCOMPARE(checked.first().first().toBool(), true);
        QVERIFY(window.BtnConvert->isEnabled());
        // What waits for the first paint came after it.
        QVERIFY(!window.windowIcon().isNull());
        QVERIFY(window.SearchEdit->isClearButtonEnabled());
        QCOMPARE(dialogs.messages, QStringList());
        QCOMPARE(window.windowTitle(), QString("Обработка файлов mp3 - версия 1.8.2"));
        QCOMPARE(session.WorkDir(), home.path() + "/.config/tarvotools/");
        QVERIFY(QFileInfo(session.WorkDir()).isDir());
        // Kept as a string because the folder is looked for again after the window has closed.
        const QString tempFolder = session.temp().GetAppTemp();
        QVERIFY(tempFolder.startsWith(temp.path() + "/tarvo-tool-"));

        // The checks below do not wait: the settings must be written and the folder gone by the
        // time close() returns.
        window.close();
        QVERIFY(QFile::exists(session.ConfigFile()));
        QVERIFY(!QFileInfo::exists(tempFolder));
    }

    void newVersionCaption_data()
    {
        QTest::addColumn<bool>("duringJob");
        QTest::newRow("idle") << false;
        QTest::newRow("while a job runs") << true;
    }
    // The answer may come while a job runs: a job leaves the caption alone, so the new
    // caption shows at once.
    void newVersionCaption()
    {
        QFETCH(bool, duringJob);
        QTcpServer server;
        // No port is given, so the system picks a free one; the address below asks for it with
        // serverPort().
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The server lives in the test's own thread and answers only while an event loop runs, as
        // in the QTRY_VERIFY below.
        connect(&server, &QTcpServer::newConnection, &server, [&server] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                // The length of 4 is "2.0" and its line break. The answer goes out at the first
                // bytes of the request, whose content is not looked at.
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\n"
                              "2.0\n");
                socket->disconnectFromHost();
            });
        });
        QTemporaryDir home;
        QProcessEnvironment environment = environmentFor(home.path(), home.path());
        environment.insert(
            "TARVO_VERSION_URL",
            QString("http://127.0.0.1:%1/download/tarvotool/version.php").arg(server.serverPort()));
        Session session(environment);
        RecordingDialogs dialogs;
        TForm1 window(session, dialogs);
        window.FormCreate();
        if (duringJob)
            window.setJobRunning(true);
        // Checked while the job still counts as running: a caption held back until the job's end
        // would time out here.
        QTRY_VERIFY(window.windowTitle().startsWith("Доступна новая версия на сайте: http"));
        if (duringJob)
            window.setJobRunning(false);
        // Checked after the job's end, so a caption put back to the old text at that point would
        // fail.
        QVERIFY(window.windowTitle().endsWith("/download-tarvo-tool/     Текущая версия: 1.8.2"));
        window.FormClose();
    }

    // A server that takes the connection and never says a word: the window is up and
    // usable while the look-up still waits, and the caption keeps the version text.
    void silentVersionServerDoesNotHoldTheWindow()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Lists the sockets only to show that a connection came. They belong to the server, which
        // is declared first and so outlives the window, and stay open without an answer.
        QList<QTcpSocket*> connections;
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection())
                connections << socket;
        });
        QTemporaryDir home;
        QProcessEnvironment environment = environmentFor(home.path(), home.path());
        environment.insert(
            "TARVO_VERSION_URL",
            QString("http://127.0.0.1:%1/download/tarvotool/version.php").arg(server.serverPort()));
        Session session(environment);
        RecordingDialogs dialogs;
        TForm1 window(session, dialogs);
        QSignalSpy checked(&window, &TForm1::startupChecked);
        window.FormCreate();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The look-up has reached the server from here on, so the next check finds one that is
        // waiting and not one that has yet to start.
        QTRY_VERIFY(!connections.isEmpty());
        QVERIFY(window.findChild<VersionLookup*>() != nullptr); // still waiting
        QCOMPARE(window.windowTitle(), QString("Обработка файлов mp3 - версия 1.8.2"));
        // The tool check has to finish although the look-up has had no answer.
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 30000);
        QCOMPARE(checked.first().first().toBool(), true);
        QVERIFY(window.BtnConvert->isEnabled());
        window.close();
        QVERIFY(QFile::exists(session.ConfigFile()));
    }

    void missingToolEndsStartup()
    {
        QTemporaryDir home;
        QTemporaryDir bin;
        // Three names lead to the "true" program, and PATH below holds nothing but this folder.
        // That leaves mediainfo as the one tool that cannot be found, and the message expected
        // below names it alone.
        for (const char* name : {"ffmpeg", "mp3gain", "mid3v2"})
            QVERIFY(QFile::link(QStandardPaths::findExecutable("true"), bin.filePath(name)));
        QProcessEnvironment environment = environmentFor(home.path(), home.path());
        environment.insert("PATH", bin.path());
        Session session(environment);
        RecordingDialogs dialogs;
        TForm1 window(session, dialogs);
        QSignalSpy checked(&window, &TForm1::startupChecked);
        window.FormCreate();
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 30000);
        QCOMPARE(checked.first().first().toBool(), false);
        QCOMPARE(dialogs.messages, QStringList{"Для работы нужны следующие пакеты:   mediainfo  "});
        // The close sequence ran: settings written, temporary folder gone.
        QVERIFY(QFile::exists(session.ConfigFile()));
        QVERIFY(!QFileInfo::exists(session.temp().path()));
    }

    void workingFolderCannotBeMade()
    {
        QTemporaryDir home;
        // A plain file takes the name of the folder .config, so .config/tarvotools/ cannot be made
        // below it.
        QFile blocker(home.filePath(".config"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Session session(environmentFor(home.path(), home.path()));
        RecordingDialogs dialogs;
        TForm1 window(session, dialogs);
        QSignalSpy checked(&window, &TForm1::startupChecked);
        window.FormCreate();
        // Compared without waiting: the message has to come during FormCreate() itself.
        QCOMPARE(dialogs.messages, QStringList{"Программа не смогла создать рабочую директорию"});
        // Startup still runs to its end and reports once; whether the tools were found does not
        // matter here.
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 30000);
        window.FormClose();
        // The settings cannot be written either, and the user is told so.
        QCOMPARE(dialogs.messages.size(), 2);
        // The reason first, then what it costs.
        QVERIFY2(dialogs.messages.last().endsWith(" — настройки этого сеанса не сохранены") &&
                     !dialogs.messages.last().startsWith(" "),
                 qPrintable(dialogs.messages.last()));
    }
};

// Makes a QApplication, which the widgets need.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
