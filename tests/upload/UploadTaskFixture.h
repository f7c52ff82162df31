#pragma once

// The common ground of the upload task and queue tests: one loopback server
// carrying the fake video site and the fake Graph wall post, a shared
// settings file that points the YouTube client, the Graph API and the probe
// address at it (Facebook time-out 2 s unless a test sets another, the
// Graph API elsewhere when a test says so), the process-wide YouTube client
// signed in to the fake site, and movies written to a private folder.

#include "DirectSharingService.h"
#include "FakeGraphService.h"
#include "FakeVideoSite.h"
#include "FbUserInfo.h"
#include "MwForwardingProxy.h"
#include "MwLogCapture.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "UploadTask.h"
#include "UploadTaskList.h"
#include "VAppSettings.h"
#include "VMovie.h"
#include "YouTubeService.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace UploadTest
{
const char kEmail[] = "rider@example.org";
const char kPassword[] = "Pw-7731-rider";
const char kToken[] = "Tok-9913-yt";
const char kFacebookToken[] = "fb-access-4410";

class TaskFixture
{
public:
    TaskFixture() : site(server), graph(&server) {}

    // Call from initTestCase: settings, sign-in of the shared client.
    bool start()
    {
        if (!mDir.isValid() || !server.start(600000))
            return false;
        site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
        if (!useSettings())
            return false;
        return signInClient();
    }

    // Signs the shared client in to the fake site with the account.
    static bool signInClient()
    {
        YouTubeService* youTube = client();
        youTube->setCredentials(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword));
        QSignalSpy over(youTube, &AbstractSharingService::authOver);
        youTube->authenticate();
        return over.wait(20000) && youTube->isAuthenticated();
    }

    static YouTubeService* client()
    {
        return static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
    }

    bool useSettings(const QByteArray& more = QByteArray())
    {
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        mMore = more;
        const QByteArray base = server.baseUrl().toUtf8();
        QByteArray siteLines = site.settingsLines();
        if (!mUploadUrl.isEmpty()) {
            siteLines.replace(site.uploadUrl().toUtf8(), mUploadUrl);
        } else if (mTlsUploads) {
            QByteArray tlsUrl = tlsServer.httpsUrl(QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath)).toUtf8();
            if (!mUploadHost.isEmpty())
                tlsUrl.replace("127.0.0.1", mUploadHost);
            siteLines.replace(site.uploadUrl().toUtf8(), tlsUrl);
        }
        else if (!mUploadHost.isEmpty())
            siteLines.replace(site.uploadUrl().toUtf8(),
                              site.uploadUrl().toUtf8().replace("127.0.0.1", mUploadHost));
        if (!MwTest::rewriteFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                                 "[General]\n" + siteLines + "FacebookGraphUrl=\""
                                     + (graphUrl.isEmpty() ? base : graphUrl.toUtf8())
                                     + "\"\nTravlenComResponseTimeout=" + QByteArray::number(responseTimeoutSeconds)
                                     + "\nTravlenHomePageUrl=\"" + base + "/\"\n" + more))
            return false;
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        return true;
    }

    void stop() { VAppSettings::setProgramDirPathForTesting(QString()); }

    // Writes the settings again with the lines given last (after a change
    // of responseTimeoutSeconds or graphUrl).
    bool reapplySettings() { return useSettings(mMore); }

    // Sends the uploads to the video site's feed on tlsServer, over TLS as
    // the real feed is (the server starts, with a certificate this process
    // trusts, on first use), or back to the plain server. The sign-in stays
    // on the plain server.
    bool useTlsUploads(bool tls)
    {
        if (tls && !tlsSite) {
            if (!tlsServer.startTrustedTls(600000))
                return false;
            tlsSite = std::make_unique<MwTest::FakeVideoSite>(tlsServer);
        }
        mTlsUploads = tls;
        return useSettings(mMore);
    }

    // Sends the uploads to this address of the feed (empty: the
    // fixture's own again).
    bool useUploadUrl(const QByteArray& url)
    {
        mUploadUrl = url;
        return useSettings(mMore);
    }

    // Names the upload feed (plain, or over TLS with useTlsUploads()) by
    // this host name (which reaches loopback only through a test proxy);
    // empty: by its address again.
    bool useUploadHost(const QByteArray& host)
    {
        mUploadHost = host;
        return useSettings(mMore);
    }

    // Each upload answers after delayMs with a video id of its own:
    // "video1", "video2", ...
    void setUploadDelay(int delayMs)
    {
        auto counter = std::make_shared<QAtomicInt>(0);
        server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath),
                        MwTest::HttpRoute::handledBy([counter, delayMs](const MwTest::RecordedRequest&) {
                            const QString id = QStringLiteral("video%1").arg(counter->fetchAndAddOrdered(1) + 1);
                            MwTest::HttpRoute answer = MwTest::HttpRoute::text(
                                201, MwTest::FakeVideoSite::uploadEntry(id), "application/atom+xml; charset=UTF-8");
                            answer.delayMs = delayMs;
                            return answer;
                        }));
    }

    QString watchUrl(const QString& id) const { return site.watchUrl() + QStringLiteral("?v=") + id; }

    // A movie file of that name and size, and a movie copy pointing at it.
    std::unique_ptr<VMovie> movie(const QString& name, int size = 64 * 1024)
    {
        const QString path = mDir.filePath(name);
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(size, 'm'));
            file.close();
        }
        auto result = std::make_unique<VMovie>();
        result->setPath(path, false);
        result->setName(QStringLiteral("Ride ") + name);
        result->setDescription(QStringLiteral("Along the coast"));
        result->setTags(QStringLiteral("surf"));
        return result;
    }

    // A task of the queue for the movie, not yet added.
    static UploadTask* task(UploadTaskList& list, const VMovie& movie,
                            const QString& service = DirectSharingService::kYouTubeUploadService)
    {
        UploadTask* made = list.instantiateTask(QStringLiteral("user-1"), QStringLiteral("own-secret"), service,
                                                list.uploadConfig());
        made->setMovie(&movie);
        return made;
    }

    static bool waitForProgress(UploadTask* task, int progress, int timeoutMs = 20000)
    {
        return QTest::qWaitFor([&]() { return task->progressStatus() == progress; }, timeoutMs);
    }

    // Read by useSettings(): the Facebook (and service) response time-out,
    // and the Graph API's address (empty: the server's).
    int responseTimeoutSeconds = 2;
    QString graphUrl;

    MwTest::TestServer server;
    MwTest::FakeVideoSite site;
    MwTest::FakeGraphService graph;
    MwTest::TestServer tlsServer;
    std::unique_ptr<MwTest::FakeVideoSite> tlsSite; // on tlsServer once useTlsUploads() started it

private:
    QTemporaryDir mDir;
    QByteArray mMore;
    QByteArray mUploadHost;
    QByteArray mUploadUrl;
    bool mTlsUploads = false;
};

// The video site's upload feed by a name of its own, which only the test
// proxy takes to loopback, reached through that proxy as the application's
// proxy for the scope (with these credentials, when given): over plain http
// on the fixture's server, the proxy carrying proxy requests, or over https
// through the proxy's tunnels, on a server of its own whose certificate
// names the site and which this process trusts for the scope.
class SiteBehindProxy
{
public:
    SiteBehindProxy(TaskFixture& fixture, const MwTest::ForwardingProxy& proxy, bool https,
                    const QString& user = QString(), const QString& password = QString())
        : f(fixture), mHttps(https)
    {
        const QString host = QStringLiteral("video-site.example");
        if (https) {
            QByteArray certificate;
            QByteArray key;
            if (!MwTest::makeSelfSignedCertificate(&certificate, &key, host) || !mTls.startTls(certificate, key, 600000))
                return;
            QSslConfiguration trusting = mTrusted;
            trusting.addCaCertificates(QSslCertificate::fromData(certificate, QSsl::Pem));
            QSslConfiguration::setDefaultConfiguration(trusting);
        }
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(), user, password));
        const QString url = QStringLiteral("%1://%2:%3%4")
                                .arg(https ? QStringLiteral("https") : QStringLiteral("http"), host)
                                .arg(server().port())
                                .arg(QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath));
        ok = f.useUploadUrl(url.toUtf8());
    }
    ~SiteBehindProxy()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        f.useUploadUrl(QByteArray());
        QSslConfiguration::setDefaultConfiguration(mTrusted);
    }
    SiteBehindProxy(const SiteBehindProxy&) = delete;
    SiteBehindProxy& operator=(const SiteBehindProxy&) = delete;

    // The server of the feed.
    MwTest::TestServer& server() { return mHttps ? mTls : f.server; }
    bool ok = false;

private:
    TaskFixture& f;
    bool mHttps;
    MwTest::TestServer mTls;
    const QSslConfiguration mTrusted = QSslConfiguration::defaultConfiguration();
};

// Uploads over TLS (unless told otherwise) for the life of the object.
// The upload feed named by a host name for the scope; see useUploadHost().
struct NamedUploadHost
{
    NamedUploadHost(TaskFixture& fixture, const QByteArray& host) : f(fixture) { ok = f.useUploadHost(host); }
    ~NamedUploadHost() { f.useUploadHost(QByteArray()); }
    TaskFixture& f;
    bool ok = false;
};

struct TlsUploads
{
    explicit TlsUploads(TaskFixture& fixture, bool tls = true) : f(fixture) { ok = f.useTlsUploads(tls); }
    ~TlsUploads() { f.useTlsUploads(false); }
    TaskFixture& f;
    bool ok = false;
};

// The site's answer to an upload, held back once the whole movie has
// arrived until the test lets it go; each movie the site took whole counts
// as published, and is answered with "video1", "video2", ... With
// slowReadBytes the site reads that many bytes every 2 ms. A test that ends
// early lets the answers go with the object.
class HeldUploadAnswer
{
public:
    explicit HeldUploadAnswer(MwTest::TestServer& server, qint64 slowReadBytes = 0)
        : mState(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = mState;
        MwTest::HttpRoute route = MwTest::HttpRoute::handledBy([state](const MwTest::RecordedRequest&) {
            // The site has the whole body now.
            state->recordedAtNs.storeRelease(QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs());
            const int published = state->published.fetchAndAddOrdered(1) + 1;
            // Bounded: a test that fails never holds the server for long.
            if (state->gate.tryAcquire(1, 60000))
                state->gate.release();
            return MwTest::HttpRoute::text(201, MwTest::FakeVideoSite::uploadEntry(QStringLiteral("video%1").arg(published)),
                                           "application/atom+xml; charset=UTF-8");
        });
        if (slowReadBytes > 0)
            route = MwTest::HttpRoute::readingSlowly(route, slowReadBytes);
        server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath), route);
    }
    ~HeldUploadAnswer() { release(); }
    HeldUploadAnswer(const HeldUploadAnswer&) = delete;
    HeldUploadAnswer& operator=(const HeldUploadAnswer&) = delete;

    void release()
    {
        if (!mReleased)
            mState->gate.release();
        mReleased = true;
    }
    int published() const { return mState->published.loadAcquire(); }
    // When the site had the whole body of the last upload (the monotonic
    // clock of QDeadlineTimer, in nanoseconds; 0 before any).
    qint64 recordedAtNs() const { return mState->recordedAtNs.loadAcquire(); }
    bool waitForPublished(int count, int timeoutMs = 20000) const
    {
        return QTest::qWaitFor([&]() { return published() >= count; }, timeoutMs);
    }

private:
    struct State
    {
        QAtomicInt published{0};
        QAtomicInteger<qint64> recordedAtNs{0};
        QSemaphore gate;
    };
    std::shared_ptr<State> mState;
    bool mReleased = false;
};

// The Facebook settings of one test: the response time-out and the Graph
// API's address (empty: the fixture's server); undone when it goes.
struct FacebookSettings
{
    FacebookSettings(TaskFixture& fixture, int timeoutSeconds, const QString& graphUrl = QString()) : f(fixture)
    {
        f.responseTimeoutSeconds = timeoutSeconds;
        f.graphUrl = graphUrl;
        ok = f.reapplySettings();
    }
    ~FacebookSettings()
    {
        f.responseTimeoutSeconds = 2;
        f.graphUrl.clear();
        f.reapplySettings();
    }
    TaskFixture& f;
    bool ok = false;
};

// Starts the next task whenever one finishes, as the upload module does.
inline void runNextOnFinish(UploadTaskList& list)
{
    QObject::connect(&list, &UploadTaskList::taskProgressStatusChanged, &list, [&list](VBackgroundTask* task) {
        if (task->progressStatus() == VBackgroundTask::ProgressFinished)
            list.runNextPendingTask(true);
    });
}
} // namespace UploadTest
