/*
 * Tests VNetworkUtils against one local HTTP test server that initTestCase starts once, with
 * routes for a plain answer, an empty body, a redirect, error statuses, silence, an early close,
 * large plain and chunked bodies, and compressed bodies that inflate to 2 GiB. Before every test
 * function, init writes a fresh INI file that forces the network-connected override and a 1 s
 * server time-out, then re-initialises VAppSettings from it. The tests cover error texts, parsing
 * of "OK" replies, URL availability codes with the requests the server records, the offline case,
 * use from a worker thread, the time-out fallback, TLS certificate failure, and downloads whose
 * memory growth is bounded.
 */
#include "MwPeakGrowth.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAppSettings.h"
#include "VNetworkUtils.h"

#include <QElapsedTimer>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QThread>

using MwTest::HttpRoute;

class tst_VNetworkUtils : public QObject
{
    Q_OBJECT

private:
    // Application values for the run: the interface test forced as asked and
    // a short server time-out.
    void useSettings(const QString& connected)
    {
        // The file name carries the override value, so "true", "false" and the empty value write
        // to different files (the empty one is "settings-.ini").
        const QString path = mDir.filePath(QStringLiteral("settings-%1.ini").arg(connected));
        QFile file(path);
        // Truncate drops anything a call with the same value wrote earlier, so only the two keys
        // below are read.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nServerResponseTimeout=1\n");
        // With an empty string the key is written with no value, which is what
        // interfaceTestWithoutOverride uses to leave the interface rule in charge.
        file.write("NetworkConnectedOverride=" + connected.toLatin1() + "\n");
        file.close();
        // Reset first, then initialise from the new path; init calls this before each test, so
        // every test reads freshly written values and a test that switches the override affects
        // only itself.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }

    // Holds every settings file written during the run and removes them when the test object is
    // destroyed.
    QTemporaryDir mDir;
    // One server is shared by all tests; routes are set once, and tests call clearRequests before
    // counting what arrives.
    MwTest::TestServer mServer;

private slots:
    void initTestCase()
    {
        // Set before any request is made, because the User-Agent checks expect this version.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.6.2.1043"));
        QVERIFY(mDir.isValid());
        // The server must be listening before the routes are added and before url() is used,
        // because every URL carries its port.
        QVERIFY(mServer.start());
        mServer.setRoute("/ok", HttpRoute::text(200, "fine"));
        mServer.setRoute("/empty", HttpRoute::text(200, QByteArray()));
        // The redirect target is an absolute URL on this same server, so following it would reach
        // "/ok".
        mServer.setRoute("/moved", HttpRoute::redirect(301, mServer.url("/ok").toLatin1()));
        mServer.setRoute("/missing", HttpRoute::text(404, "no such page"));
        mServer.setRoute("/busy", HttpRoute::text(503, "try later"));
        mServer.setRoute("/silent", HttpRoute::silent());
        mServer.setRoute("/cut", HttpRoute::closeEarly());
        // Answers of many of the network layer's read buffers.
        mServer.setRoute("/large", HttpRoute::text(200, largeBody()));
        // The same 1.5 MB body is sent with chunked framing and, on the next route, behind a 404
        // status, so both framing paths and an error with a large body are covered.
        mServer.setRoute("/large-chunked", HttpRoute::chunked(200, largeBody()));
        mServer.setRoute("/large-missing", HttpRoute::chunked(404, largeBody()));
        // A couple of MB that inflate to 2 GiB.
        const qint64 twoGiB = 2048LL * 1024 * 1024;
        // The inflating routes send a small compressed body; the "-chunked" and "-missing" routes
        // also pass true, combining compression with chunked framing and with a 404 status.
        mServer.setRoute("/gzip", HttpRoute::inflating(200, twoGiB, MwTest::Coding::Gzip));
        mServer.setRoute("/deflate-chunked", HttpRoute::inflating(200, twoGiB, MwTest::Coding::Deflate, true));
        mServer.setRoute("/gzip-missing", HttpRoute::inflating(404, twoGiB, MwTest::Coding::Gzip, true));
    }

    // 1.5 MB, with marks that show a lost or misplaced piece.
    static QByteArray largeBody()
    {
        // 1,500,000 bytes of 'a'; the loop below overwrites every 997th byte, which gives 1505
        // marks.
        QByteArray body(1500 * 1000, 'a');
        // The mark at offset i is 'b' + i % 23: offset 0 gets 'b', 997 gets 'j' (997 % 23 = 8),
        // and 1994 gets 'r' (1994 % 23 = 16). A dropped or shifted block therefore moves a letter
        // away from where the expected body has it.
        for (int i = 0; i < body.size(); i += 997)
            body[i] = char('b' + i % 23);
        return body;
    }

    // Runs before every test function, so each test starts with the override on and the 1 s
    // time-out.
    void init() { useSettings(QStringLiteral("true")); }

    void networkErrorString_data()
    {
        // The codes are QNetworkReply::NetworkError values; 100 and 200 are not members of that
        // enum, and for them the expected text is empty.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "OK";
        QTest::newRow("refused") << 1 << "connection refused";
        QTest::newRow("timeout") << 4 << "connection timed out";
        QTest::newRow("unknown network") << 99 << "unknown network error";
        QTest::newRow("proxy auth") << 105 << "proxy requires authentication";
        QTest::newRow("not found") << 203 << "content not found";
        QTest::newRow("protocol") << 399 << "protocol error";
        QTest::newRow("gap 100") << 100 << "";
        QTest::newRow("gap 200") << 200 << "";
    }

    void networkErrorString()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        // The int is cast to the enum even for the gap values, so the mapping has to cope with
        // numbers it does not name.
        QCOMPARE(VNetworkUtils::networkErrorString(static_cast<QNetworkReply::NetworkError>(code)), text);
    }

    void isOkReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << QByteArray("OK") << true;
        // Surrounding whitespace, including CR LF, is ignored and so is case.
        QTest::newRow("any case, spaced") << QByteArray(" ok\r\n") << true;
        // The explicit length of 10 keeps the bytes after the NUL, so this row checks that the
        // text stops at the NUL rather than at the end of the array.
        QTest::newRow("NUL ends the text") << QByteArray("OK\0garbage", 10) << true;
        // Only "OK" on its own counts; any further word makes the reply not OK.
        QTest::newRow("more words") << QByteArray("OK then") << false;
        QTest::newRow("error text") << QByteArray("ERROR") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }

    void isOkReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QCOMPARE(VNetworkUtils::isOkReply(body), ok);
    }

    void checkUrlAvailability_data()
    {
        QTest::addColumn<QString>("url"); // a path on the test server, or a whole URL
        QTest::addColumn<int>("expected");
        // Tells whether any request should reach the test server, which the test then checks
        // through the server's request count.
        QTest::addColumn<bool>("reachesServer");
        // Expected codes as the rows group them: 0 for 200, for 301 and for the large and
        // compressed answers; 6 for error statuses, a cut connection, sftp and (in
        // certificateErrorsFail) a TLS failure; 3 for silence past the time-out; 5 for URLs
        // rejected before any request is sent.
        QTest::newRow("200") << "/ok" << 0 << true;
        QTest::newRow("301 not followed") << "/moved" << 0 << true;
        QTest::newRow("404") << "/missing" << 6 << true;
        QTest::newRow("503") << "/busy" << 6 << true;
        QTest::newRow("silence") << "/silent" << 3 << true;
        QTest::newRow("closed without answer") << "/cut" << 6 << true;
        QTest::newRow("large") << "/large" << 0 << true;
        QTest::newRow("large, chunked") << "/large-chunked" << 0 << true;
        QTest::newRow("404 with a large body") << "/large-missing" << 6 << true;
        // An answer refused for its encoding still tells its status.
        QTest::newRow("gzip") << "/gzip" << 0 << true;
        QTest::newRow("deflate, chunked") << "/deflate-chunked" << 0 << true;
        QTest::newRow("404, gzip") << "/gzip-missing" << 6 << true;
        QTest::newRow("scheme in capitals") << "HTTP://127.0.0.1:%1/ok" << 0 << true;
        // sftp gets past the scheme check and so returns 6, not 5, yet no HTTP request ever
        // reaches the server.
        QTest::newRow("sftp passes the scheme test") << "sftp://127.0.0.1:%1/x" << 6 << false;
        QTest::newRow("file") << "file:///etc/hostname" << 5 << false;
        QTest::newRow("mailto") << "mailto:someone@example.org" << 5 << false;
        QTest::newRow("no scheme") << "127.0.0.1/ok" << 5 << false;
        QTest::newRow("empty") << "" << 5 << false;
        // The space in the host and the port above 65535 both make this URL invalid, so it is
        // rejected like a URL without a scheme.
        QTest::newRow("invalid") << "http://exa mple.org:99999/" << 5 << false;
    }

    void checkUrlAvailability()
    {
        QFETCH(QString, url);
        QFETCH(int, expected);
        QFETCH(bool, reachesServer);
        // A row that starts with '/' becomes a full URL on the server, a row containing %1 gets
        // the server's port, and every other row is used as written.
        if (url.startsWith(QLatin1Char('/')))
            url = mServer.url(url);
        else if (url.contains(QLatin1String("%1")))
            url = url.arg(mServer.port());
        // Clearing first makes the count below reflect only this call.
        mServer.clearRequests();

        VNetworkUtils utils;
        // The 400 ms time-out is what the silent route runs into and produces 3.
        QCOMPARE(utils.checkUrlAvailability(url, 400), expected);
        // The network layer retries a GET once when the connection closes
        // without an answer.
        if (reachesServer)
            QVERIFY(mServer.requestCount() >= 1);
        else
            QCOMPARE(mServer.requestCount(), 0);
        if (reachesServer) {
            const MwTest::RecordedRequest request = mServer.lastRequest();
            QCOMPARE(request.method, QByteArray("GET"));
            // The User-Agent is a fixed prefix joined to the application version set in
            // initTestCase.
            QCOMPARE(request.header("User-Agent"), QByteArray("Mirrowscape-3.6.2.1043"));
        }
    }

    // The empty and file rows give 5 when the network is connected but 4 here, so the network test
    // has to be decided before the URL is checked.
    void withoutNetworkEveryUrlGivesFour_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("server") << "/ok";
        QTest::newRow("empty") << "";
        QTest::newRow("file") << "file:///x";
    }

    void withoutNetworkEveryUrlGivesFour()
    {
        QFETCH(QString, url);
        // Overrides the "true" that init wrote, for this test only.
        useSettings(QStringLiteral("false"));
        QVERIFY(!VNetworkUtils::isConnectedToNetwork());
        mServer.clearRequests();
        VNetworkUtils utils;
        QCOMPARE(utils.checkUrlAvailability(url.startsWith(QLatin1Char('/')) ? mServer.url(url) : url, 400), 4);
        QCOMPARE(mServer.requestCount(), 0);
        // isUrlAvailable follows the same rule, so even the server's good route counts as
        // unavailable while offline.
        QVERIFY(!VNetworkUtils::isUrlAvailable(mServer.url("/ok"), 400));
    }

    void interfaceTestWithoutOverride()
    {
        // Without the override the answer is the interface rule; here only
        // its agreement with the system's own list can be checked.
        useSettings(QString());
        // Expected to be true when at least one interface is up, is not loopback and has an
        // address entry.
        bool expected = false;
        for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
            if (iface.flags().testFlag(QNetworkInterface::IsUp) && !iface.flags().testFlag(QNetworkInterface::IsLoopBack)
                && !iface.addressEntries().isEmpty())
                expected = true;
        }
        QCOMPARE(VNetworkUtils::isConnectedToNetwork(), expected);
    }

    void checkFromWorkerThread()
    {
        // The results are captured by reference and read only after wait() has confirmed that the
        // thread finished.
        int good = -1;
        int silent = -1;
        bool available = false;
        // QThread::create runs the lambda in run() without starting an event loop, so the calls
        // below must work without one; the VNetworkUtils object is also created inside the worker.
        QThread* worker = QThread::create([&]() {
            VNetworkUtils utils;
            good = utils.checkUrlAvailability(mServer.url("/ok"), 2000);
            silent = utils.checkUrlAvailability(mServer.url("/silent"), 300);
            // "/moved" counts as available, so a 301 answer is enough and the redirect does not
            // have to be followed.
            available = VNetworkUtils::isUrlAvailable(mServer.url("/moved"), 2000);
        });
        worker->start();
        // Bounds the whole worker at 10 s; the worker object is deleted only after it has
        // finished.
        QVERIFY(worker->wait(10000));
        delete worker;
        QCOMPARE(good, 0);
        QCOMPARE(silent, 3);
        QVERIFY(available);
    }

    void timeoutBelowOneUsesTheSetting_data()
    {
        QTest::addColumn<int>("timeout");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
    }

    void timeoutBelowOneUsesTheSetting()
    {
        // "ServerResponseTimeout" is 1 s here; 500 ms would end much sooner.
        QFETCH(int, timeout);
        QElapsedTimer clock;
        clock.start();
        // Both 0 and -1 fall back to the setting, so the call waits about 1 s; 900 ms leaves a
        // margin for timer granularity, and 5000 ms shows the call does not hang.
        QVERIFY(!VNetworkUtils::isUrlAvailable(mServer.url("/silent"), timeout));
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(clock.elapsed() < 5000);
    }

    void certificateErrorsFail()
    {
        QByteArray certificate;
        QByteArray key;
        // The certificate comes from the external openssl program, so the test is skipped where
        // that program is missing.
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer server;
        QVERIFY(server.startTls(certificate, key));
        server.setRoute("/ok", HttpRoute::text(200, "fine"));
        VNetworkUtils utils;
        QByteArray data("previous");
        // A failed download must leave the caller's buffer exactly as it was.
        QVERIFY(!utils.downloadFile(server.httpsUrl("/ok"), data));
        QCOMPARE(data, QByteArray("previous"));
        QCOMPARE(utils.checkUrlAvailability(server.httpsUrl("/ok"), 3000), 6);
        // The handshake fails before any HTTP request is read, so the server records none.
        QCOMPARE(server.requestCount(), 0);
    }

    void downloadFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("data");
        // Every failure row expects the caller's "previous" buffer to be unchanged, and both large
        // bodies must come back byte for byte, marks included.
        QTest::newRow("200") << "/ok" << true << QByteArray("fine");
        QTest::newRow("200 empty") << "/empty" << true << QByteArray();
        QTest::newRow("404 keeps data") << "/missing" << false << QByteArray("previous");
        QTest::newRow("silence keeps data") << "/silent" << false << QByteArray("previous");
        QTest::newRow("cut keeps data") << "/cut" << false << QByteArray("previous");
        QTest::newRow("large") << "/large" << true << largeBody();
        QTest::newRow("large, chunked") << "/large-chunked" << true << largeBody();
        // Compressed answers are refused even with a 200 status, because the request asks for
        // identity encoding.
        QTest::newRow("gzip keeps data") << "/gzip" << false << QByteArray("previous");
        QTest::newRow("deflate in chunks keeps data") << "/deflate-chunked" << false << QByteArray("previous");
    }

    void downloadFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, ok);
        QFETCH(QByteArray, data);
        QByteArray received("previous");
        VNetworkUtils utils;
        // Measures peak memory growth from this point on; the bound below shows that the 2
        // GiB-inflating routes are refused without being inflated into memory.
        const MwTest::PeakGrowth growth;
        QCOMPARE(utils.downloadFile(mServer.url(path), received), ok);
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
        QCOMPARE(received, data);
        QCOMPARE(mServer.lastRequest().header("User-Agent"), QByteArray("Mirrowscape-3.6.2.1043"));
        // The request asks for identity encoding, yet the server sends compressed bodies anyway,
        // which is why those rows expect a refusal.
        QCOMPARE(mServer.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
    }
};

MW_TEST_MAIN(tst_VNetworkUtils)
#include "tst_vnetworkutils.moc"
