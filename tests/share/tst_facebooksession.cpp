// The Facebook session and the wall post against the fakes of the maker's
// service and of the Graph API: the signed token exchange and its answers,
// the 29-second freshness, the log-out, the installation's login id, the
// Graph client's post, certificate refusal and the secrets kept out of the
// log and standard error.

#include "FacebookTestFixture.h"

#include <GraphAPI.h>
#include <PutObject.h>
#include <QFacebook.h>
#include <QFacebookReply.h>

#include <MwForwardingProxy.h>
#include <MwRefusingProxy.h>
#include <MwUnwritableFile.h>
#include <VNetworkUtils.h>

#include <QCryptographicHash>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>

#include <algorithm>
#include <sys/stat.h>
#include <csignal>

using namespace FacebookTest;

Q_DECLARE_METATYPE(MwTest::HttpRoute)

namespace
{
const QString kAccessTokenPath = QStringLiteral("/facebook/access_token/");

// Runs the events that are due, deletions included.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// A server that listened once and no longer does.
QString deadServerUrl()
{
    MwTest::TestServer server;
    if (!server.start())
        return QString();
    const QString url = server.baseUrl();
    server.stop();
    return url;
}
} // namespace

class TestFacebookSession : public QObject
{
    Q_OBJECT

private:
    Fixture f;

    int exchanges() const { return f.requestsFor(kAccessTokenPath + Fixture::loginId()).size(); }

private slots:
    void initTestCase()
    {
        QVERIFY(f.start());
        QVERIFY(!Fixture::loginId().isEmpty());
    }

    void cleanupTestCase()
    {
        const QStringList leaked = f.leakedSecrets({QStringLiteral("fb-token-1"), QStringLiteral("fb-token-2"), QStringLiteral("fb-token-3"),
                                                  QStringLiteral("fb-token-5"), QStringLiteral("fb-token-6"),
                                                  QStringLiteral("fb-token-7"), QStringLiteral("graph-token-9"), QStringLiteral("graph-token-10")});
        f.stop();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QLatin1Char('\n'))));
    }

    void init()
    {
        QtFacebookLogin::clearSession();
        f.now = fixedTime();
        f.fake.clearFaults();
        f.graph.install();
        f.graph.clearAnswer();
        f.graph.clearPosts();
        f.fake.clearWireViolations();
        f.mServer.clearRequests();
        Fixture::setValue("FacebookServiceUrl", f.url(QStringLiteral("/facebook/")));
        Fixture::setValue("FacebookGraphUrl", f.mServer.baseUrl());
        f.fake.setFacebookToken(Fixture::loginId(), QStringLiteral("fb-token-1"));
    }

    // --- the exchange ---

    void exchangeSendsTheSignedRequest()
    {
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->exchangeUidForToken());
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), QStringLiteral("fb-token-1"));
        QVERIFY(FbUserInfo::getInstance()->getSessionTimeoutAsDateTime().isValid());

        QCOMPARE(f.mServer.requestCount(), 1);
        const MwTest::RecordedRequest request = f.mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, (kAccessTokenPath + Fixture::loginId()).toUtf8());
        // Worked out here as well as by the fake: the plain SHA-1 of key,
        // login id and the clock's time.
        const QByteArray timestamp = "20261213073000";
        const QByteArray signature = QCryptographicHash::hash(kSigningKey + Fixture::loginId().toLatin1() + timestamp,
                                                              QCryptographicHash::Sha1)
                                         .toHex();
        QCOMPARE(request.header("X-TNL-Authorization"),
                 "consumer=MW36,signature=" + signature + ",timestamp=" + timestamp + ",signature-method=HMAC-SHA-1");
        QCOMPARE(request.header("User-Agent"), QByteArray(kUserAgent));
        QCOMPARE(request.header("Accepts"), QByteArray("application/json"));
        QVERIFY2(f.facebookViolations().isEmpty(), qPrintable(f.facebookViolations().join(QLatin1Char('\n'))));
    }

    // Only the service's own answer changes the session: "OK" brings a
    // token, its refusal empties the session, and an exchange without its
    // answer (a server failure, silence, a page of someone else, a status
    // no service of ours sends) keeps the session as it was.
    void exchangeAnswers_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("token");
        const auto json = [](const QByteArray& body) { return MwTest::HttpRoute::text(200, body, "application/json"); };
        QTest::newRow("OK") << json(R"({"result":"OK","access_token":"fb-token-2","token_expires":"2026-12-13T09:00:00Z"})")
                            << true << true << "fb-token-2";
        QTest::newRow("OK without token") << json(R"({"result":"OK"})") << true << true << "";
        QTest::newRow("small letters") << json(R"({"result":"ok","access_token":"fb-token-3"})") << false << true << "";
        QTest::newRow("no token at the service") << json(R"({"result":"NO"})") << false << true << "";
        QTest::newRow("refused (401)") << MwTest::HttpRoute::text(401, R"({"error":"bad signature"})") << false << true
                                       << "";
        QTest::newRow("not JSON") << MwTest::FakeMakerService::notJson() << false << false << "earlier-token";
        QTest::newRow("JSON without a result") << json(R"({"access_token":"fb-token-7"})") << false << false
                                               << "earlier-token";
        QTest::newRow("created (201)") << MwTest::HttpRoute::text(201, R"({"result":"OK","access_token":"fb-token-8"})",
                                                                  "application/json")
                                       << false << false << "earlier-token";
        QTest::newRow("server error") << MwTest::HttpRoute::text(500, R"({"result":"OK","access_token":"fb-token-4"})")
                                      << false << false << "earlier-token";
        QTest::newRow("silence") << MwTest::HttpRoute::silent() << false << false << "earlier-token";
    }

    void exchangeAnswers()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(bool, result);
        QFETCH(bool, answered);
        QFETCH(QString, token);
        FbUserInfo* session = FbUserInfo::getInstance();
        session->setSessionKey(QStringLiteral("earlier-token"));
        session->setSessionTimeout(QStringLiteral("2026-12-13T08:00:00Z"));
        f.fake.setFault(kAccessTokenPath + Fixture::loginId(), answer);
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QCOMPARE(login->exchangeUidForToken(), result);
        QCOMPARE(login->exchangeAnswered(), answered);
        QCOMPARE(session->getSessionKey(), token);
        if (!answered)
            QCOMPARE(session->getSessionTimeout(), QStringLiteral("2026-12-13T08:00:00Z"));
        else if (!result)
            QVERIFY(session->getSessionTimeout().isEmpty());
        QCOMPARE(exchanges(), 1);
    }

    // The tests go by the session that an exchange without answer kept: a
    // user signed in earlier in the run stays signed in (the blocking test,
    // the one that does not wait, and the sign-in, which opens no window)
    // until the token expires; the service's refusal signs them out.
    void testsGoByTheKeptSession_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QString>("expires"); // of the token; empty: the fake's own
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<bool>("answered"); // the service judged the exchange
        QTest::newRow("server error") << MwTest::HttpRoute::text(503, "busy") << QString() << true << false;
        QTest::newRow("a portal's page") << MwTest::FakeMakerService::notJson() << QString() << true << false;
        QTest::newRow("refused") << MwTest::HttpRoute::text(200, R"({"result":"NO"})", "application/json")
                                 << QString() << false << true;
        QTest::newRow("server error, the token has expired")
            << MwTest::HttpRoute::text(503, "busy") << QStringLiteral("2026-12-13T07:30:30Z") << false << false;
    }

    void testsGoByTheKeptSession()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QString, expires);
        QFETCH(bool, loggedIn);
        QFETCH(bool, answered);
        if (!expires.isEmpty())
            f.fake.setFacebookToken(Fixture::loginId(), QStringLiteral("fb-token-1"), expires);
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        f.fake.setFault(kAccessTokenPath + Fixture::loginId(), answer);
        f.now = fixedTime().addSecs(60);
        QCOMPARE(login->isLoggedIn(), loggedIn);
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), answered ? QString() : QStringLiteral("fb-token-1"));

        f.now = fixedTime().addSecs(120);
        QSignalSpy checked(login.get(), &QtFacebookLogin::loggedInChecked);
        login->checkLoggedIn();
        QVERIFY(checked.wait(10000));
        QCOMPARE(checked.at(0).at(0).toBool(), loggedIn);

        f.now = fixedTime().addSecs(180);
        QWidget parent;
        QCOMPARE(login->getAuthenticationToken(&parent), loggedIn);
        // Without an answer Facebook's window, which ends at the service,
        // is not opened; after a refusal it is.
        QCOMPARE(login->connectDialog() != nullptr, answered);
        QCOMPARE(exchanges(), 4);
    }

    // The user's proxy refuses its own sign-in (407): over http the
    // proxy's answer has a status, over https (the built-in address) the
    // refused tunnel has none. Neither is the service's verdict: the
    // session of earlier and its token are kept, the sign-in opens no
    // window, and the login says that the proxy refused.
    void aProxysRefusalKeepsTheSession_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << "http";
        QTest::newRow("https") << "https";
    }

    void aProxysRefusalKeepsTheSession()
    {
        QFETCH(QString, scheme);
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), QStringLiteral("fb-token-1"));

        MwTest::RefusingProxy proxy;
        QVERIFY(proxy.ok());
        // A host of the service's own, which the proxy carries.
        Fixture::setValue("FacebookServiceUrl", scheme + QStringLiteral("://api.travlen.example/facebook/"));
        f.now = fixedTime().addSecs(60);
        QVERIFY(login->isLoggedIn());
        QVERIFY(proxy.requestCount() > 0);
        QVERIFY(!login->exchangeAnswered());
        QVERIFY(login->exchangeProxyRefused());
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), QStringLiteral("fb-token-1"));
        QVERIFY(!login->exchangeUidForToken());
        QVERIFY(login->exchangeProxyRefused());
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), QStringLiteral("fb-token-1"));
        QWidget parent;
        QVERIFY(login->getAuthenticationToken(&parent));
        QVERIFY(!login->connectDialog());
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), QStringLiteral("fb-token-1"));
    }

    void freshFor29Seconds_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("exchangesAfter");
        QTest::newRow("at once") << 0 << 1;
        QTest::newRow("29 s") << 29 << 1;
        QTest::newRow("30 s") << 30 << 2;
        QTest::newRow("an hour") << 3600 << 2;
        QTest::newRow("clock set back") << -600 << 1;
    }

    void freshFor29Seconds()
    {
        QFETCH(int, seconds);
        QFETCH(int, exchangesAfter);
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        QCOMPARE(exchanges(), 1);
        f.now = fixedTime().addSecs(seconds);
        QVERIFY(login->isLoggedIn());
        QCOMPARE(exchanges(), exchangesAfter);
        // The signature of a second exchange follows the clock.
        if (exchangesAfter > 1)
            QVERIFY(f.requestsFor(kAccessTokenPath + Fixture::loginId()).last().header("X-TNL-Authorization").contains(
                f.now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1()));
        QVERIFY2(f.facebookViolations().isEmpty(), qPrintable(f.facebookViolations().join(QLatin1Char('\n'))));
    }

    void unreadableExpiryExchangesEveryTime()
    {
        f.fake.setFacebookToken(Fixture::loginId(), QStringLiteral("fb-token-1"), QStringLiteral("in two hours"));
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        QVERIFY(login->canShareToFaceBook());
        QCOMPARE(exchanges(), 2);
    }

    void nothingToAsk_data()
    {
        QTest::addColumn<QString>("loginId");
        QTest::addColumn<QString>("serviceUrl");
        QTest::newRow("no login id") << QString() << f.url(QStringLiteral("/facebook/"));
        QTest::newRow("no service") << Fixture::loginId() << QString();
    }

    void nothingToAsk()
    {
        QFETCH(QString, loginId);
        QFETCH(QString, serviceUrl);
        Fixture::setValue("FacebookServiceUrl", serviceUrl);
        QtFacebookLogin login(loginId, QString::fromLatin1(kSigningKey), QString::fromLatin1(kUserAgent));
        QVERIFY(!login.isLoggedIn());
        QVERIFY(!login.exchangeUidForToken());
        QSignalSpy checked(&login, &QtFacebookLogin::loggedInChecked);
        login.checkLoggedIn();
        QVERIFY(checked.wait(5000));
        QCOMPARE(checked.at(0).at(0).toBool(), false);
        settle();
        QCOMPARE(checked.count(), 1);
        // Without the service's address no sign-in window opens: it would
        // end at a service nobody can reach.
        if (serviceUrl.isEmpty()) {
            QVERIFY(!QtFacebookLogin::isServiceSetUp());
            QVERIFY(!login.getAuthenticationToken(nullptr));
            QVERIFY(!login.connectDialog());
        }
        QCOMPARE(f.mServer.requestCount(), 0);
    }

    void checkWithoutWaitingAnswersOnce_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<bool>("tokenAtService");
        QTest::newRow("fresh token") << true << true;
        QTest::newRow("exchange, token") << false << true;
        QTest::newRow("exchange, no token") << false << false;
    }

    void checkWithoutWaitingAnswersOnce()
    {
        QFETCH(bool, fresh);
        QFETCH(bool, tokenAtService);
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        if (fresh)
            QVERIFY(login->exchangeUidForToken());
        if (!tokenAtService)
            f.fake.setFault(kAccessTokenPath + Fixture::loginId(),
                            MwTest::HttpRoute::text(200, R"({"result":"NO"})", "application/json"));
        const int before = exchanges();
        QSignalSpy checked(login.get(), &QtFacebookLogin::loggedInChecked);
        login->checkLoggedIn();
        QCOMPARE(checked.count(), 0); // never before the caller is back
        QVERIFY(checked.wait(10000));
        settle();
        QCOMPARE(checked.count(), 1);
        QCOMPARE(checked.at(0).at(0).toBool(), fresh || tokenAtService);
        QCOMPARE(exchanges(), before + (fresh ? 0 : 1));
    }

    // --- the log-out ---

    // The service never got the log-out and still holds the token: the
    // session is emptied all the same, and counts as ended until a new
    // sign-in, even once the service answers again: no test fetches that
    // token back.
    void logoutWithTheServerDownEmptiesTheSession()
    {
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        const QString dead = deadServerUrl();
        QVERIFY(!dead.isEmpty());
        Fixture::setValue("FacebookServiceUrl", dead + QStringLiteral("/facebook/"));
        QSignalSpy loggedOut(login.get(), &QtFacebookLogin::loggedOut);
        login->logoutFromFacebook();
        QCOMPARE(loggedOut.count(), 1);
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        QVERIFY(FbUserInfo::getInstance()->getSessionTimeout().isEmpty());
        QVERIFY(!login->logoutConfirmed());
        QVERIFY(!login->logoutProxyRefused());
        QVERIFY(QtFacebookLogin::signOutPending());

        Fixture::setValue("FacebookServiceUrl", f.url(QStringLiteral("/facebook/")));
        QCOMPARE(f.fake.facebookToken(Fixture::loginId()), QStringLiteral("fb-token-1"));
        QVERIFY(!login->isLoggedIn());
        QVERIFY(!login->exchangeUidForToken());
        QCOMPARE(exchanges(), 1);
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
    }

    // A log-out that the service did not confirm, whatever stood in its
    // way, is told as such and ends the session here: no test, check or
    // sign-in fetches the token the service may still hold, and the next
    // sign-in opens Facebook's window; another run of the program finds the
    // session ended too. A log-out that reaches the service later ends the
    // wait.
    void aSignOutTheServiceDidNotConfirmEndsTheSessionHere_data()
    {
        QTest::addColumn<QString>("way"); // "route": the service's answer; "proxy": the user's proxy refuses
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QString>("scheme"); // of the service's address
        QTest::addColumn<bool>("refused"); // by the service itself
        QTest::addColumn<bool>("proxyRefused");
        const MwTest::HttpRoute none;
        QTest::newRow("server failure") << "route" << MwTest::HttpRoute::text(503, "busy") << "http" << false
                                        << false;
        QTest::newRow("a portal's page") << "route" << MwTest::FakeMakerService::notJson() << "http" << false
                                         << false;
        QTest::newRow("refused by the service")
            << "route" << MwTest::HttpRoute::text(401, R"({"error":"bad signature"})") << "http" << true << false;
        QTest::newRow("the service says no") << "route"
                                             << MwTest::HttpRoute::text(200, R"({"result":"NO"})", "application/json")
                                             << "http" << true << false;
        QTest::newRow("the proxy refuses (http)") << "proxy" << none << "http" << false << true;
        QTest::newRow("the proxy refuses (https)") << "proxy" << none << "https" << false << true;
    }

    void aSignOutTheServiceDidNotConfirmEndsTheSessionHere()
    {
        QFETCH(QString, way);
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QString, scheme);
        QFETCH(bool, refused);
        QFETCH(bool, proxyRefused);
        const QString logoutPath = QStringLiteral("/facebook/log_out/") + Fixture::loginId();
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        {
            std::unique_ptr<MwTest::RefusingProxy> proxy;
            if (way == QLatin1String("proxy")) {
                proxy.reset(new MwTest::RefusingProxy);
                QVERIFY(proxy->ok());
                // A host of the service's own, which the proxy carries.
                Fixture::setValue("FacebookServiceUrl", scheme + QStringLiteral("://api.travlen.example/facebook/"));
            } else {
                f.fake.setFault(logoutPath, answer);
            }
            login->logoutFromFacebook();
            if (proxy)
                QVERIFY(proxy->requestCount() > 0);
        }
        QVERIFY(!login->logoutConfirmed());
        QCOMPARE(login->logoutRefused(), refused);
        QCOMPARE(login->logoutProxyRefused(), proxyRefused);
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        QVERIFY(QtFacebookLogin::signOutPending());

        // The service answers again, and would hand out the old token.
        Fixture::setValue("FacebookServiceUrl", f.url(QStringLiteral("/facebook/")));
        f.fake.clearFaults();
        f.now = fixedTime().addSecs(60);
        QVERIFY(!login->isLoggedIn());
        QVERIFY(!login->canShareToFaceBook());
        QSignalSpy checked(login.get(), &QtFacebookLogin::loggedInChecked);
        login->checkLoggedIn();
        QVERIFY(checked.wait(5000));
        QCOMPARE(checked.at(0).at(0).toBool(), false);
        QWidget parent;
        QVERIFY(!login->getAuthenticationToken(&parent));
        QVERIFY(login->connectDialog());
        login->abort();
        QCOMPARE(exchanges(), 1);
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());

        // Another run of the program finds the session ended.
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-sign-out-pending")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(second.readAllStandardOutput()).trimmed(), QStringLiteral("true"));

        // Signing out again reaches the service: the wait ends, and so does
        // the session at the service.
        login->logoutFromFacebook();
        QVERIFY(login->logoutConfirmed());
        QVERIFY(!QtFacebookLogin::signOutPending());
        QCOMPARE(f.fake.facebookLogouts().last(), Fixture::loginId());
        QVERIFY(!login->isLoggedIn());
        QCOMPARE(exchanges(), 2);
    }

    void logoutTellsTheService()
    {
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        login->logoutFromFacebook();
        QVERIFY(login->logoutConfirmed());
        QVERIFY(!QtFacebookLogin::signOutPending());
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        QCOMPARE(f.fake.facebookLogouts().last(), Fixture::loginId());
        const MwTest::RecordedRequest request = f.mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, QByteArray());
        QVERIFY2(f.facebookViolations().isEmpty(), qPrintable(f.facebookViolations().join(QLatin1Char('\n'))));
        // The service dropped the token: the next test finds none.
        QVERIFY(!login->isLoggedIn());
    }

    void logoutThatTimesOutEmptiesTheSession()
    {
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        f.fake.setFault(QStringLiteral("/facebook/log_out/") + Fixture::loginId(), MwTest::HttpRoute::silent());
        login->logoutFromFacebook();
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        QVERIFY(!login->logoutConfirmed());
        QVERIFY(QtFacebookLogin::signOutPending());
    }

    // The program ends while its sign-out waits for the service (a desktop
    // log-out ends it; the wait may last the service's whole time-out):
    // the sign-out was kept before the service was asked, so the next run
    // counts the session as ended. It fetches no token, though the service
    // still holds the ended session's, and nobody counts as signed in.
    void aSignOutHoldsWhenTheProgramEndsDuringItsWait()
    {
        const QString id = Fixture::loginId();
        const QString logoutPath = QStringLiteral("/facebook/log_out/") + id;
        f.fake.setFault(logoutPath, MwTest::HttpRoute::silent());
        // The built-in time-out: the wait lasts until the program ends.
        Fixture::setValue("TravlenComResponseTimeout", 150);
        VAppSettings::applicationSettings()->sync();
        const auto restore = qScopeGuard([] {
            Fixture::setValue("TravlenComResponseTimeout", 2);
            VAppSettings::applicationSettings()->sync();
        });
        const QString programDir = f.mDir.filePath(QStringLiteral("bin"));

        QProcess first;
        first.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sign-out"), programDir});
        QVERIFY(first.waitForStarted(10000));
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsFor(logoutPath).size(), 1, 30000);
        QVERIFY(::kill(first.processId(), SIGTERM) == 0);
        QVERIFY(first.waitForFinished(20000));
        // It never heard the service's answer.
        const QList<QByteArray> said = first.readAllStandardOutput().split('\n');
        QVERIFY(said.contains("signing out"));
        QVERIFY(!said.contains("confirmed"));

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-logged-in"), programDir});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(second.readAllStandardOutput()).trimmed(), QStringLiteral("false"));
        QCOMPARE(exchanges(), 0);
        QCOMPARE(f.fake.facebookToken(id), QStringLiteral("fb-token-1"));
        QProcess third;
        third.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-sign-out-pending")});
        QVERIFY(third.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(third.readAllStandardOutput()).trimmed(), QStringLiteral("true"));
    }

    // The login id's file cannot be written (a folder stands in its place;
    // the id as an older run kept it in the user's settings): a sign-out the
    // service did not confirm ends the session in this run, and says that
    // it is not kept; the next run knows nothing of it. A sign-out the
    // service confirmed needs no keeping.
    void aSignOutThatCannotBeKeptSaysSo()
    {
        const QString id = Fixture::loginId();
        const QString logoutPath = QStringLiteral("/facebook/log_out/") + id;
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->isLoggedIn());
        QSettings* user = VAppSettings::userApplicationSettings();
        const auto forget = qScopeGuard([user] {
            user->remove(QStringLiteral("FaceBookUserUuid"));
            user->sync();
        });
        user->setValue(QStringLiteral("FaceBookUserUuid"), id);
        user->sync();
        MwTest::UnwritableFile unwritable(QtFacebookLogin::loginIdFilePath());
        QVERIFY(unwritable.isReady());

        f.fake.setFault(logoutPath, MwTest::HttpRoute::text(503, "busy"));
        login->logoutFromFacebook();
        QVERIFY(!login->logoutConfirmed());
        QVERIFY(!login->logoutKept());
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        QVERIFY(QtFacebookLogin::signOutPending());
        QVERIFY(!login->isLoggedIn());
        QCOMPARE(f.requestsFor(kAccessTokenPath + id).size(), 1);

        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-sign-out-pending")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(second.readAllStandardOutput()).trimmed(), QStringLiteral("false"));

        f.fake.clearFaults();
        login->logoutFromFacebook();
        QVERIFY(login->logoutConfirmed());
        QVERIFY(login->logoutKept());
        QVERIFY(!QtFacebookLogin::signOutPending());
    }

    // A check of the session asked before the user signed out (a share's
    // upload checks while it runs) answers after the sign-out with the old
    // token: it is not taken, whether or not the service confirmed the
    // sign-out, and nothing posts with it.
    void anExchangeAskedBeforeASignOutBringsNoTokenBack_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("sign-out confirmed") << true;
        QTest::newRow("sign-out not answered") << false;
    }

    void anExchangeAskedBeforeASignOutBringsNoTokenBack()
    {
        QFETCH(bool, confirmed);
        std::unique_ptr<QtFacebookLogin> checker(f.newLogin());
        QVERIFY(checker->isLoggedIn());
        f.now = fixedTime().addSecs(60);
        MwTest::HttpRoute late = MwTest::HttpRoute::text(200, R"({"result":"OK","access_token":"fb-token-old"})");
        late.delayMs = 1500;
        f.fake.setFault(kAccessTokenPath + Fixture::loginId(), late);
        if (!confirmed)
            f.fake.setFault(QStringLiteral("/facebook/log_out/") + Fixture::loginId(), MwTest::HttpRoute::silent());
        QSignalSpy checked(checker.get(), &QtFacebookLogin::loggedInChecked);
        // The check's own exchange has reached the service (the network
        // thread may send it at once, so it is counted from here).
        const int before = exchanges();
        checker->checkLoggedIn();
        QTRY_COMPARE_WITH_TIMEOUT(exchanges(), before + 1, 5000);

        std::unique_ptr<QtFacebookLogin> signOut(f.newLogin());
        signOut->logoutFromFacebook();
        QCOMPARE(signOut->logoutConfirmed(), confirmed);
        QVERIFY(checked.count() > 0 || checked.wait(10000));
        QCOMPARE(checked.at(0).at(0).toBool(), false);
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        // The service as it stands after the sign-out.
        f.fake.clearFaults();
        QVERIFY(!checker->isLoggedIn());
        QVERIFY(!checker->canShareToFaceBook());
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
    }

    void loginDeletedDuringItsWaitReturns()
    {
        // The owner goes while the exchange waits (the service answers late).
        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, R"({"result":"OK","access_token":"fb-token-5"})");
        slow.delayMs = 1500;
        f.fake.setFault(kAccessTokenPath + Fixture::loginId(), slow);
        auto* owner = new QObject;
        QPointer<QtFacebookLogin> login(f.newLogin(owner));
        QTimer::singleShot(300, owner, [owner]() { owner->deleteLater(); });
        QVERIFY(!login->exchangeUidForToken());
        QVERIFY(login.isNull());
    }

    // --- the login id ---

    // A new id lives in a file of the user's alone, nowhere else; every
    // store and a later run of the program give it.
    void freshUserGetsAnIdOfTheirOwn()
    {
        QSettings* user = VAppSettings::userApplicationSettings();
        user->remove(QStringLiteral("FaceBookUserUuid"));
        QSettings* application = VAppSettings::applicationSettings();
        application->remove(QStringLiteral("FaceBookUserUuid"));
        QFile::remove(QtFacebookLogin::loginIdFilePath());
        const mode_t previous = ::umask(0);
        const QString id = QtFacebookLogin::getFacebookLoginUuid(application);
        ::umask(previous);
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                     .match(id)
                     .hasMatch(),
                 qPrintable(id));
        checkKeptPrivately(id);
        QVERIFY(!application->contains(QStringLiteral("FaceBookUserUuid")));
        QCOMPARE(QtFacebookLogin::getFacebookLoginUuid(application), id);
        QCOMPARE(QtFacebookLogin::getFacebookLoginUuid(nullptr), id);

        // Another run of the program reads the same id.
        QProcess second;
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-login-id")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(QString::fromLatin1(second.readAllStandardOutput()).trimmed(), id);
    }

    void idOfAnOlderPlaceMovesIntoTheFile_data()
    {
        QTest::addColumn<bool>("inUserSettings");
        QTest::newRow("the user's settings") << true;
        QTest::newRow("the store given") << false;
    }

    // An id that an older run kept elsewhere goes on being the id, from
    // the private file only.
    void idOfAnOlderPlaceMovesIntoTheFile()
    {
        QFETCH(bool, inUserSettings);
        const QString older = QStringLiteral("0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e");
        QSettings* user = VAppSettings::userApplicationSettings();
        user->remove(QStringLiteral("FaceBookUserUuid"));
        QFile::remove(QtFacebookLogin::loginIdFilePath());
        QSettings store(f.mDir.filePath(QStringLiteral("older.ini")), QSettings::IniFormat);
        store.remove(QStringLiteral("FaceBookUserUuid"));
        if (inUserSettings) {
            user->setValue(QStringLiteral("FaceBookUserUuid"), older);
            user->sync();
        } else {
            store.setValue(QStringLiteral("FaceBookUserUuid"), older);
        }
        QCOMPARE(QtFacebookLogin::getFacebookLoginUuid(&store), older);
        checkKeptPrivately(older);
        // Once moved, every store gives it.
        store.setValue(QStringLiteral("FaceBookUserUuid"), QStringLiteral("another"));
        QCOMPARE(QtFacebookLogin::getFacebookLoginUuid(&store), older);
        QCOMPARE(QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()), older);
    }

    // The file with the id that others can read (as a restored backup
    // leaves it) is the user's alone once the id is read from it.
    void idFileOpenToOthersIsMadePrivateWhenRead()
    {
        const QString id = Fixture::loginId();
        const QString path = QtFacebookLogin::loginIdFilePath();
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
        QCOMPARE(QtFacebookLogin::getFacebookLoginUuid(VAppSettings::applicationSettings()), id);
        checkKeptPrivately(id);
    }

    // --- the wall post ---

    void pushWithoutClientOrMessageSendsNothing_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token set") << QStringLiteral("<none>") << QStringLiteral("Look at this");
        QTest::newRow("empty token") << QString() << QStringLiteral("Look at this");
        QTest::newRow("empty message") << QStringLiteral("graph-token-9") << QString();
    }

    void pushWithoutClientOrMessageSendsNothing()
    {
        QFETCH(QString, token);
        QFETCH(QString, message);
        PutObject post;
        post.setId(QStringLiteral("me"));
        if (token != QLatin1String("<none>"))
            post.setToken(token);
        QSignalSpy finished(&post, &PutObject::finished);
        QCOMPARE(post.push(message), 1);
        settle();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(f.mServer.requestCount(), 0);
    }

    void tokenReplacesTheClient()
    {
        PutObject post;
        post.setToken(QStringLiteral("graph-token-9"));
        QPointer<QFacebook> first = post.findChild<QFacebook*>();
        QVERIFY(first);
        post.setToken(QStringLiteral("graph-token-9"));
        settle();
        QCOMPARE(post.findChildren<QFacebook*>().size(), 1);
        QCOMPARE(post.findChild<QFacebook*>(), first.data());
        post.setToken(QStringLiteral("graph-token-10"));
        settle();
        QVERIFY(first.isNull());
        QCOMPARE(post.findChildren<QFacebook*>().size(), 1);
    }

    void postCarriesTheWholeMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << QStringLiteral("My ride http://www.youtube.example/watch?v=abc");
        QTest::newRow("form characters") << QStringLiteral("Tom & Jerry = 1+1 % done");
        QTest::newRow("line breaks, accents, script")
            << QStringLiteral("Première sortie, été\nsecond line \u65E5\u672C \U0001F6B2");
        QTest::newRow("typed parameter") << QStringLiteral("hello&access_token=stolen&message=other");
    }

    void postCarriesTheWholeMessage()
    {
        QFETCH(QString, message);
        LogLines log(f.capture);
        PutObject post;
        post.setId(QStringLiteral("12345"));
        post.setToken(QStringLiteral("graph-token-9"));
        QSignalSpy finished(&post, &PutObject::finished);
        QCOMPARE(post.push(message), 0);
        QVERIFY(finished.wait(10000));
        settle();
        QCOMPARE(finished.count(), 1);

        const QList<MwTest::GraphPost> posts = f.graph.posts();
        QCOMPARE(posts.size(), 1);
        const MwTest::GraphPost& sent = posts.first();
        QCOMPARE(f.mServer.lastRequest().path, QByteArray("/me/feed"));
        QCOMPARE(sent.contentType, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(sent.fields.size(), 2);
        QCOMPARE(sent.fields.at(0).first, QStringLiteral("message"));
        QCOMPARE(sent.fields.at(0).second, message);
        QVERIFY(sent.body.startsWith("message="));
        QVERIFY(sent.body.endsWith("&access_token=graph-token-9"));
        QVERIFY(log.has(QStringLiteral("Request success.")));
        QVERIFY(log.has(QStringLiteral("######### Parsed data:")));
    }

    void failedPostEndsOnce_data()
    {
        QTest::addColumn<QString>("graphUrl");
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<bool>("networkError");
        QTest::newRow("network down") << deadServerUrl() << MwTest::HttpRoute() << true;
        QTest::newRow("rejected") << QString() << MwTest::HttpRoute::text(400, R"({"error":"bad token"})") << true;
        QTest::newRow("silence") << QString() << MwTest::HttpRoute::silent() << true;
        QTest::newRow("not JSON") << QString() << MwTest::HttpRoute::text(200, "<html>busy</html>") << false;
    }

    void failedPostEndsOnce()
    {
        QFETCH(QString, graphUrl);
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(bool, networkError);
        if (!graphUrl.isEmpty())
            Fixture::setValue("FacebookGraphUrl", graphUrl);
        else
            f.graph.setAnswer(answer);
        LogLines log(f.capture);
        PutObject post;
        post.setToken(QStringLiteral("graph-token-9"));
        QSignalSpy finished(&post, &PutObject::finished);
        QCOMPARE(post.push(QStringLiteral("My ride")), 0);
        QVERIFY(finished.wait(20000));
        settle();
        QCOMPARE(finished.count(), 1);
        if (networkError) {
            QVERIFY(log.has(QStringLiteral("Error: ")));
            QVERIFY(log.has(QStringLiteral("Request fail ")));
            QVERIFY(log.has(QStringLiteral("Simple get fail!")));
            QVERIFY(post.findChildren<QFacebookReply*>().isEmpty());
        } else {
            QVERIFY(log.has(QStringLiteral("Error while parsing network reply: ")));
            QVERIFY(log.has(QStringLiteral("######### Parsed data:")));
        }
    }

    // The post's answer is read through the size bound of answers: within
    // it the answer arrives whole and is parsed, with or without a length
    // and over many of the network layer's read buffers; past it the post
    // fails and ends once.
    void postAnswerArrivesWhole_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QByteArray>("maxBytes"); // empty: the default
        QTest::addColumn<QByteArray>("body");     // the answer's JSON; empty: none is parsed
        const QByteArray small = R"({"id":"12345_678"})";
        const QByteArray large = "{\"id\":\"12345_679\",\"pad\":\"" + QByteArray(1500 * 1000, 'p') + "\"}";
        QTest::newRow("small") << MwTest::HttpRoute::text(200, small, "application/json") << QByteArray() << small;
        QTest::newRow("small, chunked") << MwTest::HttpRoute::chunked(200, small, 5, "application/json")
                                        << QByteArray() << small;
        QTest::newRow("large") << MwTest::HttpRoute::text(200, large, "application/json") << QByteArray() << large;
        QTest::newRow("large, chunked") << MwTest::HttpRoute::chunked(200, large, 1000, "application/json")
                                        << QByteArray() << large;
        QTest::newRow("past the bound, chunked")
            << MwTest::HttpRoute::chunked(200, large, 1000, "application/json") << QByteArray("100000") << QByteArray();
    }

    void postAnswerArrivesWhole()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QByteArray, maxBytes);
        QFETCH(QByteArray, body);
        f.graph.setAnswer(answer);
        if (!maxBytes.isEmpty())
            Fixture::setValue("MaxAnswerBytes", maxBytes);
        LogLines log(f.capture);
        PutObject post;
        post.setToken(QStringLiteral("graph-token-9"));
        QSignalSpy finished(&post, &PutObject::finished);
        QCOMPARE(post.push(QStringLiteral("My ride")), 0);
        const bool ended = finished.wait(20000);
        VAppSettings::applicationSettings()->remove(QStringLiteral("MaxAnswerBytes"));
        QVERIFY(ended);
        settle();
        QCOMPARE(finished.count(), 1);
        const QList<QFacebookReply*> replies = post.findChildren<QFacebookReply*>();
        if (body.isEmpty()) {
            QVERIFY(log.has(QStringLiteral("Request fail ")));
            QVERIFY(replies.isEmpty());
            return;
        }
        QCOMPARE(replies.size(), 1);
        QCOMPARE(replies.first()->data(), QJsonDocument::fromJson(body).toVariant());
        QVERIFY(log.has(QStringLiteral("Request success.")));
    }

    // --- certificates ---

    void untrustedCertificateFailsTheRequests()
    {
        QByteArray certificate;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(certificate, key));
        tls.setDefaultRoute(MwTest::HttpRoute::text(
            200, R"({"result":"OK","access_token":"fb-token-6","token_expires":"2026-12-13T09:00:00Z"})",
            "application/json"));
        LogLines log(f.capture);

        Fixture::setValue("FacebookServiceUrl", tls.httpsUrl(QStringLiteral("/facebook/")));
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(!login->exchangeUidForToken());
        QVERIFY(FbUserInfo::getInstance()->getSessionKey().isEmpty());
        QVERIFY(log.has(QStringLiteral("ssl error: ")));
        // Said as such, not as a service that did not answer.
        QVERIFY(!login->exchangeAnswered());
        QVERIFY(login->exchangeCertificateRefused());
        QVERIFY(!login->exchangeProxyRefused());
        login->logoutFromFacebook();
        QVERIFY(!login->logoutConfirmed());
        QVERIFY(login->logoutCertificateRefused());
        QVERIFY(!login->logoutProxyRefused());
        QVERIFY(login->logoutKept());
        QVERIFY(QtFacebookLogin::signOutPending());
        QCOMPARE(tls.requestCount(), 0);

        Fixture::setValue("FacebookGraphUrl", tls.httpsUrl(QString()));
        PutObject post;
        post.setToken(QStringLiteral("graph-token-9"));
        QSignalSpy finished(&post, &PutObject::finished);
        QCOMPARE(post.push(QStringLiteral("My ride")), 0);
        QVERIFY(finished.wait(20000));
        QVERIFY(log.has(QStringLiteral("Ssl errors:")));
        QVERIFY(log.has(QStringLiteral("Simple get fail!")));
        QCOMPARE(post.outcome(), PutObject::CertificateRefused);
        QCOMPARE(tls.requestCount(), 0);
    }

    // --- the built-in addresses ---

    // With the built-in addresses alone the token exchange goes to the
    // maker's API host and the wall post to the Graph API's; here both host
    // names reach loopback fakes over https through the user's proxy, as
    // they reach the services through a real one.
    void builtInAddressesReachTheServices()
    {
        QByteArray certificate;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key,
                                               QStringList{QStringLiteral("api.travlen.example"),
                                                           QStringLiteral("graph.facebook.example")}))
            QSKIP("the openssl program is not available");
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(certificate, key));
        QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
        trusted.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(trusted);
        MwTest::FakeMakerService maker(&tls);
        maker.setSigner({QByteArray(kSigningKey), QString(), QString(), QByteArray(kSigningKey), QDateTime()});
        maker.setExpectedUserAgent(kUserAgent);
        maker.setFacebookToken(Fixture::loginId(), QStringLiteral("fb-token-7"));
        MwTest::FakeGraphService graph(&tls);
        graph.install();
        MwTest::ForwardingProxy proxy;
        proxy.setTunnelTarget(tls.port());
        QVERIFY(proxy.listen());

        QSettings* shared = VAppSettings::applicationSettings();
        shared->remove(QStringLiteral("FacebookServiceUrl"));
        shared->remove(QStringLiteral("FacebookGraphUrl"));
        Fixture::setValue("proxy_on", QStringLiteral("yes"));
        Fixture::setValue("proxy_host", QStringLiteral("127.0.0.1"));
        Fixture::setValue("proxy_port", proxy.port());
        const auto restore = qScopeGuard([shared] {
            for (const char* name : {"proxy_on", "proxy_host", "proxy_port"})
                shared->remove(QLatin1String(name));
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        });
        QVERIFY(VNetworkUtils::applyProxySettings());

        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->exchangeUidForToken());
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), QStringLiteral("fb-token-7"));
        QCOMPARE(tls.requestCount(), 1);
        QCOMPARE(tls.lastRequest().path, ("/facebook/access_token/" + Fixture::loginId()).toUtf8());
        QCOMPARE(tls.lastRequest().header("Host"), QByteArray("api.travlen.example"));

        PutObject post;
        post.setToken(FbUserInfo::getInstance()->getSessionKey());
        QSignalSpy finished(&post, &PutObject::finished);
        QCOMPARE(post.push(QStringLiteral("Built in")), 0);
        QVERIFY(finished.wait(20000));
        QCOMPARE(graph.posts().size(), 1);
        QCOMPARE(graph.posts().first().field(QStringLiteral("message")), QStringLiteral("Built in"));
        QCOMPARE(tls.lastRequest().header("Host"), QByteArray("graph.facebook.example"));
        // Each request's tunnel, and the tunnel the network access asks the
        // new proxy for once to check its answer, beside the first request.
        QList<QByteArray> authorities = proxy.authorities();
        std::sort(authorities.begin(), authorities.end());
        QCOMPARE(authorities, (QList<QByteArray>{"api.travlen.example:443", "api.travlen.example:443",
                                                 "graph.facebook.example:443"}));
    }

    // --- the log ---

    void logShowsNoSecrets()
    {
        LogLines log(f.capture);
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->exchangeUidForToken());
        QVERIFY(log.has(QStringLiteral("HMAC_MESSAGE")));
        QVERIFY(log.has(QStringLiteral("HMAC_SIGNATURE")));
        QVERIFY(log.has(QStringLiteral("XXXXXX")));
        const QString text = log.text();
        QVERIFY(!text.contains(QStringLiteral("fb-token-1")));
        QVERIFY(!text.contains(QString::fromLatin1(kSigningKey)));
    }

    // The access token that the exchange hands over shows in no captured
    // line at the most verbose level nor in the log file, in any form a
    // reply holds it: the Graph answer to the wall post, which the log
    // shows, echoes it as written, in capitals, percent-encoded once and
    // twice and JSON-escaped.
    void accessTokenIsHiddenInEveryForm()
    {
        const QString token = QStringLiteral("EAAGm0PX4ZCps-BAK/fb-token+9Zq");
        f.fake.setFacebookToken(Fixture::loginId(), token);
        MwTest::LogFileCopy file(&f.capture, f.mDir.filePath(QStringLiteral("token_log.txt")));
        QVERIFY(file.isOpen());
        LogLines log(f.capture);
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(login->exchangeUidForToken());
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey(), token);

        const QByteArray encoded = QUrl::toPercentEncoding(token);
        const QByteArray twice = QUrl::toPercentEncoding(QString::fromLatin1(encoded));
        const QByteArray escaped = token.toUtf8().replace("/", "\\/").replace("-", "\\u002d");
        const QByteArray answer = "{\"id\":\"12345_678\",\"echo\":\"" + token.toUtf8() + "\",\"shout\":\""
                                  + token.toUpper().toUtf8() + "\",\"paging\":{\"next\":\"https://graph.example/me/feed?t="
                                  + encoded + "&back=https%3A%2F%2Fx.example%2F%3Ft%3D" + twice + "\"},\"escaped\":\""
                                  + escaped + "\"}";
        f.graph.setAnswer(MwTest::HttpRoute::text(200, answer, "application/json"));
        PutObject post;
        post.setToken(FbUserInfo::getInstance()->getSessionKey());
        QSignalSpy finished(&post, &PutObject::finished);
        QCOMPARE(post.push(QStringLiteral("My ride")), 0);
        QVERIFY(finished.wait(10000));
        settle();
        QVERIFY(log.has(QStringLiteral("######### Parsed data:")));
        QVERIFY(log.has(QStringLiteral("12345_678")));
        const QString written = file.text();
        QVERIFY(written.contains(QStringLiteral("######### Parsed data:")));
        for (const QString& form : {token, QString::fromLatin1(encoded), QString::fromLatin1(twice),
                                    QString::fromLatin1(escaped), QStringLiteral("m0PX4ZCps")}) {
            QVERIFY2(!log.text().contains(form, Qt::CaseInsensitive), qPrintable(form));
            QVERIFY2(!written.contains(form, Qt::CaseInsensitive), qPrintable(form));
        }
    }

private:
    // The id is in the private file, of mode 0600, and in no settings file
    // that others may read.
    static void checkKeptPrivately(const QString& id)
    {
        const QString path = QtFacebookLogin::loginIdFilePath();
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(QSettings(path, QSettings::IniFormat).value(QStringLiteral("FaceBookUserUuid")).toString(), id);
        QSettings* user = VAppSettings::userApplicationSettings();
        user->sync();
        QVERIFY(!user->contains(QStringLiteral("FaceBookUserUuid")));
        QFile settingsFile(user->fileName());
        if (settingsFile.open(QIODevice::ReadOnly))
            QVERIFY(!settingsFile.readAll().contains(id.toLatin1()));
    }

    // The log lines written since it was made.
    class LogLines
    {
    public:
        explicit LogLines(const MwTest::LogCapture& capture) : mCapture(capture), mStart(capture.lines().size()) {}
        QString text() const { return mCapture.lines().mid(mStart).join(QLatin1Char('\n')); }
        bool has(const QString& part) const { return text().contains(part); }

    private:
        const MwTest::LogCapture& mCapture;
        int mStart;
    };
};

FACEBOOK_TEST_MAIN(TestFacebookSession)
#include "tst_facebooksession.moc"
