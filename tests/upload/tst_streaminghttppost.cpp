// The streamed upload request over TLS and plain TCP against loopback
// servers: memory and progress of a large body to a site that takes it at
// the test's pace, a chunk PUT to a slow https storage, answers without a
// body on a connection that stays open, the user's proxy after the
// start-up's updaters, and an https site through a proxy's tunnel.

#include "FakeUploadEngine.h"
#include "MwEndlessAnswerProxy.h"
#include "MwLogCapture.h"
#include "MwForwardingProxy.h"
#include "MwPeakGrowth.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "ProxyTunnelCheck.h"
#include "StreamingHttpPost.h"
#include "TransferGauge.h"
#include "UploadConfig.h"
#include "UploadModule.h"
#include "UploadTask.h"
#include "UploadTaskList.h"

#include <MirrowscapeApplication.h>
#include <Startup.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VNetworkUtils.h>
#include <VMovie.h>
#include <VUpdaterList.h>

#include <QBuffer>
#include <QDir>
#include <QMutex>
#include <QFile>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

using namespace UploadTest;

namespace
{
// Every SO_LINGER option the process sets: on which descriptor, whether it
// was open then, and the local port of the socket it named.
struct LingerCall
{
    int descriptor = -1;
    bool open = false;
    quint16 localPort = 0;
};
QMutex sLingerMutex;
QList<LingerCall> sLingerCalls;

QList<LingerCall> lingerCalls()
{
    QMutexLocker lock(&sLingerMutex);
    return sLingerCalls;
}
} // namespace

// Stands in for the system's setsockopt for the whole process (Qt's calls
// included), records every linger option set, and passes the call on.
extern "C" int setsockopt(int descriptor, int level, int name, const void* value, socklen_t length)
{
    using Real = int (*)(int, int, int, const void*, socklen_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "setsockopt"));
    if (level == SOL_SOCKET && name == SO_LINGER) {
        LingerCall call;
        call.descriptor = descriptor;
        call.open = ::fcntl(descriptor, F_GETFD) != -1;
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (call.open && ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0
            && address.sin_family == AF_INET)
            call.localPort = ntohs(address.sin_port);
        QMutexLocker lock(&sLingerMutex);
        sLingerCalls.append(call);
    }
    return real(descriptor, level, name, value, length);
}


namespace
{
const qint64 kMiB = 1024 * 1024;

// A body of zeros of any size, without memory behind it.
class ZeroDevice : public QIODevice
{
public:
    explicit ZeroDevice(qint64 size) : mSize(size) {}
    qint64 size() const override { return mSize; }
    bool isSequential() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, mSize - pos());
        if (n <= 0)
            return 0;
        std::memset(data, 0, static_cast<size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 mSize;
};

// A field of /proc/self/status in bytes ("VmRSS:", "VmHWM:"); -1 when it
// cannot be read.
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Starts the process's peak resident size over from now (VmHWM).
void resetPeakResidentSize()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// An HTTP proxy that only tunnels: it answers a CONNECT with 200 and then
// relays the bytes both ways to a loopback port, whatever host was named.
class TunnelProxy : public QObject
{
public:
    explicit TunnelProxy(quint16 targetPort) : mTargetPort(targetPort)
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = mServer.nextPendingConnection())
                relay(client);
        });
    }
    bool listen() { return mServer.listen(QHostAddress::LocalHost); }
    quint16 port() const { return mServer.serverPort(); }
    QByteArray connectHead; // the CONNECT request as it came

private:
    void relay(QTcpSocket* client)
    {
        auto* target = new QTcpSocket(client);
        auto* head = new QByteArray;
        connect(client, &QObject::destroyed, [head] { delete head; });
        connect(client, &QTcpSocket::readyRead, client, [this, client, target, head] {
            if (target->state() == QAbstractSocket::ConnectedState && head->isEmpty()) {
                target->write(client->readAll());
                return;
            }
            *head += client->readAll();
            const int end = head->indexOf("\r\n\r\n");
            if (end < 0 || target->state() != QAbstractSocket::UnconnectedState)
                return;
            connectHead = head->left(end + 4);
            connect(target, &QTcpSocket::connected, client, [client, target, head, end] {
                client->write("HTTP/1.1 200 Connection established\r\n\r\n");
                target->write(head->mid(end + 4));
                head->clear();
                if (client->bytesAvailable() > 0)
                    target->write(client->readAll());
            });
            target->connectToHost(QHostAddress::LocalHost, mTargetPort);
        });
        connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
        connect(target, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, client, [client, target] {
            target->disconnectFromHost();
            client->deleteLater();
        });
    }

    QTcpServer mServer;
    quint16 mTargetPort;
};

// A peer that takes connections and records the port of each client, then,
// by its mode: closes once the first bytes came (a TLS site that closes in
// the handshake), closes once a request head came (a proxy that closes
// before it answers CONNECT), or reads without answering.
class ClosingPeer : public QObject
{
public:
    enum Mode { CloseOnFirstBytes, CloseAfterHead, Hold };
    explicit ClosingPeer(Mode mode) : mMode(mode)
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = mServer.nextPendingConnection()) {
                clientPorts << client->peerPort();
                auto* head = new QByteArray;
                connect(client, &QObject::destroyed, [head] { delete head; });
                connect(client, &QTcpSocket::readyRead, client, [this, client, head] {
                    *head += client->readAll();
                    bytesRead += head->size();
                    if (mMode == Hold) {
                        head->clear();
                        return;
                    }
                    if (mMode == CloseAfterHead && !head->contains("\r\n\r\n"))
                        return;
                    client->disconnectFromHost();
                });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return mServer.listen(QHostAddress::LocalHost); }
    quint16 port() const { return mServer.serverPort(); }
    QList<quint16> clientPorts;
    qint64 bytesRead = 0;

private:
    Mode mMode;
    QTcpServer mServer;
};

// A SOCKS5 proxy that grants every connection and then takes what comes,
// without answering it: the request's bytes end with it.
class SocksSink : public QObject
{
public:
    SocksSink()
    {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = mServer.nextPendingConnection()) {
                auto* state = new QByteArray;
                auto* stage = new int(0); // 0 greeting, 1 request, 2 granted
                connect(client, &QObject::destroyed, [state, stage] {
                    delete state;
                    delete stage;
                });
                connect(client, &QTcpSocket::readyRead, client, [this, client, state, stage] {
                    *state += client->readAll();
                    if (*stage == 0) {
                        // Version, count of methods, the methods: no login.
                        if (state->size() < 2 || state->size() < 2 + quint8(state->at(1)))
                            return;
                        state->remove(0, 2 + quint8(state->at(1)));
                        client->write(QByteArray::fromHex("0500"));
                        *stage = 1;
                    }
                    if (*stage == 1) {
                        // Version, command, 0, address type, address, port.
                        if (state->size() < 5)
                            return;
                        const char type = state->at(3);
                        const int address = type == 1 ? 4 : type == 4 ? 16 : 1 + quint8(state->at(4));
                        if (state->size() < 4 + address + 2)
                            return;
                        state->remove(0, 4 + address + 2);
                        client->write(QByteArray::fromHex("05000001000000000000"));
                        *stage = 2;
                    }
                    bytesRead += state->size();
                    state->clear();
                });
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    bool listen() { return mServer.listen(QHostAddress::LocalHost); }
    quint16 port() const { return mServer.serverPort(); }
    qint64 bytesRead = 0;

private:
    QTcpServer mServer;
};

// Read anew by the settings layer, also when rewritten at once with the
// same size.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    return MwTest::rewriteFile(path, bytes);
}
} // namespace

class TestStreamingHttpPost : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    MwTest::TestServer mPlain;
    MwTest::TestServer mTls;
    std::unique_ptr<FakeUploadEngine> mEngine;
    VModuleManager mManager;
    std::unique_ptr<UploadModule> mProxyModule;

    MwTest::TestServer& server(bool tls) { return tls ? mTls : mPlain; }
    QUrl url(bool tls, const QString& path) { return QUrl(tls ? mTls.httpsUrl(path) : mPlain.url(path)); }

    // Starts the site over TLS as "storage.example", its certificate
    // trusted by the process; *trusted gets the configuration to put back.
    static bool startTrustedTlsSite(MwTest::TestServer& site, QSslConfiguration* trusted)
    {
        QByteArray certificate;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key, QStringLiteral("storage.example"))
            || !site.startTls(certificate, key))
            return false;
        *trusted = QSslConfiguration::defaultConfiguration();
        QSslConfiguration ssl = *trusted;
        ssl.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(ssl);
        return true;
    }

    // A TLS site named "storage.example", reached through a relaying HTTP
    // proxy's tunnel: the process's proxy and trusted certificate while it
    // lives.
    struct RelayingTunnel
    {
        RelayingTunnel()
        {
            if (!startTrustedTlsSite(site, &trusted))
                return;
            proxy.setRelaying(true);
            proxy.setTunnelTarget(site.port());
            if (!proxy.listen())
                return;
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
            ok = true;
        }
        ~RelayingTunnel()
        {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            if (!trusted.isNull())
                QSslConfiguration::setDefaultConfiguration(trusted);
        }
        QUrl url(const QString& path) const
        {
            return QUrl(QStringLiteral("https://storage.example:%1%2").arg(site.port()).arg(path));
        }
        MwTest::TestServer site;
        MwTest::ForwardingProxy proxy;
        QSslConfiguration trusted;
        bool ok = false;
    };

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QByteArray certificate;
        QByteArray key;
        QVERIFY(MwTest::makeSelfSignedCertificate(&certificate, &key));
        QVERIFY(mPlain.start(600000));
        QVERIFY(mTls.startTls(certificate, key, 600000));
        // The test's certificate is trusted like a site's.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(ssl);

        // The upload engine answers on the plain server; its storage is the
        // TLS one, named by each test's signed address.
        mEngine.reset(new FakeUploadEngine(&mPlain));
        mPlain.setRoute(QStringLiteral("/"), MwTest::HttpRoute::text(200, "home"));
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        QVERIFY(writeFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                          "[General]\nEngineHostname=127.0.0.1\nServerPort=" + QByteArray::number(mPlain.port())
                              + "\nEngineUseSSL=false\nTravlenHomePageUrl=\"" + mPlain.url(QStringLiteral("/")).toUtf8()
                              + "\"\nTravlenComResponseTimeout=2\nWebConnectAssetsUrl=" + mPlain.baseUrl().toUtf8()
                              + "/assets\nWebConnectStoriesUrl=" + mPlain.baseUrl().toUtf8() + "/stories\n"));
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        VModalResponder::setResponder([](const VModalResponder::Request&) { return 0; });
    }

    void cleanupTestCase()
    {
        VModalResponder::clearResponder();
        mProxyModule.reset();
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    // --- a large body to a site that takes it at the test's pace ---

    void progressFollowsWhatTheSiteTook_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("tunnel");
        QTest::newRow("https") << true << false;
        QTest::newRow("http") << false << false;
        // Qt's proxy support speaks to the proxy through a socket of its
        // own, which takes whatever the socket above it is given.
        QTest::newRow("https through a relaying proxy's tunnel") << true << true;
    }

    // The site stops reading at several points and reads on when the test
    // lets it: at every report the progress is within 2 MB of what the site
    // took, at each stop it comes up to it, and the process keeps a few MB
    // of the 300 MB body at most.
    void progressFollowsWhatTheSiteTook()
    {
        QFETCH(bool, tls);
        QFETCH(bool, tunnel);
        std::unique_ptr<RelayingTunnel> road;
        if (tunnel) {
            road.reset(new RelayingTunnel);
            QVERIFY(road->ok);
        }
        MwTest::TestServer& site = tunnel ? road->site : server(tls);
        const QUrl address = tunnel ? road->url(QStringLiteral("/upload")) : url(tls, QStringLiteral("/upload"));
        const qint64 total = 300 * kMiB;
        const QList<qint64> stops{8 * kMiB, 100 * kMiB, 220 * kMiB};
        site.setRoute("POST", QStringLiteral("/upload"), MwTest::HttpRoute::stopReadingAfterBytes(stops.first(), false));
        const qint64 takenBefore = site.streamedBodyBytes();
        const int recordedBefore = site.requestCount();

        ZeroDevice body(total);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        // What the upload task reads to tell whether the whole movie has left.
        auto gauge = std::make_shared<TransferGauge>();
        post.setGauge(gauge);
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        qint64 reported = -1;
        qint64 reports = 0;
        qint64 widestGap = 0;
        qint64 peakRss = 0;
        bool backwards = false;
        connect(&post, &StreamingHttpPost::uploadProgress, this, [&](qint64 sent, qint64 size) {
            const qint64 taken = site.streamedBodyBytes() - takenBefore;
            widestGap = qMax(widestGap, sent - taken);
            backwards = backwards || sent < reported || size != total;
            reported = sent;
            ++reports;
            peakRss = qMax(peakRss, statusBytes("VmRSS:"));
        });
        const qint64 rssBefore = statusBytes("VmRSS:");
        resetPeakResidentSize();
        post.start(address, {{"Content-Length", QByteArray::number(total)}, {"Content-Type", "video/mp4"}}, &body);

        for (int i = 0; i < stops.size(); ++i) {
            const qint64 stop = stops.at(i);
            // The site has stopped there, and the progress has come up to it.
            QTRY_VERIFY_WITH_TIMEOUT(site.requestCount() > recordedBefore + i, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(reported >= stop - 256 * 1024, 60000);
            QVERIFY2(reported <= stop + 2 * kMiB, qPrintable(QStringLiteral("%1 reported, %2 taken")
                                                                  .arg(reported)
                                                                  .arg(site.streamedBodyBytes() - takenBefore)));
            QVERIFY(post.isRunning());
            QVERIFY2(gauge->left() <= stop + 2 * kMiB && !gauge->hasWholeBodyLeft(),
                     qPrintable(QStringLiteral("%1 counted as left, %2 taken")
                                    .arg(gauge->left())
                                    .arg(site.streamedBodyBytes() - takenBefore)));
            site.setRoute("POST", QStringLiteral("/upload"),
                          i + 1 < stops.size() ? MwTest::HttpRoute::stopReadingAfterBytes(stops.at(i + 1), false)
                                               : MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::text(200, "stored")));
            site.resumeReading();
        }
        QVERIFY(finished.wait(60000));
        QCOMPARE(post.error(), QNetworkReply::NoError);
        QCOMPARE(post.statusCode(), 200);
        QCOMPARE(post.readAll(), QByteArray("stored"));
        QCOMPARE(site.streamedBodyBytes() - takenBefore, total);
        QCOMPARE(reported, total);
        QVERIFY(!backwards);
        QVERIFY(reports > 10);
        QVERIFY2(widestGap <= 2 * kMiB, qPrintable(QStringLiteral("progress %1 bytes ahead").arg(widestGap)));
        const qint64 peak = qMax(peakRss, statusBytes("VmHWM:"));
        qInfo("resident size %lld kB before, at most %lld kB during the upload (+%lld kB); progress at most "
              "%lld kB ahead of the site",
              rssBefore / 1024, peak / 1024, (peak - rssBefore) / 1024, widestGap / 1024);
#ifndef __SANITIZE_ADDRESS__
        // (AddressSanitizer keeps up to 256 MB of freed blocks aside, so
        // there the resident size follows the 300 MB that passed through,
        // not what the upload keeps.)
        QVERIFY2(peak - rssBefore < 16 * kMiB,
                 qPrintable(QStringLiteral("the process grew by %1 kB").arg((peak - rssBefore) / 1024)));
#endif
    }

    // Through a relaying proxy's tunnel, a caller that aborts from its
    // progress slot (a pause, a cancel), at the first bytes or later: the
    // request ends as canceled, and the connection to the proxy beneath the
    // socket, whose signal may carry that progress, is not used once gone.
    void anAbortFromTheProgressThroughAProxysTunnelEnds_data()
    {
        QTest::addColumn<qint64>("mark");
        QTest::newRow("at the first bytes") << qint64(0);
        QTest::newRow("past 1 MB") << qint64(kMiB);
        QTest::newRow("past 5 MB") << qint64(5 * kMiB);
    }

    void anAbortFromTheProgressThroughAProxysTunnelEnds()
    {
        QFETCH(qint64, mark);
        RelayingTunnel road;
        QVERIFY(road.ok);
        road.site.setRoute("POST", QStringLiteral("/upload"),
                           MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::text(200, "stored")));
        ZeroDevice body(64 * kMiB);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        int aborts = 0;
        connect(&post, &StreamingHttpPost::uploadProgress, this, [&](qint64 sent, qint64) {
            if (sent > mark && post.isRunning()) {
                ++aborts;
                post.abort();
            }
        });
        post.start(road.url(QStringLiteral("/upload")), {{"Content-Length", QByteArray::number(body.size())}}, &body);
        QVERIFY(finished.wait(60000));
        QCOMPARE(aborts, 1);
        QCOMPARE(post.error(), QNetworkReply::OperationCanceledError);
        QCOMPARE(finished.size(), 1);
    }

    // --- the chunk PUT of the own service ---

    // A storage that reads a 1 MB chunk at about 512 KB/s, with a stall
    // bound of 1 s: the PUT reports what the storage acknowledged as it goes,
    // so no stall is seen and the upload ends uploaded.
    void slowHttpsStorageEndsUploaded()
    {
        UploadConfig c;
        c.serverResponseTimeoutMs = 1000;
        c.chunkUploadTimeoutMs = 60000;
        c.createNodeRetryCount = 1;
        c.chunkRetryCount = 1;
        for (int i = 0; i < UploadConfig::kChunkSizeCount; ++i)
            c.chunkSizes[i] = kMiB;
        mTls.setRoute("PUT", QStringLiteral("/bucket/slow"),
                      MwTest::HttpRoute::readingSlowly(MwTest::HttpRoute::text(200, QByteArray()), 1024));
        mEngine->enqueueFor("getChunkUploadUrl", FakeUploadEngine::hessianReply(QVariantMap{
            {QStringLiteral("uri"), mTls.httpsUrl(QStringLiteral("/bucket/slow"))},
            {QStringLiteral("authorization"), QStringLiteral("AWS FAKEKEY:x")},
            {QStringLiteral("contentType"), QStringLiteral("application/octet-stream")},
            {QStringLiteral("timestamp"), QStringLiteral("Sat, 12 Dec 2026 18:00:00 GMT")}}));
        const QString path = mDir.filePath(QStringLiteral("slow.mp4"));
        QVERIFY(writeFile(path, QByteArray(static_cast<int>(kMiB), 's')));
        MwTest::LogCapture log;

        UploadTaskList list(c);
        VMovie movie;
        movie.setPath(path, false);
        movie.setName(QStringLiteral("Col du Lautaret"));
        UploadTask* task = list.instantiateTask(QStringLiteral("rider-77"), QStringLiteral("own-secret"), QString(), c);
        task->setMovie(&movie);
        list.add(task);
        QVERIFY(QTest::qWaitFor(
            [task]() { return task->progressStatus() == VBackgroundTask::ProgressFinished && task->isFinished(); },
            60000));
        QVERIFY(!log.contains(QStringLiteral("timeout of 1 seconds reached!")));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(mTls.lastRequest().bodySize, kMiB);
    }

    // --- answers without a body ---

    void bodilessAnswerEndsAtItsHead_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::newRow("204") << false << QByteArray("PUT") << 204;
        QTest::newRow("204 over TLS") << true << QByteArray("PUT") << 204;
        QTest::newRow("304") << false << QByteArray("POST") << 304;
        // Its length is that of what a GET would bring; no body follows.
        QTest::newRow("HEAD, 200 with a length") << false << QByteArray("HEAD") << 200;
    }

    // The server keeps the connection open after its answer: the request
    // ends at the answer's head, not when the connection closes.
    void bodilessAnswerEndsAtItsHead()
    {
        QFETCH(bool, tls);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        MwTest::HttpRoute answer = MwTest::HttpRoute::text(status, "the body of a GET");
        answer.keepOpen = true;
        server(tls).setRoute(method, QStringLiteral("/bodiless"), answer);
        const int before = server(tls).requestCount();
        QByteArray bytes(1000, 'b');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        post.setMethod(method);
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        if (method == "HEAD")
            post.start(url(tls, QStringLiteral("/bodiless")), {}, nullptr);
        else
            post.start(url(tls, QStringLiteral("/bodiless")), {{"Content-Length", "1000"}}, &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(post.statusCode(), status);
        QCOMPARE(post.error(), StreamingHttpPost::statusError(status));
        QCOMPARE(post.readAll(), QByteArray());
        QCOMPARE(server(tls).requestCount(), before + 1);
        QCOMPARE(server(tls).lastRequest().method, method);
    }

    // --- interim answers ---

    void interimAnswersCountAgainstTheHeadBound_data()
    {
        QTest::addColumn<int>("interims");
        QTest::addColumn<bool>("tooLarge");
        // About 25 KB of interim heads, then the answer: taken.
        QTest::newRow("1000 interim answers, then the answer") << 1000 << false;
        // Past the bound of the head, however small each is.
        QTest::newRow("interim answers past the head's bound")
            << StreamingHttpPost::kMaxHeadBytes / 25 + 100 << true;
    }

    void interimAnswersCountAgainstTheHeadBound()
    {
        QFETCH(int, interims);
        QFETCH(bool, tooLarge);
        const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
        MwTest::HttpRoute route;
        route.status = 100;
        for (int i = 1; i < interims; ++i)
            route.body += interim;
        route.body += "HTTP/1.1 201 Created\r\nContent-Length: 6\r\n\r\nstored";
        mPlain.setRoute("POST", QStringLiteral("/interim"), route);
        QByteArray bytes(1000, 'i');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(url(false, QStringLiteral("/interim")), {{"Content-Length", "1000"}}, &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(post.isAnswerTooLarge(), tooLarge);
        QCOMPARE(post.error(), tooLarge ? QNetworkReply::UnknownContentError : QNetworkReply::NoError);
        QCOMPARE(post.readAll(), tooLarge ? QByteArray() : QByteArray("stored"));
    }

    // Heads as the network layer reads them: lines ending in LF alone (as
    // some proxies write their own answers), and a long but finite head.
    void answerHeadsTheNetworkLayerReadsAreRead_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray page(100 * 1024, 'p');
        QTest::newRow("a proxy's 502, LF line ends")
            << QByteArray("HTTP/1.0 502 Bad Gateway\nContent-Type: text/html\nContent-Length: 5\n\ngone!") << 502
            << QByteArray("gone!");
        QTest::newRow("403, LF line ends, a 100 KB page without a length")
            << QByteArray("HTTP/1.0 403 Forbidden\nContent-Type: text/html\n\n") + page << 403 << page;
        QByteArray longHead = "HTTP/1.1 201 Created\r\nContent-Length: 6\r\n";
        for (int i = 0; longHead.size() < 100 * 1024; ++i)
            longHead += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(60, 'f') + "\r\n";
        QTest::newRow("a finite 100 KB head") << longHead + "\r\nstored" << 201 << QByteArray("stored");
    }

    void answerHeadsTheNetworkLayerReadsAreRead()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // An interim answer first; the bytes after it go as they stand.
        MwTest::HttpRoute route;
        route.status = 100;
        route.body = answer;
        mPlain.setRoute("POST", QStringLiteral("/lf-heads"), route);
        QByteArray bytes(1000, 'l');
        QBuffer requestBody(&bytes);
        QVERIFY(requestBody.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(url(false, QStringLiteral("/lf-heads")), {{"Content-Length", "1000"}}, &requestBody);
        QVERIFY(finished.wait(20000));
        QVERIFY(!post.isAnswerTooLarge());
        QVERIFY(!post.isProxyAnswerTooLarge());
        QCOMPARE(post.statusCode(), status);
        QCOMPARE(post.error(), StreamingHttpPost::statusError(status));
        QCOMPARE(post.readAll(), body);
    }

    // --- the request head ---

    // Header values from a server or a settings file stay on their line: a
    // line end (or NUL) in them goes as a space and starts no header.
    void headerTextStaysOnItsLine()
    {
        mPlain.setRoute("POST", QStringLiteral("/headers"), MwTest::HttpRoute::text(200, "ok"));
        QByteArray bytes(10, 'h');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(url(false, QStringLiteral("/headers")),
                   {{"Authorization", "GoogleLogin auth=tok\r\nX-Injected: 1"},
                    {"X-Key", QByteArray("key\nX-Other: 2\0end", 19)},
                    {"Content-Length", "10"}},
                   &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(post.error(), QNetworkReply::NoError);
        const MwTest::RecordedRequest request = mPlain.lastRequest();
        QCOMPARE(request.header("Authorization"), QByteArray("GoogleLogin auth=tok  X-Injected: 1"));
        QCOMPARE(request.header("X-Key"), QByteArray("key X-Other: 2 end"));
        QCOMPARE(request.headerCount("X-Injected"), 0);
        QCOMPARE(request.headerCount("X-Other"), 0);
        QCOMPARE(request.body, bytes);
    }

    // --- the user's proxy ---

    void userProxyAfterStartUpUpdaters_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QByteArray>("requestLine");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::newRow("http: a proxy request")
            << "http://storage.example/bucket/c0?part=1" << QByteArray("PUT http://storage.example/bucket/c0?part=1 HTTP/1.1")
            << QNetworkReply::NoError;
        QTest::newRow("http with a port")
            << "http://storage.example:8080/bucket/c1" << QByteArray("PUT http://storage.example:8080/bucket/c1 HTTP/1.1")
            << QNetworkReply::NoError;
        // The proxy refuses the tunnel here: this is no TLS site.
        QTest::newRow("https: a tunnel") << "https://storage.example/bucket/c2"
                                         << QByteArray("CONNECT storage.example:443 HTTP/1.1")
                                         << QNetworkReply::ProxyConnectionRefusedError;
    }

    // The proxy set from the user's settings holds once the start-up has
    // made its updaters: an http storage gets a proxy request, an https one
    // a tunnel. This proxy never asks for credentials: none go to it.
    void userProxyAfterStartUpUpdaters()
    {
        QFETCH(QString, address);
        QFETCH(QByteArray, requestLine);
        QFETCH(QNetworkReply::NetworkError, error);
        if (!mProxyModule) {
            QVERIFY(writeFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                              "[General]\nUseRemoteSettings=false\nproxy_on=yes\nproxy_host=127.0.0.1\nproxy_port="
                                  + QByteArray::number(mPlain.port())
                                  + "\nproxy_username=ann\nproxy_password=pw-5521\n"));
            VAppSettings::resetForTesting();
            VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
            VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
            mProxyModule.reset(new UploadModule(&mManager, nullptr));
            QVERIFY(!startupCheckForUpdatesAvailable());
            QVERIFY(!VUpdaterList::getUpdaterList()->updaters().isEmpty());
        }
        const QUrl storage(address);
        mPlain.setRoute("PUT", storage.toString(QUrl::RemoveQuery), MwTest::HttpRoute::text(200, "stored"));
        const int before = mPlain.requestCount();
        QByteArray bytes(4000, 'p');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        post.setMethod("PUT");
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(storage, {{"Content-Length", "4000"}}, &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(post.error(), error);
        QCOMPARE(mPlain.requestCount(), before + 1);
        const MwTest::RecordedRequest request = mPlain.lastRequest();
        QCOMPARE(request.head.left(request.head.indexOf("\r\n")), requestLine);
        QCOMPARE(request.headerCount("Proxy-Authorization"), 0);
        if (error == QNetworkReply::NoError) {
            QCOMPARE(request.header("Host"), QUrl::toAce(storage.host())
                                                 + (storage.port() > 0 ? ':' + QByteArray::number(storage.port())
                                                                       : QByteArray()));
            QCOMPARE(request.body, bytes);
            QCOMPARE(post.readAll(), QByteArray("stored"));
        }
    }

    // --- the descriptors it touches ---

    void resetTouchesOnlyItsOwnSocket_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("address"); // %1: the peer's port
        QTest::addColumn<bool>("viaProxy");
        QTest::newRow("site closes during the TLS handshake")
            << int(ClosingPeer::CloseOnFirstBytes) << "https://127.0.0.1:%1/upload" << false;
        QTest::newRow("proxy closes before it answers CONNECT")
            << int(ClosingPeer::CloseAfterHead) << "https://storage.example/bucket/c3" << true;
        QTest::newRow("aborted before any answer") << int(ClosingPeer::Hold) << "http://127.0.0.1:%1/upload" << false;
    }

    // The reset at the end of a request goes to the request's own socket,
    // open, never to a descriptor number that Qt closed meanwhile (and that
    // another connection of the program may have been given): every linger
    // option set names an open socket of a connection to the peer.
    void resetTouchesOnlyItsOwnSocket()
    {
        QFETCH(int, mode);
        QFETCH(QString, address);
        QFETCH(bool, viaProxy);
        ClosingPeer peer{ClosingPeer::Mode(mode)};
        QVERIFY(peer.listen());
        if (viaProxy)
            QNetworkProxy::setApplicationProxy(
                QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer.port()));
        const int before = lingerCalls().size();
        QByteArray bytes(static_cast<int>(8 * kMiB), 'r');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        post.setMethod("PUT");
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(QUrl(address.contains(QLatin1String("%1")) ? address.arg(peer.port()) : address),
                   {{"Content-Length", QByteArray::number(bytes.size())}}, &body);
        if (mode == ClosingPeer::Hold) {
            QTRY_VERIFY_WITH_TIMEOUT(peer.bytesRead > 0, 20000);
            post.abort();
        }
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QVERIFY(post.error() != QNetworkReply::NoError);
        QCOMPARE(peer.clientPorts.size(), 1);

        const QList<LingerCall> calls = lingerCalls().mid(before);
        // The connection was made: it is reset, through the request's own
        // descriptor. A tunnel the proxy never opened is the socket's own
        // connection to the proxy, which ends with it: no byte of the body
        // went out there, and nothing of this side's is reset.
        QVERIFY(!calls.isEmpty() || viaProxy);
        for (const LingerCall& call : calls) {
            QVERIFY2(call.open, qPrintable(QStringLiteral("linger set on the closed descriptor %1").arg(call.descriptor)));
            QVERIFY2(peer.clientPorts.contains(call.localPort),
                     qPrintable(QStringLiteral("linger set on descriptor %1 of another connection (port %2)")
                                    .arg(call.descriptor)
                                    .arg(call.localPort)));
        }
    }

    // Through a SOCKS proxy Qt's socket has no descriptor of the system: the
    // number it reports may be any other descriptor of the program (another
    // connection here). The request never sets an option on it, and its
    // progress still counts what it has handed on, which nobody is known
    // to have taken.
    void socksProxyTouchesNoOtherSocket()
    {
        ClosingPeer other{ClosingPeer::Hold};
        QVERIFY(other.listen());
        QTcpSocket otherConnection;
        otherConnection.connectToHost(QHostAddress::LocalHost, other.port());
        QVERIFY(otherConnection.waitForConnected(10000));
        SocksSink proxy;
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), proxy.port()));
        const int before = lingerCalls().size();
        QByteArray bytes(static_cast<int>(4 * kMiB), 's');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        post.setMethod("PUT");
        QSignalSpy progress(&post, &StreamingHttpPost::uploadProgress);
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(QUrl(QStringLiteral("http://storage.example/bucket/s1")),
                   {{"Content-Length", QByteArray::number(bytes.size())}}, &body);
        QTRY_VERIFY_WITH_TIMEOUT(proxy.bytesRead > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().at(0).toLongLong() > 0, 20000);
        QVERIFY(!post.acknowledgedBySite());
        QVERIFY(!post.acknowledgedByPeer());
        post.abort();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);

        for (const LingerCall& call : lingerCalls().mid(before))
            QVERIFY2(!other.clientPorts.contains(call.localPort) && call.localPort != otherConnection.localPort(),
                     qPrintable(QStringLiteral("linger set on descriptor %1 of another connection").arg(call.descriptor)));
        QCOMPARE(otherConnection.state(), QAbstractSocket::ConnectedState);
    }

    // The user's proxy asks for credentials: over https the socket's tunnel
    // answers it in its scheme (Digest alone, never Basic, to a Digest
    // proxy that reads the first credentials of a request), over http the
    // proxy request is answered in Basic once the proxy asked for it, before
    // any of the body went out, and a scheme it does not speak there ends
    // as the proxy's refusal. What arrives is the body, byte-exact.
    void throughAProxyThatAsks_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("digest");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::newRow("https, Digest") << true << true << QNetworkReply::NoError;
        QTest::newRow("https, Basic") << true << false << QNetworkReply::NoError;
        QTest::newRow("http, Basic") << false << false << QNetworkReply::NoError;
        QTest::newRow("http, Digest") << false << true << QNetworkReply::ProxyAuthenticationRequiredError;
    }
    void throughAProxyThatAsks()
    {
        QFETCH(bool, https);
        QFETCH(bool, digest);
        QFETCH(QNetworkReply::NetworkError, error);
        MwTest::TestServer tlsSite;
        QSslConfiguration trusted;
        QVERIFY(startTrustedTlsSite(tlsSite, &trusted));
        MwTest::TestServer& site = https ? tlsSite : mPlain;
        const QString path = QStringLiteral("/bucket/asks-%1-%2").arg(https).arg(digest);
        site.setRoute("PUT", path, MwTest::HttpRoute::text(200, "stored"));
        MwTest::ForwardingProxy proxy;
        if (digest)
            proxy.requireDigest("ann", "pw-6620");
        else
            proxy.requireCredentials("ann", "pw-6620");
        proxy.setTunnelTarget(tlsSite.port());
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                                                         proxy.port(), QStringLiteral("ann"),
                                                         QStringLiteral("pw-6620")));
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QSslConfiguration::setDefaultConfiguration(trusted);
        });

        QByteArray bytes(static_cast<int>(2 * kMiB), Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 4099) & 0xff);
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        post.setMethod("PUT");
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        bool byPeer = true;
        int reports = 0;
        connect(&post, &StreamingHttpPost::uploadProgress, this, [&](qint64, qint64) {
            byPeer = byPeer && post.acknowledgedByPeer();
            ++reports;
        });
        const int before = site.requestCount();
        const QString address = https ? QStringLiteral("https://storage.example:%1%2").arg(tlsSite.port()).arg(path)
                                      : QStringLiteral("http://storage.example:%1%2").arg(mPlain.port()).arg(path);
        post.start(QUrl(address), {{"Content-Length", QByteArray::number(bytes.size())}}, &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(post.error(), error);
        QVERIFY(proxy.refusals() > 0);
        for (const QByteArray& head : proxy.heads())
            QVERIFY(head.toLower().count("proxy-authorization:") <= 1);
        if (digest) {
            for (const QByteArray& value : proxy.authorizations())
                QVERIFY2(!value.toLower().startsWith("basic"), value.constData());
        } else {
            for (const QByteArray& value : proxy.authorizations())
                QCOMPARE(value, "Basic " + QByteArray("ann:pw-6620").toBase64());
        }
        // The first request of the run carries no credentials.
        QVERIFY(!proxy.heads().first().toLower().contains("proxy-authorization:"));
        if (error != QNetworkReply::NoError) {
            QCOMPARE(site.requestCount(), before);
            QVERIFY(proxy.clientBytes() < qint64(bytes.size()));
            return;
        }
        QCOMPARE(post.readAll(), QByteArray("stored"));
        QCOMPARE(site.requestCount(), before + 1);
        QCOMPARE(site.lastRequest().body, bytes);
        // The progress counts what the proxy acknowledged.
        QVERIFY(reports > 0);
        QVERIFY(byPeer);
    }

    // A proxy that refuses a tunnel without saying that it closes, and then
    // closes, before this run learned its scheme: the socket's tunnel meets
    // a closed connection. The proxy is asked what it takes; a proxy that
    // takes Basic carries the upload on a tunnel asked for again with Basic
    // in its first request, byte-exact; otherwise the request ends as the
    // proxy's refusal, never as a closed connection (a row then says "No
    // connection"). Each row has its own user name: nothing of the run's
    // memory of a proxy passes from one row to the next.
    void httpsThroughAProxyThatClosesAfterItsRefusal_data()
    {
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<bool>("digest");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QNetworkReply::NetworkError>("error");
        QTest::newRow("Basic, right password") << QByteArray("ann-b1") << false << QStringLiteral("pw-6620")
                                               << QNetworkReply::NoError;
        QTest::newRow("Basic, wrong password") << QByteArray("ann-b2") << false << QStringLiteral("wrong")
                                               << QNetworkReply::ProxyAuthenticationRequiredError;
        QTest::newRow("Digest, right password") << QByteArray("ann-d1") << true << QStringLiteral("pw-6620")
                                                << QNetworkReply::ProxyAuthenticationRequiredError;
    }
    void httpsThroughAProxyThatClosesAfterItsRefusal()
    {
        QFETCH(QByteArray, user);
        QFETCH(bool, digest);
        QFETCH(QString, password);
        QFETCH(QNetworkReply::NetworkError, error);
        MwTest::TestServer tlsSite;
        QSslConfiguration trusted;
        QVERIFY(startTrustedTlsSite(tlsSite, &trusted));
        const QString path = QStringLiteral("/bucket/closes-") + QString::fromLatin1(user);
        tlsSite.setRoute("PUT", path, MwTest::HttpRoute::text(200, "stored"));
        MwTest::ForwardingProxy proxy;
        if (digest)
            proxy.requireDigest(user, "pw-6620");
        else
            proxy.requireCredentials(user, "pw-6620");
        proxy.setRefusalSaysClose(false);
        proxy.setTunnelTarget(tlsSite.port());
        QVERIFY(proxy.listen());
        const QNetworkProxy userProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                                      QString::fromLatin1(user), password);
        QVERIFY(!VNetworkUtils::proxyAsksForBasic(userProxy));
        QNetworkProxy::setApplicationProxy(userProxy);
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QSslConfiguration::setDefaultConfiguration(trusted);
        });

        QByteArray bytes(static_cast<int>(kMiB), Qt::Uninitialized);
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 13 + i / 4093) & 0xff);
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        post.setMethod("PUT");
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        const int before = tlsSite.requestCount();
        post.start(QUrl(QStringLiteral("https://storage.example:%1%2").arg(tlsSite.port()).arg(path)),
                   {{"Content-Length", QByteArray::number(bytes.size())}}, &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(post.error(), error);
        QVERIFY(proxy.refusals() > 0);
        for (const QByteArray& head : proxy.heads())
            QVERIFY(head.toLower().count("proxy-authorization:") <= 1);
        if (digest) {
            for (const QByteArray& value : proxy.authorizations())
                QVERIFY2(!value.toLower().startsWith("basic"), value.constData());
        }
        if (error != QNetworkReply::NoError) {
            QCOMPARE(tlsSite.requestCount(), before);
            return;
        }
        QCOMPARE(post.readAll(), QByteArray("stored"));
        QCOMPARE(tlsSite.requestCount(), before + 1);
        QCOMPARE(tlsSite.lastRequest().body, bytes);
        QVERIFY(VNetworkUtils::proxyAsksForBasic(userProxy));
    }

    // The check of a proxy's tunnel follows the scheme the proxy asks for
    // now: a proxy noted earlier in the run as asking for Basic that now
    // asks for Digest is not judged as refusing (the network layer answers
    // Digest), and is no longer given Basic unasked.
    void tunnelCheckFollowsTheSchemeAskedNow()
    {
        MwTest::ForwardingProxy proxy;
        proxy.requireDigest("ann-now", "pw-6620");
        QVERIFY(proxy.listen());
        const QNetworkProxy userProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                                      QStringLiteral("ann-now"), QStringLiteral("pw-6620"));
        VNetworkUtils::noteProxyChallenge(userProxy, {"basic"});
        QVERIFY(VNetworkUtils::proxyAsksForBasic(userProxy));
        QNetworkProxy::setApplicationProxy(userProxy);
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        ProxyTunnelCheck check;
        QSignalSpy finished(&check, &ProxyTunnelCheck::finished);
        QVERIFY(check.start(QUrl(QStringLiteral("https://storage.example/")), 10000));
        QVERIFY(finished.wait(15000));
        QCOMPARE(check.result(), ProxyTunnelCheck::Unknown);
        QVERIFY(proxy.refusals() > 0);
        QVERIFY(!VNetworkUtils::proxyAsksForBasic(userProxy));
    }

    // Through a proxy with credentials that never asks for them, each proxy
    // request goes without them; once one went through, the run remembers
    // it (the body of the next ones does not wait for the proxy's first
    // answer), until the proxy asks for credentials.
    void httpThroughAProxyThatNeverAsks()
    {
        const QString path = QStringLiteral("/bucket/never-asks");
        mPlain.setRoute("PUT", path, MwTest::HttpRoute::text(200, "stored"));
        MwTest::ForwardingProxy proxy;
        QVERIFY(proxy.listen());
        const QNetworkProxy userProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                                      QStringLiteral("ann-never"), QStringLiteral("pw"));
        QNetworkProxy::setApplicationProxy(userProxy);
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        QVERIFY(!VNetworkUtils::proxyCarriedUnasked(userProxy));
        for (int i = 0; i < 3; ++i) {
            QByteArray bytes(100000, static_cast<char>('a' + i));
            QBuffer body(&bytes);
            QVERIFY(body.open(QIODevice::ReadOnly));
            StreamingHttpPost post;
            post.setMethod("PUT");
            QSignalSpy finished(&post, &StreamingHttpPost::finished);
            post.start(QUrl(QStringLiteral("http://storage.example:%1%2").arg(mPlain.port()).arg(path)),
                       {{"Content-Length", QByteArray::number(bytes.size())}}, &body);
            QVERIFY(finished.wait(20000));
            QCOMPARE(post.error(), QNetworkReply::NoError);
            QCOMPARE(mPlain.lastRequest().body, bytes);
            QVERIFY(VNetworkUtils::proxyCarriedUnasked(userProxy));
        }
        for (const QByteArray& head : proxy.heads())
            QVERIFY(!head.toLower().contains("proxy-authorization:"));
        QCOMPARE(proxy.refusals(), 0);
    }

    // The user's proxy answers with a head that never ends: to the CONNECT
    // of an https request (read by the socket's own tunnel), or to a proxy
    // request (http). The request ends within a bound of the answer's
    // bytes, as the proxy's failure (never the site's, never a missing
    // connection), and the process grows by little.
    void aProxyAnswerWithoutEndIsBounded_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<int>("endless");
        QTest::addColumn<bool>("credentials");
        QTest::newRow("https, a status line without end")
            << true << int(MwTest::EndlessAnswerProxy::StatusLine) << false;
        QTest::newRow("https, header lines without end")
            << true << int(MwTest::EndlessAnswerProxy::HeaderLines) << false;
        QTest::newRow("https, header lines without end, a proxy with credentials")
            << true << int(MwTest::EndlessAnswerProxy::HeaderLines) << true;
        QTest::newRow("http, a status line without end")
            << false << int(MwTest::EndlessAnswerProxy::StatusLine) << false;
        QTest::newRow("http, header lines without end, a proxy with credentials")
            << false << int(MwTest::EndlessAnswerProxy::HeaderLines) << true;
    }

    void aProxyAnswerWithoutEndIsBounded()
    {
        QFETCH(bool, https);
        QFETCH(int, endless);
        QFETCH(bool, credentials);
        MwTest::EndlessAnswerProxy proxy(static_cast<MwTest::EndlessAnswerProxy::Endless_t>(endless));
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
                          credentials ? QStringLiteral("ann-endless") : QString(),
                          credentials ? QStringLiteral("pw-7707") : QString()));
        const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        QByteArray bytes(static_cast<int>(kMiB), 'e');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        const MwTest::PeakGrowth growth;
        StreamingHttpPost post;
        post.setMethod("PUT");
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        post.start(QUrl(QStringLiteral("%1://storage.example:%2/bucket/endless")
                            .arg(https ? QStringLiteral("https") : QStringLiteral("http"))
                            .arg(https ? mTls.port() : mPlain.port())),
                   {{"Content-Length", QByteArray::number(bytes.size())}}, &body);
        QVERIFY(finished.wait(20000));
        QCOMPARE(post.error(), QNetworkReply::UnknownProxyError);
        QVERIFY(post.isProxyAnswerTooLarge());
        QVERIFY(!post.isAnswerTooLarge());
        QCOMPARE(proxy.heads().size(), 1);
        QVERIFY(proxy.heads().first().startsWith(https ? "CONNECT storage.example:" : "PUT http://storage.example:"));
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, QByteArray::number(growth.bytes()).constData());
        // The connection to the proxy is gone.
        QTRY_COMPARE_WITH_TIMEOUT(proxy.openConnections(), 0, 10000);
    }

    // Through a proxy that tunnels, an https site is reached: the tunnel is
    // asked for without credentials (this proxy never asks for them), and
    // the site's certificate is checked against the site's name, not the
    // proxy's. The progress counts what the proxy acknowledged, never the
    // site.
    void httpsThroughATunnelOfTheProxy()
    {
        QByteArray certificate;
        QByteArray key;
        QVERIFY(MwTest::makeSelfSignedCertificate(&certificate, &key, QStringLiteral("storage.example")));
        MwTest::TestServer site;
        QVERIFY(site.startTls(certificate, key));
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(ssl);
        site.setRoute("PUT", QStringLiteral("/bucket/t0"), MwTest::HttpRoute::text(200, "stored"));
        TunnelProxy proxy(site.port());
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("ann"),
                          QStringLiteral("pw-5521")));

        QByteArray bytes(static_cast<int>(3 * kMiB), 't');
        QBuffer body(&bytes);
        QVERIFY(body.open(QIODevice::ReadOnly));
        StreamingHttpPost post;
        post.setMethod("PUT");
        QSignalSpy finished(&post, &StreamingHttpPost::finished);
        QSignalSpy progress(&post, &StreamingHttpPost::uploadProgress);
        QSignalSpy sslErrors(&post, &StreamingHttpPost::sslErrors);
        bool byProxy = true;
        bool bySite = false;
        connect(&post, &StreamingHttpPost::uploadProgress, this, [&](qint64, qint64) {
            byProxy = byProxy && post.acknowledgedByPeer();
            bySite = bySite || post.acknowledgedBySite();
        });
        const QString authority = QStringLiteral("storage.example:%1").arg(site.port());
        post.start(QUrl(QStringLiteral("https://%1/bucket/t0").arg(authority)),
                   {{"Content-Length", QByteArray::number(bytes.size())}}, &body);
        QVERIFY(finished.wait(20000));
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        QCOMPARE(sslErrors.size(), 0);
        QCOMPARE(post.error(), QNetworkReply::NoError);
        QCOMPARE(post.readAll(), QByteArray("stored"));
        QVERIFY(proxy.connectHead.startsWith("CONNECT " + authority.toLatin1() + " HTTP/1.1\r\n"));
        QVERIFY(!proxy.connectHead.toLower().contains("proxy-authorization"));
        QCOMPARE(site.lastRequest().header("Host"), authority.toLatin1());
        QCOMPARE(site.lastRequest().body, bytes);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last().at(0).toLongLong(), qint64(bytes.size()));
        QVERIFY(byProxy);
        QVERIFY(!bySite);
    }
};

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    TestStreamingHttpPost test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_streaminghttppost.moc"
