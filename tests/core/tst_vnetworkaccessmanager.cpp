#include "MwEndlessAnswerProxy.h"
#include "MwForwardingProxy.h"
#include "MwPeakGrowth.h"
#include "MwRefusingProxy.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "ProxyTunnelCheck.h"
#include "VAnswerLimit.h"
#include "VNetworkAccessManager.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QThread>

#include <atomic>

#include <memory>

using MwTest::Coding;
using MwTest::HttpRoute;

namespace
{
const qint64 kGiB = 1024LL * 1024 * 1024;
const QByteArray kText = QByteArray("A sentence that comes back as it went. ").repeated(2000);
} // namespace

// The program's network access asks for every body as it is, so that no
// answer is inflated before a size bound counts its bytes, and refuses an
// answer that comes encoded all the same.
// The proxy of a request over https, and that of every other.
class ProxiesByScheme : public QNetworkProxyFactory
{
public:
    ProxiesByScheme(const QNetworkProxy& http, const QNetworkProxy& https) : mHttp(http), mHttps(https) {}
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        return {query.url().scheme() == QLatin1String("https") ? mHttps : mHttp};
    }

private:
    QNetworkProxy mHttp;
    QNetworkProxy mHttps;
};

class tst_VNetworkAccessManager : public QObject
{
    Q_OBJECT

    MwTest::TestServer mServer;
    // The same site over https, with a certificate for its name (kSiteName)
    // that this process trusts: reached through a proxy's tunnel.
    MwTest::TestServer mTlsSite;
    bool mTlsSiteStarted = false;
    static constexpr const char* kSiteName = "site.example";

    // The address on the site (over http, or over https on mTlsSite) by
    // its name: the network layer sends no request for the loopback
    // address through a proxy.
    QUrl siteUrl(const QString& path, bool https) const
    {
        QUrl url(https ? mTlsSite.httpsUrl(path) : mServer.url(path));
        url.setHost(QString::fromLatin1(kSiteName));
        return url;
    }

    static QNetworkRequest formRequest(const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        return request;
    }

    // How a request ended: its error and what it read.
    struct Outcome
    {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body;
        bool endedByProxyAnswer = false;
    };
    static Outcome outcomeOf(QNetworkReply* reply)
    {
        return {reply->error(), reply->readAll(), VNetworkAccessManager::endedByProxyAnswer(reply)};
    }

    static bool finishes(QNetworkReply* reply, int timeoutMs = 20000)
    {
        if (reply->isFinished())
            return true;
        QSignalSpy finished(reply, &QNetworkReply::finished);
        return finished.wait(timeoutMs);
    }

    // The application's proxy from now on, as the program sets it.
    static void useProxy(const QNetworkProxy& proxy)
    {
        QNetworkProxy::setApplicationProxy(proxy);
        VNetworkAccessManager::proxyChanged();
    }

    static int connectHeads(const QList<QByteArray>& heads)
    {
        int connects = 0;
        for (const QByteArray& head : heads)
            connects += head.startsWith("CONNECT ") ? 1 : 0;
        return connects;
    }

    // The reply ended because its proxy's answer has no end, naming it.
    static void checkEndedByEndlessProxy(QNetworkReply* reply, quint16 port)
    {
        QCOMPARE(reply->error(), QNetworkReply::UnknownProxyError);
        QVERIFY(VNetworkAccessManager::endedByProxyAnswer(reply));
        QVERIFY2(reply->errorString().contains(QStringLiteral("127.0.0.1:%1").arg(port)),
                 qPrintable(reply->errorString()));
        QVERIFY(!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start(600000));
        mServer.setRoute(QStringLiteral("/gzip"), HttpRoute::encoded(200, kText, Coding::Gzip));
        mServer.setRoute(QStringLiteral("/deflate"), HttpRoute::encoded(200, kText, Coding::Deflate));
        mServer.setRoute(QStringLiteral("/plain"), HttpRoute::text(200, kText));
        MwTest::HttpRoute identity = HttpRoute::text(200, kText);
        identity.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("Identity")});
        mServer.setRoute(QStringLiteral("/identity"), identity);
        QByteArray certificate;
        QByteArray key;
        if (MwTest::makeSelfSignedCertificate(&certificate, &key, QString::fromLatin1(kSiteName))
            && mTlsSite.startTls(certificate, key, 600000)) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
            QSslConfiguration::setDefaultConfiguration(configuration);
            mTlsSite.setRoute(QStringLiteral("/plain"), HttpRoute::text(200, kText));
            mTlsSiteStarted = true;
        }
    }

    void init() { mServer.clearRequests(); }

    // What the rule rests on: left to itself the network layer asks for
    // gzip and deflate and inflates the answer before its reader sees it;
    // a request that names its own Accept-Encoding gets the body as it was
    // sent.
    void networkLayerInflatesOnlyWhatItAskedFor_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ownHeader");
        QTest::addColumn<QByteArray>("asked");
        QTest::addColumn<QByteArray>("body");
        for (const Coding coding : {Coding::Gzip, Coding::Deflate}) {
            const QByteArray name = MwTest::codingName(coding);
            const QString path = QLatin1Char('/') + QString::fromLatin1(name);
            QTest::addRow("%s, the network layer's header", name.constData())
                << path << false << QByteArray("gzip, deflate") << kText;
            QTest::addRow("%s, identity asked", name.constData())
                << path << true << QByteArray("identity") << MwTest::compressed(kText, coding);
        }
    }

    void networkLayerInflatesOnlyWhatItAskedFor()
    {
        QFETCH(QString, path);
        QFETCH(bool, ownHeader);
        QFETCH(QByteArray, asked);
        QFETCH(QByteArray, body);
        QNetworkAccessManager manager;
        QNetworkRequest request{QUrl(mServer.url(path))};
        if (ownHeader)
            request.setRawHeader("Accept-Encoding", "identity");
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QVERIFY(finishes(reply.get()));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(mServer.lastRequest().header("Accept-Encoding"), asked);
        QCOMPARE(reply->readAll(), body);
    }

    // Through the program's network access every request asks for the
    // identity encoding; an answer encoded all the same is refused as too
    // large (its size once decoded is unknown), one that is not, or that
    // names the identity encoding, arrives whole.
    void encodedAnswersAreRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<bool>("refused");
        for (const char* method : {"GET", "POST", "PUT"}) {
            QTest::addRow("gzip, %s", method) << "/gzip" << QByteArray(method) << true;
            QTest::addRow("deflate, %s", method) << "/deflate" << QByteArray(method) << true;
        }
        QTest::newRow("not encoded") << "/plain" << QByteArray("GET") << false;
        QTest::newRow("identity named") << "/identity" << QByteArray("GET") << false;
    }

    void encodedAnswersAreRefused()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, method);
        QFETCH(bool, refused);
        VNetworkAccessManager manager;
        const QNetworkRequest request{QUrl(mServer.url(path))};
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? manager.get(request)
                            : method == "POST" ? manager.post(request, QByteArray("a=1")) : manager.put(request, "b"));
        QVERIFY(finishes(reply.get()));
        QCOMPARE(mServer.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        QCOMPARE(mServer.lastRequest().headerCount("Accept-Encoding"), 1);
        QCOMPARE(VAnswerLimit::isTooLarge(reply.get()), refused);
        QCOMPARE(reply->error() != QNetworkReply::NoError, refused);
        QCOMPARE(reply->readAll(), refused ? QByteArray() : kText);
    }

    // A caller's own Accept-Encoding does not bring an encoded answer back:
    // the program decodes nothing.
    void callersEncodingIsReplaced()
    {
        VNetworkAccessManager manager;
        QNetworkRequest request{QUrl(mServer.url(QStringLiteral("/plain")))};
        request.setRawHeader("Accept-Encoding", "gzip");
        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QVERIFY(finishes(reply.get()));
        QCOMPARE(mServer.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        QCOMPARE(reply->readAll(), kText);
    }

    // A couple of MB that inflate to GiBs, with its length or in chunks,
    // while the thread that reads the replies is busy or not: the reply
    // ends refused and the process grows by no more than a few tens of MB,
    // also for a reader that bounds nothing itself.
    void inflatingAnswersEndRefused_data()
    {
        QTest::addColumn<Coding>("coding");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("busyMs");
        for (const Coding coding : {Coding::Gzip, Coding::Deflate}) {
            const QByteArray name = MwTest::codingName(coding);
            QTest::addRow("%s with its length", name.constData()) << coding << false << 0;
            QTest::addRow("%s in chunks", name.constData()) << coding << true << 0;
            QTest::addRow("%s with its length, busy", name.constData()) << coding << false << 1500;
            QTest::addRow("%s in chunks, busy", name.constData()) << coding << true << 1500;
        }
    }

    void inflatingAnswersEndRefused()
    {
        QFETCH(Coding, coding);
        QFETCH(bool, chunked);
        QFETCH(int, busyMs);
        mServer.setRoute(QStringLiteral("/bomb"), HttpRoute::inflating(200, 2 * kGiB, coding, chunked));
        const MwTest::PeakGrowth growth;
        VNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(mServer.url(QStringLiteral("/bomb"))))));
        QByteArray kept;
        connect(reply.get(), &QNetworkReply::readyRead, this, [&]() { kept += reply->readAll(); });
        // Busy once the answer flows.
        QVERIFY(mServer.waitForRequests(1));
        MwTest::keepThreadBusy(busyMs);
        QVERIFY(finishes(reply.get()));
        QVERIFY(VAnswerLimit::isTooLarge(reply.get()));
        QVERIFY(reply->error() != QNetworkReply::NoError);
        QVERIFY2(kept.size() < 4 * 1024 * 1024, qPrintable(QString::number(kept.size())));
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
    }

    // The user's proxy answers with a head that never ends (a status line,
    // or header lines without end), to the request for a tunnel and to a
    // proxy request alike. The request ends with the proxy named, the
    // process grows by a little only, a request of another thread's manager
    // through it ends alike, and a later one fails at once without going to
    // the proxy, until the proxy changes: then it is asked again.
    void aProxyAnswerWithoutEndEndsTheRequests_data()
    {
        QTest::addColumn<int>("endless");
        QTest::addColumn<bool>("user");
        QTest::addColumn<QString>("scheme");
        // Whether the proxy asks for Basic first: only the signed-in
        // request meets the answer without end.
        QTest::addColumn<bool>("basic");
        for (const QString& scheme : {QStringLiteral("https"), QStringLiteral("http")}) {
            for (const bool user : {false, true}) {
                const char* who = user ? "with a user name" : "without a user name";
                QTest::addRow("%s, status line without end, %s", qPrintable(scheme), who)
                    << int(MwTest::EndlessAnswerProxy::StatusLine) << user << scheme << false;
                QTest::addRow("%s, header lines without end, %s", qPrintable(scheme), who)
                    << int(MwTest::EndlessAnswerProxy::HeaderLines) << user << scheme << false;
            }
            // Lines that end with LF alone, and blank lines before the
            // status line (which the network layer skips), end no head.
            QTest::addRow("%s, header lines ending with LF alone without end", qPrintable(scheme))
                << int(MwTest::EndlessAnswerProxy::LfHeaderLines) << false << scheme << false;
            QTest::addRow("%s, header lines without end after blank lines", qPrintable(scheme))
                << int(MwTest::EndlessAnswerProxy::AfterBlankLines) << false << scheme << false;
            QTest::addRow("%s, status line without end after a Basic sign-in", qPrintable(scheme))
                << int(MwTest::EndlessAnswerProxy::StatusLine) << true << scheme << true;
            QTest::addRow("%s, header lines without end after a Basic sign-in", qPrintable(scheme))
                << int(MwTest::EndlessAnswerProxy::HeaderLines) << true << scheme << true;
        }
    }

    void aProxyAnswerWithoutEndEndsTheRequests()
    {
        QFETCH(int, endless);
        QFETCH(bool, user);
        QFETCH(QString, scheme);
        QFETCH(bool, basic);
        MwTest::EndlessAnswerProxy proxy(static_cast<MwTest::EndlessAnswerProxy::Endless_t>(endless));
        if (basic)
            proxy.requireBasic();
        QVERIFY(proxy.listen());
        const QNetworkProxy userProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                                      user ? QStringLiteral("ann") : QString(), user ? QStringLiteral("pw-41") : QString());
        useProxy(userProxy);
        const auto noProxy = qScopeGuard([] { useProxy(QNetworkProxy::NoProxy); });
        const QUrl url(scheme + QStringLiteral("://endless-proxy.example/feed"));

        const MwTest::PeakGrowth growth;
        VNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.post(QNetworkRequest(url), QByteArray("form=1")));
        // A manager of another thread with a request through the same proxy.
        QThread worker;
        worker.start();
        auto* far = new VNetworkAccessManager;
        far->moveToThread(&worker);
        const auto stopWorker = qScopeGuard([&] {
            QMetaObject::invokeMethod(far, [far] { delete far; }, Qt::BlockingQueuedConnection);
            worker.quit();
            worker.wait();
        });
        std::atomic<bool> farEnded{false};
        QNetworkReply::NetworkError farError = QNetworkReply::NoError;
        QString farText;
        QMetaObject::invokeMethod(
            far,
            [&] {
                QNetworkReply* farReply = far->get(QNetworkRequest(url));
                connect(farReply, &QNetworkReply::finished, far, [&, farReply] {
                    farError = farReply->error();
                    farText = farReply->errorString();
                    farEnded = true;
                });
            },
            Qt::BlockingQueuedConnection);

        QVERIFY(finishes(reply.get(), 10000));
        checkEndedByEndlessProxy(reply.get(), proxy.port());
        QTRY_VERIFY_WITH_TIMEOUT(farEnded.load(), 10000);
        QCOMPARE(farError, QNetworkReply::UnknownProxyError);
        QVERIFY2(farText.contains(QStringLiteral("127.0.0.1:%1").arg(proxy.port())), qPrintable(farText));
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));

        // Later: refused at once, by a new manager too, without going to
        // the proxy.
        QUrl laterUrl(url);
        laterUrl.setHost(QStringLiteral("later.example"));
        VNetworkAccessManager later;
        std::unique_ptr<QNetworkReply> again(later.get(QNetworkRequest(laterUrl)));
        int managerFinished = 0;
        connect(&later, &QNetworkAccessManager::finished, this, [&managerFinished] { ++managerFinished; });
        QVERIFY(finishes(again.get(), 10000));
        checkEndedByEndlessProxy(again.get(), proxy.port());
        QCOMPARE(managerFinished, 1);
        QVERIFY(!proxy.heads().join().contains("later.example"));

        // The proxy changes (here to the same one): it is asked again.
        useProxy(userProxy);
        QUrl changedUrl(url);
        changedUrl.setHost(QStringLiteral("changed.example"));
        std::unique_ptr<QNetworkReply> changed(later.get(QNetworkRequest(changedUrl)));
        QVERIFY(finishes(changed.get(), 10000));
        checkEndedByEndlessProxy(changed.get(), proxy.port());
        QVERIFY(proxy.heads().join().contains("CONNECT changed.example:443"));
    }

    // The user's proxy is not there yet (its port refuses connections) when
    // the first request goes to it: its check hears no answer, so a later
    // request checks it again, and once the proxy answers without end, that
    // request ends with the proxy named.
    void aProxyThatDidNotAnswerItsCheckIsCheckedAgain()
    {
        quint16 port = 0;
        {
            QTcpServer free;
            QVERIFY(free.listen(QHostAddress::LocalHost));
            port = free.serverPort();
        }
        useProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), port));
        const auto noProxy = qScopeGuard([] { useProxy(QNetworkProxy::NoProxy); });
        VNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> first(manager.get(QNetworkRequest(QUrl(QStringLiteral("https://first.example/")))));
        QVERIFY(finishes(first.get(), 10000));
        QVERIFY(first->error() != QNetworkReply::NoError);
        QVERIFY(!VNetworkAccessManager::endedByProxyAnswer(first.get()));
        // The check (the application's child while it runs) has ended.
        QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<ProxyTunnelCheck*>().isEmpty(), 10000);

        MwTest::EndlessAnswerProxy proxy(MwTest::EndlessAnswerProxy::HeaderLines);
        QVERIFY(proxy.listen(port));
        const MwTest::PeakGrowth growth;
        std::unique_ptr<QNetworkReply> later(manager.get(QNetworkRequest(QUrl(QStringLiteral("https://later.example/")))));
        QVERIFY(finishes(later.get(), 10000));
        checkEndedByEndlessProxy(later.get(), port);
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
    }

    // Proxies by scheme, as a system's configuration may give them: a
    // request over http goes through a proxy whose answer head never ends,
    // while https goes straight to the sites, or through another proxy.
    // The http request ends with its proxy named.
    void aProxyOfHttpAloneIsCheckedToo_data()
    {
        QTest::addColumn<bool>("otherProxy");
        QTest::newRow("https without a proxy") << false;
        QTest::newRow("https through another proxy") << true;
    }

    void aProxyOfHttpAloneIsCheckedToo()
    {
        QFETCH(bool, otherProxy);
        MwTest::EndlessAnswerProxy endless(MwTest::EndlessAnswerProxy::HeaderLines);
        QVERIFY(endless.listen());
        MwTest::ForwardingProxy forwarding;
        QVERIFY(forwarding.listen());
        const QNetworkProxy other = otherProxy ? QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                               forwarding.port())
                                               : QNetworkProxy(QNetworkProxy::NoProxy);
        QNetworkProxyFactory::setApplicationProxyFactory(new ProxiesByScheme(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), endless.port()), other));
        VNetworkAccessManager::proxyChanged();
        const auto noProxy = qScopeGuard([] {
            QNetworkProxyFactory::setApplicationProxyFactory(nullptr);
            useProxy(QNetworkProxy::NoProxy);
        });
        const MwTest::PeakGrowth growth;
        VNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(QStringLiteral("http://plain.example/")))));
        QVERIFY(finishes(reply.get(), 10000));
        checkEndedByEndlessProxy(reply.get(), endless.port());
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
    }

    // Proxies that answer (carrying the requests, asking for Digest,
    // refusing the credentials) serve as before the check: each request
    // ends as the proxy answers it, and the proxy is asked for one tunnel
    // of the check per proxy change at most.
    void aProxyThatAnswersIsCheckedOncePerChange_data()
    {
        QTest::addColumn<QString>("kind");
        // The tunnels a check asks for: a proxy that asks for Basic alone
        // is asked once more, signed in, as the network layer does.
        QTest::addColumn<int>("tunnelsPerCheck");
        QTest::newRow("carries") << QStringLiteral("carries") << 1;
        QTest::newRow("asks for Digest") << QStringLiteral("digest") << 1;
        QTest::newRow("refuses") << QStringLiteral("refuses") << 2;
    }

    void aProxyThatAnswersIsCheckedOncePerChange()
    {
        QFETCH(QString, kind);
        QFETCH(int, tunnelsPerCheck);
        MwTest::ForwardingProxy forwarding;
        std::unique_ptr<MwTest::RefusingProxy> refusing;
        QNetworkProxy userProxy;
        std::function<int()> connects;
        if (kind == QLatin1String("refuses")) {
            refusing.reset(new MwTest::RefusingProxy);
            QVERIFY(refusing->ok());
            userProxy = refusing->proxy();
            connects = [&] {
                int count = 0;
                for (const MwTest::RecordedRequest& request : refusing->server().requests())
                    count += request.method == "CONNECT" ? 1 : 0;
                return count;
            };
        } else {
            if (kind == QLatin1String("digest"))
                forwarding.requireDigest("ann", "pw-52");
            QVERIFY(forwarding.listen());
            userProxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), forwarding.port(),
                                      QStringLiteral("ann"), QStringLiteral("pw-52"));
            connects = [&] { return connectHeads(forwarding.heads()); };
        }
        useProxy(userProxy);
        const auto noProxy = qScopeGuard([] { useProxy(QNetworkProxy::NoProxy); });
        // A name, not the loopback address: the network layer sends no
        // request for that through a proxy.
        QUrl url(mServer.url(QStringLiteral("/plain")));
        url.setHost(QStringLiteral("site.example"));

        for (int round = 1; round <= 2; ++round) {
            for (int i = 0; i < 3; ++i) {
                VNetworkAccessManager manager;
                std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
                QVERIFY(finishes(reply.get()));
                QVERIFY(!VNetworkAccessManager::endedByProxyAnswer(reply.get()));
                if (kind == QLatin1String("refuses")) {
                    QCOMPARE(reply->error(), QNetworkReply::ProxyAuthenticationRequiredError);
                } else {
                    QCOMPARE(reply->error(), QNetworkReply::NoError);
                    QCOMPARE(reply->readAll(), kText);
                }
            }
            QTRY_COMPARE_WITH_TIMEOUT(connects(), round * tunnelsPerCheck, 10000);
            useProxy(userProxy);
        }
        // A proxy that did not ask for Basic never gets the credentials.
        for (const QByteArray& head : forwarding.heads()) {
            if (head.startsWith("CONNECT "))
                QVERIFY2(!head.toLower().contains("proxy-authorization"), head.constData());
        }
    }

    // Proxies whose answers the network layer reads: a tunnel's head or a
    // refusal's with CRLF or LF line ends, of 20 KB, or with a 20 KB page
    // after it; and one whose answer is no HTTP. The check of the proxy's answer reads each head as the
    // network layer does, so the proxy keeps serving: every request through
    // it ends as a plain network access manager tells it, the requests
    // under way while the check ends and the later ones alike; a proxy
    // request over http, which the proxy carries, succeeds; the proxy is
    // checked once.
    void aProxyWhoseAnswersTheNetworkLayerReadsKeepsServing_data()
    {
        QTest::addColumn<QByteArray>("tunnelAnswer");
        // Whether the proxy makes the tunnel after its answer.
        QTest::addColumn<bool>("carries");
        QByteArray lines;
        for (int i = 0; lines.size() < 20 * 1024; ++i)
            lines += "X-Proxy-Note-" + QByteArray::number(i) + ": " + QByteArray(90, 'n') + "\r\n";
        QByteArray page = "<html><body>\n";
        while (page.size() < 20 * 1024)
            page += "<p>Access to this site is not allowed by the rules of this network.</p>\n";
        page += "</body></html>\n";
        const QByteArray pageLength = QByteArray::number(page.size());
        QTest::newRow("tunnel") << QByteArray("HTTP/1.1 200 Connection established\r\n\r\n") << true;
        QTest::newRow("tunnel, LF alone")
            << QByteArray("HTTP/1.0 200 Connection established\nProxy-Agent: test\n\n") << true;
        QTest::newRow("tunnel, CRLF, then LF")
            << QByteArray("HTTP/1.1 200 Connection established\r\nProxy-Agent: test\r\n\n") << true;
        QTest::newRow("tunnel, LF, then CRLF")
            << QByteArray("HTTP/1.1 200 Connection established\nProxy-Agent: test\n\r\n") << true;
        QTest::newRow("tunnel after blank lines")
            << QByteArray("\r\n\r\nHTTP/1.1 200 Connection established\r\n\r\n") << true;
        QTest::newRow("tunnel, a head of 20 KB")
            << "HTTP/1.1 200 Connection established\r\n" + lines + "\r\n" << true;
        QTest::newRow("403, LF alone, a 20 KB page")
            << "HTTP/1.0 403 Forbidden\nContent-Type: text/html\nContent-Length: " + pageLength + "\n\n" + page
            << false;
        QTest::newRow("403, a head of 20 KB, a page")
            << "HTTP/1.1 403 Forbidden\r\n" + lines + "Content-Length: " + pageLength + "\r\n\r\n" + page << false;
        // The network layer ends its request at once: nothing to wait for.
        QTest::newRow("no HTTP answer") << QByteArray("SSH-2.0-OpenSSH_9.2\r\n") << false;
        QTest::newRow("407, LF alone, a 20 KB page")
            << "HTTP/1.0 407 Proxy Authentication Required\nProxy-Authenticate: Basic realm=\"proxy\"\n"
               "Content-Length: "
                   + pageLength + "\n\n" + page
            << false;
    }

    void aProxyWhoseAnswersTheNetworkLayerReadsKeepsServing()
    {
        QFETCH(QByteArray, tunnelAnswer);
        QFETCH(bool, carries);
        if (!mTlsSiteStarted)
            QSKIP("no https site: the openssl program is not available");
        MwTest::ForwardingProxy proxy;
        proxy.setTunnelAnswer(tunnelAnswer, carries);
        proxy.setTunnelTarget(mTlsSite.port());
        QVERIFY(proxy.listen());
        useProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        const auto noProxy = qScopeGuard([this] {
            useProxy(QNetworkProxy::NoProxy);
            mServer.setRoute(QStringLiteral("/held"), HttpRoute::text(404, "gone"));
            mTlsSite.setRoute(QStringLiteral("/held"), HttpRoute::text(404, "gone"));
        });

        // What the network layer tells of a request over https through it.
        Outcome told;
        {
            QNetworkAccessManager plain;
            std::unique_ptr<QNetworkReply> reply(plain.get(QNetworkRequest(siteUrl(QStringLiteral("/plain"), true))));
            QVERIFY(finishes(reply.get()));
            told = outcomeOf(reply.get());
        }
        QCOMPARE(told.error == QNetworkReply::NoError, carries);
        QCOMPARE(told.body, carries ? kText : QByteArray());
        QCOMPARE(proxy.authorities().size(), 1);

        // Under way while the check ends: held by the sites once they
        // read the first bytes of their bodies.
        for (MwTest::TestServer* site : {&mServer, &mTlsSite}) {
            site->clearRequests();
            site->setRoute(QStringLiteral("/held"), HttpRoute::stopReadingAfterBytes(3));
        }
        VNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> plainHeld(
            manager.post(formRequest(siteUrl(QStringLiteral("/held"), false)), QByteArray("form=1")));
        std::unique_ptr<QNetworkReply> tunnelHeld(
            manager.post(formRequest(siteUrl(QStringLiteral("/held"), true)), QByteArray("form=2")));
        QTRY_VERIFY_WITH_TIMEOUT(mServer.requestCount() == 1, 10000);
        if (carries)
            QTRY_VERIFY_WITH_TIMEOUT(mTlsSite.requestCount() == 1, 10000);
        // The check asked for a tunnel to the site's https port, and ended.
        const QByteArray checked = QByteArray(kSiteName) + ":443";
        QTRY_VERIFY_WITH_TIMEOUT(proxy.authorities().contains(checked), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(qApp->findChildren<ProxyTunnelCheck*>().isEmpty(), 10000);
        QVERIFY(!plainHeld->isFinished());
        if (carries)
            QVERIFY(!tunnelHeld->isFinished());
        for (MwTest::TestServer* site : {&mServer, &mTlsSite}) {
            site->setRoute(QStringLiteral("/held"), HttpRoute::discardingBody(HttpRoute::text(200, "stored")));
            site->resumeReading();
        }
        QVERIFY(finishes(plainHeld.get()));
        QVERIFY(finishes(tunnelHeld.get()));
        const Outcome plainOutcome = outcomeOf(plainHeld.get());
        QCOMPARE(plainOutcome.error, QNetworkReply::NoError);
        QCOMPARE(plainOutcome.body, QByteArray("stored"));
        const Outcome tunnelOutcome = outcomeOf(tunnelHeld.get());
        QVERIFY2(!tunnelOutcome.endedByProxyAnswer, qPrintable(tunnelHeld->errorString()));
        QCOMPARE(tunnelOutcome.error, told.error);
        QCOMPARE(tunnelOutcome.body, carries ? QByteArray("stored") : QByteArray());

        // Later, through another manager.
        VNetworkAccessManager later;
        for (const bool https : {false, true}) {
            std::unique_ptr<QNetworkReply> reply(later.get(QNetworkRequest(siteUrl(QStringLiteral("/plain"), https))));
            QVERIFY(finishes(reply.get()));
            const Outcome outcome = outcomeOf(reply.get());
            QVERIFY2(!outcome.endedByProxyAnswer, qPrintable(reply->errorString()));
            QCOMPARE(outcome.error, https ? told.error : QNetworkReply::NoError);
            QCOMPARE(outcome.body, https ? told.body : kText);
        }
        QCOMPARE(proxy.authorities().count(checked), 1);
    }
};

MW_TEST_MAIN(tst_VNetworkAccessManager)
#include "tst_vnetworkaccessmanager.moc"
