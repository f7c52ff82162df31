// The authentication module against the fake of the maker's web service and
// a scripted video client: the own-service login on the wire, its time-out
// and failures, the sign-in dialogs it asks for and what it takes from them,
// the direct-service login's answers, and the module's style sheet.

#include "AuthTestFixture.h"

#include <SignInWidget.h>
#include <SimpleSignInWidget.h>
#include <VStringUtils.h>

#include <QSignalSpy>

using AuthTest::ScriptedClient;

class TestAuthenticationModule : public QObject
{
    Q_OBJECT

private:
    AuthTest::Fixture mAuth;

private slots:
    void initTestCase() { QVERIFY(mAuth.start()); }
    void init() { mAuth.reset(); }
    void cleanupTestCase()
    {
        // No password of the run reached the log.
        const QString log = mAuth.capture.lines().join(QLatin1Char('\n'));
        for (const char* secret : {AuthTest::kPassword, "p&<q", "p&amp;&lt;q", "wrong-Pw-1", "yt-Secret-77", "pw-two-2"})
            QVERIFY2(!log.contains(QString::fromUtf8(secret)), secret);
        mAuth.stop();
    }

    // --- the own service ---

    void acceptedLoginSignsInWithoutDialog()
    {
        mAuth.signInOwnAccount();
        // The fake accepts with a body of its own: it never reaches the log.
        mAuth.fake.setFault(QStringLiteral("/v1/users/U1"), MwTest::HttpRoute::text(200, "accepted-body-4711"));
        QSignalSpy status(mAuth.user(), &VUser::signedInStatusChanged);
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), 0);
        QVERIFY(mAuth.asked.isEmpty());
        QCOMPARE(status.size(), 1);
        QCOMPARE(status.first().first().toBool(), true);
        QCOMPARE(mAuth.server().requestCount(), 1);
        const MwTest::RecordedRequest request = mAuth.server().lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/v1/users/U1"));
        QCOMPARE(request.header("User-Agent"), app->httpUserAgentString().toUtf8());
        QCOMPARE(request.headerCount("Content-Type"), 0);
        QVERIFY(!mAuth.capture.contains(QStringLiteral("accepted-body-4711")));
        QVERIFY(mAuth.capture.contains(QStringLiteral("AuthenticationModule::doEngineAuthentication(): login was successful.")));
        QVERIFY(VApplication::haveInternet());
        QVERIFY(mAuth.user()->haveCredentials(QString()));
    }

    // Markup in the id or the password goes out escaped; the id is one
    // encoded path segment.
    void loginEscapesTheIdAndPassword()
    {
        MwTest::FakeUser odd;
        odd.id = QStringLiteral("a<b&c");
        odd.email = QStringLiteral("odd@example.org");
        odd.password = QStringLiteral("p&<q");
        mAuth.fake.addUser(odd);
        mAuth.signInOwnAccount(odd.id, odd.password);
        QCOMPARE(mAuth.module->doEngineAuthentication(mAuth.user()), 0);
        const QStringList problems = mAuth.violations();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        const MwTest::RecordedRequest request = mAuth.server().lastRequest();
        QCOMPARE(request.path, QByteArray("/v1/users/a%3Cb%26c"));
        QCOMPARE(request.body, QByteArray("<User><id>a&lt;b&amp;c</id><password>p&amp;&lt;q</password></User>"));
        QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
    }

    // A refused login signs the own account out and, with a dialog allowed,
    // opens the window's kept sign-in dialog on its sign-in page; what the
    // user does there decides.
    void refusedLoginAsksTheDialog_data()
    {
        QTest::addColumn<bool>("succeed");
        QTest::addColumn<int>("result");
        QTest::newRow("cancelled") << false << 3;
        QTest::newRow("signed in there") << true << 0;
    }
    void refusedLoginAsksTheDialog()
    {
        QFETCH(bool, succeed);
        QFETCH(int, result);
        MwTest::FakeUser two;
        two.id = QStringLiteral("U2");
        two.email = QStringLiteral("two@example.org");
        two.displayName = QStringLiteral("two");
        two.password = QStringLiteral("pw-two-2");
        mAuth.fake.addUser(two);
        mAuth.signInOwnAccount(QString::fromLatin1(AuthTest::kUserId), QStringLiteral("wrong-Pw-1"));
        QPointer<SignInDialog> shown;
        bool signedOutWhenShown = false;
        bool onSignInPage = false;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            shown = qobject_cast<SignInDialog*>(request.dialog);
            signedOutWhenShown = !mAuth.user()->haveCredentials(QString());
            if (!succeed || !shown)
                return int(QDialog::Rejected);
            SignInWidget* widget = shown->ui().mSignInRegisterWidget;
            onSignInPage = widget->mSignInRegisterStackedWidget->currentWidget() == widget->mSignInPage;
            widget->mSignInEmailEdit->setText(two.email);
            widget->mSignInPasswordEdit->setText(two.password);
            widget->mTravlenSignInButton->click();
            return shown ? shown->QDialog::result() : int(QDialog::Rejected);
        };
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), result);
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("SignInDialog")});
        QVERIFY(shown);
        QCOMPARE(static_cast<VSubView*>(shown.data()), mAuth.window->subView(SubViewSignIn));
        QCOMPARE(shown->windowTitle(), QStringLiteral("Travlen Mirrowscape"));
        QVERIFY(signedOutWhenShown);
        QVERIFY(mAuth.capture.contains(
            QStringLiteral("AuthenticationModule::doEngineAuthentication: Error authenticating against the engine. "
                           "Response: ")));
        if (succeed) {
            QVERIFY(onSignInPage);
            QCOMPARE(mAuth.user()->id(), QStringLiteral("U2"));
            QCOMPARE(mAuth.user()->email(QString()), QStringLiteral("two@example.org"));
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

    // Without an answer the login counts as a rejection without Internet:
    // no dialog, and the account keeps its credentials.
    void silentServiceTimesOut()
    {
        mAuth.signInOwnAccount();
        mAuth.fake.setFault(QStringLiteral("/v1/users/U1"), MwTest::HttpRoute::silent());
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), 4);
        QVERIFY(mAuth.asked.isEmpty());
        QVERIFY(!VApplication::haveInternet());
        QVERIFY(mAuth.user()->haveCredentials(QString()));
        QVERIFY(mAuth.capture.contains(QStringLiteral("AuthenticationModule::onEngineTimeout(): engine authentication timed out.")));
        QVERIFY(mAuth.capture.contains(QStringLiteral("AuthenticationModule::doEngineAuthentication(): server response timeout.")));
    }

    // The running session's task turns an accepted login into a rejection.
    void mockFailureFromTheSession()
    {
        mAuth.signInOwnAccount();
        AuthTest::Session session({QStringLiteral("mockfail-engineauthentication")});
        app->setAutoSession(&session);
        const int result = mAuth.user()->signIn(QString(), false, false, SignInDialogPageSignIn, false, false);
        app->setAutoSession(nullptr);
        QCOMPARE(result, 4);
        QVERIFY(!mAuth.user()->haveCredentials(QString()));
        QVERIFY(mAuth.capture.contains(QStringLiteral("Mock error authenticating against the engine. Response: <0 bytes>")));
    }

    // Pages 2 and 3 never log in and never show the dialog.
    void unusedPages_data()
    {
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
        QCOMPARE(mAuth.module->signIn(mAuth.user(), showDialog, false, SignInDialogPage_t(page), false), result);
        QVERIFY(mAuth.asked.isEmpty());
        QCOMPARE(mAuth.server().requestCount(), 0);
    }

    // --- direct video services ---

    void videoServiceAnswers_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("result");
        QTest::newRow("accepted") << int(ScriptedClient::Accept) << QString() << 0;
        QTest::newRow("no channel, then over") << int(ScriptedClient::ErrorThenOver) << "NoLinkedYouTubeAccount" << 5;
        QTest::newRow("refused, then over") << int(ScriptedClient::ErrorThenOver) << "BadAuthentication" << 4;
        QTest::newRow("error alone") << int(ScriptedClient::ErrorAlone) << "NoLinkedYouTubeAccount" << 4;
        QTest::newRow("never answers") << int(ScriptedClient::Silent) << QString() << 4;
    }
    void videoServiceAnswers()
    {
        QFETCH(int, answer);
        QFETCH(QString, code);
        QFETCH(int, result);
        mAuth.client.answer = ScriptedClient::Answer_t(answer);
        mAuth.client.code = code;
        mAuth.user()->setCredentials(QString(), QString(), QStringLiteral("yt@example.org"),
                                     QStringLiteral("yt-Secret-77"), QStringLiteral("YouTube"));
        QCOMPARE(mAuth.user()->signIn(QStringLiteral("YouTube"), false, false, SignInDialogPageSignIn, false, false),
                 result);
        QCOMPARE(mAuth.client.asked, 1);
        QCOMPARE(mAuth.client.user, QStringLiteral("yt@example.org"));
        QCOMPARE(mAuth.client.password, QStringLiteral("yt-Secret-77"));
        QVERIFY(mAuth.asked.isEmpty());
        QCOMPARE(mAuth.capture.contains(QStringLiteral(
                     "AuthenticationModule::doServiceAuthentication(): the video service did not answer in time.")),
                 answer == ScriptedClient::Silent);
        // A rejection with a connection signs the service out.
        QCOMPARE(mAuth.user()->haveCredentials(QStringLiteral("YouTube")), result == 0);
    }

    // The program's own video client against the fake site's sign-in.
    void realClientAgainstTheVideoSite_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("result");
        QTest::newRow("known account") << QByteArray() << 0 << 0;
        // Sent with status 200: with an error status the client reports the
        // network layer's "Remote Content Error" first, and the module stops
        // at the first error whether or not the body's code arrived with it.
        QTest::newRow("no channel") << QByteArray("Error=NoLinkedYouTubeAccount\n") << 200 << 5;
        QTest::newRow("refused") << QByteArray("Error=BadAuthentication\n") << 403 << 4;
        QTest::newRow("silent") << QByteArray() << -1 << 4;
    }
    void realClientAgainstTheVideoSite()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(int, result);
        mAuth.site.addAccount(QStringLiteral("yt@example.org"), QStringLiteral("yt-Secret-77"), QStringLiteral("tok-1"));
        if (status < 0)
            mAuth.site.setClientLoginSilent();
        else if (!reply.isEmpty())
            mAuth.site.setClientLoginReply(reply, status);
        mAuth.user()->setCredentials(QString(), QString(), QStringLiteral("yt@example.org"),
                                     QStringLiteral("yt-Secret-77"), QStringLiteral("YouTube"));
        mAuth.module->setServiceClient(nullptr);
        const int answer = mAuth.module->signInToService(mAuth.user(), QStringLiteral("YouTube"), false, false, false);
        mAuth.module->setServiceClient(&mAuth.client);
        QCOMPARE(answer, result);
        const QList<MwTest::RecordedRequest> logins = mAuth.site.clientLoginRequests();
        QCOMPARE(logins.size(), 1);
        QCOMPARE(MwTest::FakeVideoSite::formValue(logins.first().body, QStringLiteral("Email")),
                 QStringLiteral("yt@example.org"));
        QVERIFY(mAuth.asked.isEmpty());
    }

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
        QCOMPARE(mAuth.module->signInToService(mAuth.user(), service, false, false, false), 4);
        QCOMPARE(mAuth.client.asked, 0);
        QVERIFY(mAuth.asked.isEmpty());
    }

    // The dialog opens for YouTube whatever the service; what the user
    // signed in with there is stored under the service asked for.
    void videoDialogStoresUnderTheServiceAsked()
    {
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
        QCOMPARE(mAuth.user()->email(QStringLiteral("Vimeo")), QStringLiteral("vid@example.org"));
        QCOMPARE(mAuth.user()->password(QStringLiteral("Vimeo")), QStringLiteral("vid-secret-9"));
        QCOMPARE(mAuth.window->titleRefreshes, 1);
    }

    // Without reuse every call makes its own dialog, which goes after its
    // (here short) lifetime, also while the module shows the next one.
    void createdDialogsGoAfterTheirLifetime()
    {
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
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first());
        QVERIFY(!mAuth.window->haveSubView(SubViewSimpleSignIn));
        QCOMPARE(mAuth.module->signIn(mAuth.user(), true, false, SignInDialogPageSignIn, false), 3);
        QCOMPARE(shown.size(), 2);
        QVERIFY(firstWentMeanwhile);
        QVERIFY(qobject_cast<SignInDialog*>(shown.last()));
        QVERIFY(!mAuth.window->haveSubView(SubViewSignIn));
        QTRY_VERIFY_WITH_TIMEOUT(shown.last().isNull(), 10000);
        mAuth.module->setCreatedDialogLifetime(AuthenticationModule::kCreatedDialogLifetimeMs);
        QVERIFY(mAuth.writeSettings({}));
    }

    // --- the style sheet ---

    void styleSheetTakesTheOverrideFile()
    {
        const QString builtIn =
            VStringUtils::readStringFromFile(QStringLiteral(":/module_authentication/resources/authentication_stylesheet.qss"));
        QVERIFY(builtIn.contains(QStringLiteral("mSignInErrorLabel")));
        QCOMPARE(mAuth.module->styleSheet(), builtIn);
        const QString path = QDir(mAuth.binPath()).filePath(QStringLiteral("authentication_stylesheet.qss"));
        QVERIFY(VStringUtils::writeStringToFile(path, QStringLiteral("QLabel { color: pink; }")));
        QCOMPARE(mAuth.module->styleSheet(), QStringLiteral("QLabel { color: pink; }"));
        QVERIFY(QFile::remove(path));
        QCOMPARE(mAuth.module->styleSheet(), builtIn);
    }
};

AUTH_TEST_MAIN(TestAuthenticationModule)
#include "tst_authenticationmodule.moc"
