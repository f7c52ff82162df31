#include "MwForwardingProxy.h"
#include "MwMessageRecord.h"
#include "MwRefusingProxy.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAnswerLimit.h"
#include "VNetworkAccessManager.h"
#include "VNetworkUtils.h"

#include <QAuthenticator>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

using MwTest::HttpRoute;

namespace
{
// A server of one answer whose body it writes as fast as its reader takes
// it, on a thread of its own: how much it wrote tells how much the reader
// took in, whatever the reader's own thread does meanwhile.
class StreamingServer
{
public:
    explicit StreamingServer(qint64 bodyBytes) : mBodyBytes(bodyBytes)
    {
        mListener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mListener < 0 || ::bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0
            || ::listen(mListener, 1) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this]() { serve(); });
    }
    ~StreamingServer()
    {
        mStop = true;
        // Wakes an accept or a write that waits; a connection accepted from
        // now on is closed at once by the server's thread.
        ::shutdown(mListener, SHUT_RDWR);
        const int connection = mConnection.exchange(kClosed);
        if (connection >= 0)
            ::shutdown(connection, SHUT_RDWR);
        if (mThread.joinable())
            mThread.join();
        if (connection >= 0)
            ::close(connection);
        if (mListener >= 0)
            ::close(mListener);
    }

    bool ok() const { return mPort != 0; }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/large").arg(mPort)); }
    // The request's head came (a request with a body goes out at its
    // sender's next turn).
    bool headRead() const { return mHeadRead.load(); }

    // What was written once the writes stopped (the reader took no more for
    // the given time), or once the whole body was.
    qint64 writtenOnceStopped(int stillMs) const
    {
        QElapsedTimer still;
        still.start();
        qint64 seen = -1;
        while (mWritten.load() < mBodyBytes && still.elapsed() < stillMs) {
            if (mWritten.load() != seen) {
                seen = mWritten.load();
                still.restart();
            }
            QThread::msleep(5);
        }
        return mWritten.load();
    }

private:
    void serve()
    {
        const int connection = ::accept(mListener, nullptr, nullptr);
        if (connection < 0)
            return;
        int none = -1;
        if (!mConnection.compare_exchange_strong(none, connection)) {
            ::close(connection);
            return;
        }
        const int sendBuffer = 64 * 1024;
        ::setsockopt(connection, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
        QByteArray head;
        char piece[4096];
        while (!mStop && !head.contains("\r\n\r\n")) {
            const ssize_t got = ::recv(connection, piece, sizeof piece, 0);
            if (got <= 0)
                return;
            head.append(piece, int(got));
        }
        mHeadRead = true;
        const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                                  + QByteArray::number(mBodyBytes) + "\r\n\r\n";
        if (::send(connection, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) != answer.size())
            return;
        const QByteArray body(64 * 1024, 'b');
        while (!mStop && mWritten.load() < mBodyBytes) {
            const ssize_t sent = ::send(connection, body.constData(),
                                        size_t(qMin<qint64>(body.size(), mBodyBytes - mWritten.load())), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            mWritten += sent;
        }
    }

    const qint64 mBodyBytes;
    int mListener = -1;
    int mPort = 0;
    static constexpr int kClosed = -2;
    std::atomic<int> mConnection{-1};
    std::atomic<bool> mHeadRead{false};
    std::atomic<bool> mStop{false};
    std::atomic<qint64> mWritten{0};
    std::thread mThread;
};

// A sign-in form's request to the URL.
QNetworkRequest formRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

// The request sent as the verb ("GET" or "POST") names it.
QNetworkReply* send(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& verb)
{
    return verb == "GET" ? manager.get(request) : manager.post(request, QByteArrayLiteral("Email=a%40b.example"));
}
} // namespace

// The body of a watched reply is drained as it arrives and read through the
// answer limit: what a reader sees matches what the reply itself would give.
class tst_VAnswerLimit : public QObject
{
    Q_OBJECT

private:
    MwTest::TestServer mServer;

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start());
        mServer.setRoute("/answer", HttpRoute::text(503, "Error=ServiceUnavailable\n"));
        mServer.setRoute("/large", HttpRoute::chunked(200, QByteArray(300 * 1000, 'l')));
        mServer.setRoute("/large-missing", HttpRoute::chunked(404, QByteArray(300 * 1000, 'm')));
    }

    // A reply its owner closes before its end (as an error handler does on
    // the error signal) gives no body, as the reply's own buffer would not;
    // a body is handed over once.
    void readFollowsTheReply_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("closeFirst");
        QTest::addColumn<int>("bodyBytes");
        QTest::newRow("open") << "/answer" << false << 25;
        QTest::newRow("closed by its owner") << "/answer" << true << 0;
        QTest::newRow("many read buffers") << "/large" << false << 300 * 1000;
        QTest::newRow("many read buffers, closed") << "/large-missing" << true << 0;
    }

    void readFollowsTheReply()
    {
        QFETCH(QString, path);
        QFETCH(bool, closeFirst);
        QFETCH(int, bodyBytes);
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(mServer.url(path))));
        VAnswerLimit::watch(reply, 1000 * 1000);
        if (closeFirst)
            connect(reply, &QNetworkReply::errorOccurred, reply, &QNetworkReply::close);
        QSignalSpy finished(reply, &QNetworkReply::finished);
        QVERIFY(finished.wait(10000));
        QByteArray body("previous");
        QVERIFY(VAnswerLimit::read(reply, body));
        QCOMPARE(body.size(), bodyBytes);
        QVERIFY(VAnswerLimit::read(reply, body));
        QVERIFY(body.isEmpty());
        delete reply;
    }

    // A sign-in posted over https through the user's proxy, which asks for
    // its credentials (the tunnel is not set up yet): its caller ends it
    // while the proxy's question is out. The end reports the end of the
    // upload too, and the watch must not hand the read buffer's bound to a
    // request that the network thread still holds on a connection not
    // ready for it (that crashed the network thread). The reply ends as
    // canceled, once, and the manager's next request, after all the network
    // thread had to do for the first, ends as the proxy's refusal.
    void aRequestEndedWhileTheProxyAsksEndsAlone()
    {
        MwTest::MessageRecord messages;
        const QString twice = QStringLiteral("this method must only be called once");
        const int before = MwTest::MessageRecord::count(twice);
        MwTest::RefusingProxy proxy;
        QVERIFY(proxy.ok());
        // A name, not a loopback address: the network layer sends that one
        // past the proxy.
        const QNetworkRequest request = formRequest(QUrl(QStringLiteral("https://www.video-site.example/sign-in")));
        VNetworkAccessManager manager;
        QPointer<QNetworkReply> first;
        int asked = 0;
        connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                [&](const QNetworkProxy&, QAuthenticator*) {
                    ++asked;
                    if (first)
                        VNetworkUtils::abortReply(first);
                });
        first = manager.post(request, QByteArrayLiteral("Email=a%40b.example&Passwd=pw"));
        VAnswerLimit::watch(first);
        QTRY_VERIFY_WITH_TIMEOUT(first->isFinished(), 20000);
        QVERIFY(asked > 0);
        QCOMPARE(first->error(), QNetworkReply::OperationCanceledError);

        QNetworkReply* next = manager.post(request, QByteArrayLiteral("Email=a%40b.example&Passwd=pw"));
        VAnswerLimit::watch(next);
        QTRY_VERIFY_WITH_TIMEOUT(next->isFinished(), 20000);
        QCOMPARE(next->error(), QNetworkReply::ProxyAuthenticationRequiredError);
        // No reply reported its end twice.
        QCOMPARE(MwTest::MessageRecord::count(twice), before);
    }
    // A request is watched a moment after it was sent: this thread was held
    // up in between (a busy machine), and the network thread meanwhile sent
    // it to the user's proxy, which asks for its credentials before it sets
    // up the https tunnel. The watch, from inside that question, must not
    // hand the read buffer's bound to the network thread: that asks the
    // request's connection, never set up, for more of the body, which
    // crashed the network thread once the proxy's refusal came. Each
    // request ends as the proxy's refusal, also one made after.
    void aRequestWatchedWhileTheProxyAsksEndsAsItsRefusal_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::newRow("GET") << QByteArray("GET");
        QTest::newRow("POST") << QByteArray("POST");
    }
    void aRequestWatchedWhileTheProxyAsksEndsAsItsRefusal()
    {
        QFETCH(QByteArray, verb);
        MwTest::RefusingProxy proxy;
        QVERIFY(proxy.ok());
        const QNetworkRequest request = formRequest(QUrl(QStringLiteral("https://www.video-site.example/check")));
        VNetworkAccessManager manager;
        QPointer<QNetworkReply> reply = send(manager, request, verb);
        int asked = 0;
        connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                [&](const QNetworkProxy&, QAuthenticator*) {
                    if (++asked == 1 && reply)
                        VAnswerLimit::watch(reply);
                });
        QTRY_VERIFY_WITH_TIMEOUT(reply && reply->isFinished(), 20000);
        QCOMPARE(asked, 1);
        QCOMPARE(reply->error(), QNetworkReply::ProxyAuthenticationRequiredError);

        QPointer<QNetworkReply> next = send(manager, request, verb);
        VAnswerLimit::watch(next);
        QTRY_VERIFY_WITH_TIMEOUT(next && next->isFinished(), 20000);
        QCOMPARE(next->error(), QNetworkReply::ProxyAuthenticationRequiredError);
    }

    // Over plain http the user's proxy refuses the request itself (407):
    // the bound reaches the network thread at once, or from inside the
    // proxy's question; each request ends as the proxy's refusal.
    void aPlainRequestThroughARefusingProxyEndsAsItsRefusal_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<bool>("insideTheQuestion");
        for (const QByteArray& verb : {QByteArray("GET"), QByteArray("POST")}) {
            QTest::addRow("%s, watched at once", verb.constData()) << verb << false;
            QTest::addRow("%s, watched inside the question", verb.constData()) << verb << true;
        }
    }
    void aPlainRequestThroughARefusingProxyEndsAsItsRefusal()
    {
        QFETCH(QByteArray, verb);
        QFETCH(bool, insideTheQuestion);
        MwTest::RefusingProxy proxy;
        QVERIFY(proxy.ok());
        const QNetworkRequest request = formRequest(QUrl(QStringLiteral("http://www.video-site.example/check")));
        VNetworkAccessManager manager;
        for (int round = 1; round <= 5; ++round) {
            QPointer<QNetworkReply> reply = send(manager, request, verb);
            if (!insideTheQuestion)
                VAnswerLimit::watch(reply);
            int asked = 0;
            const QMetaObject::Connection question =
                connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                        [&](const QNetworkProxy&, QAuthenticator*) {
                            if (++asked == 1 && reply && insideTheQuestion)
                                VAnswerLimit::watch(reply);
                        });
            QTRY_VERIFY_WITH_TIMEOUT(reply && reply->isFinished(), 20000);
            disconnect(question);
            QCOMPARE(reply->error(), QNetworkReply::ProxyAuthenticationRequiredError);
            delete reply;
        }
    }

    // The reader's thread is busy while a large answer comes over a plain
    // connection (it takes no events from the moment the request is sent):
    // the network thread takes in no more than the read buffer's bound ahead
    // of it, and the rest waits at the server, for every kind of reader.
    void aBusyReaderHoldsNoMoreThanTheBound_data()
    {
        QTest::addColumn<bool>("watched");
        QTest::addColumn<QByteArray>("verb");
        for (const QByteArray& verb : {QByteArray("GET"), QByteArray("POST")}) {
            QTest::addRow("watched, %s", verb.constData()) << true << verb;
            QTest::addRow("read as it comes, %s", verb.constData()) << false << verb;
        }
    }
    void aBusyReaderHoldsNoMoreThanTheBound()
    {
        QFETCH(bool, watched);
        QFETCH(QByteArray, verb);
        const qint64 bodyBytes = 64LL * 1024 * 1024;
        // The kernel's buffers of the connection hold a few MB at most.
        const qint64 heldAtMost = 16LL * 1024 * 1024;
        StreamingServer server(bodyBytes);
        QVERIFY(server.ok());
        VNetworkAccessManager manager;
        const QNetworkRequest request = formRequest(server.url());
        QNetworkReply* reply = send(manager, request, verb);
        if (watched)
            VAnswerLimit::watch(reply, bodyBytes);
        else
            VAnswerLimit::boundReadBuffer(reply);
        // Sent; from then on this thread takes no events.
        QTRY_VERIFY_WITH_TIMEOUT(server.headRead(), 20000);
        const qint64 written = server.writtenOnceStopped(500);
        reply->abort();
        delete reply;
        QVERIFY2(written < heldAtMost,
                 qPrintable(QStringLiteral("%1 bytes of the body were taken in ahead of a busy reader").arg(written)));
    }

    // An answer over https through the user's proxy's tunnel (open, or
    // asking for credentials the program gives; the server's certificate
    // trusted, or its errors ignored as the program may be told to) comes
    // whole to a watched reply, request after request over the manager's
    // connections. A read buffer bound handed to the network thread there
    // left a request with a body waiting for good (once the answer's head
    // came, in about a third of the processes beside a CPU load; always when
    // handed over while the body was written).
    void anHttpsAnswerThroughATunnelComesWhole_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<bool>("credentials");
        QTest::addColumn<QByteArray>("verb");
        for (const bool trusted : {true, false}) {
            for (const bool credentials : {false, true}) {
                for (const QByteArray& verb : {QByteArray("GET"), QByteArray("POST")})
                    QTest::addRow("%s, %s, %s", trusted ? "trusted" : "certificate errors ignored",
                                  credentials ? "the proxy asks first" : "open proxy", verb.constData())
                        << trusted << credentials << verb;
            }
        }
    }
    void anHttpsAnswerThroughATunnelComesWhole()
    {
        QFETCH(bool, trusted);
        QFETCH(bool, credentials);
        QFETCH(QByteArray, verb);
        const int kBodyBytes = 300 * 1000;
        MwTest::TestServer site;
        if (trusted) {
            QVERIFY(site.startTrustedTls());
        } else {
            QByteArray certificate;
            QByteArray key;
            if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
                QSKIP("the openssl program is not available");
            QVERIFY(site.startTls(certificate, key));
        }
        site.setRoute("/large", HttpRoute::chunked(200, QByteArray(kBodyBytes, 'l')));
        MwTest::ForwardingProxy proxy;
        QVERIFY(proxy.listen());
        proxy.setTunnelTarget(site.port());
        if (credentials)
            proxy.requireCredentials("ann", "pw");
        struct ApplicationProxy
        {
            explicit ApplicationProxy(quint16 port)
            {
                QNetworkProxy::setApplicationProxy(
                    QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
            }
            ~ApplicationProxy() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
        } applicationProxy(proxy.port());
        VNetworkAccessManager manager;
        connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                [](const QNetworkProxy&, QAuthenticator* authenticator) {
                    authenticator->setUser(QStringLiteral("ann"));
                    authenticator->setPassword(QStringLiteral("pw"));
                });
        connect(&manager, &QNetworkAccessManager::sslErrors, this,
                [](QNetworkReply* reply, const QList<QSslError>&) { reply->ignoreSslErrors(); });
        // A name, not a loopback address: the network layer sends that one
        // past the proxy.
        const QNetworkRequest request = formRequest(QUrl(QStringLiteral("https://www.video-site.example/large")));
        for (int round = 1; round <= 3; ++round) {
            std::unique_ptr<QNetworkReply> reply(send(manager, request, verb));
            VAnswerLimit::watch(reply.get(), 1000 * 1000);
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 20000);
            QVERIFY2(reply->error() == QNetworkReply::NoError, qPrintable(reply->errorString()));
            QByteArray body;
            QVERIFY(VAnswerLimit::read(reply.get(), body));
            QCOMPARE(body.size(), kBodyBytes);
        }
    }
};

MW_TEST_MAIN(tst_VAnswerLimit)
#include "tst_vanswerlimit.moc"
