// The YouTube client's sign-in against the fake video site, the direct
// sharing services around it, and the secrets of the run.

#include "YouTubeTestFixture.h"

#include "DirectSharingService.h"
#include "MwForwardingProxy.h"
#include "MwTestSupport.h"
#include "VNetworkUtils.h"
#include "VUser.h"
#include "YouTubeAuthenticator.h"
#include "YouTubeService.h"

#include <QNetworkProxy>
#include <QScopeGuard>

#include <memory>
#include <QSslCertificate>
#include <QSslConfiguration>

using namespace YouTubeTest;

class TestYouTubeSignIn : public QObject
{
    Q_OBJECT

    // Signs in and waits for the end of the attempt; the events queued
    // behind it are handled too, so a signal too many would be counted.
    static SignInOutcome signIn(YouTubeService& service)
    {
        SignInOutcome outcome;
        QSignalSpy over(&service, &AbstractSharingService::authOver);
        QSignalSpy errors(&service, &AbstractSharingService::error);
        service.authenticate();
        if (over.isEmpty())
            over.wait(20000);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        outcome.authOvers = over.size();
        for (const QList<QVariant>& args : qAsConst(errors))
            outcome.errors << args.at(0).toString();
        return outcome;
    }

    Fixture mFixture;

    // The video site over https at its own name, trusted for the scope, and
    // reached through the loopback proxy's tunnels; the settings point the
    // client at it through the user's proxy with these credentials.
    struct TlsSiteThroughProxy
    {
        QByteArray certificate;
        QByteArray key;
        MwTest::TestServer tls;
        std::unique_ptr<MwTest::FakeVideoSite> site;
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();

        bool start(MwTest::ForwardingProxy& proxy)
        {
            if (!MwTest::makeSelfSignedCertificate(&certificate, &key, QStringLiteral("www.video-site.example"))
                || !tls.startTls(certificate, key))
                return false;
            QSslConfiguration trusting = trusted;
            trusting.addCaCertificates(QSslCertificate::fromData(certificate, QSsl::Pem));
            QSslConfiguration::setDefaultConfiguration(trusting);
            site.reset(new MwTest::FakeVideoSite(tls));
            site->addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
            proxy.setTunnelTarget(tls.port());
            return proxy.listen();
        }
        QByteArray settings(const MwTest::ForwardingProxy& proxy, const QByteArray& user,
                            const QByteArray& password) const
        {
            return "YouTubeClientLoginUrl=https://www.video-site.example/youtube/accounts/ClientLogin\n"
                   "proxy_on=yes\nproxy_host=127.0.0.1\nproxy_port="
                   + QByteArray::number(proxy.port()) + "\nproxy_username=" + user + "\nproxy_password=" + password
                   + "\n";
        }
        ~TlsSiteThroughProxy() { QSslConfiguration::setDefaultConfiguration(trusted); }
    };

    // Whether any of the values sent to the proxy holds Basic credentials.
    static bool sentBasic(const MwTest::ForwardingProxy& proxy)
    {
        for (const QByteArray& value : proxy.authorizations()) {
            if (value.toLower().startsWith("basic"))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFixture.start());
    }

    void cleanupTestCase()
    {
        QCOMPARE(mFixture.leakedSecrets(), QStringList());
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    void replyBodies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("token");

        QTest::newRow("token") << 200 << QByteArray("Auth=c\nYouTubeUser=rider\n") << QStringList() << true << "c";
        QTest::newRow("refused") << 403 << QByteArray("Error=BadAuthentication\nUrl=http://x.example/\n")
                                 << QStringList{"Remote Content Error", "BadAuthentication"} << false << "";
        // Other refusals: the status's message first, then the body's code.
        for (int status : {400, 401, 409, 410})
            QTest::newRow(qPrintable(QStringLiteral("refused with %1").arg(status)))
                << status << QByteArray("Error=BadAuthentication\n")
                << QStringList{"Unknown Error", "BadAuthentication"} << false << "";
        QTest::newRow("server failure") << 503 << QByteArray("Error=ServiceUnavailable\n")
                                        << QStringList{"Unknown Error", "ServiceUnavailable"} << false << "";
        QTest::newRow("refused with status 200") << 200 << QByteArray("Error=BadAuthentication\nInfo=more\n")
                                                 << QStringList{"BadAuthentication"} << false << "";
        QTest::newRow("token and error") << 200 << QByteArray("Auth=tok\nError=ServiceUnavailable\n")
                                         << QStringList{"ServiceUnavailable"} << false << "";
        QTest::newRow("value holding =") << 200 << QByteArray("SID=s\nAuth=a=b\n") << QStringList() << true << "a";
        QTest::newRow("empty body") << 200 << QByteArray() << QStringList() << false << "";
        QTest::newRow("keys are case-sensitive") << 200 << QByteArray("auth=x\nERROR=y\n") << QStringList() << false
                                                 << "";
        QTest::newRow("line without =") << 200 << QByteArray("Auth\nError\n") << QStringList{QString()} << false << "";
        QTest::newRow("text after a zero byte") << 200 << QByteArray("Auth=z1\n\0Error=late\n", 20) << QStringList()
                                                << true << "z1";
    }

    void replyBodies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, errors);
        QFETCH(bool, signedIn);
        QFETCH(QString, token);

        mFixture.site.setClientLoginReply(body, status);
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        const SignInOutcome outcome = signIn(service);
        mFixture.site.setClientLoginByAccount();

        QCOMPARE(outcome.errors, errors);
        QCOMPARE(outcome.authOvers, 1);
        QCOMPARE(service.isAuthenticated(), signedIn);
        QCOMPARE(service.getAuthString(), token);
        QCOMPARE(service.authHttpStatus(), status);
    }

    void requestCarriesEncodedCredentials()
    {
        mFixture.server.clearRequests();
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        const SignInOutcome outcome = signIn(service);
        QCOMPARE(outcome.errors, QStringList());
        QVERIFY(service.isAuthenticated());
        QCOMPARE(service.getAuthString(), QString::fromLatin1(kToken));

        const QList<MwTest::RecordedRequest> requests = mFixture.site.clientLoginRequests();
        QCOMPARE(requests.size(), 1);
        const MwTest::RecordedRequest& request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.body, QByteArray("accountType=HOSTED_OR_GOOGLE&Email=rider%40example.org"
                                          "&Passwd=Pw%26%3D%2B%209137-rider&service=youtube&source=TravlenMirrowscape"));
        QCOMPARE(MwTest::FakeVideoSite::formValue(request.body, QStringLiteral("Passwd")),
                 QString::fromLatin1(kPassword));
    }

    void secondSignInUsesNewCredentials()
    {
        mFixture.site.addAccount(QStringLiteral("second@example.org"), QStringLiteral("ünï cödé"),
                                 QStringLiteral("token-two"));
        mFixture.server.clearRequests();
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QStringLiteral("nobody@example.org"),
                               QStringLiteral("wrong"));
        SignInOutcome outcome = signIn(service);
        QCOMPARE(outcome.errors, (QStringList{"Remote Content Error", "BadAuthentication"}));
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(!service.isAuthenticated());

        service.setCredentials(QStringLiteral("second@example.org"), QStringLiteral("ünï cödé"));
        outcome = signIn(service);
        QCOMPARE(outcome.errors, QStringList());
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(service.isAuthenticated());
        QCOMPARE(service.getAuthString(), QStringLiteral("token-two"));
        const QList<MwTest::RecordedRequest> requests = mFixture.site.clientLoginRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(MwTest::FakeVideoSite::formValue(requests.at(1).body, QStringLiteral("Email")),
                 QStringLiteral("second@example.org"));
        QCOMPARE(MwTest::FakeVideoSite::formValue(requests.at(1).body, QStringLiteral("Passwd")),
                 QStringLiteral("ünï cödé"));

        // A failed sign-in after a good one forgets the token.
        service.setCredentials(QStringLiteral("second@example.org"), QStringLiteral("changed"));
        outcome = signIn(service);
        QVERIFY(!service.isAuthenticated());
        QCOMPARE(service.getAuthString(), QString());
    }

    void silenceIsAborted()
    {
        mFixture.site.setClientLoginSilent();
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        QCOMPARE(int(YouTubeService::kAuthTimeoutMs), 10000);
        service.setAuthTimeout(300);
        const SignInOutcome outcome = signIn(service);
        mFixture.site.setClientLoginByAccount();
        QCOMPARE(outcome.errors, QStringList{"Operation Aborted"});
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(!service.isAuthenticated());
        QCOMPARE(service.authHttpStatus(), 0);
    }

    void networkFailures()
    {
        const quint16 closedPort = Fixture::closedPort();
        QVERIFY(closedPort != 0);
        QVERIFY(mFixture.useSettings("YouTubeClientLoginUrl=http://127.0.0.1:" + QByteArray::number(closedPort)
                                     + "/youtube/accounts/ClientLogin\n"));
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        SignInOutcome outcome = signIn(service);
        QCOMPARE(outcome.errors, QStringList{"Network Connection Error"});
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(!service.isAuthenticated());

        // A certificate nobody vouches for: refused, never ignored.
        MwTest::TestServer tls;
        QVERIFY(Fixture::startUntrusted(tls));
        MwTest::FakeVideoSite tlsSite(tls);
        tlsSite.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
        QVERIFY(mFixture.useSettings("YouTubeClientLoginUrl="
                                     + tls.httpsUrl(QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath)).toUtf8()
                                     + "\n"));
        mFixture.capture.clear();
        outcome = signIn(service);
        QCOMPARE(outcome.errors, QStringList{"SSL Error"});
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(!service.isAuthenticated());
        QCOMPARE(tlsSite.clientLoginRequests().size(), 0);
        QVERIFY(mFixture.capture.contains(QStringLiteral("certificate errors")));

        QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
    }

    // The user's proxy refuses the sign-in (its account was wrong, or the
    // password of the settings): the client's next sign-in goes to the
    // proxy again with the credentials the application has then, the same
    // ones once the proxy takes them, or a mended password saved in the
    // settings. One refusal is not remembered by the client, whose network
    // access lives for the whole run.
    void aProxysRefusalIsNotRemembered_data()
    {
        QTest::addColumn<bool>("mendedInTheSettings"); // else the proxy takes the same password
        QTest::newRow("the proxy takes the password") << false;
        QTest::newRow("the password mended in the settings") << true;
    }
    void aProxysRefusalIsNotRemembered()
    {
        QFETCH(bool, mendedInTheSettings);
        MwTest::ForwardingProxy proxy;
        proxy.requireCredentials("ann", "pw-5521");
        QVERIFY(proxy.listen());
        const QByteArray address = "YouTubeClientLoginUrl=http://www.video-site.example:"
                                   + QByteArray::number(mFixture.server.port()) + "/youtube/accounts/ClientLogin\n";
        const auto settings = [&](const QByteArray& password) {
            return address + "proxy_on=yes\nproxy_host=127.0.0.1\nproxy_port=" + QByteArray::number(proxy.port())
                   + "\nproxy_username=ann\nproxy_password=" + password + "\n";
        };
        const auto restore = qScopeGuard([this] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        });
        QVERIFY(mFixture.useSettings(settings(mendedInTheSettings ? "wrong-pw-1" : "pw-5521")));
        QVERIFY(VNetworkUtils::applyProxySettings());
        if (!mendedInTheSettings)
            proxy.requireCredentials("ann", "another-pw");
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        SignInOutcome outcome = signIn(service);
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(!service.isAuthenticated());
        QVERIFY(proxy.refusals() > 0);
        QCOMPARE(proxy.carried(), 0);

        if (mendedInTheSettings) {
            // As the preferences save it: the file, then the proxy of it.
            QVERIFY(MwTest::rewriteFile(VAppSettings::sharedSettingsFilePath(),
                                        "[General]\n" + settings("pw-5521")));
            VAppSettings::reloadApplicationSettings(VAppSettings::sharedSettingsFilePath());
            QVERIFY(VNetworkUtils::applyProxySettings());
        } else {
            proxy.requireCredentials("ann", "pw-5521");
        }
        const int refusals = proxy.refusals();
        outcome = signIn(service);
        QCOMPARE(outcome.errors, QStringList());
        QVERIFY(service.isAuthenticated());
        QVERIFY(proxy.carried() > 0);
        // The first ask of a new connection, and the check of the proxy's
        // answer that the network access makes once after a proxy change.
        QVERIFY(proxy.refusals() - refusals <= 2);
    }


    // The user's proxy asks for Digest (MD5, qop=auth) and reads the first
    // credentials of a request: the network layer answers it in Digest,
    // alone, and the https sign-in goes through its tunnel, whether the
    // site answers at once or after the proxy check's delay (the check
    // does not judge a scheme it does not speak, and never ends a request
    // the proxy let through). Nothing goes to the proxy in Basic.
    void aDigestProxySignsIn_data()
    {
        QTest::addColumn<int>("siteDelayMs");
        QTest::newRow("the site answers at once") << 0;
        QTest::newRow("the site answers 2.5 s late") << 2500;
    }
    void aDigestProxySignsIn()
    {
        QFETCH(int, siteDelayMs);
        MwTest::ForwardingProxy proxy;
        proxy.requireDigest("ann", "pw-8812");
        TlsSiteThroughProxy site;
        QVERIFY(site.start(proxy));
        site.site->setClientLoginDelay(siteDelayMs);
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        });
        QVERIFY(mFixture.useSettings(site.settings(proxy, "ann", "pw-8812")));
        QVERIFY(VNetworkUtils::applyProxySettings());
        QVERIFY(siteDelayMs == 0 || siteDelayMs > YouTubeAuthenticator::kProxyCheckDelayMs);
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        mFixture.capture.clear();
        const SignInOutcome outcome = signIn(service);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join(QLatin1Char('\n'))));
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(service.isAuthenticated());
        QCOMPARE(service.getAuthString(), QString::fromLatin1(kToken));
        QCOMPARE(site.site->clientLoginRequests().size(), 1);
        QVERIFY(proxy.carried() > 0);
        QVERIFY(!proxy.authorizations().isEmpty());
        QVERIFY2(!sentBasic(proxy), qPrintable(QString::fromLatin1(proxy.authorizations().join('\n'))));
        // One answer per request.
        for (const QByteArray& head : proxy.heads())
            QVERIFY(head.toLower().count("proxy-authorization:") <= 1);
        QVERIFY(!mFixture.capture.contains(QStringLiteral("the proxy refused its credentials")));
    }

    // The user's proxy asks for Basic: the credentials go to it once it has
    // asked, as the network layer sends them (Latin-1), a password beyond
    // ASCII included; the first request for a tunnel of the run carries
    // none.
    void aBasicProxySignsIn_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ASCII") << QStringLiteral("pw-4410");
        QTest::newRow("beyond ASCII") << QStringLiteral("pässwörd-é");
    }
    void aBasicProxySignsIn()
    {
        QFETCH(QString, password);
        MwTest::ForwardingProxy proxy;
        proxy.requireCredentials("ann", password.toLatin1());
        TlsSiteThroughProxy site;
        QVERIFY(site.start(proxy));
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        });
        QVERIFY(mFixture.useSettings("YouTubeClientLoginUrl=https://www.video-site.example/youtube/accounts/"
                                     "ClientLogin\n"));
        // As the upload module sets it from the settings.
        VNetworkUtils::setApplicationProxy(QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("ann"), password);
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        const SignInOutcome outcome = signIn(service);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join(QLatin1Char('\n'))));
        QVERIFY(service.isAuthenticated());
        QCOMPARE(site.site->clientLoginRequests().size(), 1);
        QVERIFY(proxy.carried() > 0);
        QVERIFY(!proxy.heads().isEmpty());
        QVERIFY(!proxy.heads().first().toLower().contains("proxy-authorization:"));
        const QByteArray latin1 = "Basic " + ("ann:" + password.toLatin1()).toBase64();
        for (const QByteArray& value : proxy.authorizations())
            QCOMPARE(value, latin1);
    }

    // The user's proxy answers the https sign-in's first request for a
    // tunnel with its refusal (407) without saying that it closes the
    // connection, and closes it: the network layer sends the credentials
    // over that closed connection and waits with no end. The sign-in names
    // the proxy's refusal before its time-out (whose abort would say
    // "Operation Aborted"), and once the proxy takes the credentials the
    // next sign-in reaches it over a new connection and signs in, with
    // nothing left of the first for it to wait behind.
    void aProxyThatClosesAfterItsRefusalIsNamed()
    {
        QByteArray certificate;
        QByteArray key;
        QVERIFY(MwTest::makeSelfSignedCertificate(&certificate, &key, QStringLiteral("www.video-site.example")));
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(certificate, key));
        const QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = trusted;
        trusting.addCaCertificates(QSslCertificate::fromData(certificate, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusting);
        MwTest::FakeVideoSite site(tls);
        site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
        MwTest::ForwardingProxy proxy;
        proxy.requireCredentials("ann", "pw-7731");
        proxy.setRefusalSaysClose(false);
        proxy.setTunnelTarget(tls.port());
        QVERIFY(proxy.listen());
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QSslConfiguration::setDefaultConfiguration(trusted);
            QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        });
        QVERIFY(mFixture.useSettings("YouTubeClientLoginUrl=https://www.video-site.example/youtube/accounts/"
                                     "ClientLogin\nproxy_on=yes\nproxy_host=127.0.0.1\nproxy_port="
                                     + QByteArray::number(proxy.port())
                                     + "\nproxy_username=ann\nproxy_password=pw-old\n"));
        QVERIFY(VNetworkUtils::applyProxySettings());
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        QCOMPARE(int(YouTubeService::kAuthTimeoutMs), 10000);

        SignInOutcome outcome = signIn(service);
        QCOMPARE(outcome.errors, QStringList{"Proxy Authentication Error"});
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(!service.isAuthenticated());
        QVERIFY(proxy.refusals() > 0);
        QCOMPARE(proxy.carried(), 0);
        QCOMPARE(site.clientLoginRequests().size(), 0);
        // Nothing went out in Basic before the proxy asked for it.
        QVERIFY(!proxy.heads().isEmpty());
        QVERIFY(!proxy.heads().first().toLower().contains("proxy-authorization:"));

        // The proxy takes the password the program has.
        proxy.requireCredentials("ann", "pw-old");
        outcome = signIn(service);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join(QLatin1Char('\n'))));
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(service.isAuthenticated());
        QVERIFY(proxy.carried() > 0);
        QCOMPARE(site.clientLoginRequests().size(), 1);
    }

    // The same proxy takes the password the program has from the first:
    // the network layer's tunnel waits behind the closed connection, the
    // check finds that the proxy takes Basic, and the sign-in goes again
    // with the credentials in its first request for a tunnel, and signs in
    // before its time-out.
    void aProxyThatClosesAfterItsRefusalTakesTheRightPassword()
    {
        MwTest::ForwardingProxy proxy;
        proxy.requireCredentials("ann", "pw-2290");
        proxy.setRefusalSaysClose(false);
        TlsSiteThroughProxy site;
        QVERIFY(site.start(proxy));
        const auto restore = qScopeGuard([&] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            QVERIFY(mFixture.useSettings(mFixture.site.settingsLines()));
        });
        QVERIFY(mFixture.useSettings(site.settings(proxy, "ann", "pw-2290")));
        QVERIFY(VNetworkUtils::applyProxySettings());
        YouTubeService service(QString::fromLatin1(kDeveloperKey), QString::fromLatin1(kEmail),
                               QString::fromLatin1(kPassword));
        const SignInOutcome outcome = signIn(service);
        QVERIFY2(outcome.errors.isEmpty(), qPrintable(outcome.errors.join(QLatin1Char('\n'))));
        QCOMPARE(outcome.authOvers, 1);
        QVERIFY(service.isAuthenticated());
        QCOMPARE(site.site->clientLoginRequests().size(), 1);
        QVERIFY(!proxy.heads().first().toLower().contains("proxy-authorization:"));
    }

    void wrappers()
    {
        // Before any other call: made with empty credentials.
        YouTubeSharingService* youTube = DirectSharingService::getYouTubeService(nullptr);
        QVERIFY(youTube);
        QCOMPARE(youTube->parent(), QCoreApplication::instance());
        QCOMPARE(youTube->serviceName(), QStringLiteral("YouTube"));
        auto* client = qobject_cast<YouTubeService*>(youTube->mService);
        QVERIFY(client);
        QCOMPARE(client->getDeveloperKey(), QString::fromLatin1(kDeveloperKey));
        QCOMPARE(signIn(*client).errors, (QStringList{"Remote Content Error", "BadAuthentication"}));

        // A user fills the credentials in, on every call.
        VUser user;
        user.setCredentials(QString(), QString(), QString::fromLatin1(kEmail), QString::fromLatin1(kPassword),
                            DirectSharingService::kYouTubeUploadService);
        QCOMPARE(DirectSharingService::getYouTubeService(&user), youTube);
        QCOMPARE(signIn(*client).errors, QStringList());
        QVERIFY(client->isAuthenticated());

        // A null user changes nothing.
        youTube->setUser(nullptr);
        QCOMPARE(DirectSharingService::getYouTubeService(nullptr), youTube);
        QCOMPARE(signIn(*client).errors, QStringList());
        QVERIFY(client->isAuthenticated());

        // Nor does a wrapper without a client; the base answers nothing.
        DirectSharingService base;
        base.mServiceName = DirectSharingService::kVimeoUploadService;
        base.setUser(&user);
        QVERIFY(!base.mService);
        QCOMPARE(base.registerUserLink(), QString());
        QCOMPARE(base.forgotPasswordLink(), QString());
        QVERIFY(!base.movieSizeIsOk(nullptr));

        QCOMPARE(DirectSharingService::kVimeoUploadService, QStringLiteral("Vimeo"));
        QCOMPARE(DirectSharingService::kTravlenUploadService, QStringLiteral("Travlen"));
    }

    void links()
    {
        YouTubeSharingService* youTube = DirectSharingService::getYouTubeService(nullptr);
        QCOMPARE(youTube->registerUserLink(),
                 mFixture.server.url(QStringLiteral("/ServiceLogin")) + QStringLiteral("?sacu=1"));
        QCOMPARE(youTube->forgotPasswordLink(), mFixture.server.url(QStringLiteral("/account_recovery")));

        // The built-in settings: HTTPS sign-up, plain-HTTP recovery, and
        // https for the sign-in and the upload.
        QSettings builtIn(QString::fromLatin1(VAppSettings::kDefaultSettingsResource), QSettings::IniFormat);
        QSettings staging(QString::fromLatin1(VAppSettings::kDebugSettingsResource), QSettings::IniFormat);
        for (QSettings* settings : {&builtIn, &staging}) {
            const QUrl signUp(settings->value(QStringLiteral("YouTubeRegisterUserUrl")).toString());
            QCOMPARE(signUp.scheme(), QStringLiteral("https"));
            QCOMPARE(signUp.path(), QStringLiteral("/ServiceLogin"));
            QCOMPARE(signUp.query(), QStringLiteral("sacu=1"));
            const QUrl recovery(settings->value(QStringLiteral("YouTubeForgotPasswordUrl")).toString());
            QCOMPARE(recovery.scheme(), QStringLiteral("http"));
            QCOMPARE(recovery.path(), QStringLiteral("/account_recovery"));
            const QUrl login(settings->value(QStringLiteral("YouTubeClientLoginUrl")).toString());
            QCOMPARE(login.scheme(), QStringLiteral("https"));
            QCOMPARE(login.path(), QStringLiteral("/youtube/accounts/ClientLogin"));
            const QUrl feed(settings->value(QStringLiteral("YouTubeUploadUrl")).toString());
            QCOMPARE(feed.scheme(), QStringLiteral("https"));
            QCOMPARE(feed.path(), QStringLiteral("/feeds/api/users/default/uploads"));
            const QUrl watch(settings->value(QStringLiteral("YouTubeWatchUrl")).toString());
            QCOMPARE(watch.scheme(), QStringLiteral("http"));
            QCOMPARE(watch.path(), QStringLiteral("/watch"));
            for (const QUrl& url : {signUp, recovery, login, feed, watch})
                QVERIFY2(url.host().endsWith(QLatin1String(".example")), qPrintable(url.toString()));
            const QString key = settings->value(QStringLiteral("YouTubeDeveloperKey")).toString();
            QCOMPARE(key.size(), 98);
            QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{98}$")).match(key).hasMatch());
            QVERIFY(settings->value(QStringLiteral("YouTubeUploadInactivityTimeout")).toInt() > 0);
        }
    }
};

MW_TEST_MAIN(TestYouTubeSignIn)
#include "tst_youtubesignin.moc"
