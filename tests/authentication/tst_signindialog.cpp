// The own-service sign-in widget and dialog and the forgot-password dialog,
// offscreen, against the fake of the maker's web service: sign-in as the
// authentication module opens the dialog, sign-up, the input rules and
// their display, the failures of the web requests, the Facebook sign-in,
// the password reset, the user's cancel while a look-up waits, and no typed
// password in the log or the dumps.

#include "AuthTestFixture.h"

#include <ForgotPasswordDialog.h>
#include <MwDuringWait.h>
#include <OAuthFacebookSigninDialog.h>
#include <SignInDialog.h>
#include <SignInWeb.h>
#include <SignInWidget.h>
#include <TravlenApplication.h>
#include <VBusyWait.h>
#include <VStringUtils.h>

#include <QDirIterator>
#include <QSemaphore>
#include <QKeyEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStandardPaths>

#include <memory>

namespace
{
// Test address with a '.', '-', '_', '+' and '%' before the '@', so one sign-in has to escape
// every one of them in the look-up path; initTestCase gives it to user U7 for the whole run.
const char kOddEmail[] = "a.b-c_d+e%f@x.com";
// The typed passwords are all different strings, so cleanupTestCase can search the captured log
// and the request dumps for each one separately.
const char kOddPassword[] = "Pw-odd-5150";
const char kNewPassword[] = "Pw-new-8080";
const char kFacebookPassword[] = "Pw-face-2323";
const char kSilentPassword[] = "Pw-silent-77";
// As it arrives: the network layer sends "%2E" as the equivalent ".".
const char kOddLookUpPath[] =
    "/users/api_find_by_email/a.b00REPLACEWITHAHYPHEN00c00REPLACEWITHANUNDERSCORE00d%2Be%25f%40x.com.json";

// markedFields compares an edit's styleSheet() with this text for exact equality, so only the full
// invalid style counts as a mark.
QString invalidStyle()
{
    return VStringUtils::readStringFromFile(QStringLiteral(":/module_authentication/resources/signInTextField_invalid.qss"));
}

QString lookUpPath(const QString& email)
{
    QString escaped = email;
    escaped.replace(QLatin1String("@"), QLatin1String("%40"));
    return QStringLiteral("/users/api_find_by_email/%1.json").arg(escaped);
}

// An answer that the server holds back until the test lets it go: the user
// acts while the dialog waits, and the answer (by default the look-up's
// user U1; a login's 200 accepts) comes after that. The server thread
// shares the semaphores, so they outlive a test that ends while it still
// answers.
class HeldLookUp
{
public:
    // With no argument, the held answer is a found user U1 as JSON.
    // typedCredentialsKeepTheStoredAccount passes an empty 200 instead, to hold a login.
    explicit HeldLookUp(const MwTest::HttpRoute& answer = MwTest::HttpRoute::text(
                            200, "{\"user\":{\"id\":\"U1\",\"display_name\":\"Rider\"}}", "application/json"))
        : mAnswer(answer)
    {
    }
    // The handler copies the shared gates and the answer into its closure. It therefore keeps
    // working after this HeldLookUp has gone out of scope on the test thread.
    MwTest::HttpRoute route() const
    {
        const std::shared_ptr<Gates> gates = mGates;
        const MwTest::HttpRoute answer = mAnswer;
        return MwTest::HttpRoute::handledBy([gates, answer](const MwTest::RecordedRequest&) {
            // Tells the test thread that the request reached the server. From here on,
            // hasArrived() is true.
            gates->arrived.release();
            // Blocks the server thread until letGo(). If nothing lets it go within 10000 ms,
            // tryAcquire gives up and the answer is sent anyway, so a failed test cannot hang the
            // server.
            gates->answer.tryAcquire(1, 10000);
            return answer;
        });
    }
    // Nothing ever acquires 'arrived', so once the first request has come, this stays true for
    // every later call.
    bool hasArrived() const { return mGates->arrived.available() > 0; }
    // Lets exactly one waiting handler send its answer.
    void letGo() { mGates->answer.release(); }

private:
    // Both semaphores start at zero. 'arrived' is released by the server thread, and 'answer' by
    // the test thread.
    struct Gates
    {
        QSemaphore arrived;
        QSemaphore answer;
    };
    MwTest::HttpRoute mAnswer;
    // Held through shared_ptr so route() closures can share ownership with this object.
    std::shared_ptr<Gates> mGates = std::make_shared<Gates>();
};

// A captive portal's answer: on to its own page.
MwTest::HttpRoute portalRedirect()
{
    // A 302 to a name under .invalid, a top-level domain that by standard never resolves. The
    // client therefore sees a redirect and never a page of the service.
    return MwTest::HttpRoute::redirect(302, "http://portal.invalid/login");
}

// The names of the form fields of a multipart body, in order.
QStringList formFieldNames(const QByteArray& body)
{
    // Gives the field names in the order they appear in the body. For example, a body holding
    // name="user[email]" and then name="user[password]" gives {"user[email]", "user[password]"}.
    QStringList names;
    int at = 0;
    while ((at = body.indexOf("name=\"", at)) >= 0) {
        // Skips the six characters of name=" so that 'at' points at the first character of the
        // field name.
        at += 6;
        // The name runs up to the next double quote after 'at'.
        names << QString::fromUtf8(body.mid(at, body.indexOf('"', at) - at));
    }
    return names;
}

// Which of the widget's edits carry the invalid style, by short name.
QStringList markedFields(SignInWidget* widget)
{
    // Two edits on different pages share the names "email" and "password". A name is added once,
    // the first time any of its edits is marked, so the result keeps the order email, password,
    // username. For example, a sign-up with its email and password edits marked gives {"email",
    // "password"}.
    const QString style = invalidStyle();
    QStringList marked;
    const QList<QPair<QString, QLineEdit*>> edits = {{QStringLiteral("email"), widget->mSignInEmailEdit},
                                                     {QStringLiteral("password"), widget->mSignInPasswordEdit},
                                                     {QStringLiteral("email"), widget->mRegisterEmailEdit},
                                                     {QStringLiteral("username"), widget->mRegisterUsernameEdit},
                                                     {QStringLiteral("password"), widget->mRegisterPasswordEdit}};
    for (const auto& edit : edits)
        if (edit.second->styleSheet() == style && !marked.contains(edit.first))
            marked << edit.first;
    return marked;
}
} // namespace

// The slots below run one after another on the shared fixture. init() resets the fixture before
// each slot; the account U7 added in initTestCase stays for the whole run.
class TestSignInDialog : public QObject
{
    Q_OBJECT

private:
    // Holds the fake server and its service, the modal responder ('respond', 'asked'), the
    // captured log and the fixture's keyring. The slots reach into its members directly.
    AuthTest::Fixture mAuth;

    // Keeps requests in the order the server recorded them. The match is a prefix, so "/v1/users/"
    // counts logins for any user id.
    QList<MwTest::RecordedRequest> requestsTo(const QByteArray& method, const QByteArray& pathStart) const
    {
        QList<MwTest::RecordedRequest> found;
        for (const MwTest::RecordedRequest& request : mAuth.mServer.requests())
            if (request.method == method && request.path.startsWith(pathStart))
                found << request;
        return found;
    }

    // Types into the sign-in page and presses Sign In.
    static void signIn(SignInWidget* widget, const QString& email, const QString& password)
    {
        // The assertions that follow each call rely on the click having run the whole sign-in,
        // requests included, by the time it returns.
        widget->setPage(SignInWidget::kSignInPageName, true);
        widget->mSignInEmailEdit->setText(email);
        widget->mSignInPasswordEdit->setText(password);
        widget->mTravlenSignInButton->click();
    }

    static void signUp(SignInWidget* widget, const QString& email, const QString& username, const QString& password)
    {
        // Same order as signIn: the register page is shown first, then its three edits are filled,
        // then Register is clicked.
        widget->setPage(SignInWidget::kRegisterPageName, true);
        widget->mRegisterEmailEdit->setText(email);
        widget->mRegisterUsernameEdit->setText(username);
        widget->mRegisterPasswordEdit->setText(password);
        widget->mTravlenRegisterButton->click();
    }

    // The display name is "name-" followed by the id. For example, U7 gets "name-U7", which
    // signInThroughTheModule expects from the dialog's username().
    void addUser(const QString& id, const QString& email, const QString& password)
    {
        MwTest::FakeUser user;
        user.id = id;
        user.email = email;
        user.displayName = QStringLiteral("name-") + id;
        user.password = password;
        mAuth.fake.addUser(user);
    }

    // Lists every violation the fixture found, one per line, in the failure message.
    void assertNoViolations()
    {
        const QStringList problems = mAuth.violations();
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

private slots:
    void initTestCase()
    {
        // Every later writeSettings call repeats these two entries, so a slot that changes the
        // settings puts them back the same way.
        QVERIFY(mAuth.start({"IsTestRun=true", "OauthWaitAfterDialog=0"}));
        // Added once for the run. Several slots sign in with kOddEmail and expect the id U7.
        addUser(QStringLiteral("U7"), QString::fromLatin1(kOddEmail), QString::fromLatin1(kOddPassword));
        // Turned off again in cleanupTestCase.
        TravlenApplication::setLocalHostIsTravlenForTesting(true);
    }

    void init()
    {
        // Each slot starts from the fixture's reset state. Faults set with fake.setFault and
        // replaced responders are therefore not carried from one slot to the next.
        mAuth.reset();
        // Removes any SubViewSignIn view left in the window by the previous slot.
        mAuth.window->removeSubView(SubViewSignIn, true);
    }

    void cleanupTestCase()
    {
        TravlenApplication::setLocalHostIsTravlenForTesting(false);
        // Every password typed anywhere in this file, together with the fixture's own.
        const QStringList secrets = {QString::fromLatin1(AuthTest::kPassword), QString::fromLatin1(kOddPassword),
                                     QString::fromLatin1(kNewPassword), QString::fromLatin1(kFacebookPassword),
                                     QString::fromLatin1(kSilentPassword)};
        // The whole captured log becomes one text, so a secret is found wherever it sits in a
        // line.
        const QString log = mAuth.capture.lines().join(QLatin1Char('\n'));
        for (const QString& secret : secrets)
            QVERIFY2(!log.contains(secret), qPrintable(secret));
        // The request dumps of the test run hold none either.
        const QString dumps = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        // The dump has to exist. Otherwise the scan below would pass merely because nothing was
        // written.
        QVERIFY(QFile::exists(dumps + QStringLiteral("/VHttpPostDump.txt")));
        // Walks every file below the app-local data location, subdirectories included.
        QDirIterator files(dumps, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray contents = file.readAll();
            for (const QString& secret : secrets)
                QVERIFY2(!contents.contains(secret.toUtf8()), qPrintable(file.fileName() + QLatin1Char(' ') + secret));
        }
        // Runs only after every check above has passed.
        mAuth.stop();
    }

    // --- signing in as the module opens the dialog ---

    void signInThroughTheModule()
    {
        QPointer<SignInDialog> shown;
        // While the program would run a dialog modally, the fixture calls this instead. Its return
        // value stands for the result of the modal run.
        mAuth.respond = [&](const VModalResponder::Request& request) {
            shown = qobject_cast<SignInDialog*>(request.dialog);
            // Any other kind of dialog is refused, so an unexpected box cannot take part in the
            // sign-in.
            if (!shown)
                return int(QDialog::Rejected);
            SignInWidget* widget = shown->ui().mSignInRegisterWidget;
            shown->show();
            // keyClicks sends one key event per character, so the edits get typed input rather
            // than a set text.
            QTest::keyClicks(widget->mSignInEmailEdit, QString::fromLatin1(kOddEmail));
            QTest::keyClicks(widget->mSignInPasswordEdit, QString::fromLatin1(kOddPassword));
            // Return presses the dialog's default button, Sign In.
            QTest::keyClick(widget->mSignInPasswordEdit, Qt::Key_Return);
            // The QPointer is null if the dialog was deleted during the sign-in. Rejected is
            // returned in that case.
            return shown ? shown->QDialog::result() : int(QDialog::Rejected);
        };
        // The module's signIn returns 0 here, after the dialog has been accepted.
        QCOMPARE(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false), 0);
        // askedKinds lists each modal shown in order. Exactly one sign-in dialog and no box means
        // the sign-in raised no error.
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("SignInDialog")});
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        // The two results differ: QDialog::result() is the Accepted or Rejected of the modal run,
        // and result() is the dialog's own code, 0 on success. cancelDuringTheLookUp shows 4 for a
        // cancel.
        QCOMPARE(shown->QDialog::result(), int(QDialog::Accepted));
        QCOMPARE(shown->result(), 0);
        QCOMPARE(shown->userId(), QStringLiteral("U7"));
        QCOMPARE(shown->username(), QStringLiteral("name-U7"));
        QCOMPARE(shown->email(), QString::fromLatin1(kOddEmail));
        QCOMPARE(shown->password(), QString::fromLatin1(kOddPassword));

        const QList<MwTest::RecordedRequest> lookUps = requestsTo("GET", "/users/api_find_by_email/");
        QCOMPARE(lookUps.size(), 1);
        // Compared byte for byte with the path as the fake server received it, escapes included.
        QCOMPARE(lookUps.first().path, QByteArray(kOddLookUpPath));
        // One look-up is followed by exactly one login POST for the id it returned.
        QCOMPARE(requestsTo("POST", "/v1/users/U7").size(), 1);
        assertNoViolations();

        // A fresh VUser reads the saved preferences, so these checks prove what was written, not
        // what is held in memory.
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.id(), QStringLiteral("U7"));
        QCOMPARE(reread.email(QString()), QString::fromLatin1(kOddEmail));
        QCOMPARE(reread.password(QString()), QString::fromLatin1(kOddPassword));
        // The window's title is refreshed exactly once for the successful sign-in.
        QCOMPARE(mAuth.window->titleRefreshes, 1);
    }

    // Cancel, Escape or close while the look-up waits: the dialog ends with
    // 0 and the result 4 at once, the look-up is dropped, and the answer
    // that comes afterwards signs nobody in.
    void cancelDuringTheLookUp_data()
    {
        QTest::addColumn<int>("how");
        // Adds one row for each way the user can end the dialog. The row's int is handed to
        // MwTest::endByUser as 'how'.
        MwTest::addUserEndRows("the look-up");
    }
    void cancelDuringTheLookUp()
    {
        QFETCH(int, how);
        const QString email = QString::fromLatin1(AuthTest::kEmail);
        HeldLookUp held;
        // Look-ups for the fixture's address now wait at the server until held.letGo().
        mAuth.fake.setFault(lookUpPath(email), held.route());
        VUser stored;
        stored.loadPreferences(true);
        // The stored id before the attempt. After the cancel it must be unchanged, whatever it
        // was.
        const QString storedId = stored.id();
        QPointer<SignInDialog> shown;
        bool acted = false;
        bool signInOff = false;
        bool linksOff = false;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            shown = qobject_cast<SignInDialog*>(request.dialog);
            if (!shown)
                return int(QDialog::Rejected);
            SignInWidget* widget = shown->ui().mSignInRegisterWidget;
            shown->show();
            widget->mSignInEmailEdit->setText(email);
            widget->mSignInPasswordEdit->setText(QString::fromLatin1(AuthTest::kPassword));
            // The first lambda is the condition and the second the action run once it holds, while
            // the sign-in click still waits. The action runs only after the look-up has reached
            // the server, so the cancel falls inside the wait.
            MwTest::DuringWait during([&] { return held.hasArrived(); },
                                      [&] {
                                          // Records the button states at the moment of the wait.
                                          // After the cancel they are expected to be enabled
                                          // again.
                                          signInOff = !widget->mTravlenSignInButton->isEnabled();
                                          linksOff = !widget->mForgotPasswordLabel->isEnabled();
                                          MwTest::endByUser(shown, shown->ui().mPrefsCancelButton, how);
                                          // The answer is released only after the dialog has
                                          // ended, so it arrives late and has to be dropped.
                                          held.letGo();
                                      });
            widget->mTravlenSignInButton->click();
            // Read here, inside the responder, while 'during' is still alive.
            acted = during.acted();
            return shown ? shown->QDialog::result() : int(QDialog::Rejected);
        };
        // Any non-zero result counts as a failed sign-in.
        QVERIFY(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false) != 0);
        QVERIFY(acted);
        QVERIFY(signInOff);
        QVERIFY(linksOff);
        QVERIFY(shown);
        QVERIFY(!shown->isVisible());
        QCOMPARE(shown->QDialog::result(), int(QDialog::Rejected));
        // 4 is the dialog's own code once it ends without a success. pageTexts sees the same 4 on
        // a dialog that never signed in.
        QCOMPARE(shown->result(), 4);
        QCOMPARE(shown->userId(), QString());
        // The answer went nowhere: no account check, nothing stored.
        QCOMPARE(requestsTo("POST", "/v1/users/").size(), 0);
        QVERIFY(!mAuth.user()->haveCredentials(QString()));
        VUser reread;
        reread.loadPreferences(true);
        QCOMPARE(reread.id(), storedId);
        // Ready again for the next opening.
        QVERIFY(shown->ui().mSignInRegisterWidget->mTravlenSignInButton->isEnabled());
        QVERIFY(!shown->busyWait()->isBusy());
        // The user's cancel says nothing about the connection.
        QVERIFY(VApplication::haveInternet());
    }

    // Typed credentials that the service does not accept (no answer, a
    // server failure, a refusal, the user's cancel while the account is
    // checked) leave the stored account as it was, in memory and after the
    // next save of the preferences.
    void typedCredentialsKeepTheStoredAccount_data()
    {
        QTest::addColumn<int>("login"); // 0 closed, 1 status 500, 2 refused (wrong password), 3 cancelled
        // Only the row where the login gets no answer brings a box. A 500 shows inline text
        // instead, and the other rows show neither.
        QTest::addColumn<bool>("box");
        QTest::newRow("login without an answer") << 0 << true;
        // The service was reached and failed: named under the fields.
        QTest::newRow("login answered 500") << 1 << false;
        QTest::newRow("login refused") << 2 << false;
        QTest::newRow("cancel during the login") << 3 << false;
    }
    void typedCredentialsKeepTheStoredAccount()
    {
        QFETCH(int, login);
        QFETCH(bool, box);
        // The fixture's account (kUserId, kEmail, kPassword) is signed in and saved. This is the
        // stored account that the typed U7 credentials must not replace.
        mAuth.signInOwnAccount();
        QVERIFY(mAuth.user()->savePreferences());
        // The held answer is an empty 200, used only by the cancel row to keep the login waiting
        // at the server.
        HeldLookUp held(MwTest::HttpRoute::text(200, "", "text/plain"));
        if (login == 0)
            mAuth.fake.setFault(QStringLiteral("/v1/users/U7"), MwTest::HttpRoute::closeEarly());
        else if (login == 1)
            mAuth.fake.setFault(QStringLiteral("/v1/users/U7"),
                                MwTest::HttpRoute::text(500, "{\"error\":\"busy\"}", "application/json"));
        else if (login == 3)
            mAuth.fake.setFault(QStringLiteral("/v1/users/U7"), held.route());
        // The dialog is used directly, without the module. A success would therefore show only in
        // the spy and in the user.
        SignInDialog dialog;
        SignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        QSignalSpy success(widget, &SignInWidget::signInRegisterSuccess);
        dialog.show();
        // In rows 0 to 2 the condition is never true, so the action never runs and acted() stays
        // false.
        MwTest::DuringWait during([&] { return login == 3 && held.hasArrived(); },
                                  [&] {
                                      MwTest::endByUser(&dialog, dialog.ui().mPrefsCancelButton,
                                                        MwTest::EndByCancelButton);
                                      held.letGo();
                                  });
        // kOddEmail looks up U7. Row 2 then logs in with a wrong password, and the other rows with
        // the right one, so that only the faults decide the outcome.
        signIn(widget, QString::fromLatin1(kOddEmail),
               login == 2 ? QStringLiteral("Pw-wrong-000") : QString::fromLatin1(kOddPassword));
        QCOMPARE(during.acted(), login == 3);
        QCOMPARE(success.size(), 0);
        // In every row the look-up succeeded and the login POST for U7 was sent.
        QVERIFY(!requestsTo("POST", "/v1/users/U7").isEmpty());
        QCOMPARE(mAuth.askedKinds().contains(QStringLiteral("QMessageBox")), box);
        // The user's cancel says nothing about the connection.
        if (login == 3)
            QVERIFY(VApplication::haveInternet());
        if (login == 1) {
            QCOMPARE(widget->mSignInErrorLabel->text(),
                     QStringLiteral("Travlen.example is failing at the moment. Please try again later."));
            // A server failure blames no field, so no edit gets the invalid style.
            QVERIFY(markedFields(widget).isEmpty());
        }

        VUser* account = mAuth.user();
        QCOMPARE(account->id(), QString::fromLatin1(AuthTest::kUserId));
        QCOMPARE(account->email(QString()), QString::fromLatin1(AuthTest::kEmail));
        QCOMPARE(account->password(QString()), QString::fromLatin1(AuthTest::kPassword));
        // Saving after the failed attempt must still write the old account. The reread below
        // checks that file.
        QVERIFY(account->savePreferences());
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.id(), QString::fromLatin1(AuthTest::kUserId));
        QCOMPARE(reread.email(QString()), QString::fromLatin1(AuthTest::kEmail));
        QCOMPARE(reread.password(QString()), QString::fromLatin1(AuthTest::kPassword));
    }

    // A Cancel while the account is checked, then a new sign-in before the
    // check's wait would have ended: the dialog opens again and signs in.
    void reopenAfterCancelDuringTheAccountCheck()
    {
        // The check gets no answer (its wait ends by the time-out only).
        mAuth.fake.setFault(QStringLiteral("/v1/users/U1"), MwTest::HttpRoute::silent());
        // One entry per sign-in dialog opened, in order, so the first is the one that gets
        // cancelled.
        QList<QPointer<SignInDialog>> dialogs;
        QList<bool> shownWhileRunning;
        // Stays -1 until the second sign-in returns. The QTRY below waits on that change.
        int second = -1;
        std::unique_ptr<MwTest::DuringWait> during;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            auto* shown = qobject_cast<SignInDialog*>(request.dialog);
            if (!shown)
                return int(QDialog::Rejected);
            dialogs << shown;
            SignInWidget* widget = shown->ui().mSignInRegisterWidget;
            // The first dialog signs in with the fixture's account (user U1, whose check gets no
            // answer), and the second with kOddEmail (user U7).
            const bool first = dialogs.size() == 1;
            widget->mSignInEmailEdit->setText(first ? QString::fromLatin1(AuthTest::kEmail) : QString::fromLatin1(kOddEmail));
            widget->mSignInPasswordEdit->setText(first ? QString::fromLatin1(AuthTest::kPassword)
                                                       : QString::fromLatin1(kOddPassword));
            // Queued with a zero delay, so the click runs inside exec()'s event loop, after the
            // dialog is shown.
            QTimer::singleShot(0, widget, [shown, widget, &shownWhileRunning] {
                shownWhileRunning << shown->isVisible();
                widget->mTravlenSignInButton->click();
            });
            // A real modal run, as the program has; a bound in case the
            // sign-in never ends it.
            QTimer::singleShot(20000, shown, &QDialog::reject);
            // exec() gives the same nested event loop as a real modal run. The timer above bounds
            // it at 20000 ms.
            return shown->exec();
        };
        // Fires once the login POST for U1 is recorded. It cancels the first dialog, then queues a
        // second sign-in at once, while the first check's wait has not ended.
        during.reset(new MwTest::DuringWait([&] { return !requestsTo("POST", "/v1/users/U1").isEmpty(); },
                                            [&] {
                                                SignInDialog* shown = dialogs.first();
                                                MwTest::endByUser(shown, shown->ui().mPrefsCancelButton,
                                                                  MwTest::EndByCancelButton);
                                                // The user signs in again at once.
                                                QTimer::singleShot(0, [&] {
                                                    second = mAuth.user()->signIn(QString(), true, false,
                                                                                  SignInDialogPageSignIn, false, false);
                                                });
                                            }));
        const int first = mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignIn, false, false);
        // The second sign-in finishes later, from the event loop, so its result is polled for up
        // to 30000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(second != -1, 30000);

        QVERIFY(during->acted());
        QVERIFY(first != 0);
        QCOMPARE(second, 0);
        QCOMPARE(dialogs.size(), 2);
        // Each dialog was visible when its Sign In was clicked, the reopened one included.
        QCOMPARE(shownWhileRunning, (QList<bool>{true, true}));
        QCOMPARE(mAuth.user()->id(), QStringLiteral("U7"));
        // The cancelled check leaves no record of a missing connection.
        QVERIFY(VApplication::haveInternet());
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.id(), QStringLiteral("U7"));
    }

    void emailPathEscaping_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("escaped");
        // kOddEmail converts to a QString for the row.
        QTest::newRow("every replacement") << kOddEmail
                                           << "a%2Eb00REPLACEWITHAHYPHEN00c00REPLACEWITHANUNDERSCORE00d%2Be%25f%40x%2Ecom";
        // "%" first, so that no escape of the others is read as one.
        QTest::newRow("percent before an escape") << "a%2Fb@x.com" << "a%252Fb%40x%2Ecom";
        QTest::newRow("plain") << "rider@example.org" << "rider%40example%2Eorg";
    }
    void emailPathEscaping()
    {
        QFETCH(QString, email);
        QFETCH(QString, escaped);
        // A static call, with no request involved.
        QCOMPARE(SignInWeb::escapedEmailForPath(email), escaped);
    }

    // Titles follow the widget's real page changes only.
    void pageTexts()
    {
        SignInDialog dialog;
        SignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        // A new dialog shows the sign-up title and its short body before any setPage.
        QCOMPARE(dialog.ui().mFteTitleText->text(), QStringLiteral("SIGN UP"));
        QCOMPARE(dialog.ui().mFteBody1Text->text(), QStringLiteral("Join the community."));
        // setPage runs the dialog through the fixture's responder and returns the modal result. It
        // is Rejected here because this slot sets no responder after the reset.
        QCOMPARE(dialog.setPage(SignInDialogPageSignUp), int(QDialog::Rejected));
        // Asking for the sign-up page leaves the short body unchanged. The long sign-up body
        // appears only after the link below switches the widget's page.
        QCOMPARE(dialog.ui().mFteBody1Text->text(), QStringLiteral("Join the community."));
        QCOMPARE(dialog.setPage(SignInDialogPageSignIn), int(QDialog::Rejected));
        QCOMPARE(dialog.ui().mFteTitleText->text(), QStringLiteral("SIGN IN"));
        QCOMPARE(dialog.ui().mFteBody1Text->text(),
                 QStringLiteral("Sign in to start sharing your videos on Travlen.example, Facebook, Twitter, YouTube, "
                                "and Vimeo."));
        // Emits the label's signal directly with the register anchor, as a click on the link
        // would.
        widget->mGotoRegisterLabel->linkActivated(QStringLiteral("#goToRegister"));
        QCOMPARE(dialog.ui().mFteTitleText->text(), QStringLiteral("SIGN UP"));
        QCOMPARE(dialog.ui().mFteBody1Text->text(),
                 QStringLiteral("Join the community to start sharing your videso on Travlen.example, Facebook, Twitter, "
                                "YouTube, and Vimeo."));
        // No success has happened, so the dialog's own result is 4.
        QCOMPARE(dialog.result(), 4);
        QCOMPARE(dialog.type(), SubViewSignIn);
        QVERIFY(dialog.destroyAfterClosed());
        QVERIFY(!dialog.isQDialogExtended());
        // Fixed checks of the dialog's type, its lifetime flags and its size of 420 by 462.
        QCOMPARE(dialog.size(), QSize(420, 462));
    }

    // --- sign-up ---

    void signUpShowsTheThankYouPage()
    {
        SignInDialog dialog;
        SignInWidget* widget = dialog.ui().mSignInRegisterWidget;
        // complete is expected to stay at zero on a sign-up, while pageChanged records the move to
        // the thank-you page.
        QSignalSpy complete(widget, &SignInWidget::signInRegisterComplete);
        QSignalSpy pages(widget, &SignInWidget::pageChanged);
        int closedWith = -1;
        mAuth.respond = [&](const VModalResponder::Request&) {
            signUp(widget, QStringLiteral("new@example.org"), QStringLiteral("newbie"), QString::fromLatin1(kNewPassword));
            // Reaching any page other than "THANK YOU" means the sign-up failed, and the run
            // reports Rejected.
            if (dialog.ui().mFteTitleText->text() != QLatin1String("THANK YOU"))
                return int(QDialog::Rejected);
            // On the thank-you page this button reads "OK", and clicking it ends the run with
            // Accepted.
            dialog.ui().mPrefsCancelButton->click();
            closedWith = dialog.QDialog::result();
            return closedWith;
        };
        QCOMPARE(dialog.setPage(SignInDialogPageSignUp), int(QDialog::Accepted));
        QCOMPARE(closedWith, int(QDialog::Accepted));
        // After a sign-up the dialog's own result is 0, as after a sign-in.
        QCOMPARE(dialog.result(), 0);
        QCOMPARE(complete.size(), 0);
        // The last pageChanged argument names the page the widget ended on.
        QCOMPARE(pages.last().first().toString(), SignInWidget::kThankYouPageName);
        QCOMPARE(dialog.ui().mFteBody1Text->text(), QStringLiteral("Your account has been created."));
        QCOMPARE(dialog.ui().mPrefsCancelButton->text(), QStringLiteral("OK"));
        QCOMPARE(widget->mRegisterThankYouLabel->text(),
                 QStringLiteral("You can now share your videos on \nTravlen.example and other social networks.\n\n"
                                "We'll send you an email confirmation shortly."));

        const QList<MwTest::RecordedRequest> posts = requestsTo("POST", "/users.json");
        QCOMPARE(posts.size(), 1);
        // The sign-up form sends exactly these three fields, in this order.
        QCOMPARE(formFieldNames(posts.first().body),
                 (QStringList{"user[email]", "user[display_name]", "user[password]"}));
        assertNoViolations();
        const QString newId = dialog.userId();
        QVERIFY(!newId.isEmpty());
        // The fake service stored the typed user name as the display name of the new account.
        QCOMPARE(mAuth.fake.user(newId).displayName, QStringLiteral("newbie"));
        // The new account also became the program's signed-in user.
        QCOMPARE(mAuth.user()->id(), newId);
        QCOMPARE(mAuth.user()->email(QString()), QStringLiteral("new@example.org"));

        // Opened again, the dialog keeps "OK" but cancels until a success.
        mAuth.respond = [&](const VModalResponder::Request&) {
            dialog.ui().mPrefsCancelButton->click();
            return dialog.QDialog::result();
        };
        // The button still reads "OK", yet the run ends Rejected and result() is back to 4, since
        // no new success happened.
        QCOMPARE(dialog.setPage(SignInDialogPageSignIn), int(QDialog::Rejected));
        QCOMPARE(dialog.ui().mPrefsCancelButton->text(), QStringLiteral("OK"));
        QCOMPARE(dialog.result(), 4);
    }

    void signUpWithAnEmailInUse()
    {
        // A widget with no dialog. Its result() of 3 below matches the value fieldLimits sees on a
        // fresh widget.
        SignInWidget widget;
        signUp(&widget, QString::fromLatin1(AuthTest::kEmail), QStringLiteral("again"), QString::fromLatin1(kNewPassword));
        QVERIFY(!widget.mRegisterErrorLabel->isHidden());
        QCOMPARE(widget.mRegisterErrorLabel->text(),
                 QStringLiteral("The email or user name were already in use by travlen.example."));
        // An address already in use marks the email and password edits, not the user name.
        QCOMPARE(markedFields(&widget), (QStringList{"email", "password"}));
        QCOMPARE(widget.result(), 3);
        // The button is enabled again, so the user can correct and resend.
        QVERIFY(widget.mTravlenRegisterButton->isEnabled());
        // The refusal came from the server's reply to one POST.
        QCOMPARE(requestsTo("POST", "/users.json").size(), 1);
    }

    // --- input rules and their display ---

    void inputRules_data()
    {
        QTest::addColumn<bool>("registerPage");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marked");
        // Sign-in and sign-up word the short-password message differently.
        const QString shortSignIn = QStringLiteral("A password must be at least 6 characters.");
        const QString shortRegister = QStringLiteral("Be sneaky. At least 6 characters.");
        const QString invalid = QStringLiteral("Please enter a valid email address.");
        const QStringList email{QStringLiteral("email")};
        const QStringList password{QStringLiteral("password")};
        const QStringList username{QStringLiteral("username")};
        // All fields are empty, but only the email message and mark appear, because the address is
        // checked before the password.
        QTest::newRow("all empty") << false << "" << "" << "" << "Please enter an email address." << email;
        QTest::newRow("no dot in the domain") << false << "a@example" << "" << "123456" << invalid << email;
        QTest::newRow("one-letter last part") << false << "a@example.c" << "" << "123456" << invalid << email;
        // Twenty-one letters after the last dot is too many.
        QTest::newRow("21-letter last part") << false << "a@example.abcdefghijklmnopqrstu" << "" << "123456" << invalid
                                             << email;
        // A twenty-letter last part passes. The five-character password then proves it, since the
        // reported error moves to the password.
        QTest::newRow("20-letter last part passes") << false << "a@example.abcdefghijklmnopqrst" << "" << "12345"
                                                    << shortSignIn << password;
        QTest::newRow("2-letter last part passes") << false << "a@example.co" << "" << "12345" << shortSignIn
                                                   << password;
        // A blank before or after the address is not trimmed. The address is invalid as typed.
        QTest::newRow("leading blank") << false << " a@example.com" << "" << "123456" << invalid << email;
        QTest::newRow("trailing blank") << false << "a@example.com " << "" << "123456" << invalid << email;
        QTest::newRow("first character .") << false << ".a@example.com" << "" << "123456" << invalid << email;
        QTest::newRow("first character %") << false << "%a@example.com" << "" << "123456" << invalid << email;
        QTest::newRow("first character +") << false << "+a@example.com" << "" << "123456" << invalid << email;
        QTest::newRow("first character -") << false << "-a@example.com" << "" << "123456" << invalid << email;
        QTest::newRow("empty password") << false << "a@example.com" << "" << "" << "Please choose a password."
                                        << password;
        QTest::newRow("5-character password, sign-in") << false << "a@example.com" << "" << "12345" << shortSignIn
                                                       << password;
        // "ab" is a valid user name, so only the short password is reported.
        QTest::newRow("5-character password, sign-up") << true << "a@example.com" << "ab" << "12345" << shortRegister
                                                       << password;
        // A one-letter name fails on length. "12" has two characters but no letter.
        QTest::newRow("user name a") << true << "a@example.com" << "a" << "123456"
                                     << "Must be at least 2 characters long and include at least one letter."
                                     << username;
        QTest::newRow("user name 12") << true << "a@example.com" << "12" << "123456"
                                      << "Must be at least 2 characters long and include at least one letter."
                                      << username;
        QTest::newRow("empty user name") << true << "a@example.com" << "" << "123456" << "Please enter a username."
                                         << username;
        // On the sign-up page too, an empty address is reported before the other fields.
        QTest::newRow("empty e-mail, sign-up") << true << "" << "" << "" << "Please enter an email address." << email;
    }
    void inputRules()
    {
        QFETCH(bool, registerPage);
        QFETCH(QString, email);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, text);
        QFETCH(QStringList, marked);
        SignInWidget widget;
        if (registerPage)
            signUp(&widget, email, username, password);
        else
            signIn(&widget, email, password);
        QLabel* label = registerPage ? widget.mRegisterErrorLabel : widget.mSignInErrorLabel;
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(), text);
        QCOMPARE(markedFields(&widget), marked);
        // A rejected input never starts either spinner.
        QVERIFY(!widget.mSignInSpinnerWidget->isSpinning());
        QVERIFY(!widget.mRegisterSpinnerWidget->isSpinning());
        // The rules are applied before anything is sent, and no box is shown.
        QCOMPARE(mAuth.server().requestCount(), 0);
        QVERIFY(mAuth.asked.isEmpty());
    }

    void fieldLimits()
    {
        SignInWidget widget;
        // Both address edits allow 254 characters and the user name edit allows 40. Both password
        // edits echo as Password.
        QCOMPARE(widget.mSignInEmailEdit->maxLength(), 254);
        QCOMPARE(widget.mRegisterEmailEdit->maxLength(), 254);
        QCOMPARE(widget.mRegisterUsernameEdit->maxLength(), 40);
        QCOMPARE(widget.mSignInPasswordEdit->echoMode(), QLineEdit::Password);
        QCOMPARE(widget.mRegisterPasswordEdit->echoMode(), QLineEdit::Password);
        // A new widget opens on the sign-in page, with a result() of 3.
        QCOMPARE(widget.mSignInRegisterStackedWidget->currentWidget(), widget.mSignInPage);
        QCOMPARE(widget.result(), 3);
    }

    // An address of more than 40 characters signs up and then signs in
    // with the same address (the limit of an address is 254 wherever one
    // is typed).
    void longAddressSignsUpAndSignsIn()
    {
        // 48 letters plus "@example.org" (12 characters) makes 60, over the user name's limit of
        // 40 but within the address's 254.
        const QString address = QString(48, QLatin1Char('l')) + QStringLiteral("@example.org");
        QCOMPARE(address.size(), 60);
        SignInWidget widget;
        QSignalSpy success(&widget, &SignInWidget::signInRegisterSuccess);
        // The sign-up's success signal fires once, and the fake stores the full 60-character
        // address.
        signUp(&widget, address, QStringLiteral("longname"), QString::fromLatin1(kNewPassword));
        QCOMPARE(success.size(), 1);
        const QString newId = widget.userId();
        QVERIFY(!newId.isEmpty());
        QCOMPARE(mAuth.fake.user(newId).email, address);

        // Signed out, so the sign-in below has to set the user again.
        mAuth.user()->signOut(QString());
        QSignalSpy complete(&widget, &SignInWidget::signInRegisterComplete);
        widget.setPage(SignInWidget::kSignInPageName, true);
        // Typed key by key, so maxLength applies. The assertion that follows shows nothing was
        // cut.
        QTest::keyClicks(widget.mSignInEmailEdit, address);
        QCOMPARE(widget.mSignInEmailEdit->text(), address);
        widget.mSignInPasswordEdit->setText(QString::fromLatin1(kNewPassword));
        widget.mTravlenSignInButton->click();
        QCOMPARE(complete.size(), 1);
        QCOMPARE(widget.userId(), newId);
        QCOMPARE(mAuth.user()->id(), newId);
        QCOMPARE(mAuth.user()->email(QString()), address);
        // The address is letters, dots and one '@', so lookUpPath gives the exact path the look-up
        // used.
        QCOMPARE(requestsTo("GET", "/users/api_find_by_email/").last().path, lookUpPath(address).toUtf8());
    }

    // A login that gets no answer after a look-up that did: the
    // connection-error box, and no connection recorded.
    void loginWithoutAnswerBringsTheBox()
    {
        // The look-up for U7 is answered normally; only the login POST has its connection closed.
        mAuth.fake.setFault(QStringLiteral("/v1/users/U7"), MwTest::HttpRoute::closeEarly());
        SignInWidget widget;
        QSignalSpy success(&widget, &SignInWidget::signInRegisterSuccess);
        signIn(&widget, QString::fromLatin1(kOddEmail), QString::fromLatin1(kOddPassword));
        QCOMPARE(success.size(), 0);
        QVERIFY(!requestsTo("POST", "/v1/users/U7").isEmpty());
        // One "Connection error" box. VApplication::haveInternet() is false afterwards, and no
        // inline text is shown.
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("QMessageBox")});
        QCOMPARE(mAuth.asked.first().title, QStringLiteral("Connection error"));
        QVERIFY(!VApplication::haveInternet());
        QVERIFY(widget.mSignInErrorLabel->isHidden());
        // The button is enabled again after the failure, so the user can retry.
        QVERIFY(widget.mTravlenSignInButton->isEnabled());
    }

    // Without a keyring the dialog says once that the password is kept in
    // the settings file.
    void keyringNoticeShowsOnce_data()
    {
        QTest::addColumn<bool>("keyring");
        QTest::newRow("keyring") << true;
        QTest::newRow("no keyring") << false;
    }
    void keyringNoticeShowsOnce()
    {
        QFETCH(bool, keyring);
        // Constructed with false. It is installed only in the "no keyring" row; the other row
        // keeps the fixture's store.
        VMemoryCredentialStore noKeyring(false);
        if (!keyring)
            VCredentialStore::install(&noKeyring);
        // One entry per modal run, recording whether the notice label was visible at that moment.
        QList<bool> shown;
        SignInDialog dialog;
        mAuth.respond = [&](const VModalResponder::Request&) {
            shown << !dialog.ui().mKeyringNoticeLabel->isHidden();
            return int(QDialog::Rejected);
        };
        dialog.setPage(SignInDialogPageSignIn);
        dialog.setPage(SignInDialogPageSignUp);
        SignInDialog another;
        mAuth.respond = [&](const VModalResponder::Request&) {
            shown << !another.ui().mKeyringNoticeLabel->isHidden();
            return int(QDialog::Rejected);
        };
        another.setPage(SignInDialogPageSignIn);
        // The fixture's keyring is reinstalled before any comparison, because a failing QCOMPARE
        // returns at once and the local store is destroyed then.
        VCredentialStore::install(&mAuth.mKeyring);
        // The notice shows only on the first opening, only without a keyring, and not for a second
        // dialog either.
        QCOMPARE(shown, (QList<bool>{!keyring, false, false}));
        QCOMPARE(dialog.ui().mKeyringNoticeLabel->text(),
                 QStringLiteral("No system keyring was found: your password is kept scrambled in your settings file, "
                                "readable by you only."));
    }

    // Showing the page that shows empties only its password and announces nothing.
    void samePageAgain()
    {
        SignInWidget widget;
        // The register page is shown first, so the next call asks for the page already showing.
        widget.setPage(SignInWidget::kRegisterPageName, false);
        widget.mRegisterEmailEdit->setText(QStringLiteral("a@example.com"));
        widget.mRegisterUsernameEdit->setText(QStringLiteral("ab"));
        widget.mRegisterPasswordEdit->setText(QStringLiteral("123456"));
        QSignalSpy pages(&widget, &SignInWidget::pageChanged);
        // Asking again for the current page emits no pageChanged. It keeps the address and user
        // name but empties the password.
        widget.setPage(SignInWidget::kRegisterPageName, false);
        QCOMPARE(pages.size(), 0);
        QCOMPARE(widget.mRegisterEmailEdit->text(), QStringLiteral("a@example.com"));
        QCOMPARE(widget.mRegisterUsernameEdit->text(), QStringLiteral("ab"));
        QVERIFY(widget.mRegisterPasswordEdit->text().isEmpty());
        // A real change empties the page's fields and is announced.
        widget.setPage(SignInWidget::kSignInPageName, false);
        widget.setPage(SignInWidget::kRegisterPageName, false);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.last().first().toString(), SignInWidget::kRegisterPageName);
        QVERIFY(widget.mRegisterEmailEdit->text().isEmpty());
    }

    // One key press or focus change into any edit clears the error.
    void errorClears_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("focus");
        // The names are object names, found with findChild in errorClears. Each edit gets one row
        // with a key press and one with a focus change.
        for (const char* name : {"mSignInEmailEdit", "mSignInPasswordEdit", "mRegisterEmailEdit", "mRegisterUsernameEdit",
                                 "mRegisterPasswordEdit"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, key").arg(QLatin1String(name)))) << name << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, focus").arg(QLatin1String(name)))) << name << true;
        }
    }
    void errorClears()
    {
        QFETCH(QString, edit);
        QFETCH(bool, focus);
        SignInWidget widget;
        // An empty sign-in shows the email error and mark. That is the state each row has to
        // clear.
        signIn(&widget, QString(), QString());
        QVERIFY(!widget.mSignInErrorLabel->isHidden());
        auto* target = widget.findChild<QLineEdit*>(edit);
        QVERIFY(target);
        if (focus) {
            // A synthetic FocusIn with TabFocusReason, sent straight to the edit, stands for
            // moving into it.
            QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(target, &event);
        } else {
            // One X key press on the edit.
            QTest::keyClick(target, Qt::Key_X);
        }
        QVERIFY(widget.mSignInErrorLabel->isHidden());
        QVERIFY(markedFields(&widget).isEmpty());
        QVERIFY(!widget.mSignInSpinnerWidget->isSpinning());
    }

    // An attempt that went out and got no answer, while no connection is
    // recorded, brings the box instead of the inline text.
    void noInternetBringsTheBox_data()
    {
        QTest::addColumn<bool>("registerPage");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("look-up without an answer") << false << "nobody@example.org" << "123456";
    }
    void noInternetBringsTheBox()
    {
        QFETCH(bool, registerPage);
        QFETCH(QString, email);
        QFETCH(QString, password);
        // The connection is recorded as missing before the attempt.
        VApplication::setHaveInternet(false);
        // The look-up's connection is closed without an answer.
        mAuth.fake.setFault(lookUpPath(email), MwTest::HttpRoute::closeEarly());
        SignInWidget widget;
        if (registerPage)
            signUp(&widget, email, QStringLiteral("ab"), password);
        else
            signIn(&widget, email, password);
        // With no connection recorded and no answer, the box explains the connectivity problem,
        // and neither page shows inline text.
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("QMessageBox")});
        QCOMPARE(mAuth.asked.first().title, QStringLiteral("Connection error"));
        QCOMPARE(mAuth.asked.first().text,
                 QStringLiteral("No internet connection is detected, please verify your connectivity and try again."));
        QVERIFY(widget.mSignInErrorLabel->isHidden());
        QVERIFY(widget.mRegisterErrorLabel->isHidden());
        QVERIFY(markedFields(&widget).isEmpty());
        QVERIFY(!widget.mSignInSpinnerWidget->isSpinning());
        QVERIFY(!widget.mRegisterSpinnerWidget->isSpinning());
    }

    // A typing mistake is named as such, under its field, before anything
    // is sent, whether the connection was never checked or is known to be
    // missing.
    void typingMistakeIsNamedAsSuch_data()
    {
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("registerPage");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("marked");
        // The states are paired with row names, and each of the three rows below is added for each
        // state.
        const struct
        {
            const char* name;
            int state;
        } states[] = {{"never checked", VApplication::InternetUnknown}, {"offline", VApplication::InternetMissing}};
        for (const auto& state : states) {
            QTest::addRow("empty e-mail, %s", state.name)
                << state.state << false << "" << "" << "Please enter an email address." << QStringList{"email"};
            QTest::addRow("e-mail without @, %s", state.name)
                << state.state << false << "rider.example.org" << "123456" << "Please enter a valid email address."
                << QStringList{"email"};
            QTest::addRow("short password, sign-up, %s", state.name)
                << state.state << true << "a@example.com" << "12345" << "Be sneaky. At least 6 characters."
                << QStringList{"password"};
        }
    }
    void typingMistakeIsNamedAsSuch()
    {
        QFETCH(int, connection);
        QFETCH(bool, registerPage);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QFETCH(QStringList, marked);
        // The state is set from the row's int, converted back to VApplication::InternetState_t.
        VApplication::setInternetState(VApplication::InternetState_t(connection));
        SignInWidget widget;
        if (registerPage)
            signUp(&widget, email, QStringLiteral("ab"), password);
        else
            signIn(&widget, email, password);
        QVERIFY(mAuth.asked.isEmpty());
        QLabel* label = registerPage ? widget.mRegisterErrorLabel : widget.mSignInErrorLabel;
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(), error);
        QCOMPARE(markedFields(&widget), marked);
        // The rule checks send nothing. The recorded connection state is therefore left exactly as
        // set.
        QCOMPARE(mAuth.mServer.requestCount(), 0);
        QCOMPARE(int(VApplication::internetState()), connection);
    }

    // The service accepts the sign-in but this computer cannot keep it:
    // the user hears so; the sign-in serves this run.
    void aSignInThatCannotBeSavedIsTold()
    {
        // The settings file is turned into a directory of the same name, so saving to it has to
        // fail.
        const QString path = VAppSettings::userCommonSettings()->fileName();
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path)); // the settings file cannot be written
        // Every modal, including the "Sign-in not saved" box, is answered with Ok.
        mAuth.respond = [](const VModalResponder::Request&) { return int(QMessageBox::Ok); };
        SignInWidget widget;
        QSignalSpy success(&widget, &SignInWidget::signInRegisterSuccess);
        signIn(&widget, QString::fromLatin1(AuthTest::kEmail), QString::fromLatin1(AuthTest::kPassword));
        // The directory is removed straight after the sign-in, before any check can end the slot
        // early.
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("QMessageBox")});
        QCOMPARE(mAuth.asked.first().title, QStringLiteral("Sign-in not saved"));
        QVERIFY(mAuth.asked.first().text.startsWith(
            QStringLiteral("You are signed in, but your sign-in could not be saved on this computer.")));
        // The service accepted the sign-in, so the success signal fires and the user is signed in
        // for this run despite the failed save.
        QCOMPARE(success.size(), 1);
        QCOMPARE(mAuth.user()->id(), QString::fromLatin1(AuthTest::kUserId));
        // Once the store can be written again, saving works again.
        QVERIFY(mAuth.user()->savePreferences());
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.id(), QString::fromLatin1(AuthTest::kUserId));
    }

    // A refused look-up is the service's answer: it records the connection,
    // and the refusal shows under the fields.
    void refusedLookUpRecordsTheConnection()
    {
        // The connection starts recorded as missing.
        VApplication::setHaveInternet(false);
        SignInWidget widget;
        // The unknown address gets the service's own refusal, the 404 of the signInFailures row.
        signIn(&widget, QStringLiteral("nobody@example.org"), QStringLiteral("123456"));
        QVERIFY(mAuth.asked.isEmpty());
        // A reply from the service switches the recorded connection back on, without any box.
        QVERIFY(VApplication::haveInternet());
        QCOMPARE(widget.mSignInErrorLabel->text(),
                 QStringLiteral("The email and password were not recognized by travlen.example."));
    }

    void facebookFrames_data()
    {
        QTest::addColumn<QByteArray>("setting");
        QTest::addColumn<bool>("shown");
        // An empty setting line means no EnableFacebookSignin entry, and the frames show by
        // default.
        QTest::newRow("no entry") << QByteArray() << true;
        QTest::newRow("false") << QByteArray("EnableFacebookSignin=false") << false;
    }
    void facebookFrames()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, shown);
        // The row's line is written after the two usual entries.
        QVERIFY(mAuth.writeSettings({"IsTestRun=true", "OauthWaitAfterDialog=0", setting}));
        SignInWidget widget;
        QCOMPARE(!widget.mFacebookSignInFrame->isHidden(), shown);
        QCOMPARE(!widget.mFacebookRegisterFrame->isHidden(), shown);
        // The settings are written back without the row's entry.
        QVERIFY(mAuth.writeSettings({"IsTestRun=true", "OauthWaitAfterDialog=0"}));
    }

    // --- failures of the web requests ---

    void signInFailures_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<int>("fault"); // 0 none, 1 silent, 2 not JSON, 3 redirect, 4 JSON array
        QTest::addColumn<bool>("box");
        QTest::addColumn<int>("logins");
        const QString known = QString::fromLatin1(AuthTest::kEmail);
        // An unknown address stops after the look-up, so no login is sent.
        QTest::newRow("unknown e-mail (404)") << "nobody@example.org" << "123456" << QString() << 0 << false << 0;
        // The look-up succeeds and one login is refused. Both end in the same inline text and
        // marks.
        QTest::newRow("refused login (401)") << known << "wrong-Pw-1" << QString() << 0 << false << 1;
        // Uses kSilentPassword, so cleanupTestCase also checks this password after a look-up that
        // got no answer.
        QTest::newRow("silent look-up") << known << QString::fromLatin1(kSilentPassword) << lookUpPath(known) << 1
                                        << true << 0;
        // A page that is not the service's user record, or a captive
        // portal's redirect, is no answer of the service: no login, and the
        // connection-error box.
        QTest::newRow("look-up not JSON") << known << "123456" << lookUpPath(known) << 2 << true << 0;
        QTest::newRow("look-up redirected") << known << "123456" << lookUpPath(known) << 3 << true << 0;
        QTest::newRow("look-up a JSON array") << known << "123456" << lookUpPath(known) << 4 << true << 0;
    }
    void signInFailures()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, faultPath);
        QFETCH(int, fault);
        QFETCH(bool, box);
        QFETCH(int, logins);
        // The fault int selects which route replaces the answer on faultPath. 0 leaves the fake's
        // normal answer.
        if (fault == 1)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::silent());
        else if (fault == 2)
            mAuth.fake.setFault(faultPath, MwTest::FakeMakerService::notJson());
        else if (fault == 3)
            mAuth.fake.setFault(faultPath, portalRedirect());
        else if (fault == 4)
            mAuth.fake.setFault(faultPath, MwTest::FakeMakerService::jsonArray());
        SignInWidget widget;
        QSignalSpy success(&widget, &SignInWidget::signInRegisterSuccess);
        signIn(&widget, email, password);
        QCOMPARE(success.size(), 0);
        // Whatever the outcome, the button is enabled again and the spinner stopped.
        QVERIFY(widget.mTravlenSignInButton->isEnabled());
        QVERIFY(!widget.mSignInSpinnerWidget->isSpinning());
        // Counts login POSTs for any user id.
        QCOMPARE(requestsTo("POST", "/v1/users/").size(), logins);
        // No row leaves credentials in the user.
        QVERIFY(!mAuth.user()->haveCredentials(QString()));
        if (box) {
            // The box rows record the connection as missing and show no inline text.
            QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("QMessageBox")});
            QCOMPARE(mAuth.asked.first().title, QStringLiteral("Connection error"));
            QVERIFY(!VApplication::haveInternet());
            QVERIFY(widget.mSignInErrorLabel->isHidden());
        } else {
            QVERIFY(mAuth.asked.isEmpty());
            QCOMPARE(widget.mSignInErrorLabel->text(),
                     QStringLiteral("The email and password were not recognized by travlen.example."));
            // Both inline-text rows mark the email and password.
            QCOMPARE(markedFields(&widget), (QStringList{"email", "password"}));
        }
    }

    // A sign-up that the service did not answer itself (a captive portal's
    // redirect, a page that is not JSON, a reply without the new id, a
    // server failure) made no account: no thanks, nothing stored, and the
    // sign-in through the dialog does not succeed. A server failure is
    // named as such under the fields; the others bring the connection box.
    void signUpWithoutTheServiceAnswer_data()
    {
        QTest::addColumn<int>("fault"); // 0 redirect, 1 not JSON, 2 a user without id, 3 status 500
        QTest::newRow("redirected") << 0;
        QTest::newRow("not JSON") << 1;
        QTest::newRow("user without id") << 2;
        QTest::newRow("answered 500") << 3;
    }
    void signUpWithoutTheServiceAnswer()
    {
        QFETCH(int, fault);
        // Only the 500 row counts as a failure reported by the service.
        const bool failed = fault == 3;
        QString inline_;
        // Indexed by the fault column: 0 redirect, 1 not JSON, 2 a user with no id, 3 a server
        // failure.
        const QList<MwTest::HttpRoute> faults = {
            portalRedirect(), MwTest::FakeMakerService::notJson(),
            MwTest::HttpRoute::text(200, "{\"user\":{\"display_name\":\"fresh\"}}", "application/json"),
            MwTest::HttpRoute::text(500, "{\"error\":\"busy\"}", "application/json")};
        mAuth.fake.setFault(QStringLiteral("/users.json"), faults.at(fault));
        QPointer<SignInDialog> shown;
        bool thanked = false;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            auto* dialog = qobject_cast<SignInDialog*>(request.dialog);
            // Any other modal, such as the connection box, is accepted and its run reports
            // Accepted.
            if (!dialog)
                return int(QDialog::Accepted);
            shown = dialog;
            shown->show();
            SignInWidget* widget = shown->ui().mSignInRegisterWidget;
            widget->mRegisterEmailEdit->setText(QStringLiteral("fresh@example.org"));
            widget->mRegisterUsernameEdit->setText(QStringLiteral("fresh"));
            widget->mRegisterPasswordEdit->setText(QString::fromLatin1(kNewPassword));
            widget->mTravlenRegisterButton->click();
            // Read right after the click, before the dialog is closed.
            thanked = widget->mSignInRegisterStackedWidget->currentWidget() == widget->mThankYouPage;
            // The inline text is kept only if it is showing. It stays empty in the rows that bring
            // the box.
            if (!widget->mRegisterErrorLabel->isHidden())
                inline_ = widget->mRegisterErrorLabel->text();
            shown->ui().mPrefsCancelButton->click();
            return shown->QDialog::result();
        };
        // The module asks for the sign-up page, and any non-zero result counts as no sign-in.
        QVERIFY(mAuth.user()->signIn(QString(), true, false, SignInDialogPageSignUp, false, false) != 0);
        QVERIFY(shown);
        QVERIFY(!thanked);
        QCOMPARE(shown->result(), 4);
        QCOMPARE(requestsTo("POST", "/users.json").size(), 1);
        if (failed) {
            // A 500 brings no box, only the inline text captured in the responder.
            QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("SignInDialog")});
            QCOMPARE(inline_, QStringLiteral("Travlen.example is failing at the moment. Please try again later."));
        } else {
            // The box follows the dialog in the order the modals were asked.
            QCOMPARE(mAuth.askedKinds(), (QStringList{QStringLiteral("SignInDialog"), QStringLiteral("QMessageBox")}));
            QCOMPARE(mAuth.asked.last().title, QStringLiteral("Connection error"));
        }
        // All four rows, the 500 included, leave the connection recorded as missing.
        QVERIFY(!VApplication::haveInternet());
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        // The reread shows no id and no address saved.
        QVERIFY(reread.id().isEmpty());
        QVERIFY(reread.email(QString()).isEmpty());
    }

    void silentSignUpBringsTheBox()
    {
        // The sign-up POST gets no answer.
        mAuth.fake.setFault(QStringLiteral("/users.json"), MwTest::HttpRoute::silent());
        SignInWidget widget;
        signUp(&widget, QStringLiteral("quiet@example.org"), QStringLiteral("quiet"), QString::fromLatin1(kSilentPassword));
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("QMessageBox")});
        QVERIFY(!VApplication::haveInternet());
        // After the box the button is enabled again, and the widget stays on the register page
        // with result() back to 3.
        QVERIFY(widget.mTravlenRegisterButton->isEnabled());
        QCOMPARE(widget.mSignInRegisterStackedWidget->currentWidget(), widget.mRegisterPage);
        QCOMPARE(widget.result(), 3);
    }

    // --- Facebook ---

    // Only an account in the service's answer signs in: a dialog that came
    // back to the site without one (here a reply that holds no user) is no
    // sign-in, and no box says otherwise.
    void facebookSignIn_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("account");
        QTest::newRow("accepted") << true << true;
        QTest::newRow("closed") << false << false;
        QTest::newRow("back on the site without an account") << true << false;
    }
    void facebookSignIn()
    {
        QFETCH(bool, accept);
        QFETCH(bool, account);
        addUser(QStringLiteral("F1"), QStringLiteral("face@example.org"), QString::fromLatin1(kFacebookPassword));
        // The fake's Facebook sign-in answers with the account F1.
        mAuth.fake.setFacebookSigninUser(QStringLiteral("F1"));
        // Only the third row replaces that answer with a reply holding no user.
        if (accept && !account)
            mAuth.fake.setFault(QStringLiteral("/facebook/signin.json"),
                                MwTest::HttpRoute::text(200, "{\"result\":\"OK\"}", "application/json"));
        const QString idBefore = mAuth.user()->id();
        // The start address redirects to the fake's Facebook sign-in reply on this server's own
        // port.
        mAuth.mServer.setRoute("GET", QStringLiteral("/oauth/start"),
                               MwTest::HttpRoute::redirect(302, QStringLiteral("http://localhost:%1/facebook/signin.json")
                                                                    .arg(mAuth.mServer.port())
                                                                    .toUtf8()));
        // Points the program's Facebook sign-in at this server's start address.
        QVERIFY(mAuth.writeSettings({"IsTestRun=true", "OauthWaitAfterDialog=0",
                                     "FacebookSigninUrl=\"" + mAuth.mServer.url(QStringLiteral("/oauth/start")).toUtf8() + "\""}));
        QString openedAt;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            auto* dialog = qobject_cast<OAuthFacebookSigninDialog*>(request.dialog);
            // The "closed" row rejects at once, as if the user had closed the dialog.
            if (!dialog || !accept)
                return int(QDialog::Rejected);
            // Taken before the run, to show the dialog opened at the configured start address.
            openedAt = dialog->pageUrl().toString();
            // A bound in case the page never comes back.
            QTimer::singleShot(20000, dialog, &QDialog::reject);
            return dialog->exec();
        };
        SignInWidget widget;
        QSignalSpy success(&widget, &SignInWidget::signInRegisterSuccess);
        QSignalSpy complete(&widget, &SignInWidget::signInRegisterComplete);
        widget.mFacebookSignInButton->click();
        // The usual settings are written back right after the click, before any assertion can
        // return.
        QVERIFY(mAuth.writeSettings({"IsTestRun=true", "OauthWaitAfterDialog=0"}));
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("OAuthFacebookSigninDialog")});
        // A rejected dialog and a reply without a user end alike: result() 1, no success signal,
        // no inline text and the same user as before.
        if (!accept || !account) {
            QCOMPARE(widget.result(), 1);
            QCOMPARE(success.size(), 0);
            QVERIFY(widget.mSignInErrorLabel->isHidden());
            QCOMPARE(mAuth.user()->id(), idBefore);
            return;
        }
        QCOMPARE(openedAt, mAuth.mServer.url(QStringLiteral("/oauth/start")));
        QCOMPARE(widget.result(), 0);
        QCOMPARE(success.size(), 1);
        QCOMPARE(complete.size(), 1);
        QCOMPARE(widget.userId(), QStringLiteral("F1"));
        QCOMPARE(widget.email(), QStringLiteral("face@example.org"));
        // A successful Facebook sign-in enables auto-sharing for Facebook, in memory and in the
        // saved preferences.
        QVERIFY(mAuth.user()->sharingService(QStringLiteral("Facebook")).isAutoSharingEnabled());
        VUser reread;
        QVERIFY(reread.loadPreferences(true));
        QCOMPARE(reread.id(), QStringLiteral("F1"));
        QVERIFY(reread.sharingService(QStringLiteral("Facebook")).isAutoSharingEnabled());
    }

    // --- the forgot-password dialog ---

    void forgotPasswordOpensFromTheLink()
    {
        SignInWidget widget;
        QString title;
        mAuth.respond = [&](const VModalResponder::Request& request) {
            // The title is kept so the slot can check the dialog's window title.
            title = request.title;
            return int(QDialog::Rejected);
        };
        // Emits the link's signal directly with the forgot-password anchor.
        widget.mForgotPasswordLabel->linkActivated(QStringLiteral("#forgotPassword"));
        QCOMPARE(mAuth.askedKinds(), QStringList{QStringLiteral("ForgotPasswordDialog")});
        QCOMPARE(title, QStringLiteral("Forgot Password"));
        // After the responder returns, no ForgotPasswordDialog is left as a child of the widget.
        QVERIFY(widget.findChildren<ForgotPasswordDialog*>().isEmpty());
    }

    void forgotPassword_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("faultPath");
        QTest::addColumn<int>("fault"); // 0 none, 1 silent, 2 not JSON, 3 status 500, 4 a user without id, 5 closed,
                                        // 6 redirect, 7 a portal's 200 page, 8 status 404, 9 status 422
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("lookUps");
        QTest::addColumn<QStringList>("resets");
        const QString known = QString::fromLatin1(AuthTest::kEmail);
        const QString noMatch = QStringLiteral("The email address does not match one in our records.");
        const QString connection = QStringLiteral("Unable to connect to travlen.example");
        // A service that answers with a failure of its own was reached.
        const QString failing = QStringLiteral("Travlen.example is failing at the moment. Please try again later.");
        // The reset address for U1, the user the fixture's address looks up.
        const QString resetPath = QStringLiteral("/sessions/api_reset_password/U1.json");
        // The one row where a reset is sent, for U1.
        QTest::newRow("reset sent") << known << QString() << 0 << QString() << 1 << QStringList{"U1"};
        QTest::newRow("unknown e-mail") << "nobody@example.org" << QString() << 0 << noMatch << 1 << QStringList();
        // Only the service's own answer says that there is no such user.
        QTest::newRow("look-up not JSON") << known << lookUpPath(known) << 2 << connection << 1 << QStringList();
        QTest::newRow("look-up redirected") << known << lookUpPath(known) << 6 << connection << 1 << QStringList();
        QTest::newRow("reset redirected") << known << resetPath << 6 << connection << 1 << QStringList();
        // A found user without an id is reported as no match, not as a connection problem.
        QTest::newRow("look-up without id") << known << lookUpPath(known) << 4 << noMatch << 1 << QStringList();
        // A look-up that got no answer says that the service cannot be reached.
        QTest::newRow("look-up silent") << known << lookUpPath(known) << 1 << connection << 1 << QStringList();
        QTest::newRow("look-up answered 500") << known << lookUpPath(known) << 3 << failing << 1 << QStringList();
        QTest::newRow("look-up closed without an answer") << known << lookUpPath(known) << 5 << connection << 1
                                                          << QStringList();
        QTest::newRow("reset answered 500") << known << resetPath << 3 << failing << 1 << QStringList();
        QTest::newRow("reset silent") << known << resetPath << 1 << connection << 1 << QStringList();
        // Only the service's answer says "Check your email"; its refusal is
        // no connection problem.
        QTest::newRow("reset answered by a portal's page") << known << resetPath << 7 << connection << 1
                                                           << QStringList();
        // 404 and 422 are answers of the service, so they mean no match rather than a connection
        // problem.
        QTest::newRow("reset refused (404)") << known << resetPath << 8 << noMatch << 1 << QStringList();
        QTest::newRow("reset refused (422)") << known << resetPath << 9 << noMatch << 1 << QStringList();
        // Both invalid addresses fail before anything is sent, so no look-up is counted.
        QTest::newRow("blank at the end") << known + QLatin1Char(' ') << QString() << 0
                                          << "Please enter a valid email address." << 0 << QStringList();
        QTest::newRow("one-letter last part") << "rider@example.o" << QString() << 0
                                              << "Please enter a valid email address." << 0 << QStringList();
    }
    void forgotPassword()
    {
        QFETCH(QString, email);
        QFETCH(QString, faultPath);
        QFETCH(int, fault);
        QFETCH(QString, error);
        QFETCH(int, lookUps);
        QFETCH(QStringList, resets);
        // Only the reset requests added after this point are compared, so an earlier slot's resets
        // do not count.
        const QStringList resetsBefore = mAuth.fake.resetRequests();
        if (fault == 1)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::silent());
        else if (fault == 2)
            mAuth.fake.setFault(faultPath, MwTest::FakeMakerService::notJson());
        else if (fault == 3)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::text(500, "{\"error\":\"busy\"}", "application/json"));
        else if (fault == 4)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::text(200, "{\"user\":{\"display_name\":\"Rider\"}}",
                                                                   "application/json"));
        else if (fault == 5)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::closeEarly());
        else if (fault == 6)
            mAuth.fake.setFault(faultPath, portalRedirect());
        else if (fault == 7)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::text(200, "<html><body>Welcome to the hotel network"
                                                                        "</body></html>",
                                                                   "text/html"));
        else if (fault == 8)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::text(404, "{\"error\":\"no such user\"}",
                                                                   "application/json"));
        else if (fault == 9)
            mAuth.fake.setFault(faultPath, MwTest::HttpRoute::text(422, "{\"error\":\"not authorized\"}",
                                                                   "application/json"));
        ForgotPasswordDialog dialog;
        Ui_ForgotYourPasswordDialog& ui = dialog.ui();
        // The forgot-password dialog is fixed at 400 by 220.
        QCOMPARE(dialog.size(), QSize(400, 220));
        ui.mEmailEdit->setText(email);
        // The assertions that follow rely on the click having run the look-up and any reset by the
        // time it returns.
        ui.mSendEmailButton->click();
        // The network layer may try a connection closed without an answer once more.
        const int lookUpsSent = requestsTo("GET", "/users/api_find_by_email/").size();
        // Row 5 accepts one extra look-up beyond the expected count.
        QVERIFY(lookUpsSent == lookUps || (fault == 5 && lookUpsSent == lookUps + 1));
        QCOMPARE(mAuth.fake.resetRequests().mid(resetsBefore.size()), resets);
        if (!error.isEmpty()) {
            // An error keeps the e-mail page showing. The message is shown, Try Again is hidden
            // and Send Email is enabled for a retry.
            QCOMPARE(ui.mGetPasswordStackedWidget->currentWidget(), ui.mEmailPasswordPage);
            QVERIFY(!ui.mForgotPasswordEmailErrorLabel->isHidden());
            QCOMPARE(ui.mForgotPasswordEmailErrorLabel->text(), error);
            QVERIFY(ui.mTryAgainButton->isHidden());
            QVERIFY(ui.mSendEmailButton->isEnabled());
            // A key press hides the message and still types.
            QTest::keyClick(ui.mEmailEdit, Qt::Key_Z);
            QVERIFY(ui.mForgotPasswordEmailErrorLabel->isHidden());
            QVERIFY(ui.mEmailEdit->text().endsWith(QLatin1Char('z')));
            return;
        }
        // On success exactly one reset POST was sent.
        const QList<MwTest::RecordedRequest> posts = requestsTo("POST", "/sessions/api_reset_password/");
        QCOMPARE(posts.size(), 1);
        // The reset form carries only the is_authorized field.
        QCOMPARE(formFieldNames(posts.first().body), QStringList{"is_authorized"});
        assertNoViolations();
        // On success the dialog shows the emailed page, hides Send and Cancel and shows Try Again.
        QCOMPARE(ui.mGetPasswordStackedWidget->currentWidget(), ui.mPasswordEmailedPage);
        QVERIFY(ui.mSendEmailButton->isHidden());
        QVERIFY(ui.mCancelButton->isHidden());
        QVERIFY(!ui.mTryAgainButton->isHidden());
        // Try Again closes the dialog with Accepted.
        ui.mTryAgainButton->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Cancel, Escape or close while the look-up waits: the dialog ends with
    // 0 and no reset request is sent, though the look-up's answer comes.
    void forgotPasswordCancelledDuringTheLookUp_data()
    {
        QTest::addColumn<int>("how");
        // The same end-by-user rows as cancelDuringTheLookUp.
        MwTest::addUserEndRows("the look-up");
    }
    void forgotPasswordCancelledDuringTheLookUp()
    {
        QFETCH(int, how);
        const QString email = QString::fromLatin1(AuthTest::kEmail);
        HeldLookUp held;
        // The look-up waits at the server until held.letGo(), answering with U1 by default.
        mAuth.fake.setFault(lookUpPath(email), held.route());
        const QStringList resetsBefore = mAuth.fake.resetRequests();
        ForgotPasswordDialog dialog;
        Ui_ForgotYourPasswordDialog& ui = dialog.ui();
        dialog.show();
        QSignalSpy finished(&dialog, &QDialog::finished);
        ui.mEmailEdit->setText(email);
        bool sendOff = false;
        // Once the look-up has arrived, the action records the Send button's state, ends the
        // dialog the row's way, and only then releases the answer.
        MwTest::DuringWait during([&] { return held.hasArrived(); },
                                  [&] {
                                      sendOff = !ui.mSendEmailButton->isEnabled();
                                      MwTest::endByUser(&dialog, ui.mCancelButton, how);
                                      held.letGo();
                                  });
        ui.mSendEmailButton->click();
        QVERIFY(during.acted());
        QVERIFY(sendOff);
        // The dialog finished exactly once, with Rejected.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toInt(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        // The late answer found U1, yet no reset POST followed.
        QCOMPARE(requestsTo("POST", "/sessions/api_reset_password/").size(), 0);
        QCOMPARE(mAuth.fake.resetRequests(), resetsBefore);
        // The dialog is back on the e-mail page, with no error shown.
        QCOMPARE(ui.mGetPasswordStackedWidget->currentWidget(), ui.mEmailPasswordPage);
        QVERIFY(ui.mForgotPasswordEmailErrorLabel->isHidden());
    }

    // Return in the e-mail field presses Send Email.
    void returnSendsTheEmail()
    {
        ForgotPasswordDialog dialog;
        dialog.show();
        // Typed key by key into the e-mail field of a shown dialog.
        QTest::keyClicks(dialog.ui().mEmailEdit, QString::fromLatin1(AuthTest::kEmail));
        // Return, pressed in the field, triggers the send.
        QTest::keyClick(dialog.ui().mEmailEdit, Qt::Key_Return);
        // One look-up was sent, and the reset succeeded, so the emailed page shows.
        QCOMPARE(requestsTo("GET", "/users/api_find_by_email/").size(), 1);
        QCOMPARE(dialog.ui().mGetPasswordStackedWidget->currentWidget(), dialog.ui().mPasswordEmailedPage);
    }

    // The id from the reply goes into the reset address encoded.
    void resetAddressEncodesTheId()
    {
        // An id containing a space, so the reset path has to carry it escaped.
        addUser(QStringLiteral("7 x"), QStringLiteral("seven@example.org"), QStringLiteral("Pw-seven-7"));
        ForgotPasswordDialog dialog;
        // The look-up and the reset are called directly, without clicking. Each returns true on
        // success.
        QVERIFY(dialog.getIdFromEmail(QStringLiteral("seven@example.org")));
        QCOMPARE(dialog.userId(), QStringLiteral("7 x"));
        QVERIFY(dialog.resetPassword());
        const QList<MwTest::RecordedRequest> posts = requestsTo("POST", "/sessions/api_reset_password/");
        QCOMPARE(posts.size(), 1);
        // The space in the id goes out as %20 in the reset path, while the fake records the id as
        // "7 x".
        QCOMPARE(posts.first().path, QByteArray("/sessions/api_reset_password/7%20x.json"));
        QCOMPARE(mAuth.fake.resetRequests().last(), QStringLiteral("7 x"));
    }
};

AUTH_TEST_MAIN(TestSignInDialog)
#include "tst_signindialog.moc"
