// The authentication module against the fake of the maker's web service and
// a scripted video client: the own-service login on the wire, its time-out
// and failures, the sign-in dialogs it asks for and what it takes from them,
// the direct-service login's answers, and the module's style sheet.

#include "AuthTestFixture.h"

#include <DirectSharingService.h>
#include <MwDuringWait.h>
#include <SignInWidget.h>
#include <VBusyWait.h>
#include <SimpleSignInWidget.h>
#include <YouTubeService.h>
#include <VStringUtils.h>

#include <QMessageBox>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using AuthTest::ScriptedClient;

namespace
{
// The address of a port on which nothing listens.
QByteArray closedPortUrl(const char* path)
{
    // QTcpServer::listen with no port picks a free one. Closing the server right away leaves an
    // address that refuses connections. If listen fails, the empty result reaches
    // noVerdictKeepsTheAccount as an empty usersUrl with fault 0, and its guard that one of the
    // two is set then fails that row.
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        return QByteArray();
    const quint16 port = listener.serverPort();
    listener.close();
    return "http://127.0.0.1:" + QByteArray::number(port) + path;
}
} // namespace

// Each private slot is a Qt Test function. A slot ending in _data supplies the rows of the
// function of the same name, and each row runs that function once with its columns read through
// QFETCH.
class TestAuthenticationModule : public QObject
{
    Q_OBJECT

private:
    // One fixture serves all test functions. From it they use the fake service and its HTTP
    // server, the fake video site, the scripted client, the module, the window, the keyring and
    // the log capture. They also use the respond hook that answers modal requests and the list of
    // what was asked for.
    AuthTest::Fixture mAuth;

private slots:
    // Qt Test runs initTestCase once before any test function. If it fails, none of them run, so a
    // fixture that cannot start fails the whole run at once.
    void initTestCase() { QVERIFY(mAuth.start()); }
    // Qt Test calls init before each test function and before each data row. Every row therefore
    // starts from what reset() restores, not from what the previous row left.
    void init() { mAuth.reset(); }
    // Qt Test runs this once after every test function and row, so the capture checked here holds
    // the whole run's log.
    void cleanupTestCase()
    {
        // No password of the run reached the log.
        const QString log = mAuth.capture.lines().join(QLatin1Char('\n'));
        // The list has the fixture's password and each password typed or stored in this file.
        // "p&<q" also appears in its XML-escaped form from the request body, so neither the raw
        // nor the escaped text may reach the log. The failure message names the string that was
        // found.
        for (const char* secret : {AuthTest::kPassword, "p&<q", "p&amp;&lt;q", "wrong-Pw-1", "yt-Secret-77", "pw-two-2"})
            QVERIFY2(!log.contains(QString::fromUtf8(secret)), secret);
        mAuth.stop();
    }

    // --- the own service ---

    void acceptedLoginSignsInWithoutDialog()
    {
        // With no arguments, this stores the default own account. Its login path on the fake is
        // /v1/users/U1, the path faulted on the next line.
        mAuth.signInOwnAccount();
        // The fake accepts with a body of its own: it never reaches the log.
        mAuth.fake.setFault(QStringLiteral("/v1/users/U1"), MwTest::HttpRoute::text(200, "accepted-body-4711"));
        // The spy records every emission of the status signal. Exactly one emission, carrying
        // true, is expected for a single accepted login.
        QSignalSpy status(mAuth.user(), &VUser::signedInStatusChanged);
        // An empty service means the own service, and the second argument allows a dialog. An
        // accepted login returns 0 without using it.
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), 0);
        // asked collects every modal request the module makes. Empty means no dialog or message
        // box was asked for.
        QVERIFY(mAuth.asked.isEmpty());
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toBool(), true);
        // Exactly one request reached the server, so the login makes no retry and no extra call.
        QCOMPARE(mAuth.server().requestCount(), 1);
        const MwTest::RecordedRequest request = mAuth.server().lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/v1/users/U1"));
        // The login must carry the application's User-Agent string and no Content-Type header.
        QCOMPARE(request.header("User-Agent"), app->httpUserAgentString().toUtf8());
        QCOMPARE(request.headerCount("Content-Type"), 0);
        QVERIFY(!mAuth.capture.contains(QStringLiteral("accepted-body-4711")));
        QVERIFY(mAuth.capture.contains(QStringLiteral("AuthenticationModule::doEngineAuthentication(): login was successful.")));
        // An accepted login records that there is a connection, and the stored credentials stay.
        QVERIFY(VApplication::haveInternet());
        QVERIFY(mAuth.user()->haveCredentials(QString()));
    }

    // Markup in the id or the password goes out escaped; the id is one
    // encoded path segment.
    void loginEscapesTheIdAndPassword()
    {
        // An id holding '<' and '&' tests URL encoding in the path and XML escaping in the body at
        // once.
        MwTest::FakeUser odd;
        odd.id = QStringLiteral("a<b&c");
        odd.email = QStringLiteral("odd@example.org");
        odd.password = QStringLiteral("p&<q");
        mAuth.fake.addUser(odd);
        mAuth.signInOwnAccount(odd.id, odd.password);
        // Calling doEngineAuthentication directly skips signIn and its dialog handling, so only
        // the request's shape is under test here.
        QCOMPARE(mAuth.module->doEngineAuthentication(mAuth.user()), 0);
        // The fixture's list of what it found wrong in the requests is joined into the failure
        // message, so a failing run shows each problem.
        const QStringList problems = mAuth.violations();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        const MwTest::RecordedRequest request = mAuth.server().lastRequest();
        // In the path, '<' becomes %3C and '&' becomes %26. The id stays one segment instead of
        // being split or cut at a query.
        QCOMPARE(request.path, QByteArray("/v1/users/a%3Cb%26c"));
        // In the XML body, '&' becomes &amp; and '<' becomes &lt;, in both the id and the
        // password.
        QCOMPARE(request.body, QByteArray("<User><id>a&lt;b&amp;c</id><password>p&amp;&lt;q</password></User>"));
        // Content-Length must count the escaped body's bytes, which outnumber the raw text's. For
        // example, "p&<q" is 4 characters but 11 bytes once escaped.
        QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
    }

    // A refused login signs the own account out and, with a dialog allowed,
    // opens the window's kept sign-in dialog on its sign-in page; what the
    // user does there decides.
    void refusedLoginAsksTheDialog_data()
    {
        // succeed says whether the user signs in from the dialog, and result is what signIn must
        // then return: 3 after a cancel, 0 after a sign-in there.
        QTest::addColumn<bool>("succeed");
        QTest::addColumn<int>("result");
        QTest::newRow("cancelled") << false << 3;
        QTest::newRow("signed in there") << true << 0;
    }
    void refusedLoginAsksTheDialog()
    {
        QFETCH(bool, succeed);
        QFETCH(int, result);
        // The second account exists on the fake, so the e-mail and password typed into the dialog
        // are accepted there.
        MwTest::FakeUser two;
        two.id = QStringLiteral("U2");
        two.email = QStringLiteral("two@example.org");
        two.displayName = QStringLiteral("two");
        two.password = QStringLiteral("pw-two-2");
        mAuth.fake.addUser(two);
        // The stored password does not match the fake's account for this id, so the fake refuses
        // the login.
        mAuth.signInOwnAccount(QString::fromLatin1(AuthTest::kUserId), QStringLiteral("wrong-Pw-1"));
        QPointer<SignInDialog> shown;
        bool signedOutWhenShown = false;
        bool onSignInPage = false;
        QString notice;
        bool focusInEmail = false;
        // The hook gets each modal request the module makes, and its return value stands for the
        // dialog's result. Every observation is stored in locals declared above, so the checks can
        // run after signIn returns.
        mAuth.respond = [&](const VModalResponder::Request& request) {
            shown = qobject_cast<SignInDialog*>(request.dialog);
            // Read while the dialog is being asked for: the refusal must already have removed the
            // own credentials by then.
            signedOutWhenShown = !mAuth.user()->haveCredentials(QString());
            if (shown) {
                SignInWidget* widget = shown->ui().mSignInRegisterWidget;
                // The dialog is shown first because isVisible on the error label is false while
                // its window is hidden, and focusWidget needs a shown window.
                shown->show();
                // Moving into the field leaves the notice in place.
                QFocusEvent focusIn(QEvent::FocusIn);
                QApplication::sendEvent(widget->mSignInEmailEdit, &focusIn);
                notice = widget->mSignInErrorLabel->isVisible() ? widget->mSignInErrorLabel->text() : QString();
                focusInEmail = shown->focusWidget() == widget->mSignInEmailEdit;
            }
            // On cancel, the dialog itself is rejected too, so its own state matches the Rejected
            // that the hook returns.
            if (!succeed || !shown) {
                if (shown)
                    shown->reject();
                return int(QDialog::Rejected);
            }
            SignInWidget* widget = shown->ui().mSignInRegisterWidget;
            // The page is recorded before typing, to prove that the dialog opened on its sign-in
            // page.
            onSignInPage = widget->mSignInRegisterStackedWidget->currentWidget() == widget->mSignInPage;
            widget->mSignInEmailEdit->setText(two.email);
            widget->mSignInPasswordEdit->setText(two.password);
            // The click runs the dialog's own sign-in against the fake. The hook then returns
            // QDialog::result(), qualified because the dialog class has a result() of its own with
            // other values.
            widget->mTravlenSignInButton->click();
            // shown is a QPointer, so if the click deleted the dialog, the hook reports Rejected
            // instead of using a dangling pointer.
            return shown ? shown->QDialog::result() : int(QDialog::Rejected);
        };
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), result);
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("SignInDialog")});
        QVERIFY(shown);
        // Comparing with the window's sign-in subview proves that the kept dialog was reused, not
        // a new one made.
        QCOMPARE(static_cast<VSubView*>(shown.data()), mAuth.window->subView(SubViewSignIn));
        QCOMPARE(shown->windowTitle(), QStringLiteral("Travlen Mirrowscape"));
        QVERIFY(signedOutWhenShown);
        // The dialog says why it asks, the focus in the e-mail field.
        QCOMPARE(notice, QStringLiteral("The stored password was refused by travlen.example. Please sign in again."));
        QVERIFY(focusInEmail);
        // The refusal line is checked only up to "Response: ". Its remainder is not compared, and
        // the body must not leak anyway.
        QVERIFY(mAuth.capture.contains(
            QStringLiteral("AuthenticationModule::doEngineAuthentication: Error authenticating against the engine. "
                           "Response: ")));
        if (succeed) {
            QVERIFY(onSignInPage);
            QCOMPARE(mAuth.user()->id(), QStringLiteral("U2"));
            QCOMPARE(mAuth.user()->email(QString()), QStringLiteral("two@example.org"));
            // titleRefreshes counts the window's title refreshes: one after a changed sign-in,
            // none after a cancel.
            QCOMPARE(mAuth.window->titleRefreshes, 1);
            // Saved: a fresh account reads it back.
            VUser reread;
            QVERIFY(reread.loadPreferences(true));
            QCOMPARE(reread.id(), QStringLiteral("U2"));
            QCOMPARE(reread.password(QString()), QStringLiteral("pw-two-2"));
        } else {
            QVERIFY(!mAuth.user()->haveCredentials(QString()));
            QCOMPARE(mAuth.window->titleRefreshes, 0);
        }
    }

    // Stored video-site credentials that the site refuses: the dialog opens
    // saying so, the focus in its e-mail field. Stored ones that got no
    // answer open nothing.
    void refusedStoredVideoPasswordIsSaid_data()
    {
        // answer chooses how the scripted client behaves and code is the error it reports. An
        // empty notice means no dialog may open.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("notice");
        const QString refused = QStringLiteral("The stored password was refused by YouTube. Please sign in again.");
        QTest::newRow("refused") << int(ScriptedClient::ErrorThenOver) << "BadAuthentication" << refused;
        // A missing linked channel gives the same notice as a refused password.
        QTest::newRow("no channel") << int(ScriptedClient::ErrorThenOver) << "NoLinkedYouTubeAccount" << refused;
        // An end without a token or an error is no verdict. The credentials stay and nothing
        // opens, even though a dialog is allowed.
        QTest::newRow("no answer") << int(ScriptedClient::OverWithoutToken) << QString() << QString();
    }
    void refusedStoredVideoPasswordIsSaid()
    {
        QFETCH(int, answer);
        QFETCH(QString, code);
        QFETCH(QString, notice);
        const QString youTube = QStringLiteral("YouTube");
        // The credentials are stored under the service named in the last argument, here "YouTube".
        // The first two arguments are left empty.
        mAuth.user()->setCredentials(QString(), QString(), QStringLiteral("yt@example.org"),
                                     QStringLiteral("yt-Secret-77"), youTube);
        // The int from the data row is cast back to the client's answer enum.
        mAuth.client.answer = ScriptedClient::Answer_t(answer);
        mAuth.client.code = code;
        QString shownNotice;
        bool focusInEmail = false;
        // The hook assigns shownNotice and focusInEmail on every opening, so the second call below
        // overwrites what the first one recorded.
        mAuth.respond = [&](const VModalResponder::Request& request) {
            auto* shown = qobject_cast<SimpleSignInDialog*>(request.dialog);
            if (!shown)
                return int(QDialog::Rejected);
            SimpleSignInWidget* widget = shown->ui().mSignInRegisterWidget;
            shown->show();
            QFocusEvent focusIn(QEvent::FocusIn);
            QApplication::sendEvent(widget->mSignInEmailEdit, &focusIn);
            shownNotice = widget->mSignInErrorLabel->isVisible() ? widget->mSignInErrorLabel->text() : QString();
            focusInEmail = shown->focusWidget() == widget->mSignInEmailEdit;
            shown->reject();
            return int(QDialog::Rejected);
        };
        // Called directly on the module with a dialog allowed, so the scripted client answers for
        // the stored credentials first.
        const int result = mAuth.module->signInToService(mAuth.user(), youTube, true, false, false);
        // The client is asked exactly once, even when a dialog follows the refusal.
        QCOMPARE(mAuth.client.asked, 1);
        if (notice.isEmpty()) {
            // No verdict: result 4, no dialog and the stored credentials kept.
            QCOMPARE(result, 4);
            QVERIFY(mAuth.asked.isEmpty());
            QVERIFY(mAuth.user()->haveCredentials(youTube));
            return;
        }
        // After a refusal the credentials are gone, the dialog was cancelled, and the result is 3.
        QCOMPARE(result, 3);
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("SimpleSignInDialog")});
        QCOMPARE(shownNotice, notice);
        QVERIFY(focusInEmail);
        QVERIFY(!mAuth.user()->haveCredentials(youTube));
        // The next opening, for want of credentials alone, says nothing of
        // a refusal.
        QVERIFY(mAuth.module->signInToService(mAuth.user(), youTube, true, false, false) == 3);
        QCOMPARE(mAuth.asked.size(), 2);
        QCOMPARE(shownNotice, QString());
        QVERIFY(focusInEmail);
    }

    // One sign-in dialog at a time. The user cancels the kept dialog while
    // its run is still ending, and signs in again at once: a new dialog
    // takes its place. A further sign-in while that one is shown opens no
    // third: it takes that dialog's outcome.
    void oneSignInDialogAtATime()
    {
        // dialogs collects each sign-in dialog shown, in order. mostShownAtOnce samples how many
        // were visible together each time one is shown.
        QList<QPointer<SignInDialog>> dialogs;
        int mostShownAtOnce = 0;
        int second = -1;
        int third = -1;
        // Counts the window's sign-in dialogs that are visible right now, whether kept or newly
        // made.
        auto shownNow = [this] {
            int count = 0;
            for (SignInDialog* dialog : mAuth.window->findChildren<SignInDialog*>())
                count += dialog->isVisible() ? 1 : 0;
            return count;
        };
        mAuth.respond = [&](const VModalResponder::Request& request) {
            auto* shown = qobject_cast<SignInDialog*>(request.dialog);
            if (!shown)
                return int(QDialog::Rejected);
            dialogs << shown;
            shown->show();
            mostShownAtOnce = qMax(mostShownAtOnce, shownNow());
            // The first dialog is cancelled by a real click, and the second sign-in starts from
            // inside this hook, before the first run has returned.
            if (dialogs.size() == 1) {
                // Cancelled; the next sign-in starts before this run is over.
                QTest::mouseClick(shown->ui().mPrefsCancelButton, Qt::LeftButton);
                // Because the first dialog was cancelled, this nested call must open a new dialog
                // and not wait on the old one. dialogs.size() == 2 proves it opened, and its
                // result must be 0.
                second = mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
                return int(QDialog::Rejected);
            }
            if (dialogs.size() == 2) {
                SignInWidget* widget = shown->ui().mSignInRegisterWidget;
                widget->mSignInEmailEdit->setText(QString::fromLatin1(AuthTest::kEmail));
                widget->mSignInPasswordEdit->setText(QString::fromLatin1(AuthTest::kPassword));
                // The outer timer fires once qWaitFor below spins the event loop. It queues the
                // click, then starts the third sign-in, which must wait on this dialog. The queued
                // click then runs during that wait and signs in, so the third call takes the
                // dialog's outcome of 0. The shown and widget context objects drop the timers if
                // those objects are deleted first.
                QTimer::singleShot(0, shown, [&, widget] {
                    // Runs while the third sign-in waits.
                    QTimer::singleShot(0, widget, [widget] { widget->mTravlenSignInButton->click(); });
                    third = mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
                });
                // qWaitFor spins events for up to 20 s until the third call returns. On time-out
                // the dialog is rejected, so the checks fail instead of the run hanging.
                if (!QTest::qWaitFor([&] { return third != -1; }, 20000))
                    shown->reject();
                // The hook returns the dialog's own outcome, so the second call reflects whether
                // the queued click signed in.
                return shown->QDialog::result();
            }
            shown->reject();
            return int(QDialog::Rejected);
        };
        // The first call returns only after the nested second and third sign-ins have unwound.
        const int first = mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
        QCOMPARE(dialogs.size(), 2);
        QCOMPARE(mostShownAtOnce, 1);
        // The first dialog was cancelled, so only a non-zero result is required, not a particular
        // code.
        QVERIFY(first != 0);
        QCOMPARE(second, 0);
        QCOMPARE(third, 0);
        QVERIFY(mAuth.capture.contains(
            QStringLiteral("AuthenticationModule: SignInDialog is already open; waiting for its outcome.")));
        QCOMPARE(mAuth.user()->id(), QString::fromLatin1(AuthTest::kUserId));
        // No sign-in dialog stays visible after all three calls.
        QCOMPARE(shownNow(), 0);
    }

    // Without an answer the login counts as a rejection without Internet:
    // no dialog, and the account keeps its credentials.
    void silentServiceTimesOut()
    {
        // A silent route never answers, so only the module's time-out ends the wait.
        mAuth.signInOwnAccount();
        mAuth.fake.setFault(QStringLiteral("/v1/users/U1"), MwTest::HttpRoute::silent());
        // A time-out gives 4 with no dialog, even though one is allowed.
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), 4);
        QVERIFY(mAuth.asked.isEmpty());
        QVERIFY(!VApplication::haveInternet());
        QVERIFY(mAuth.user()->haveCredentials(QString()));
        QVERIFY(mAuth.capture.contains(QStringLiteral("AuthenticationModule::onEngineTimeout(): engine authentication timed out.")));
        QVERIFY(mAuth.capture.contains(QStringLiteral("AuthenticationModule::doEngineAuthentication(): server response timeout.")));
    }

    // A login that got no verdict of the service keeps everything the user
    // stored (name, id, password and its keyring entry), records that there
    // is no connection and shows no dialog, also where one is allowed: the
    // caller then says that the service cannot be reached.
    void noVerdictKeepsTheAccount_data()
    {
        // The URL, when not empty, is written into the settings before the call. An empty one
        // leaves the fake's normal route in place.
        QTest::addColumn<QByteArray>("usersUrl"); // empty: the fake
        // 0 none, 1 silent, 2 closed, 3 redirect, else the status answered
        QTest::addColumn<int>("fault");
        // Rows that give a URL use fault 0, so only the unreachable address is under test.
        QTest::newRow("connection refused") << closedPortUrl("/v1/users/") << 0;
        // The .invalid domain never resolves, so the lookup itself fails.
        QTest::newRow("unknown host") << QByteArray("http://no-such-host.invalid/v1/users/") << 0;
        QTest::newRow("closed without an answer") << QByteArray() << 2;
        QTest::newRow("silent") << QByteArray() << 1;
        QTest::newRow("server failure (503)") << QByteArray() << 503;
        QTest::newRow("redirect (a captive portal)") << QByteArray() << 3;
        QTest::newRow("request time-out (408)") << QByteArray() << 408;
        QTest::newRow("too many requests (429)") << QByteArray() << 429;
        // The service's success is 200: another 2xx comes from a proxy or
        // a portal in its place.
        QTest::newRow("created (201)") << QByteArray() << 201;
        // 204 is answered with an empty body, since no-content carries none. Every other status
        // above 3 gets the body "busy".
        QTest::newRow("no content (204)") << QByteArray() << 204;
    }
    void noVerdictKeepsTheAccount()
    {
        QFETCH(QByteArray, usersUrl);
        QFETCH(int, fault);
        const QString loginPath = QStringLiteral("/v1/users/U1");
        // 204 must be matched before the general case above 3, or it would get a body.
        if (fault == 1)
            mAuth.fake.setFault(loginPath, MwTest::HttpRoute::silent());
        else if (fault == 2)
            mAuth.fake.setFault(loginPath, MwTest::HttpRoute::closeEarly());
        else if (fault == 3)
            mAuth.fake.setFault(loginPath, MwTest::HttpRoute::redirect(302, "http://portal.example/login"));
        else if (fault == 204)
            mAuth.fake.setFault(loginPath, MwTest::HttpRoute::text(fault, QByteArray()));
        else if (fault > 3)
            mAuth.fake.setFault(loginPath, MwTest::HttpRoute::text(fault, "busy"));
        mAuth.signInOwnAccount();
        // The account is saved before the attempt, so the reread below shows whether the attempt
        // changed what is stored.
        QVERIFY(mAuth.user()->savePreferences());
        // Each row must set either a URL or a fault. This also catches a closedPortUrl that came
        // back empty.
        QVERIFY(!usersUrl.isEmpty() || fault != 0);
        if (!usersUrl.isEmpty())
            QVERIFY(mAuth.writeSettings({"TravlenUsersUrl=" + usersUrl}));
        const QString refusal =
            QStringLiteral("AuthenticationModule::doEngineAuthentication: Error authenticating against the engine.");
        // The capture spans the whole run, so refusal lines are counted before the call. The final
        // check then demands no new one instead of none at all.
        const int refusalsBefore = mAuth.capture.count(refusal);
        // No status signal may be emitted: a login without a verdict must not change the signed-in
        // state.
        QSignalSpy status(mAuth.user(), &VUser::signedInStatusChanged);
        const int result = mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
        if (!usersUrl.isEmpty())
            QVERIFY(mAuth.writeSettings({}));
        QCOMPARE(result, 4);
        QVERIFY(mAuth.asked.isEmpty());
        QVERIFY(!VApplication::haveInternet());
        QCOMPARE(status.size(), 0);
        QCOMPARE(mAuth.user()->id(), QString::fromLatin1(AuthTest::kUserId));
        QCOMPARE(mAuth.user()->username(QString()), QStringLiteral("rider"));
        QCOMPARE(mAuth.user()->password(QString()), QString::fromLatin1(AuthTest::kPassword));
        // The keyring's password entry must also stay, not only the values held in the account.
        QCOMPARE(mAuth.mKeyring.entries().value(QStringLiteral("password")), QString::fromLatin1(AuthTest::kPassword));
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.id(), QString::fromLatin1(AuthTest::kUserId));
        QCOMPARE(reread.username(QString()), QStringLiteral("rider"));
        QCOMPARE(reread.password(QString()), QString::fromLatin1(AuthTest::kPassword));
        QCOMPARE(mAuth.capture.count(refusal), refusalsBefore);
    }

    // A second sign-in while the sign-in dialog is open waits for that
    // dialog's outcome: the dialog is not opened again and what the user is
    // typing stays.
    void secondSignInWaitsForTheOpenDialog()
    {
        // The password typed into the open dialog. The second sign-in must not disturb it.
        const QString typed = QString::fromLatin1(AuthTest::kPassword);
        QPointer<SignInDialog> shown;
        int second = -1;
        bool typingKept = false;
        bool secondWaited = false;
        int opened = 0;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            ++opened;
            shown = qobject_cast<SignInDialog*>(request.dialog);
            // Only the first request is answered with a live dialog. A second request would be
            // rejected, and opened == 1 below shows there was none.
            if (!shown || opened > 1)
                return int(QDialog::Rejected);
            shown->show();
            SignInWidget* widget = shown->ui().mSignInRegisterWidget;
            widget->mSignInEmailEdit->setText(QString::fromLatin1(AuthTest::kEmail));
            widget->mSignInPasswordEdit->setText(typed);
            // The outer timer fires when qWaitFor spins events. It queues the inner timer, then
            // calls the second sign-in, which waits on the open dialog. The inner timer then fires
            // during that wait: second still being -1 proves the call was waiting, and the
            // password text must still be the one typed before the click signs in.
            QTimer::singleShot(0, shown, [&, widget] {
                // Runs while the second sign-in waits.
                QTimer::singleShot(0, widget, [&, widget] {
                    secondWaited = second == -1;
                    typingKept = widget->mSignInPasswordEdit->text() == typed;
                    widget->mTravlenSignInButton->click();
                });
                second = mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
            });
            // If the second call never returns within 20 s, the hook gives up with Rejected
            // instead of hanging.
            if (!QTest::qWaitFor([&] { return second != -1; }, 20000))
                return int(QDialog::Rejected);
            return shown ? shown->QDialog::result() : int(QDialog::Rejected);
        };
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), 0);
        QCOMPARE(opened, 1);
        QVERIFY(secondWaited);
        QVERIFY(typingKept);
        QCOMPARE(second, 0);
        QVERIFY(mAuth.capture.contains(
            QStringLiteral("AuthenticationModule: SignInDialog is already open; waiting for its outcome.")));
        // Waiting for the open dialog must not be logged as a recursive call.
        QVERIFY(!mAuth.capture.contains(QStringLiteral("Recursive call")));
        QCOMPARE(mAuth.user()->id(), QString::fromLatin1(AuthTest::kUserId));
        QCOMPARE(mAuth.user()->password(QString()), typed);
    }

    // The running session's task turns an accepted login into a rejection.
    void mockFailureFromTheSession()
    {
        mAuth.signInOwnAccount();
        // The session carries the task name that makes the module fail an otherwise accepted
        // login.
        AuthTest::Session session({QStringLiteral("mockfail-engineauthentication")});
        // The session is removed right after the call and before any check, so a failing check
        // cannot leave it installed for later tests.
        app->setAutoSession(&session);
        // With no dialog allowed, the mock failure ends the sign-in at once. It returns 4 and
        // drops the own credentials.
        const int result = mAuth.user()->signIn(QString(), false, false, SignInDialogPageSignIn, false, false);
        app->setAutoSession(nullptr);
        QCOMPARE(result, 4);
        QVERIFY(!mAuth.user()->haveCredentials(QString()));
        QVERIFY(mAuth.capture.contains(QStringLiteral("Mock error authenticating against the engine. Response: <0 bytes>")));
    }

    // Pages 2 and 3 never log in and never show the dialog.
    void unusedPages_data()
    {
        // Each row gives a page number, whether a dialog is allowed, and the expected result: 3
        // with a dialog allowed, 4 without.
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("showDialog");
        QTest::addColumn<int>("result");
        QTest::newRow("2, dialog allowed") << 2 << true << 3;
        QTest::newRow("2, no dialog") << 2 << false << 4;
        QTest::newRow("3, dialog allowed") << 3 << true << 3;
        QTest::newRow("3, no dialog") << 3 << false << 4;
    }
    void unusedPages()
    {
        QFETCH(int, page);
        QFETCH(bool, showDialog);
        QFETCH(int, result);
        mAuth.signInOwnAccount();
        // The int page from the row is cast to the page enum. This overload on the module takes
        // five arguments.
        QCOMPARE(mAuth.module->signIn(mAuth.user(), showDialog, false, SignInDialogPage_t(page), false), result);
        QVERIFY(mAuth.asked.isEmpty());
        // requestCount 0 proves these pages send nothing to the service.
        QCOMPARE(mAuth.server().requestCount(), 0);
    }

    // --- direct video services ---

    // Only the service's refusal signs the service out; every answer of
    // the service records a connection, no verdict records none.
    void videoServiceAnswers_data()
    {
        // keeps says whether the stored credentials must survive, and connection what haveInternet
        // must read afterwards.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("keeps");
        QTest::addColumn<bool>("connection");
        QTest::newRow("accepted") << int(ScriptedClient::Accept) << QString() << 0 << true << true;
        // A missing linked channel is a refusal with its own result, 5, distinct from the 4 of a
        // refused password.
        QTest::newRow("no channel, then over") << int(ScriptedClient::ErrorThenOver) << "NoLinkedYouTubeAccount" << 5
                                               << false << true;
        QTest::newRow("refused, then over") << int(ScriptedClient::ErrorThenOver) << "BadAuthentication" << 4 << false
                                            << true;
        // An error with no following end still decides as a refusal.
        QTest::newRow("error alone") << int(ScriptedClient::ErrorAlone) << "NoLinkedYouTubeAccount" << 4 << false
                                     << true;
        // Network and unknown errors from the client are no verdict. The credentials stay and no
        // connection is recorded.
        QTest::newRow("network failure") << int(ScriptedClient::ErrorThenOver) << "Network Connection Error" << 4
                                         << true << false;
        QTest::newRow("server failure") << int(ScriptedClient::ErrorThenOver) << "Unknown Error" << 4 << true << false;
        QTest::newRow("over without a token") << int(ScriptedClient::OverWithoutToken) << QString() << 4 << true
                                              << false;
        // Last: the capture keeps the time-out line.
        QTest::newRow("never answers") << int(ScriptedClient::Silent) << QString() << 4 << true << false;
    }
    void videoServiceAnswers()
    {
        QFETCH(int, answer);
        QFETCH(QString, code);
        QFETCH(int, result);
        QFETCH(bool, keeps);
        QFETCH(bool, connection);
        mAuth.client.answer = ScriptedClient::Answer_t(answer);
        mAuth.client.code = code;
        // haveInternet starts opposite to the expected value, so the final check proves the
        // sign-in set it.
        VApplication::setHaveInternet(!connection);
        mAuth.user()->setCredentials(QString(), QString(), QStringLiteral("yt@example.org"),
                                     QStringLiteral("yt-Secret-77"), QStringLiteral("YouTube"));
        QCOMPARE(mAuth.user()->signIn(QStringLiteral("YouTube"), false, false, SignInDialogPageSignIn, false, false),
                 result);
        QCOMPARE(mAuth.client.asked, 1);
        // The client must get the e-mail and password stored for the service.
        QCOMPARE(mAuth.client.user, QStringLiteral("yt@example.org"));
        QCOMPARE(mAuth.client.password, QStringLiteral("yt-Secret-77"));
        QVERIFY(mAuth.asked.isEmpty());
        // The capture holds the whole run, so the time-out line stays once written. The silent row
        // comes last so that no later row sees the line and fails this equality.
        QCOMPARE(mAuth.capture.contains(QStringLiteral(
                     "AuthenticationModule::doServiceAuthentication(): the video service did not answer in time.")),
                 answer == ScriptedClient::Silent);
        QCOMPARE(mAuth.user()->haveCredentials(QStringLiteral("YouTube")), keeps);
        QCOMPARE(VApplication::haveInternet(), connection);
    }

    // The program's own video client against the fake site's sign-in.
    void realClientAgainstTheVideoSite_data()
    {
        // status: -1 makes the site silent, -2 closes without an answer, 0 keeps the site's normal
        // answer, and a positive value overrides both status and body.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status"); // -1 silent, -2 closed without an answer, 0 the site's own answer
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("keeps");
        QTest::addColumn<bool>("connection");
        // The account added below matches the stored credentials, so the site's own answer signs
        // in.
        QTest::newRow("known account") << QByteArray() << 0 << 0 << true << true;
        // Sent with status 200: with an error status the client reports the
        // network layer's "Remote Content Error" first, and the module stops
        // at the first error whether or not the body's code arrived with it.
        QTest::newRow("no channel") << QByteArray("Error=NoLinkedYouTubeAccount\n") << 200 << 5 << false << true;
        // With an error status the site's code arrives after the network
        // layer's message, and decides.
        QTest::newRow("no channel (403)") << QByteArray("Error=NoLinkedYouTubeAccount\n") << 403 << 5 << false
                                          << true;
        QTest::newRow("refused") << QByteArray("Error=BadAuthentication\n") << 403 << 4 << false << true;
        QTest::newRow("silent") << QByteArray() << -1 << 4 << true << false;
        QTest::newRow("closed without an answer") << QByteArray() << -2 << 4 << true << false;
        QTest::newRow("server failure (503)") << QByteArray("Error=ServiceUnavailable\n") << 503 << 4 << true << false;
        // A page that is not the site's answer (a captive portal) or an
        // empty one holds no token: no sign-in, nothing judged.
        QTest::newRow("200 without a token") << QByteArray("<html>Welcome to the hotel network</html>") << 200 << 4
                                             << true << false;
        QTest::newRow("200, empty") << QByteArray() << 200 << 4 << true << false;
    }
    void realClientAgainstTheVideoSite()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(int, result);
        QFETCH(bool, keeps);
        QFETCH(bool, connection);
        // The account that the site accepts, with the token its answer hands out.
        mAuth.site.addAccount(QStringLiteral("yt@example.org"), QStringLiteral("yt-Secret-77"), QStringLiteral("tok-1"));
        // -2 replaces the site's route with one that closes the connection. A positive status
        // overrides the site's reply. 0 leaves the site's normal handling.
        if (status == -1)
            mAuth.site.setClientLoginSilent();
        else if (status == -2)
            mAuth.server().setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                                    MwTest::HttpRoute::closeEarly());
        else if (status > 0)
            mAuth.site.setClientLoginReply(reply, status);
        // As in videoServiceAnswers, haveInternet starts opposite to the expected value.
        VApplication::setHaveInternet(!connection);
        mAuth.user()->setCredentials(QString(), QString(), QStringLiteral("yt@example.org"),
                                     QStringLiteral("yt-Secret-77"), QStringLiteral("YouTube"));
        // With no client set, the module uses the program's own video client. The scripted client
        // is put back right after the call and before any check, so a failing check cannot leave
        // later tests without it.
        mAuth.module->setServiceClient(nullptr);
        const int answer =
            mAuth.user()->signIn(QStringLiteral("YouTube"), false, false, SignInDialogPageSignIn, false, false);
        mAuth.module->setServiceClient(&mAuth.client);
        QCOMPARE(answer, result);
        const QList<MwTest::RecordedRequest> logins = mAuth.site.clientLoginRequests();
        // The network layer may try a connection closed without an answer
        // once more.
        QVERIFY(logins.size() == 1 || (status == -2 && logins.size() == 2));
        // The e-mail sent in the site's form must be the stored one.
        QCOMPARE(MwTest::FakeVideoSite::formValue(logins.first().body, QStringLiteral("Email")),
                 QStringLiteral("yt@example.org"));
        QVERIFY(mAuth.asked.isEmpty());
        QCOMPARE(mAuth.user()->haveCredentials(QStringLiteral("YouTube")), keeps);
        QCOMPARE(VApplication::haveInternet(), connection);
        // The program's client sits behind the direct-sharing service. It reports itself
        // authenticated only when the sign-in returned 0.
        auto* client = static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
        QCOMPARE(client->isAuthenticated(), result == 0);
    }

    // The video site's answer statuses with stored credentials and a
    // dialog allowed: every 4xx but 408 and 429 refuses (the service signs
    // out, the dialog asks for the password); the others give no verdict
    // (credentials kept, no dialog, no connection recorded).
    void videoSiteStatuses_data()
    {
        // refused says whether the status and body must count as the site's refusal.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refused");
        const QByteArray refusal("Error=BadAuthentication\n");
        // Each of these client-error statuses gets a refusal body and must refuse.
        for (int status : {400, 401, 403, 409, 410})
            QTest::newRow(qPrintable(QStringLiteral("refused with %1").arg(status))) << status << refusal << true;
        // A 401 refuses even without the site's error body.
        QTest::newRow("refused with 401, no body") << 401 << QByteArray() << true;
        QTest::newRow("request time-out (408)") << 408 << refusal << false;
        QTest::newRow("too many requests (429)") << 429 << QByteArray("Error=ServiceUnavailable\n") << false;
        QTest::newRow("server failure (500)") << 500 << refusal << false;
        QTest::newRow("server failure (503)") << 503 << QByteArray("Error=ServiceUnavailable\n") << false;
        QTest::newRow("redirect (a captive portal)") << 302 << QByteArray("<html>portal</html>") << false;
    }
    void videoSiteStatuses()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refused);
        const QString youTube = QStringLiteral("YouTube");
        // The redirect needs its own route with a target, so it goes straight to the server and
        // not through the site's reply override.
        if (status == 302)
            mAuth.server().setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                                    MwTest::HttpRoute::redirect(302, "http://portal.example/login"));
        else
            mAuth.site.setClientLoginReply(body, status);
        mAuth.user()->setCredentials(QString(), QString(), QStringLiteral("yt@example.org"),
                                     QStringLiteral("yt-Secret-77"), youTube);
        // Saved first, so the reread below shows whether a refusal also removed the stored
        // password.
        QVERIFY(mAuth.user()->savePreferences());
        bool signedOutWhenShown = false;
        // The hook records whether the service was already signed out when the dialog was asked
        // for, then cancels.
        mAuth.respond = [&](const VModalResponder::Request&) {
            signedOutWhenShown = !mAuth.user()->haveCredentials(youTube);
            return int(QDialog::Rejected);
        };
        mAuth.module->setServiceClient(nullptr);
        const int result = mAuth.user()->signIn(youTube, true, false, SignInDialogPageSignIn, false, false);
        mAuth.module->setServiceClient(&mAuth.client);
        QCOMPARE(mAuth.site.clientLoginRequests().size(), 1);
        QCOMPARE(result, refused ? 3 : 4);
        QCOMPARE(mAuth.askedKinds(), refused ? QStringList{QStringLiteral("SimpleSignInDialog")} : QStringList());
        QCOMPARE(signedOutWhenShown, refused);
        // Only a refusal counts as an answer from the site. Every other status leaves haveInternet
        // false.
        QCOMPARE(VApplication::haveInternet(), refused);
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.password(youTube), refused ? QString() : QStringLiteral("yt-Secret-77"));
        QCOMPARE(mAuth.user()->password(youTube), refused ? QString() : QStringLiteral("yt-Secret-77"));
        // The site's answer was read: its error line reached the log.
        if (body.startsWith("Error="))
            QVERIFY(mAuth.capture.contains(QStringLiteral("[YouTube AUTH ERROR]: ")));
    }

    // Cancel, Escape or the close control while the video site checks what
    // the user typed in the video-service dialog: the check is aborted and
    // the sign-in ends as failed; nothing is signed in or stored, nothing
    // is recorded about the connection and nothing shows afterwards, also
    // when the site answers (accepting) after the cancel or never.
    void videoDialogEndedDuringTheCheck_data()
    {
        // how picks the way the user ends the dialog, and answersLate whether the site still
        // answers afterwards. The rows come from addUserEndRows.
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("answersLate");
        MwTest::addUserEndRows("the check, answered late", true);
        MwTest::addUserEndRows("the check, never answered", false);
    }
    void videoDialogEndedDuringTheCheck()
    {
        QFETCH(int, how);
        QFETCH(bool, answersLate);
        const QString youTube = QStringLiteral("YouTube");
        mAuth.site.addAccount(QStringLiteral("late@example.org"), QStringLiteral("late-Pw-55"), QStringLiteral("tok-9"));
        // gates counts the login request's arrival. letGo holds the handler's reply until the user
        // has ended the dialog, for at most 10 s. The handler captures both shared pointers by
        // value, so the semaphores stay alive as long as the route holds it.
        auto gates = std::make_shared<QSemaphore>();
        auto letGo = std::make_shared<QSemaphore>();
        if (answersLate)
            mAuth.server().setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                                    MwTest::HttpRoute::handledBy([gates, letGo](const MwTest::RecordedRequest&) {
                                        gates->release();
                                        letGo->tryAcquire(1, 10000);
                                        // The late reply accepts the account added above. It must
                                        // not sign anything in, because it comes after the cancel.
                                        return MwTest::HttpRoute::text(200, "Auth=tok-9\nYouTubeUser=late\n");
                                    }));
        else
            mAuth.site.setClientLoginSilent();
        // The spies record the client's error and end signals. After the abort, neither may fire.
        auto* client = static_cast<YouTubeService*>(DirectSharingService::getYouTubeService(nullptr)->mService);
        QSignalSpy clientErrors(client, &AbstractSharingService::error);
        QSignalSpy clientOvers(client, &AbstractSharingService::authOver);
        QPointer<SimpleSignInDialog> shown;
        bool acted = false;
        bool signInOff = false;
        bool linksOff = false;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            shown = qobject_cast<SimpleSignInDialog*>(request.dialog);
            if (!shown)
                return int(QMessageBox::Ok);
            SimpleSignInWidget* widget = shown->ui().mSignInRegisterWidget;
            shown->show();
            widget->mSignInEmailEdit->setText(QStringLiteral("late@example.org"));
            widget->mSignInPasswordEdit->setText(QStringLiteral("late-Pw-55"));
            // As used here, the first lambda says when the check is under way: the site has seen
            // the login request, or the gate has opened. The second then runs while the dialog is
            // still waiting, and acted() tells whether it ran.
            MwTest::DuringWait during([&] { return mAuth.site.clientLoginRequests().size() == 1 || gates->available() > 0; },
                                      [&] {
                                          // While the check runs, the sign-in button and both link
                                          // labels must be disabled.
                                          signInOff = !widget->mTravlenSignInButton->isEnabled();
                                          linksOff = !widget->mForgotPasswordLabel->isEnabled()
                                                     && !widget->mGotoRegisterLabel->isEnabled();
                                          // Ends the dialog in the way the row names, while the
                                          // site's check is still running.
                                          MwTest::endByUser(shown, shown->ui().mPrefsCancelButton, how);
                                          // Releasing letGo only now makes the late answer go out
                                          // after the user has ended the dialog.
                                          letGo->release();
                                      });
            // The click starts the check. The action above runs during it.
            widget->mTravlenSignInButton->click();
            acted = during.acted();
            return shown ? shown->QDialog::result() : int(QDialog::Rejected);
        };
        mAuth.module->setServiceClient(nullptr);
        const int result = mAuth.module->signInToService(mAuth.user(), youTube, true, false, false);
        mAuth.module->setServiceClient(&mAuth.client);
        QCOMPARE(result, 3);
        QVERIFY(acted);
        QVERIFY(signInOff);
        QVERIFY(linksOff);
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        // The QDialog result is Rejected, while the dialog's own result() reads 4.
        QCOMPARE(shown->QDialog::result(), int(QDialog::Rejected));
        QCOMPARE(shown->result(), 4);
        // Nothing shown after the dialog, nothing signed in or stored.
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("SimpleSignInDialog")});
        QVERIFY(!mAuth.user()->haveCredentials(youTube));
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QVERIFY(!reread.haveCredentials(youTube));
        QCOMPARE(mAuth.window->titleRefreshes, 0);
        // haveInternet keeps the value it had before the call, which this test expects to be true,
        // because nothing is recorded about the connection.
        QVERIFY(VApplication::haveInternet());
        // The request was aborted: the client tells of no answer and stays
        // signed out.
        QVERIFY(!client->isAuthenticated());
        // An HTTP status of 0 means the client took no answer from the site.
        QCOMPARE(client->authHttpStatus(), 0);
        QCOMPARE(clientErrors.size(), 0);
        QCOMPARE(clientOvers.size(), 0);
        // Ready again for the next opening.
        QVERIFY(shown->ui().mSignInRegisterWidget->mTravlenSignInButton->isEnabled());
        QVERIFY(!shown->busyWait()->isBusy());
        // Showing the dialog again must clear the busy wait's cancelled flag.
        shown->show();
        QVERIFY(!shown->busyWait()->isCancelled());
        shown->hide();
    }

    // Credentials typed into the video site's sign-in dialog that the site
    // answers with a failure of its own (5xx): the dialog names the site's
    // failure under the fields, with no connection box and no field marked;
    // no answer at all brings the connection box.
    void videoDialogNamesTheSitesFailure_data()
    {
        // inlineText is what the error label under the fields must show. boxes lists the titles of
        // the message boxes asked for.
        QTest::addColumn<int>("status"); // 0: closed without an answer
        QTest::addColumn<QString>("inlineText");
        QTest::addColumn<QStringList>("boxes");
        const QString failing = QStringLiteral("YouTube is failing at the moment. Please try again later.");
        QTest::newRow("500") << 500 << failing << QStringList();
        QTest::newRow("503 with the site's code") << 503 << failing << QStringList();
        QTest::newRow("closed without an answer") << 0 << QString() << QStringList{QStringLiteral("Connection error")};
    }
    void videoDialogNamesTheSitesFailure()
    {
        QFETCH(int, status);
        QFETCH(QString, inlineText);
        QFETCH(QStringList, boxes);
        if (status == 0)
            mAuth.server().setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kClientLoginPath),
                                    MwTest::HttpRoute::closeEarly());
        else
            mAuth.site.setClientLoginReply(status == 503 ? "Error=ServiceUnavailable\n" : "busy", status);
        QString shownText;
        bool marked = false;
        QStringList boxTitles;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            auto* shown = qobject_cast<SimpleSignInDialog*>(request.dialog);
            // Any request that is not the sign-in dialog is a message box. Its title is recorded
            // and it is answered with Ok.
            if (!shown) {
                boxTitles << request.title;
                return int(QMessageBox::Ok);
            }
            shown->show();
            SimpleSignInWidget* widget = shown->ui().mSignInRegisterWidget;
            widget->mSignInEmailEdit->setText(QStringLiteral("yt@example.org"));
            widget->mSignInPasswordEdit->setText(QStringLiteral("yt-Secret-77"));
            widget->mTravlenSignInButton->click();
            // isHidden reads the label's own hidden state, so an unset label leaves shownText
            // empty.
            if (!widget->mSignInErrorLabel->isHidden())
                shownText = widget->mSignInErrorLabel->text();
            // A field counts as marked when its style sheet equals the invalid-field style from
            // the resources.
            const QString invalid = VStringUtils::readStringFromFile(
                QStringLiteral(":/module_authentication/resources/signInTextField_invalid.qss"));
            marked = widget->mSignInEmailEdit->styleSheet() == invalid
                     || widget->mSignInPasswordEdit->styleSheet() == invalid;
            // The dialog is cancelled after the reading, so the sign-in ends with 3 and nothing is
            // stored.
            shown->ui().mPrefsCancelButton->click();
            return shown->QDialog::result();
        };
        mAuth.module->setServiceClient(nullptr);
        const int result = mAuth.module->signInToService(mAuth.user(), QStringLiteral("YouTube"), true, false, false);
        mAuth.module->setServiceClient(&mAuth.client);
        QCOMPARE(result, 3);
        QVERIFY(!mAuth.site.clientLoginRequests().isEmpty());
        QCOMPARE(shownText, inlineText);
        QCOMPARE(boxTitles, boxes);
        QVERIFY(!marked);
        QVERIFY(!mAuth.user()->haveCredentials(QStringLiteral("YouTube")));
    }

    // Rows: YouTube with no stored credentials, and another service whose stored credentials
    // cannot be used here. Neither may reach the client.
    void videoServiceWithoutLogin_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("credentials");
        QTest::newRow("YouTube without credentials") << "YouTube" << false;
        QTest::newRow("another service with credentials") << "Vimeo" << true;
    }
    void videoServiceWithoutLogin()
    {
        QFETCH(QString, service);
        QFETCH(bool, credentials);
        if (credentials)
            mAuth.user()->setCredentials(QString(), QString(), QStringLiteral("v@example.org"),
                                         QStringLiteral("v-secret-1"), service);
        // With no dialog allowed, both rows give 4 without asking the client or showing anything.
        QCOMPARE(mAuth.module->signInToService(mAuth.user(), service, false, false, false), 4);
        QCOMPARE(mAuth.client.asked, 0);
        QVERIFY(mAuth.asked.isEmpty());
    }

    // The dialog opens for YouTube whatever the service; what the user
    // signed in with there is stored under the service asked for.
    void videoDialogStoresUnderTheServiceAsked()
    {
        // Vimeo is the service asked for. The dialog that opens must name YouTube and be the
        // window's kept simple sign-in subview.
        QPointer<SimpleSignInDialog> shown;
        QString shownService;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            shown = qobject_cast<SimpleSignInDialog*>(request.dialog);
            if (!shown)
                return int(QDialog::Rejected);
            shownService = shown->service();
            SimpleSignInWidget* widget = shown->ui().mSignInRegisterWidget;
            widget->mSignInEmailEdit->setText(QStringLiteral("vid@example.org"));
            widget->mSignInPasswordEdit->setText(QStringLiteral("vid-secret-9"));
            widget->mTravlenSignInButton->click();
            return shown ? shown->QDialog::result() : int(QDialog::Rejected);
        };
        QCOMPARE(mAuth.module->signInToService(mAuth.user(), QStringLiteral("Vimeo"), true, false, false), 0);
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("SimpleSignInDialog")});
        QCOMPARE(shownService, QStringLiteral("YouTube"));
        QCOMPARE(static_cast<VSubView*>(shown.data()), mAuth.window->subView(SubViewSimpleSignIn));
        // What was typed is stored under the service asked for, not under the dialog's service.
        QCOMPARE(mAuth.user()->email(QStringLiteral("Vimeo")), QStringLiteral("vid@example.org"));
        QCOMPARE(mAuth.user()->password(QStringLiteral("Vimeo")), QStringLiteral("vid-secret-9"));
        QCOMPARE(mAuth.window->titleRefreshes, 1);
    }

    // Without reuse every call makes its own dialog, which goes after its
    // (here short) lifetime, also while the module shows the next one.
    void createdDialogsGoAfterTheirLifetime()
    {
        // With reuse off, the kept subviews are removed so that no dialog from earlier tests is
        // reused. The lifetime is cut to 200 ms so the deletion can be seen within the test.
        QVERIFY(mAuth.writeSettings({"ReuseSignInDialog=false"}));
        mAuth.window->removeSubView(SubViewSignIn, true);
        mAuth.window->removeSubView(SubViewSimpleSignIn, true);
        mAuth.module->setCreatedDialogLifetime(200);
        QList<QPointer<QWidget>> shown;
        bool firstWentMeanwhile = false;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            shown.append(request.dialog);
            // The first dialog goes while the second is up.
            if (shown.size() == 2)
                firstWentMeanwhile = QTest::qWaitFor([&] { return shown.first().isNull(); }, 10000);
            return int(QDialog::Rejected);
        };
        QCOMPARE(mAuth.module->signInToService(mAuth.user(), QStringLiteral("YouTube"), true, false, false), 3);
        // Right after the first call, its dialog still exists, within its 200 ms, and it is not
        // registered as a subview.
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first());
        QVERIFY(!mAuth.window->haveSubView(SubViewSimpleSignIn));
        QCOMPARE(mAuth.module->signIn(mAuth.user(), true, false, SignInDialogPageSignIn, false), 3);
        QCOMPARE(shown.size(), 2);
        QVERIFY(firstWentMeanwhile);
        QVERIFY(qobject_cast<SignInDialog*>(shown.last()));
        QVERIFY(!mAuth.window->haveSubView(SubViewSignIn));
        // The second dialog must also be deleted after its lifetime.
        QTRY_VERIFY_WITH_TIMEOUT(shown.last().isNull(), 10000);
        // The default lifetime and empty settings are put back for the tests after this one.
        mAuth.module->setCreatedDialogLifetime(AuthenticationModule::kCreatedDialogLifetimeMs);
        QVERIFY(mAuth.writeSettings({}));
    }

    // --- the style sheet ---

    void styleSheetTakesTheOverrideFile()
    {
        // The built-in sheet comes from the resources. The label name check guards against an
        // empty or wrong resource being compared.
        const QString builtIn =
            VStringUtils::readStringFromFile(QStringLiteral(":/module_authentication/resources/authentication_stylesheet.qss"));
        QVERIFY(builtIn.contains(QStringLiteral("mSignInErrorLabel")));
        QCOMPARE(mAuth.module->styleSheet(), builtIn);
        // A file of the same name in the binary's directory overrides the built-in sheet. Writing
        // and removing it around each call shows that styleSheet() reads it again on every call.
        const QString path = QDir(mAuth.binPath()).filePath(QStringLiteral("authentication_stylesheet.qss"));
        QVERIFY(VStringUtils::writeStringToFile(path, QStringLiteral("QLabel { color: pink; }")));
        QCOMPARE(mAuth.module->styleSheet(), QStringLiteral("QLabel { color: pink; }"));
        QVERIFY(QFile::remove(path));
        QCOMPARE(mAuth.module->styleSheet(), builtIn);
    }
};

// The test class is declared in this .cpp file with Q_OBJECT, so its moc output is included at the
// end of the file.
AUTH_TEST_MAIN(TestAuthenticationModule)
#include "tst_authenticationmodule.moc"
