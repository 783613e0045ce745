/*
 * Checks the version look-up from the HTTP request to the window caption, against a small server
 * on the loopback address. initTestCase first proves that a look-up without a loaded HTTP module
 * answers empty, then installs the built module, which the later tests depend on. Each test then
 * starts its own server or uses an unreachable address and compares what GetActualVersion returns.
 * Server and look-up share one thread, so the server can answer only if the look-up lets that
 * thread's events run while it waits.
 */
#include "services/http_get.h"
#include "services/session.h"
#include "services/version_check.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace tarvo;

namespace
{

// Answers every request with one scripted response; an empty response means it accepts
// and then never says a word.
class ScriptedServer : public QTcpServer
{
public:
    explicit ScriptedServer(QByteArray response) : m_response(std::move(response))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                // A request may arrive in several pieces, so they are gathered in m_request and
                // the reply waits for the blank line that ends the headers.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    if (m_request.contains("\r\n\r\n") && !m_response.isEmpty()) {
                        socket->write(m_response);
                        // Closing this way still sends what write() has queued before the
                        // connection ends.
                        socket->disconnectFromHost();
                    }
                });
            }
        });
        // No port is given, so the system picks a free one; url() must therefore ask serverPort()
        // for it.
        listen(QHostAddress::LocalHost);
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/download/tarvotool/version.php")
            .arg(serverPort());
    }
    QByteArray m_request;

private:
    QByteArray m_response;
};

// Each header line in `extra` must bring its own CR LF, because the blank line that ends the
// headers follows directly. A body of "2.0" gives Content-Length 3.
QByteArray answer(const QByteArray& status, const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

} // namespace

class TestVersionCheck : public QObject
{
    Q_OBJECT
private slots:
    // The module the window loads, from the build; one that cannot be loaded leaves the
    // look-up answering empty, as a network failure would.
    void initTestCase()
    {
        setHttpGet(nullptr);
        QString error;
        QVERIFY(!loadHttpGet(QDir::temp().filePath("no-such-module.so"), &error));
        QVERIFY(!error.isEmpty());
        // This server would answer 2.0, so the empty result comes from the absent module and not
        // from the network.
        ScriptedServer server(answer("200 OK", "2.0"));
        QCOMPARE(GetActualVersion(server.url()), QString());

        const HttpGetFunction get = loadHttpGet(TARVO_HTTP_MODULE_FILE, &error);
        QVERIFY2(get, qPrintable(error));
        setHttpGet(get);
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("caption");
        const QString same = "Обработка файлов mp3 - версия 1.8.2";
        const QString notice = "Доступна новая версия на сайте: http://site/download-tarvo-tool/"
                               "     Текущая версия: 1.8.2";
        QTest::newRow("same version with line end") << answer("200 OK", "1.8.2\n") << "1.8.2\n"
                                                    << same;
        QTest::newRow("newer") << answer("200 OK", "2.0") << "2.0" << notice;
        // An older number on the site gives the notice too: what counts is that it differs from
        // 1.8.2, not that it is higher.
        QTest::newRow("older") << answer("200 OK", "1.8.1\r\n") << "1.8.1\r\n" << notice;
        QTest::newRow("not found") << answer("404 Not Found", "1.9") << "" << same;
        QTest::newRow("redirect not followed")
            << answer("302 Found", "", "Location: http://127.0.0.1:1/x\r\n") << "" << same;
        // The response itself is valid, with status 200 and a matching length; 4096 bytes are
        // refused for their size alone.
        QTest::newRow("body too long for a version")
            << answer("200 OK", QByteArray(4096, 'x')) << "" << same;
    }
    void answers()
    {
        QFETCH(QByteArray, response);
        QFETCH(QString, body);
        QFETCH(QString, caption);
        ScriptedServer server(response);
        QVERIFY(server.isListening());
        const QString result = GetActualVersion(server.url());
        QCOMPARE(result, body);
        QVERIFY(server.m_request.startsWith("GET /download/tarvotool/version.php HTTP/1.1\r\n"));
        // The body keeps its line end until trimControls, so "1.8.2\n" must come out equal to
        // "1.8.2" and leave the caption unchanged.
        QCOMPARE(captionAfterVersionCheck("Обработка файлов mp3 - версия 1.8.2",
                                          trimControls(result), "1.8.2",
                                          "http://site/download-tarvo-tool/"),
                 caption);
    }

    void silentServerIsBounded()
    {
        // The braces matter: with round brackets this line would declare a function instead of a
        // server.
        ScriptedServer server{QByteArray()};
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(GetActualVersion(server.url()), QString());
        QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
        // The request did arrive, so the empty answer above came from waiting in vain and not from
        // a failed connection.
        QVERIFY(server.m_request.startsWith("GET "));
    }

    void unreachable_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("refused") << "http://127.0.0.1:1/download/tarvotool/version.php";
        QTest::newRow("not http") << "ftp://127.0.0.1/version";
        QTest::newRow("empty") << "";
    }
    void unreachable()
    {
        QFETCH(QString, url);
        QCOMPARE(GetActualVersion(url), QString());
    }
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_version_check.moc"
