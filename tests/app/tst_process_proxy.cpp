#include "ProgramRun.h"

#include <MwTestServer.h>
#include <MwTestSupport.h>

#include <QtTest>

// The program's proxy as a process: the camera registration look-up made
// while the camera scan of the start adds a card (before any module is
// made) goes through the user's proxy, with its credentials, or through the
// system's when the user set none. The proxy is a loopback fake that
// records the requests in the form a proxy receives them (the whole address
// as the target) and answers them itself: the look-up names a host that
// does not exist, so only a request through the proxy is ever answered.
class TestProcessProxy : public QObject
{
    Q_OBJECT

    MwTest::TestServer mProxy;

    static QString program() { return qEnvironmentVariable("MW_PROGRAM"); }

    // A camera card on a fake volume below the account.
    static QString makeCard(const ProgramAccount& account)
    {
        const QString card = account.path(QStringLiteral("volumes/CAM"));
        QDir().mkpath(card);
        QFile volume(card + QStringLiteral("/volume.ini"));
        QFile settings(card + QStringLiteral("/FW_RTC.txt"));
        if (!volume.open(QIODevice::WriteOnly) || !settings.open(QIODevice::WriteOnly))
            return QString();
        volume.write("label=CAM\nvid=0D64\npid=1900\n");
        settings.write("FW version:1900 V3.00\r\nCAMERA NAME:Alpha\r\nCUID:7317\r\n");
        return account.path(QStringLiteral("volumes"));
    }

    // The requests the proxy was given for the registration look-up.
    QList<MwTest::RecordedRequest> lookUps() const
    {
        QList<MwTest::RecordedRequest> found;
        for (const MwTest::RecordedRequest& request : mProxy.requests()) {
            if (request.target == "http://camera-registry.invalid/exists/7317.json")
                found << request;
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(program()).isExecutable(), "MW_PROGRAM is not set");
        QVERIFY(mProxy.start());
    }

    void init()
    {
        mProxy.clearRequests();
        mProxy.clearRoutes();
    }

    void registrationLookUpGoesThroughTheProxy_data()
    {
        QTest::addColumn<QByteArray>("settings");  // the proxy lines of the shared settings
        QTest::addColumn<bool>("systemProxy");     // http_proxy names the fake
        QTest::addColumn<bool>("otherSystemProxy"); // http_proxy names a closed port
        QTest::addColumn<QByteArray>("authorization"); // what the fake asks for, empty: nothing
        QTest::newRow("the user's") << QByteArray("proxy_on=yes\nproxy_host=127.0.0.1\nproxy_port=%1\n") << false
                                    << false << QByteArray();
        QTest::newRow("the user's, with credentials")
            << QByteArray("proxy_on=True\nproxy_host=127.0.0.1\nproxy_port=%1\nproxy_username=ann\n"
                          "proxy_password=pw-5521\n")
            << false << false << "Basic " + QByteArray("ann:pw-5521").toBase64();
        QTest::newRow("the user's over the system's")
            << QByteArray("proxy_on=yes\nproxy_host=127.0.0.1\nproxy_port=%1\n") << false << true << QByteArray();
        QTest::newRow("the system's when the user set none") << QByteArray("proxy_on=no\nproxy_host=127.0.0.1\n")
                                                             << true << false << QByteArray();
    }

    void registrationLookUpGoesThroughTheProxy()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, systemProxy);
        QFETCH(bool, otherSystemProxy);
        QFETCH(QByteArray, authorization);
        const QByteArray found = "{\"message\":\"yes\"}";
        mProxy.setDefaultRoute(MwTest::HttpRoute::handledBy([authorization](const MwTest::RecordedRequest& request) {
            if (!authorization.isEmpty() && request.header("Proxy-Authorization") != authorization) {
                return MwTest::HttpRoute::proxyRefusal();
            }
            return MwTest::HttpRoute::text(200, "{\"message\":\"no\"}", "application/json");
        }));

        ProgramAccount account;
        QVERIFY(account.isValid());
        QVERIFY(account.writeSharedSettings(
            "CuidExistsUrl=\"http://camera-registry.invalid/exists/%1.json\"\n"
            + QString::fromLatin1(settings).arg(mProxy.port()).toLatin1()));
        const QString volumes = makeCard(account);
        QVERIFY(!volumes.isEmpty());

        QProcessEnvironment env = account.environment();
        env.insert(QStringLiteral("MIRROWSCAPE_FAKE_VOLUMES"), volumes);
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                                 "no_proxy", "NO_PROXY"})
            env.remove(QString::fromLatin1(name));
        if (systemProxy || otherSystemProxy) {
            const quint16 port = systemProxy ? mProxy.port() : MwTest::closedLoopbackPort();
            env.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:%1").arg(port));
        }
        QProcess process;
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), QStringList());
        QVERIFY(process.waitForStarted(10000));

        // The look-up reaches the proxy (as the whole address), with the
        // credentials once the proxy asks for them; then the run has shown
        // what it had to.
        QElapsedTimer timer;
        timer.start();
        auto answered = [&]() {
            for (const MwTest::RecordedRequest& request : lookUps()) {
                if (authorization.isEmpty() || request.header("Proxy-Authorization") == authorization)
                    return true;
            }
            return false;
        };
        while (!answered() && timer.elapsed() < 30000 && process.state() == QProcess::Running)
            mProxy.waitForRequests(mProxy.requestCount() + 1, 500);
        const bool reached = answered();
        process.kill();
        process.waitForFinished(10000);
        const QByteArray output = process.readAll();
        QVERIFY2(reached, output.right(4000).constData());
        const MwTest::RecordedRequest lookUp = lookUps().last();
        QCOMPARE(lookUp.method, QByteArray("GET"));
        QCOMPARE(lookUp.header("Host"), QByteArray("camera-registry.invalid"));
        QCOMPARE(lookUp.header("Accept-Encoding"), QByteArray("identity"));
        // Not a word of the password in what the program wrote.
        QVERIFY(!output.contains("pw-5521"));
    }
};

MW_TEST_MAIN(TestProcessProxy)

#include "tst_process_proxy.moc"
