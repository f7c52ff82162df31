/*
 * Tests MwTest::TestServer, the loopback HTTP server that later web tests rely on. Each test
 * starts its own server, sets routes by path and optionally by method, and talks to it through
 * exchange over raw sockets, or through QNetworkAccessManager for TLS. The checks cover the
 * recorded request and its raw bytes, parsed parts and headers. They also cover routing and the
 * 404 fallback, handler routes, chunked bodies, silent, delayed and cut-off answers, the server
 * stopping on its own after a lifetime, and bounded waiting.
 */
#include "MwTestServer.h"
#include "MwTestSupport.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpSocket>

using MwTest::HttpRoute;

// The loopback server itself: what later web tests rely on.
class tst_MwTestServer : public QObject
{
    Q_OBJECT

private:
    // Sends bytes on a fresh connection and returns all that comes back
    // until the server closes or timeoutMs pass.
    static QByteArray exchange(quint16 port, const QByteArray& request, int timeoutMs = 3000,
                               bool* closed = nullptr)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        // A failed connection returns the text "no connection", which never equals the empty
        // answer expected from a silent route.
        if (!socket.waitForConnected(timeoutMs))
            return QByteArray("no connection");
        socket.write(request);
        QByteArray answer;
        QElapsedTimer clock;
        clock.start();
        // Each wait gets the time that remains, at least 1 ms, so the whole exchange stays within
        // timeoutMs.
        while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
            socket.waitForReadyRead(qMax<qint64>(1, timeoutMs - clock.elapsed()));
            answer += socket.readAll();
        }
        // A last read picks up any bytes that arrived together with the close.
        answer += socket.readAll();
        // Tells a close by the server apart from the loop ending on its timeout.
        if (closed)
            *closed = socket.state() != QAbstractSocket::ConnectedState;
        return answer;
    }

private slots:
    void recordsRawBytesAndAnswersByRoute()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        QVERIFY(server.isListening());
        QVERIFY(server.port() != 0);
        // A route without a method answers every method on its path; the DELETE route takes that
        // method for itself.
        server.setRoute("/hello", HttpRoute::text(201, "made", "application/json"));
        server.setRoute("DELETE", "/hello", HttpRoute::text(204, QByteArray()));

        // The header repeated in another case and the percent-encoded query test how the request
        // is recorded.
        const QByteArray request = "POST /hello?x=1%202 HTTP/1.1\r\nHost: here\r\nX-One: a\r\nx-one: b\r\n"
                                   "Content-Length: 5\r\n\r\nabcde";
        const QByteArray answer = exchange(server.port(), request);
        QVERIFY(answer.startsWith("HTTP/1.1 201 Created\r\n"));
        QVERIFY(answer.contains("\r\nContent-Type: application/json\r\n"));
        QVERIFY(answer.endsWith("\r\n\r\nmade"));

        // Waits up to 1000 ms for the request to be recorded before reading it.
        QVERIFY(server.waitForRequests(1, 1000));
        const MwTest::RecordedRequest recorded = server.lastRequest();
        QCOMPARE(recorded.raw, request);
        QCOMPARE(recorded.method, QByteArray("POST"));
        QCOMPARE(recorded.path, QByteArray("/hello"));
        // The query is kept as sent, not percent-decoded.
        QCOMPARE(recorded.query, QByteArray("x=1%202"));
        QCOMPARE(recorded.body, QByteArray("abcde"));
        // Header lookup ignores case and returns the first value, while headerCount counts both.
        QCOMPARE(recorded.header("x-ONE"), QByteArray("a"));
        QCOMPARE(recorded.headerCount("X-One"), 2);

        QVERIFY(exchange(server.port(), "DELETE /hello HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 204"));
        QVERIFY(exchange(server.port(), "GET /other HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404"));
        // The unmatched request that got 404 is counted as well.
        QCOMPARE(server.requestCount(), 3);
    }

    void handlerAnswersFromTheRequest()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        server.setRoute("/echo", HttpRoute::handledBy([](const MwTest::RecordedRequest& r) {
            // An empty body gives 500; otherwise the answer echoes the method and the body.
            HttpRoute route = HttpRoute::text(r.body.isEmpty() ? 500 : 200, r.method + ' ' + r.body);
            // The route the handler returns is sent as the answer; its own handler is never
            // called.
            route.handler = [](const MwTest::RecordedRequest&) { return HttpRoute::text(418, "not called"); };
            return route;
        }));
        const QByteArray answer = exchange(server.port(), "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
        QVERIFY(answer.startsWith("HTTP/1.1 200 OK\r\n"));
        QVERIFY(answer.endsWith("\r\n\r\nPOST abc"));
        QVERIFY(exchange(server.port(), "GET /echo HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 500"));
        QVERIFY(exchange(server.port(), "GET /other HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 404"));
        QCOMPARE(server.requestCount(), 3);
    }

    void chunkedBodyIsDecoded()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        // Chunk sizes are hex, so "10" announces 16 bytes.
        const QByteArray request = "PUT /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                                   "3\r\nabc\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n";
        exchange(server.port(), request);
        QVERIFY(server.waitForRequests(1, 1000));
        QCOMPARE(server.lastRequest().body, QByteArray("abc0123456789abcdef"));
        // The raw record keeps the chunk framing while the body is joined.
        QCOMPARE(server.lastRequest().raw, request);
    }

    void silenceDelayAndEarlyClose()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        server.setRoute("/silent", HttpRoute::silent());
        HttpRoute slow = HttpRoute::text(200, "late");
        slow.delayMs = 300;
        server.setRoute("/slow", slow);
        server.setRoute("/cut", HttpRoute::closeEarly(12));

        bool closed = false;
        // A silent route neither answers nor closes: after 400 ms nothing has come and the
        // connection is still open.
        QCOMPARE(exchange(server.port(), "GET /silent HTTP/1.1\r\n\r\n", 400, &closed), QByteArray());
        QVERIFY(!closed);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(exchange(server.port(), "GET /slow HTTP/1.1\r\n\r\n").endsWith("late"));
        // The check allows 50 ms below the 300 ms delay.
        QVERIFY(clock.elapsed() >= 250);

        // closeEarly(12) sends only the first 12 bytes of the answer, "HTTP/1.1 200", then closes
        // the connection.
        QCOMPARE(exchange(server.port(), "GET /cut HTTP/1.1\r\n\r\n", 3000, &closed), QByteArray("HTTP/1.1 200"));
        QVERIFY(closed);
    }

    void stopsByItself()
    {
        MwTest::TestServer server;
        QSignalSpy stopped(&server, &MwTest::TestServer::stopped);
        // start(300) bounds the server's life, and stopped is emitted when it ends.
        QVERIFY(server.start(300));
        server.setRoute("/silent", HttpRoute::silent());
        QTcpSocket socket; // a connection left open does not keep it alive
        socket.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(socket.waitForConnected(1000));
        socket.write("GET /silent HTTP/1.1\r\n\r\n");
        QVERIFY(stopped.wait(30000));
        QVERIFY(!server.isListening());
        // The server also drops the connection that was still open.
        QTRY_VERIFY_WITH_TIMEOUT(socket.state() == QAbstractSocket::UnconnectedState, 30000);
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, server.port());
        // Once stopped, the port no longer accepts connections.
        QVERIFY(!late.waitForConnected(1000));
        server.stop(); // harmless afterwards
    }

    void tlsForATrustingClient()
    {
        QByteArray certificate;
        QByteArray key;
        // The certificate comes from the external openssl program, so the test is skipped when
        // that program is absent.
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer server;
        QVERIFY(server.startTls(certificate, key));
        server.setRoute("/secure", HttpRoute::text(200, "sealed"));

        QNetworkRequest request(QUrl(server.httpsUrl("/secure")));
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // The client trusts the self-signed certificate as its only CA, so verification passes
        // without ignoring any errors.
        configuration.setCaCertificates({QSslCertificate(certificate, QSsl::Pem)});
        request.setSslConfiguration(configuration);
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(request);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(30000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("sealed"));
        QCOMPARE(server.lastRequest().path, QByteArray("/secure"));
    }

    void waitForRequestsIsBounded()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        QElapsedTimer clock;
        clock.start();
        // With no request arriving, waitForRequests returns false at its 200 ms bound; the 2000 ms
        // check only shows it did not wait much longer.
        QVERIFY(!server.waitForRequests(1, 200));
        QVERIFY(clock.elapsed() < 2000);
    }
};

MW_TEST_MAIN(tst_MwTestServer)
#include "tst_testserver.moc"
