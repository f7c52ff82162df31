#include "MwMessageRecord.h"
#include "MwRefusingProxy.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAnswerLimit.h"
#include "VNetworkAccessManager.h"
#include "VNetworkUtils.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

using MwTest::HttpRoute;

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
        QNetworkRequest request(QUrl(QStringLiteral("https://www.video-site.example/sign-in")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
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
        QNetworkRequest request(QUrl(QStringLiteral("https://www.video-site.example/check")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        VNetworkAccessManager manager;
        const auto send = [&]() {
            return verb == "GET" ? manager.get(request) : manager.post(request, QByteArrayLiteral("Email=a%40b.example"));
        };
        QPointer<QNetworkReply> reply = send();
        int asked = 0;
        connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                [&](const QNetworkProxy&, QAuthenticator*) {
                    if (++asked == 1 && reply)
                        VAnswerLimit::watch(reply);
                });
        QTRY_VERIFY_WITH_TIMEOUT(reply && reply->isFinished(), 20000);
        QCOMPARE(asked, 1);
        QCOMPARE(reply->error(), QNetworkReply::ProxyAuthenticationRequiredError);

        QPointer<QNetworkReply> next = send();
        VAnswerLimit::watch(next);
        QTRY_VERIFY_WITH_TIMEOUT(next && next->isFinished(), 20000);
        QCOMPARE(next->error(), QNetworkReply::ProxyAuthenticationRequiredError);
    }
};

MW_TEST_MAIN(tst_VAnswerLimit)
#include "tst_vanswerlimit.moc"
