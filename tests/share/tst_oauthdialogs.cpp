// The web sign-in dialogs over local pages (offscreen): Facebook's OAuth
// dialog with its view and the whole sign-in of the Facebook login, the
// account-linking dialog with its token-login hop, and the Facebook sign-in
// dialog of the maker's service with its JSON fetch; their closing rules,
// sizes, certificate refusal and the secrets kept out of the log.

#include "FacebookTestFixture.h"

#include <FBConnectDialog.h>
#include <FbWebView.h>
#include <OAuthDialog.h>
#include <OAuthFacebookSigninDialog.h>
#include <VApplication.h>
#include <VNetworkUtils.h>
#include <VUiUtils.h>
#include <VWebView.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QSemaphore>
#include <QUrlQuery>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebSettings>
#include <QNetworkCookieJar>
#include <QsLogDest.h>

#include <functional>

using namespace FacebookTest;

// QTest::addColumn needs a registered metatype, so this declaration lets HttpRoute be a column of
// signInDialogLoadsTheAccountFromJson_data.
Q_DECLARE_METATYPE(MwTest::HttpRoute)

namespace
{
// These are the second account's id and e-mail. initTestCase makes this account the one the
// sign-in returns, so a loaded account can be told apart from the signed-in one.
const char kOtherUserId[] = "U9";
const char kOtherEmail[] = "zoe@example.org";

// Wraps body in a minimal page with a zero body margin and serves it as 200 text/html in UTF-8.
// Callers may change the status or headers of the returned route.
MwTest::HttpRoute html(const QByteArray& body)
{
    return MwTest::HttpRoute::text(200, "<html><head><title>Page</title></head><body style=\"margin:0\">" + body
                                            + "</body></html>",
                                   "text/html; charset=utf-8");
}

// A page that goes on to url by script, as sign-in pages do.
MwTest::HttpRoute forwardingPage(const QString& url)
{
    return html("<p>One moment...</p><script>location.replace(" + QJsonDocument(QJsonArray{url}).toJson(QJsonDocument::Compact).mid(1).chopped(1)
                + ");</script>");
}

// Displays the dialog for service and calls step every 20 ms while it is
// shown, until step returns true. Past timeoutMs the dialog is rejected and
// *timedOut set. The dialog's result.
int displayWhile(OAuthWebDialog& dialog, VSharingService* service, const std::function<bool()>& step,
                 bool* timedOut, int timeoutMs = 20000)
{
    // The clock starts before display, so timeoutMs also covers time spent before the dialog
    // appears. Ticks do nothing while the dialog is hidden, so a dialog that is never shown never
    // runs step; the tests for missing addresses rely on this. The dialog is the connection's
    // context, so the lambda stops with it.
    QTimer timer;
    timer.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    *timedOut = false;
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&]() {
        if (!dialog.isVisible())
            return;
        // A null step never ends the loop early. In that case only the dialog's own closing or the
        // timeout ends the wait.
        if (step && step()) {
            timer.stop();
            return;
        }
        if (clock.elapsed() > timeoutMs) {
            *timedOut = true;
            timer.stop();
            // The dialog is rejected only after timedOut is set and the timer is stopped, so the
            // rejection cannot re-enter this lambda with a stale state.
            dialog.reject();
        }
    });
    timer.start();
    return dialog.display(service);
}

// An empty authUrl gives a service with no address, which the missing-address tests use.
VSharingService serviceWith(const QString& authUrl)
{
    VSharingService service(QStringLiteral("Facebook"));
    service.setAuthUrl(authUrl);
    return service;
}
} // namespace

class TestOAuthDialogs : public QObject
{
    Q_OBJECT

private:
    // A single fixture serves every test function. It is started in initTestCase, which Qt runs
    // before any data function, so f.url is valid in the _data functions too.
    Fixture f;

    // Names the fixture's server on its port with the host spelt localhost. The linking tests use
    // this to check on which host a flow ended.
    QString localhostUrl(const QString& path) const
    {
        return QStringLiteral("http://localhost:%1%2").arg(f.mServer.port()).arg(path);
    }

private slots:
    // The second account is added and made the sign-in user. The sign-in JSON therefore returns
    // it, and loading it changes the stored account in a detectable way.
    void initTestCase()
    {
        QVERIFY(f.start());
        MwTest::FakeUser other;
        other.id = QString::fromLatin1(kOtherUserId);
        other.email = QString::fromLatin1(kOtherEmail);
        other.displayName = QStringLiteral("Zoe");
        other.password = QStringLiteral("Pw-zoe-5521");
        f.fake.addUser(other);
        f.fake.setFacebookSigninUser(other.id);
    }

    void cleanupTestCase()
    {
        // The leak check runs before stop, but the verdict is given after it, so the fixture is
        // stopped even when the check fails and QVERIFY2 returns early.
        const QStringList leaked = f.leakedSecrets({QStringLiteral("Pw-zoe-5521")});
        f.stop();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QLatin1Char('\n'))));
    }

    // Qt runs this before every test function and every row. It undoes what single tests change:
    // faults, refusal, tokens, recorded requests, the auto-close and wait settings (for example
    // the wait of 3 set by closingWaitsOauthWaitAfterDialog), and the internet flag that the
    // certificate test clears.
    void init()
    {
        QtFacebookLogin::clearSession();
        f.fake.clearFaults();
        f.fake.setFacebookDialogRefuses(false);
        f.fake.clearFacebookTokens();
        f.mServer.clearRequests();
        Fixture::setValue("OauthAutoCloseDialog", true);
        Fixture::setValue("OauthWaitAfterDialog", 0);
        VApplication::setHaveInternet(true);
        f.signInUser();
    }

    // --- Facebook's OAuth dialog ---

    void dialogAddressCarriesTheOAuthRequest()
    {
        FbUserInfo::getInstance()->setApiKey(QStringLiteral("123456789012345"));
        // The state contains a space and an ampersand. Reading it back fully decoded checks that
        // it was percent-encoded into one query item instead of being split into two.
        QString state = QStringLiteral("3f6d-state & more");
        FBConnectDialog dialog(state);
        const QUrl url = dialog.dialogUrl();
        QCOMPARE(url.toString(QUrl::RemoveQuery), f.url(QStringLiteral("/dialog/oauth")));
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(QStringLiteral("client_id"), QUrl::FullyDecoded),
                 QStringLiteral("123456789012345"));
        QCOMPARE(query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
                 f.url(QStringLiteral("/facebook_callback")));
        QCOMPARE(query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded), state);
        QCOMPARE(query.queryItemValue(QStringLiteral("response_type"), QUrl::FullyDecoded),
                 QStringLiteral("code granted_scopes"));
        QCOMPARE(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), QStringLiteral("publish_actions"));
        QVERIFY(dialog.minimumSize() == QSize(1024, 600));
    }

    // The built-in callback that receives the state (the login id) is an
    // HTTPS address.
    void builtInRedirectIsHttps()
    {
        // The configured callback is saved and removed so the built-in one is used, then restored
        // before any comparison. A failing comparison therefore cannot leave the setting removed
        // for later tests.
        const QVariant configured = VAppSettings::applicationSettings()->value(QStringLiteral("FacebookCallbackUrl"));
        VAppSettings::applicationSettings()->remove(QStringLiteral("FacebookCallbackUrl"));
        QString state = Fixture::loginId();
        const QUrl redirect(QUrlQuery(FBConnectDialog(state).dialogUrl())
                                .queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        Fixture::setValue("FacebookCallbackUrl", configured);
        QCOMPARE(redirect.scheme(), QStringLiteral("https"));
        QCOMPARE(redirect.path(), QStringLiteral("/facebook_callback"));
        QVERIFY(!redirect.host().isEmpty());
    }

    void signInThroughFacebooksDialog_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("granted") << false;
        QTest::newRow("refused") << true;
    }

    // getAuthenticationToken returns false while it opens the dialog over owner.
    // waitForAuthentication returns once the dialog has closed. The single-shot close bounds the
    // wait at 20 s, and the QPointer shows that the dialog still exists afterwards. A refused
    // grant must reject the dialog once and emit no authentication.
    void signInThroughFacebooksDialog()
    {
        QFETCH(bool, refuse);
        f.fake.setFacebookDialogRefuses(refuse);
        QWidget owner;
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(!login->getAuthenticationToken(&owner));
        QPointer<FBConnectDialog> dialog = login->connectDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), &owner);
        QCOMPARE(FbUserInfo::getInstance()->getApiKey(), QStringLiteral("123456789012345"));
        QSignalSpy authenticated(dialog.data(), &FBConnectDialog::userHasAuthenticated);
        QSignalSpy rejected(dialog.data(), &QDialog::rejected);
        // A bound for a flow that goes wrong.
        QTimer::singleShot(20000, dialog.data(), &QWidget::close);
        login->waitForAuthentication();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(authenticated.count(), refuse ? 0 : 1);
        if (refuse)
            QCOMPARE(rejected.count(), 1);
        // Facebook's stand-in was asked with the login id as the state.
        const QList<MwTest::RecordedRequest> asked = f.requestsFor(QStringLiteral("/dialog/oauth"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(QUrlQuery(QString::fromLatin1(asked.first().query)).queryItemValue(QStringLiteral("state")),
                 Fixture::loginId());
        // The token the maker's service took from the callback.
        QCOMPARE(login->canShareToFaceBook(), !refuse);
        // The session key is empty exactly when the grant was refused, which ties the token to the
        // callback.
        QCOMPARE(FbUserInfo::getInstance()->getSessionKey().isEmpty(), refuse);
        // The addresses of the flow were logged, without the login id.
        QVERIFY(f.capture.contains(QStringLiteral("state=XXXXXX")));
        QVERIFY(!f.capture.contains(Fixture::loginId()));
        QVERIFY(!f.standardError().contains(Fixture::loginId()));
    }

    // The success address must match exactly: the same path with a query or a fragment counts as
    // neither success nor failure. The word failure is found in any letter case. An HTTP error
    // status of the main page fails the flow and names the status, even after a redirect, while a
    // failed picture or script of the page does not.
    void viewEndsTheFlow_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("status"); // of the page; 0: the connection closes without an answer
        QTest::addColumn<QString>("failure"); // what the view says of it
        QTest::newRow("success address") << "/" << QByteArray() << true << false << 200 << QString();
        QTest::newRow("with a query") << "/?from=callback" << QByteArray() << false << false << 200 << QString();
        QTest::newRow("with a fragment") << "/#top" << QByteArray() << false << false << 200 << QString();
        QTest::newRow("Failure") << "/p/1" << QByteArray("<p>Failure</p>") << false << true << 200 << QString();
        QTest::newRow("FAILURE") << "/p/2" << QByteArray("<h1>LOGIN FAILURE</h1>") << false << true << 200
                                 << QString();
        QTest::newRow("failure") << "/p/3" << QByteArray("<p>a failure, sorry</p>") << false << true << 200
                                 << QString();
        QTest::newRow("other page") << "/p/4" << QByteArray("<p>Allow this app?</p>") << false << false << 200
                                    << QString();
        // A page of the sign-in that fails ends it as a failure, whatever
        // it shows; never as the user's close of the window.
        const QString httpError = QStringLiteral("Facebook's sign-in page answered with an error (HTTP %1).");
        QTest::newRow("503 page") << "/p/5" << QByteArray("<p>Service Unavailable</p>") << false << true << 503
                                  << httpError.arg(503);
        QTest::newRow("404 page") << "/p/6" << QByteArray("<p>Not here</p>") << false << true << 404
                                  << httpError.arg(404);
        QTest::newRow("no answer") << "/p/7" << QByteArray("-") << false << true << 0
                                   << QStringLiteral("Facebook's sign-in page could not be loaded.");
        QTest::newRow("redirected to a 503 page") << "/p/10" << QByteArray("redirect") << false << true << 503
                                                  << httpError.arg(503);
        // What the page itself loads (a picture, a script) may fail: the
        // page still works, and the user goes on with it.
        QTest::newRow("a picture of the page missing")
            << "/p/8" << QByteArray("<p>Allow this app?</p><img src=\"/p/missing.png\">") << false << false << 200
            << QString();
        QTest::newRow("a script of the page missing")
            << "/p/9" << QByteArray("<p>Allow this app?</p><script src=\"/p/missing.js\"></script>") << false
            << false << 200 << QString();
    }

    void viewEndsTheFlow()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, page);
        QFETCH(bool, received);
        QFETCH(bool, failed);
        QFETCH(int, status);
        QFETCH(QString, failure);
        // Rows with an empty page and status 200 set no route, so the fixture's own answer for
        // that path is served. The "-" page of the no-answer row only marks it, since the status 0
        // branch is checked first.
        if (status == 0) {
            f.mServer.setRoute("GET", QUrl(path).path(), MwTest::HttpRoute::closeEarly());
        } else if (page == "redirect") {
            // The sign-in goes on at another address, which fails.
            MwTest::HttpRoute moved = MwTest::HttpRoute::text(302, QByteArray(), "text/html");
            // The redirect's next address gets its own route below, which serves the failing
            // status. The flow must therefore report the final page's status, not the 302.
            moved.headers.append({QByteArray("Location"), f.url(path + QStringLiteral("/next")).toUtf8()});
            f.mServer.setRoute("GET", QUrl(path).path(), moved);
            MwTest::HttpRoute failing = html("<p>Service Unavailable</p>");
            failing.status = status;
            f.mServer.setRoute("GET", QUrl(path).path() + QStringLiteral("/next"), failing);
        } else if (!page.isEmpty()) {
            MwTest::HttpRoute route = html(page);
            route.status = status;
            f.mServer.setRoute("GET", QUrl(path).path(), route);
        }
        QString success = f.url(QStringLiteral("/"));
        FbWebView view(success);
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        QSignalSpy authReceived(&view, &FbWebView::authReceived);
        QSignalSpy authFailed(&view, &FbWebView::authFailed);
        view.load(QUrl(f.url(path)));
        QVERIFY(loaded.wait(10000));
        // loadFinished reports false only when the connection closes without an answer. Pages with
        // status 503 or 404 still finish with true, so their failure comes from the status alone.
        QCOMPARE(loaded.first().first().toBool(), status != 0);
        QCOMPARE(authReceived.count() > 0, received);
        QCOMPARE(authFailed.count() > 0, failed);
        QCOMPARE(view.failure(), failure);
    }

    // The network proxy changes while the sign-in page is on its way: the
    // page's request ends, and the view tells that the page could not be
    // loaded (a page the next load stops is not a failure).
    void aPageEndedByAProxyChangeFails()
    {
        // The silent route never answers, so the load stays pending until something ends it. The
        // scope guard restores the application proxy to none when the test leaves, even on
        // failure.
        f.mServer.setRoute("GET", QStringLiteral("/p/held"), MwTest::HttpRoute::silent());
        const auto noProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        QString success = f.url(QStringLiteral("/"));
        FbWebView view(success);
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        QSignalSpy authFailed(&view, &FbWebView::authFailed);
        const int asked = f.requestsFor(QStringLiteral("/p/held")).size();
        view.load(QUrl(f.url(QStringLiteral("/p/held"))));
        // The proxy is changed only after the request has reached the server, so the change lands
        // while the page is in flight.
        QTRY_COMPARE_WITH_TIMEOUT(f.requestsFor(QStringLiteral("/p/held")).size(), asked + 1, 10000);
        QCOMPARE(VNetworkUtils::setApplicationProxy(QStringLiteral("127.0.0.1"), MwTest::closedLoopbackPort(),
                                                    QString(), QString())
                     .hostName(),
                 QStringLiteral("127.0.0.1"));
        // The signal may already have arrived while the proxy was being set. Checking the count
        // first avoids waiting 10 s for a signal that was already received.
        QVERIFY(loaded.count() > 0 || loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), false);
        QCOMPARE(authFailed.count(), 1);
        QCOMPARE(view.failure(), QStringLiteral("Facebook's sign-in page could not be loaded."));
    }

    // Facebook's sign-in page over https from a server whose certificate
    // nobody vouches for: the sign-in fails, and the view says that the
    // site's identity could not be verified.
    void aPageWhoseCertificateIsRefusedNamesTheSitesIdentity()
    {
        QByteArray certificate;
        QByteArray key;
        // The row is skipped when the certificate cannot be made, so the missing program does not
        // count as a failure.
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(certificate, key));
        tls.setDefaultRoute(html("<p>Sign in</p>"));
        QString success = f.url(QStringLiteral("/"));
        FbWebView view(success);
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        QSignalSpy authFailed(&view, &FbWebView::authFailed);
        view.load(QUrl(tls.httpsUrl(QStringLiteral("/dialog/oauth"))));
        QVERIFY(loaded.wait(10000));
        QVERIFY(authFailed.count() > 0);
        QVERIFY2(view.failure().startsWith(QStringLiteral("The identity of 127.0.0.1 could not be verified")),
                 qPrintable(view.failure()));
        // No request reached the server, because the refused certificate ends the connection
        // before any HTTP exchange.
        QCOMPARE(tls.requestCount(), 0);
    }

    // A script of the sign-in page posts to the page's own address and gets
    // an error status: the page itself works, and the sign-in goes on.
    void aScriptRequestToThePageIsNotThePage()
    {
        // GET serves the page and POST to the same path answers 503. The title change proves that
        // the script's request completed, and authFailed stays 0, so only the main page's status
        // ends the flow.
        f.mServer.setRoute("GET", QStringLiteral("/p/xhr"),
                           html("<p>Allow this app?</p><script>var r = new XMLHttpRequest();"
                                "r.onloadend = function() { document.title = 'asked ' + r.status; };"
                                "r.open('POST', location.href); r.send('ping=1');</script>"));
        f.mServer.setRoute("POST", QStringLiteral("/p/xhr"), MwTest::HttpRoute::text(503, "busy"));
        QString success = f.url(QStringLiteral("/"));
        FbWebView view(success);
        QSignalSpy authFailed(&view, &FbWebView::authFailed);
        QSignalSpy titled(&view, &QWebView::titleChanged);
        view.load(QUrl(f.url(QStringLiteral("/p/xhr"))));
        QTRY_COMPARE_WITH_TIMEOUT(view.title(), QStringLiteral("asked 503"), 10000);
        QCOMPARE(authFailed.count(), 0);
        QCOMPARE(view.failure(), QString());
    }

    // Facebook's page and the maker's callback page report script errors
    // whose text and source name the page's whole address (the login id as
    // the state, the code): neither reaches the log file or a captured line
    // at the most verbose level, in any form the page writes it.
    void scriptErrorsOfTheSignInPagesShowNoSecret()
    {
        // The log level is checked to be Trace so that the most verbose output is covered. Each
        // failing page writes its address three ways (plain, URI-encoded and upper-case) and
        // throws an error that contains it.
        MwTest::LogFileCopy logFile(&f.capture, f.mDir.filePath(QStringLiteral("signin_log.txt")));
        QVERIFY(logFile.isOpen());
        QCOMPARE(QsLogging::Logger::instance().loggingLevel(), QsLogging::TraceLevel);
        const QByteArray failingScript = "<script>console.log(location.href);"
                                         "console.log(encodeURIComponent(location.href));"
                                         "console.log(location.href.toUpperCase());"
                                         "throw new Error('failed at ' + location.href);</script>";
        const QString callback = f.url(QStringLiteral("/facebook_callback"));
        f.fake.setFault(QStringLiteral("/dialog/oauth"),
                        MwTest::HttpRoute::handledBy([callback, failingScript](const MwTest::RecordedRequest& request) {
                            const QUrlQuery asked(QString::fromLatin1(request.query));
                            QUrlQuery answer;
                            answer.addQueryItem(QStringLiteral("code"), QStringLiteral("fb-code-script-41"));
                            // The state is taken still encoded, just as it arrived, and passed on
                            // to the callback unchanged.
                            answer.addQueryItem(QStringLiteral("state"),
                                                asked.queryItemValue(QStringLiteral("state"), QUrl::FullyEncoded));
                            QUrl next(callback);
                            next.setQuery(answer);
                            return html(failingScript + "<script>location.replace('"
                                        + next.toEncoded() + "');</script>");
                        }));
        // The callback page forwards to the success address "/", so the sign-in completes despite
        // its script errors.
        f.fake.setFault(QStringLiteral("/facebook_callback"),
                        html(failingScript + "<script>location.replace('" + f.url(QStringLiteral("/")).toUtf8()
                             + "');</script>"));
        QWidget owner;
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(!login->getAuthenticationToken(&owner));
        QPointer<FBConnectDialog> dialog = login->connectDialog();
        QVERIFY(dialog);
        QTimer::singleShot(20000, dialog.data(), &QWidget::close);
        login->waitForAuthentication();
        QVERIFY(login->signInCompleted());
        QVERIFY(f.requestsFor(QStringLiteral("/facebook_callback")).size() == 1);

        // The sign-in window browses privately: its pages' console lines are
        // not reported at all there. The same pages in a view that reports
        // them: every line is logged, and masked.
        {
            // This view is not the private sign-in window, so it reports its console lines. The
            // wait for at least four lines covers the three console.log calls and the thrown error
            // of one page.
            QString success = f.url(QStringLiteral("/"));
            FbWebView view(success);
            const QString id = Fixture::loginId();
            view.load(QUrl(f.url(QStringLiteral("/facebook_callback?code=fb-code-script-41&state=")) + id));
            QTRY_VERIFY_WITH_TIMEOUT(f.capture.count(QStringLiteral("javaScriptConsoleMessage")) >= 4, 10000);
        }
        const QString written = logFile.text();
        QVERIFY(written.contains(QStringLiteral("failed at")));
        // Only the values go: each line keeps its line number and source.
        for (const QString& line : f.capture.lines().filter(QStringLiteral("javaScriptConsoleMessage"))) {
            QVERIFY2(line.contains(QStringLiteral(", lineNumber=")), qPrintable(line));
            QVERIFY2(line.contains(QStringLiteral(", sourceID=http://")), qPrintable(line));
        }
        const QString id = Fixture::loginId();
        // The login id and the code value are checked in their original and upper-case forms, in
        // both the log file and the captured lines.
        const QStringList secrets{id, id.toUpper(), QStringLiteral("fb-code-script-41"),
                                  QStringLiteral("FB-CODE-SCRIPT-41")};
        const QString captured = f.capture.lines().join(QLatin1Char('\n'));
        for (const QString& secret : secrets) {
            QVERIFY2(!written.contains(secret), qPrintable(secret));
            QVERIFY2(!captured.contains(secret), qPrintable(secret));
        }
        QVERIFY2(f.leakedSecrets({QStringLiteral("fb-code-script-41")}).isEmpty(),
                 qPrintable(f.leakedSecrets({QStringLiteral("fb-code-script-41")}).join(QLatin1Char(' '))));
    }

    // The sign-in window keeps nothing of its run: it browses privately, and
    // once it ends its history and cookies are gone.
    void signInWindowKeepsNothingOfItsRun()
    {
        // Facebook's page goes on to its log-in page, which sets a cookie.
        f.fake.setFault(QStringLiteral("/dialog/oauth"),
                        html("<script>location.href = '" + f.url(QStringLiteral("/p/login")).toUtf8() + "';</script>"));
        // The lambda is invoked at once, so it builds a route that carries an extra Set-Cookie
        // header.
        f.mServer.setRoute("GET", QStringLiteral("/p/login"), [] {
            MwTest::HttpRoute page = html("<p>Log in to continue.</p>");
            page.headers.append({QByteArray("Set-Cookie"), QByteArray("fbsession=abc123; Path=/")});
            return page;
        }());
        QWidget owner;
        std::unique_ptr<QtFacebookLogin> login(f.newLogin());
        QVERIFY(!login->getAuthenticationToken(&owner));
        QPointer<FBConnectDialog> dialog = login->connectDialog();
        QVERIFY(dialog);
        // The view pointer stays valid after closing because the dialog survives, which the
        // QPointer check confirms.
        FbWebView* view = dialog->webView();
        QVERIFY(view->pageSettings()->testAttribute(QWebSettings::PrivateBrowsingEnabled));
        QTRY_VERIFY_WITH_TIMEOUT(view->pageText().contains(QStringLiteral("Log in to continue.")), 10000);
        // The cookie is present during the run, so its absence after the close is due to the
        // close.
        QVERIFY(!view->cookieJar()->cookiesForUrl(QUrl(f.url(QStringLiteral("/")))).isEmpty());
        // A zero-delay single shot is queued, so it closes the dialog from inside
        // waitForAuthentication's wait.
        QTimer::singleShot(0, dialog.data(), &QWidget::close);
        login->waitForAuthentication();
        QVERIFY(dialog);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!view->history()->canGoBack());
        QVERIFY(view->history()->count() <= 1);
        QVERIFY(view->cookieJar()->cookiesForUrl(QUrl(f.url(QStringLiteral("/")))).isEmpty());
    }

    // --- the account-linking dialog ---

    void linkingWithoutAnAddressShowsNothing_data()
    {
        // An empty address and a signed-out user without a token each stop display before the
        // dialog is shown, each with its own logged error.
        QTest::addColumn<QString>("authUrl");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("error");
        QTest::newRow("no link address") << QString() << true
                                         << QStringLiteral("OAuthDialog::display(): no URL given for OAUTH.");
        QTest::newRow("no auth token") << f.url(QStringLiteral("/link/start")) << false
                                       << QStringLiteral("OAuthDialog::display(): pageUrl is empty.");
    }

    void linkingWithoutAnAddressShowsNothing()
    {
        QFETCH(QString, authUrl);
        QFETCH(bool, signedIn);
        QFETCH(QString, error);
        VUser* user = Fixture::user();
        if (!signedIn) {
            user->signOut(QString());
            user->authTokenLoginUrl(true, QStringLiteral("http://x.example/"), true, true); // forgets the token
        }
        // Earlier occurrences of the error are counted first, so exactly one new one is required.
        const int logged = f.capture.count(error);
        OAuthDialog dialog;
        VSharingService service = serviceWith(authUrl);
        bool timedOut = false;
        bool shown = false;
        // The step never runs because the dialog is never visible, so shown stays false and
        // display returns 0.
        QCOMPARE(displayWhile(dialog, &service, [&]() { return shown = true; }, &timedOut), 0);
        QVERIFY(!shown);
        QCOMPARE(f.capture.count(error), logged + 1);
    }

    void linkingEndsBackOnTheMakersSite()
    {
        // Token login (maker's host) -> linking page (another host) -> a page
        // of the maker's site; each goes on by script.
        f.fake.addRoute("GET", QStringLiteral("/sessions/auth_token_login"),
                        MwTest::HttpRoute::handledBy([](const MwTest::RecordedRequest& request) {
                            // The token-login route forwards to its destination query item, fully
                            // decoded. This is how the flow reaches the linking page.
                            const QUrlQuery query(QString::fromLatin1(request.query));
                            return forwardingPage(
                                query.queryItemValue(QStringLiteral("destination"), QUrl::FullyDecoded));
                        }));
        f.mServer.setRoute("GET", QStringLiteral("/link/start"), forwardingPage(localhostUrl(QStringLiteral("/link/done"))));
        f.mServer.setRoute("GET", QStringLiteral("/link/done"), html("<p>Your account is linked.</p>"));

        OAuthDialog dialog;
        QCOMPARE(dialog.type(), SubViewOAuthDialog);
        QCOMPARE(dialog.widget(), &dialog);
        QStringList visited;
        connect(dialog.webView()->page()->mainFrame(), &QWebFrame::urlChanged, this,
                [&](const QUrl& url) { visited << url.path(); });
        QUrl endedAt;
        // The address is read in finished, before the dialog and its view can change or clear it.
        connect(&dialog, &QDialog::finished, this, [&]() { endedAt = dialog.webView()->url(); });
        VSharingService service = serviceWith(f.url(QStringLiteral("/link/start")));
        bool timedOut = false;
        // With auto-close on, reaching the localhost page ends the dialog by itself with result 1,
        // so no step is needed.
        QCOMPARE(displayWhile(dialog, &service, nullptr, &timedOut), 1);
        QVERIFY(!timedOut);
        QCOMPARE(visited, (QStringList{"/sessions/auth_token_login", "/link/start", "/link/done"}));
        QCOMPARE(endedAt.host(), QStringLiteral("localhost"));
        QCOMPARE(endedAt.path(), QStringLiteral("/link/done"));
        // The token login was opened with the account's token, which the log hides.
        const QList<MwTest::RecordedRequest> hops = f.requestsFor(QStringLiteral("/sessions/auth_token_login"));
        QCOMPARE(hops.size(), 1);
        const QString token = QUrlQuery(QString::fromLatin1(hops.first().query))
                                  .queryItemValue(QStringLiteral("auth_token"), QUrl::FullyDecoded);
        QVERIFY(!token.isEmpty());
        // The token seen by the server is checked to be non-empty, so the mask XXXXXX stands for a
        // real value and the raw token is absent from the log.
        QVERIFY(f.capture.contains(QStringLiteral("auth_token=XXXXXX")));
        QVERIFY(!f.capture.contains(token));
    }

    void linkingDialogWithoutAutoCloseStaysOpen()
    {
        Fixture::setValue("OauthAutoCloseDialog", false);
        f.mServer.setRoute("GET", QStringLiteral("/link/start"), forwardingPage(localhostUrl(QStringLiteral("/link/done"))));
        f.mServer.setRoute("GET", QStringLiteral("/link/done"), html("<p>Your account is linked.</p>"));
        OAuthDialog dialog;
        QSignalSpy loaded(dialog.webView(), &QWebView::loadFinished);
        VSharingService service = serviceWith(f.url(QStringLiteral("/link/start")));
        int ticksAfterDone = 0;
        bool stayedOpen = false;
        bool timedOut = false;
        // Twelve ticks of 20 ms give the dialog about a quarter of a second on the final page to
        // close by itself. Only then is it rejected by hand, which makes the result 0.
        const int result = displayWhile(
            dialog, &service,
            [&]() {
                if (dialog.webView()->url().path() != QLatin1String("/link/done") || loaded.isEmpty())
                    return false;
                // A dozen passes of the event loop after the maker's page.
                if (++ticksAfterDone < 12)
                    return false;
                stayedOpen = dialog.isVisible();
                dialog.reject();
                return true;
            },
            &timedOut);
        QVERIFY(!timedOut);
        QVERIFY(stayedOpen);
        QCOMPARE(result, 0);
    }

    void closingWaitsOauthWaitAfterDialog()
    {
        // With a wait of 3, the dialog must close at least 2990 ms after the view first reached
        // the localhost page.
        Fixture::setValue("OauthWaitAfterDialog", 3);
        f.mServer.setRoute("GET", QStringLiteral("/link/start"), forwardingPage(localhostUrl(QStringLiteral("/link/done"))));
        f.mServer.setRoute("GET", QStringLiteral("/link/done"), html("<p>Your account is linked.</p>"));
        OAuthDialog dialog;
        QElapsedTimer sinceReturn;
        connect(dialog.webView()->page()->mainFrame(), &QWebFrame::urlChanged, this, [&](const QUrl& url) {
            // Only the first change to localhost starts the clock, so later changes on that host
            // do not shorten the measured time.
            if (url.host() == QLatin1String("localhost") && !sinceReturn.isValid())
                sinceReturn.start();
        });
        qint64 closedAfter = -1;
        connect(&dialog, &QDialog::finished, this, [&]() { closedAfter = sinceReturn.isValid() ? sinceReturn.elapsed() : -1; });
        VSharingService service = serviceWith(f.url(QStringLiteral("/link/start")));
        bool timedOut = false;
        QCOMPARE(displayWhile(dialog, &service, nullptr, &timedOut), 1);
        QVERIFY(!timedOut);
        // A timer never fires early.
        QVERIFY2(closedAfter >= 2990, qPrintable(QString::number(closedAfter)));
    }

    // Each page sizes the dialog, but never beyond the screen: a long page
    // used to put the dialog's bottom off it.
    void eachLoadSizesTheDialogToThePage()
    {
        // The second page is far larger than any screen, so its size can only be met by clamping.
        f.mServer.setRoute("GET", QStringLiteral("/big/1"), html("<div style=\"width:500px;height:300px\">one</div>"));
        f.mServer.setRoute("GET", QStringLiteral("/big/2"), html("<div style=\"width:5000px;height:4000px\">two</div>"));
        OAuthFacebookSigninDialog dialog;
        QSignalSpy loaded(dialog.webView(), &QWebView::loadFinished);
        VSharingService service = serviceWith(f.url(QStringLiteral("/big/1")));
        QList<QSize> sizes;
        bool onScreen = false;
        bool timedOut = false;
        displayWhile(
            dialog, &service,
            [&]() {
                // After the first load, the size is recorded and the big page is loaded. After the
                // second load, the size and whether the whole frame lies inside the available
                // screen area are recorded, and the dialog is closed.
                if (loaded.size() == 1 && sizes.isEmpty()) {
                    sizes << dialog.size();
                    dialog.webView()->load(QUrl(f.url(QStringLiteral("/big/2"))));
                } else if (loaded.size() == 2 && sizes.size() == 1) {
                    sizes << dialog.size();
                    onScreen = VUiUtils::availableGeometryAt(dialog.pos()).contains(dialog.frameGeometry());
                    dialog.reject();
                    return true;
                }
                return false;
            },
            &timedOut);
        QVERIFY(!timedOut);
        const QSize screen = VUiUtils::availableGeometryAt(dialog.pos()).size();
        QCOMPARE(sizes.size(), 2);
        for (const QSize& size : qAsConst(sizes))
            QVERIFY2(size.width() <= screen.width() && size.height() <= screen.height(),
                     qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QVERIFY(onScreen);
    }

    // --- the Facebook sign-in dialog of the maker's service ---

    void signInDialogWithoutAddressShowsNothing()
    {
        // The maker's sign-in dialog uses its own message for a missing address. It is counted the
        // same way as in the linking test.
        const QString error = QStringLiteral("OAuthFacebookSigninDialog::display(): pageUrl is empty.");
        const int logged = f.capture.count(error);
        OAuthFacebookSigninDialog dialog;
        VSharingService service = serviceWith(QString());
        bool timedOut = false;
        bool shown = false;
        QCOMPARE(displayWhile(dialog, &service, [&]() { return shown = true; }, &timedOut), 0);
        QVERIFY(!shown);
        QCOMPARE(f.capture.count(error), logged + 1);
    }

    // Each landing is reached by a 302 from /oauth/start. Only a JSON answer carrying a user with
    // both an id and an e-mail loads the account. The home page is never fetched as JSON at all,
    // so its fetch count is 0.
    void signInDialogLoadsTheAccountFromJson_data()
    {
        QTest::addColumn<QString>("landing");
        QTest::addColumn<MwTest::HttpRoute>("fault");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("fetches");
        QTest::newRow("json") << "/facebook/signin.json" << MwTest::HttpRoute() << true << 1;
        QTest::newRow("json, server error") << "/facebook/signin.json"
                                            << MwTest::HttpRoute::text(500, "{\"error\":\"busy\"}") << false << 1;
        QTest::newRow("json, no account") << "/facebook/signin.json"
                                          << MwTest::HttpRoute::text(200, "{\"result\":\"OK\"}", "application/json")
                                          << false << 1;
        // A user object without the account's id and e-mail (a proxy's, or
        // another service's): the stored account and password stay.
        QTest::newRow("json, a user without id or e-mail")
            << "/facebook/signin.json"
            << MwTest::HttpRoute::text(200, "{\"user\":{\"display_name\":\"Zoe\"}}", "application/json") << false << 1;
        QTest::newRow("json, a user without e-mail")
            << "/facebook/signin.json"
            << MwTest::HttpRoute::text(200, "{\"user\":{\"id\":\"77\",\"display_name\":\"Zoe\"}}", "application/json")
            << false << 1;
        QTest::newRow("home page") << "/" << MwTest::HttpRoute() << false << 0;
    }

    void signInDialogLoadsTheAccountFromJson()
    {
        QFETCH(QString, landing);
        QFETCH(MwTest::HttpRoute, fault);
        QFETCH(bool, loaded);
        QFETCH(int, fetches);
        // The account of the other tests comes back, whatever this row found.
        const auto restore = qScopeGuard([] {
            Fixture::user()->setCredentials(QString::fromLatin1(kUserId), QStringLiteral("rider"),
                                            QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString());
            Fixture::user()->savePreferences();
        });
        // A route with status 200 and an empty body sets no fault, so the fixture's own answer for
        // the second account is served.
        if (fault.status != 200 || !fault.body.isEmpty())
            f.fake.setFault(landing, fault);
        f.mServer.setRoute("GET", QStringLiteral("/oauth/start"), MwTest::HttpRoute::redirect(302, localhostUrl(landing).toUtf8()));
        OAuthFacebookSigninDialog dialog;
        VSharingService service = serviceWith(f.url(QStringLiteral("/oauth/start")));
        bool timedOut = false;
        QCOMPARE(displayWhile(dialog, &service, nullptr, &timedOut), 1);
        QVERIFY(!timedOut);

        // The view opened the page, and the dialog fetched it itself (the
        // request object asks for JSON).
        int fetched = 0;
        // Only the dialog's own fetch sends this header with the JSON type; the view's load of the
        // same page does not. This lets the two requests be told apart.
        for (const MwTest::RecordedRequest& request : f.requestsFor(landing))
            fetched += request.header("Accepts") == "application/json" ? 1 : 0;
        QCOMPARE(fetched, fetches);
        const QString expected = QString::fromLatin1(loaded ? kOtherEmail : kEmail);
        QCOMPARE(Fixture::user()->email(QString()), expected);
        // Saved: another account object reads it from the settings.
        VUser reader;
        reader.loadPreferences(true);
        QCOMPARE(reader.email(QString()), expected);
        if (loaded) {
            QCOMPARE(reader.id(), QString::fromLatin1(kOtherUserId));
        } else {
            QCOMPARE(reader.id(), QString::fromLatin1(kUserId));
            QCOMPARE(reader.password(QString()), QString::fromLatin1(kPassword));
        }
    }

    // The user closes the dialog while it fetches the account: the fetch
    // ends with it, and its late answer changes and stores nothing.
    void closedDuringTheAccountFetchStoresNothing()
    {
        // Shared pointers keep the semaphores alive for the handler's copies. The handler reports
        // the fetch's arrival, holds its answer until released or 10 s pass, and then reports that
        // it answered.
        auto arrived = std::make_shared<QSemaphore>();
        auto letGo = std::make_shared<QSemaphore>();
        auto answered = std::make_shared<QSemaphore>();
        const QByteArray record = QByteArrayLiteral("{\"user\":{\"id\":\"") + kOtherUserId
                                  + "\",\"email\":\"" + kOtherEmail
                                  + "\",\"display_name\":\"Zoe\",\"crypted_password\":\"zoe-crypted\"}}";
        f.fake.setFault(QStringLiteral("/facebook/signin.json"),
                        MwTest::HttpRoute::handledBy([arrived, letGo, answered, record](const MwTest::RecordedRequest& r) {
                            // The dialog's own fetch asks for JSON; the view's load does not.
                            if (r.header("Accepts") == "application/json") {
                                arrived->release();
                                letGo->tryAcquire(1, 10000);
                                answered->release();
                            }
                            return MwTest::HttpRoute::text(200, record, "application/json");
                        }));
        f.mServer.setRoute("GET", QStringLiteral("/oauth/start"),
                           MwTest::HttpRoute::redirect(302, localhostUrl(QStringLiteral("/facebook/signin.json")).toUtf8()));
        OAuthFacebookSigninDialog dialog;
        VSharingService service = serviceWith(f.url(QStringLiteral("/oauth/start")));
        bool timedOut = false;
        const int result = displayWhile(
            dialog, &service,
            [&]() {
                if (arrived->available() == 0)
                    return false;
                // The dialog is rejected before the answer is let go, so the answer always arrives
                // after the close.
                dialog.reject();
                letGo->release();
                return true;
            },
            &timedOut);
        QVERIFY(!timedOut);
        QCOMPARE(result, 0);
        // The service has answered; nothing of it reaches the account.
        QVERIFY(answered->tryAcquire(1, 10000));
        // A few event passes let the late reply be delivered, so the account checks below see its
        // effect if it had any.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.accountLoaded());
        QCOMPARE(Fixture::user()->email(QString()), QString::fromLatin1(kEmail));
        QCOMPARE(Fixture::user()->id(), QString::fromLatin1(kUserId));
        VUser reader;
        reader.loadPreferences(true);
        QCOMPARE(reader.email(QString()), QString::fromLatin1(kEmail));
    }

    // Closing the dialog while its page still loads is the user's cancel:
    // it says nothing about the connection.
    void closedWhileLoadingRecordsNoConnection()
    {
        MwTest::TestServer slow;
        QVERIFY(slow.start());
        slow.setDefaultRoute(MwTest::HttpRoute::silent());
        // The flag is set to true beforehand, so its staying true shows that the cancel did not
        // mark the connection as lost.
        VApplication::setHaveInternet(true);
        {
            OAuthFacebookSigninDialog dialog;
            VSharingService service = serviceWith(slow.url(QStringLiteral("/signin")));
            bool timedOut = false;
            const int result = displayWhile(
                dialog, &service,
                [&]() {
                    if (slow.requestCount() == 0)
                        return false;
                    dialog.reject();
                    return true;
                },
                &timedOut);
            QVERIFY(!timedOut);
            QCOMPARE(result, 0);
        }
        // The dialog has been destroyed by now. This pass delivers anything its ended load left
        // queued before the flag is read.
        QCoreApplication::processEvents();
        QVERIFY(VApplication::haveInternet());
    }

    // --- certificates ---

    void untrustedCertificateFailsThePage()
    {
        QByteArray certificate;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer tls;
        QVERIFY(tls.startTls(certificate, key));
        tls.setDefaultRoute(html("<p>Sign in</p>"));
        // Earlier SSL lines are counted first, so only an increase caused by this page counts.
        const int errors = f.capture.count(QStringLiteral("SSL error: "));
        OAuthFacebookSigninDialog dialog;
        QSignalSpy loaded(dialog.webView(), &QWebView::loadFinished);
        VSharingService service = serviceWith(tls.httpsUrl(QStringLiteral("/signin")));
        bool timedOut = false;
        const int result = displayWhile(
            dialog, &service,
            [&]() {
                if (loaded.isEmpty())
                    return false;
                dialog.reject();
                return true;
            },
            &timedOut);
        QVERIFY(!timedOut);
        QCOMPARE(result, 0);
        QCOMPARE(loaded.first().first().toBool(), false);
        QVERIFY(f.capture.count(QStringLiteral("SSL error: ")) > errors);
        // Unlike the user's cancel, a refused certificate clears the internet flag. init sets it
        // back before the next test.
        QVERIFY(!VApplication::haveInternet());
        QCOMPARE(tls.requestCount(), 0);
    }
};

FACEBOOK_TEST_MAIN(TestOAuthDialogs)
#include "tst_oauthdialogs.moc"
