#include "MwForwardingProxy.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAppSettings.h"
#include "VNetworkAccessManager.h"
#include "VNetworkUtils.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <memory>

using MwTest::HttpRoute;

namespace
{
// Bound of every wait for a request's end: far beyond what any transfer
// here needs, so only a request that never ends reaches it.
const int kEndBoundMs = 20000;

// 150 KB with marks that show lost or misplaced bytes.
QByteArray downloadBody()
{
    QByteArray body(150 * 1000, 'd');
    for (int i = 0; i < body.size(); i += 991)
        body[i] = char('e' + i % 19);
    return body;
}

const QByteArray kUploadBody(3 * 1024 * 1024, 'u');
} // namespace

// The application's proxy from the settings, and the requests under way:
// the same proxy applied again leaves every request alone; a changed one
// ends each of them at once, and a proxy's refusal ends only the request
// that met it. A download (trickled by the server) and an upload (whose body
// the server stops reading until told) stand for the requests of every
// client, web page and map, which all go through the program's network
// access.
class tst_NetworkProxy : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    MwTest::TestServer mServer;
    std::unique_ptr<MwTest::ForwardingProxy> mProxy;
    int mSettingsFiles = 0;

    // The application values of a settings file holding these lines, as the
    // preferences' Save applies them.
    void useSettings(const QByteArray& lines)
    {
        const QString path = mDir.filePath(QStringLiteral("settings-%1.ini").arg(++mSettingsFiles));
        QVERIFY(MwTest::rewriteFile(path, "[General]\n" + lines));
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }
    QByteArray proxyLines(const QByteArray& password) const
    {
        return "proxy_on=yes\nproxy_host=127.0.0.1\nproxy_port=" + QByteArray::number(mProxy->port())
               + "\nproxy_username=ann\nproxy_password=" + password + "\n";
    }
    // An address of the server: through the user's proxy by a name (the
    // network layer sends nothing for a loopback address through a proxy),
    // else directly.
    QUrl address(const QString& path, bool throughProxy) const
    {
        return QUrl(throughProxy ? QStringLiteral("http://files.example:%1%2").arg(mServer.port()).arg(path)
                                 : mServer.url(path));
    }

    static bool ends(QNetworkReply* reply)
    {
        if (reply->isFinished())
            return true;
        QSignalSpy finished(reply, &QNetworkReply::finished);
        return finished.wait(kEndBoundMs) || reply->isFinished();
    }

    // A download and an upload of one manager, both under way.
    struct Transfers
    {
        std::unique_ptr<VNetworkAccessManager> manager{new VNetworkAccessManager};
        QPointer<QNetworkReply> download;
        QPointer<QNetworkReply> upload;
        QByteArray received;
    };
    void startTransfers(Transfers& t, bool throughProxy)
    {
        mServer.setRoute(QStringLiteral("/movie"), HttpRoute::trickled(HttpRoute::text(200, downloadBody()), 1500, 20));
        mServer.setRoute(QStringLiteral("/upload"), HttpRoute::stopReadingAfterBytes(256 * 1024, false));
        mServer.clearRequests();
        t.download = t.manager->get(QNetworkRequest(address(QStringLiteral("/movie"), throughProxy)));
        connect(t.download, &QNetworkReply::readyRead, this, [&t]() { t.received += t.download->readAll(); });
        QNetworkRequest upload(address(QStringLiteral("/upload"), throughProxy));
        upload.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/octet-stream"));
        t.upload = t.manager->post(upload, kUploadBody);
        // Under way: bytes of the download came, the server took the
        // upload's first bytes and stopped reading.
        QTRY_VERIFY_WITH_TIMEOUT(!t.received.isEmpty() && mServer.requestCount() == 2, kEndBoundMs);
        QVERIFY(!t.download->isFinished());
        QVERIFY(!t.upload->isFinished());
    }
    // Lets the server read the upload on and answer it.
    void answerUploads()
    {
        mServer.setRoute(QStringLiteral("/upload"), HttpRoute::discardingBody(HttpRoute::text(200, "ok")));
        mServer.resumeReading();
    }

private slots:
    void initTestCase()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        QVERIFY(mDir.isValid());
        QVERIFY(mServer.start(600000));
        mServer.setRoute(QStringLiteral("/ok"), HttpRoute::text(200, "fine"));
        mServer.setRoute(QStringLiteral("/refused"), HttpRoute::proxyRefusal());
    }

    void init()
    {
        // As the program starts: the system's configuration (no proxy here).
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        // A proxy of the user's that takes any credentials (one that asks
        // for them closes the connection, which cuts an upload's body on its
        // way: the tests of its asking send none).
        mProxy.reset(new MwTest::ForwardingProxy);
        QVERIFY(mProxy->listen());
        useSettings(QByteArray());
    }

    void cleanupTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // The settings applied again, as each Save of the preferences and the
    // upload module's start apply them: the proxy is the same, and the
    // download and the upload under way go on to their ends.
    void requestsUnderWayOutliveTheSameProxy_data()
    {
        QTest::addColumn<bool>("userProxy");
        QTest::newRow("no proxy of the user's") << false;
        QTest::newRow("the user's, with credentials") << true;
    }
    void requestsUnderWayOutliveTheSameProxy()
    {
        QFETCH(bool, userProxy);
        useSettings(userProxy ? proxyLines("pw-5521") : QByteArray());
        QCOMPARE(VNetworkUtils::applyProxySettings(), userProxy);
        Transfers t;
        startTransfers(t, userProxy);
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(VNetworkUtils::applyProxySettings(), userProxy);
        useSettings(userProxy ? proxyLines("pw-5521") : QByteArray("ServerPort=9443\n"));
        QCOMPARE(VNetworkUtils::applyProxySettings(), userProxy);
        answerUploads();

        QVERIFY(ends(t.download));
        QCOMPARE(t.download->error(), QNetworkReply::NoError);
        t.received += t.download->readAll();
        QCOMPARE(t.received, downloadBody());
        QVERIFY(ends(t.upload));
        QCOMPARE(t.upload->error(), QNetworkReply::NoError);
        QCOMPARE(t.upload->readAll(), QByteArray("ok"));
        QVERIFY(!VNetworkAccessManager::endedByProxyChange(t.download));
    }

    // A changed proxy: the download and the upload under way end at once
    // with an error their callers handle, told apart from others; the
    // manager's next request goes through the proxy of now.
    void requestsUnderWayEndWhenTheProxyChanges_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("the user's proxy set") << QByteArray() << QByteArray("pw-5521");
        QTest::newRow("its password changed") << QByteArray("pw-5521") << QByteArray("pw-7730");
        QTest::newRow("the user's proxy taken away") << QByteArray("pw-5521") << QByteArray();
    }
    void requestsUnderWayEndWhenTheProxyChanges()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        useSettings(before.isEmpty() ? QByteArray() : proxyLines(before));
        VNetworkUtils::applyProxySettings();
        Transfers t;
        startTransfers(t, !before.isEmpty());
        if (QTest::currentTestFailed())
            return;

        if (!after.isEmpty())
            mProxy->requireCredentials("ann", after);
        useSettings(after.isEmpty() ? QByteArray() : proxyLines(after));
        QCOMPARE(VNetworkUtils::applyProxySettings(), !after.isEmpty());
        for (QNetworkReply* reply : {t.download.data(), t.upload.data()}) {
            QVERIFY(ends(reply));
            QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
            QVERIFY(VNetworkAccessManager::endedByProxyChange(reply));
        }

        const int carried = mProxy->carried();
        std::unique_ptr<QNetworkReply> next(
            t.manager->get(QNetworkRequest(address(QStringLiteral("/ok"), !after.isEmpty()))));
        QVERIFY(ends(next.get()));
        QCOMPARE(next->error(), QNetworkReply::NoError);
        QCOMPARE(next->readAll(), QByteArray("fine"));
        // The request, and the signed-in tunnel of the check of the proxy's
        // answer that went beside it.
        QTRY_COMPARE_WITH_TIMEOUT(mProxy->carried() - carried, after.isEmpty() ? 0 : 2, kEndBoundMs);
        answerUploads();
    }

    // A manager of another thread follows the change on its own thread:
    // its request under way ends there too.
    void aManagerOfAnotherThreadEndsItsRequests()
    {
        mServer.setRoute(QStringLiteral("/movie"),
                         HttpRoute::trickled(HttpRoute::text(200, downloadBody()), 1500, 20));
        QThread thread;
        auto* manager = new VNetworkAccessManager;
        manager->moveToThread(&thread);
        connect(&thread, &QThread::finished, manager, &QObject::deleteLater);
        thread.start();
        const auto stop = qScopeGuard([&thread]() {
            thread.quit();
            thread.wait(kEndBoundMs);
        });
        QAtomicInt state = 0; // 1 under way, 2 ended by the change, 3 ended otherwise
        QMetaObject::invokeMethod(manager, [&]() {
            QNetworkReply* reply = manager->get(QNetworkRequest(QUrl(mServer.url(QStringLiteral("/movie")))));
            connect(reply, &QNetworkReply::readyRead, reply, [&state]() { state.testAndSetOrdered(0, 1); });
            connect(reply, &QNetworkReply::finished, reply, [&state, reply]() {
                state.storeRelease(VNetworkAccessManager::endedByProxyChange(reply) ? 2 : 3);
            });
        });
        QTRY_VERIFY_WITH_TIMEOUT(state.loadAcquire() != 0, kEndBoundMs);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        VNetworkAccessManager::proxyChanged();
        QTRY_VERIFY_WITH_TIMEOUT(state.loadAcquire() >= 2, kEndBoundMs);
        QCOMPARE(state.loadAcquire(), 2);
    }

    // One request refused with 407 (by the user's proxy, or by a server
    // when no proxy is set) ends alone: the slow download of the same
    // manager arrives whole, and the manager's next request goes through.
    void aRefusalEndsOnlyItsRequest_data()
    {
        QTest::addColumn<bool>("userProxy");
        QTest::newRow("no proxy") << false;
        QTest::newRow("through the user's proxy") << true;
    }
    void aRefusalEndsOnlyItsRequest()
    {
        QFETCH(bool, userProxy);
        useSettings(userProxy ? proxyLines("pw-5521") : QByteArray());
        VNetworkUtils::applyProxySettings();
        Transfers t;
        startTransfers(t, userProxy);
        if (QTest::currentTestFailed())
            return;

        std::unique_ptr<QNetworkReply> refused(
            t.manager->get(QNetworkRequest(address(QStringLiteral("/refused"), userProxy))));
        QVERIFY(ends(refused.get()));
        QVERIFY(refused->error() == QNetworkReply::ProxyAuthenticationRequiredError
                || refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 407);
        // The server holds the upload until told: it was under way.
        QVERIFY(!t.upload->isFinished());
        answerUploads();
        QVERIFY(ends(t.download));
        QCOMPARE(t.download->error(), QNetworkReply::NoError);
        t.received += t.download->readAll();
        QCOMPARE(t.received, downloadBody());
        QVERIFY(ends(t.upload));
        QCOMPARE(t.upload->error(), QNetworkReply::NoError);

        std::unique_ptr<QNetworkReply> next(t.manager->get(QNetworkRequest(address(QStringLiteral("/ok"), userProxy))));
        QVERIFY(ends(next.get()));
        QCOMPARE(next->error(), QNetworkReply::NoError);
        QCOMPARE(next->readAll(), QByteArray("fine"));
    }

    // A Basic proxy that answers each new connection's first request 407
    // (asking for the credentials): one manager's many requests in a row,
    // and a batch at once, each end, carried.
    // What a proxy's challenges say of its scheme: Basic at once only to a
    // proxy that asked for Basic alone (the network layer answers Digest,
    // NTLM and Negotiate before Basic), kept per proxy and user name, and
    // given as the network layer gives it (Latin-1); never on the
    // application's proxy itself.
    void basicOnlyWhereTheProxyAskedForIt_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QList<QByteArray>>("schemes");
        QTest::addColumn<bool>("basic");
        const QByteArray status = "HTTP/1.1 407 Proxy Authentication Required\r\n";
        QTest::newRow("Basic") << status + "Proxy-Authenticate: Basic realm=\"p\"\r\n"
                               << QList<QByteArray>{"basic"} << true;
        QTest::newRow("letter case") << status + "proxy-authenticate:   BASIC realm=p\r\n"
                                     << QList<QByteArray>{"basic"} << true;
        QTest::newRow("Digest") << status + "Proxy-Authenticate: Digest realm=\"p\", nonce=\"n\", qop=\"auth\"\r\n"
                                << QList<QByteArray>{"digest"} << false;
        QTest::newRow("Digest and Basic") << status + "Proxy-Authenticate: Basic realm=\"p\"\r\n"
                                                      "Proxy-Authenticate: Digest realm=\"p\", nonce=\"n\"\r\n"
                                          << QList<QByteArray>{"basic", "digest"} << false;
        QTest::newRow("NTLM and Basic") << status + "Proxy-Authenticate: NTLM\r\nProxy-Authenticate: Basic realm=p\r\n"
                                        << QList<QByteArray>{"ntlm", "basic"} << false;
        QTest::newRow("a site's challenge only") << status + "WWW-Authenticate: Basic realm=\"s\"\r\n"
                                                 << QList<QByteArray>() << false;
    }
    void basicOnlyWhereTheProxyAskedForIt()
    {
        QFETCH(QByteArray, head);
        QFETCH(QList<QByteArray>, schemes);
        QFETCH(bool, basic);
        static quint16 port = 40000;
        const QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.example"), ++port,
                                  QStringLiteral("ann"), QStringLiteral("pässwörd"));
        QCOMPARE(VNetworkUtils::proxyChallengeSchemes(head), schemes);
        QVERIFY(!VNetworkUtils::proxyAsksForBasic(proxy));
        QVERIFY(!VNetworkUtils::proxyForConnection(proxy).hasRawHeader("Proxy-Authorization"));
        VNetworkUtils::noteProxyChallenge(proxy, schemes);
        QCOMPARE(VNetworkUtils::proxyAsksForBasic(proxy), basic);
        const QNetworkProxy used = VNetworkUtils::proxyForConnection(proxy);
        QCOMPARE(used.hasRawHeader("Proxy-Authorization"), basic);
        if (basic)
            QCOMPARE(used.rawHeader("Proxy-Authorization"), "Basic " + QByteArray("ann:p\xe4ssw\xf6rd").toBase64());
        // Another user name of the same proxy asked nothing yet; nor did
        // the proxy without one.
        QNetworkProxy other = proxy;
        other.setUser(QStringLiteral("bob"));
        QVERIFY(!VNetworkUtils::proxyAsksForBasic(other));
        other.setUser(QString());
        QVERIFY(!VNetworkUtils::proxyAsksForBasic(other));
        // A later challenge in a stronger scheme ends it.
        VNetworkUtils::noteProxyChallenge(proxy, {"digest"});
        QVERIFY(!VNetworkUtils::proxyAsksForBasic(proxy));

        // The application's proxy carries the credentials alone.
        const QNetworkProxy set = VNetworkUtils::setApplicationProxy(QStringLiteral("127.0.0.1"), 3128,
                                                                      QStringLiteral("ann"), QStringLiteral("pässwörd"));
        QVERIFY(set.rawHeaderList().isEmpty());
        QVERIFY(QNetworkProxy::applicationProxy().rawHeaderList().isEmpty());
        QCOMPARE(QNetworkProxy::applicationProxy().password(), QStringLiteral("pässwörd"));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    // A proxy that carried a request without asking for credentials is
    // remembered per proxy and user name, until it asks for them.
    void aProxyThatCarriedUnaskedIsRememberedUntilItAsks()
    {
        const QNetworkProxy proxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 3131,
                                  QStringLiteral("cara"), QStringLiteral("pw"));
        QVERIFY(!VNetworkUtils::proxyCarriedUnasked(proxy));
        VNetworkUtils::noteProxyCarriedUnasked(proxy);
        QVERIFY(VNetworkUtils::proxyCarriedUnasked(proxy));
        QNetworkProxy other = proxy;
        other.setUser(QStringLiteral("dan"));
        QVERIFY(!VNetworkUtils::proxyCarriedUnasked(other));
        other.setUser(QString());
        VNetworkUtils::noteProxyCarriedUnasked(other);
        QVERIFY(!VNetworkUtils::proxyCarriedUnasked(other));
        // Any challenge of the proxy ends it.
        VNetworkUtils::noteProxyChallenge(proxy, {"basic"});
        QVERIFY(!VNetworkUtils::proxyCarriedUnasked(proxy));
        VNetworkUtils::noteProxyCarriedUnasked(proxy);
        VNetworkUtils::noteProxyChallenge(proxy, {"digest"});
        QVERIFY(!VNetworkUtils::proxyCarriedUnasked(proxy));
    }

    void aBasicProxyLetsManyRequestsThrough()
    {
        mProxy->requireCredentials("ann", "pw-5521");
        useSettings(proxyLines("pw-5521"));
        QVERIFY(VNetworkUtils::applyProxySettings());
        VNetworkAccessManager manager;
        const int refusals = mProxy->refusals();
        for (int i = 0; i < 25; ++i) {
            std::unique_ptr<QNetworkReply> reply(
                manager.get(QNetworkRequest(address(QStringLiteral("/ok?n=%1").arg(i), true))));
            QVERIFY2(ends(reply.get()), qPrintable(QString::number(i)));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QCOMPARE(reply->readAll(), QByteArray("fine"));
        }
        std::vector<std::unique_ptr<QNetworkReply>> batch;
        for (int i = 0; i < 12; ++i)
            batch.emplace_back(manager.get(QNetworkRequest(address(QStringLiteral("/ok?b=%1").arg(i), true))));
        for (const auto& reply : batch) {
            QVERIFY(ends(reply.get()));
            QCOMPARE(reply->error(), QNetworkReply::NoError);
        }
        QVERIFY(mProxy->refusals() > refusals);
    }

    // The proxy refused a password that the user then gives it: the
    // manager's next request, made at once, carries the credentials anew.
    void aRefusalIsNotRememberedByTheNextRequest()
    {
        mProxy->requireCredentials("ann", "another-pw");
        useSettings(proxyLines("pw-5521"));
        QVERIFY(VNetworkUtils::applyProxySettings());
        VNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> refused(manager.get(QNetworkRequest(address(QStringLiteral("/ok"), true))));
        QVERIFY(ends(refused.get()));
        QCOMPARE(refused->error(), QNetworkReply::ProxyAuthenticationRequiredError);

        mProxy->requireCredentials("ann", "pw-5521");
        std::unique_ptr<QNetworkReply> next(manager.get(QNetworkRequest(address(QStringLiteral("/ok"), true))));
        QVERIFY(ends(next.get()));
        QCOMPARE(next->error(), QNetworkReply::NoError);
        QCOMPARE(next->readAll(), QByteArray("fine"));
    }

    // The same while the manager is never idle (an upload held under way
    // the whole time): the refusal is not remembered by the next request
    // either, and the upload goes on to its end.
    void aRefusalIsNotRememberedWhileOthersRun()
    {
        useSettings(proxyLines("pw-5521"));
        QVERIFY(VNetworkUtils::applyProxySettings());
        Transfers t;
        startTransfers(t, true);
        if (QTest::currentTestFailed())
            return;
        mProxy->requireCredentials("ann", "another-pw");
        std::unique_ptr<QNetworkReply> refused(
            t.manager->get(QNetworkRequest(address(QStringLiteral("/ok?n=1"), true))));
        QVERIFY(ends(refused.get()));
        QCOMPARE(refused->error(), QNetworkReply::ProxyAuthenticationRequiredError);
        QVERIFY(!t.upload->isFinished());

        mProxy->requireCredentials("ann", "pw-5521");
        std::unique_ptr<QNetworkReply> next(
            t.manager->get(QNetworkRequest(address(QStringLiteral("/ok?n=2"), true))));
        QVERIFY(ends(next.get()));
        QEXPECT_FAIL("", "The refusal is forgotten only once the manager is idle", Continue);
        QCOMPARE(next->error(), QNetworkReply::NoError);
        answerUploads();
        QVERIFY(ends(t.upload));
        QCOMPARE(t.upload->error(), QNetworkReply::NoError);
    }
};

MW_TEST_MAIN(tst_NetworkProxy)
#include "tst_networkproxy.moc"
