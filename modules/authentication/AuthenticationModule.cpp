/*
 * Signs a user in to the own service by posting the stored id and password as XML, or to a direct
 * video service through its client object. Each login waits in a nested event loop bounded by a
 * timer. The login's state lives on the stack in an EngineLogin or ServiceLogin, which is listed
 * in mEngineLogins or mServiceLogins only while its loop runs, so abortSignIn, called from an
 * event during the wait, can find the login and end it. The verdict, recorded through
 * SignInVerdict, decides whether the credentials are signed out or kept, and whether a sign-in
 * dialog follows. runSignInDialog shows a kept or new dialog, tracks it in mOpenDialogs so nested
 * sign-ins share one visible dialog, and copies a successful entry into the account.
 */
#include "AuthenticationModule.h"

#include "AuthenticationResources.h"
#include "SignInDialog.h"
#include "SimpleSignInDialog.h"
#include "TravlenApplication.h"

#include <AbstractSharingService.h>
#include <DirectSharingService.h>
#include <QsLog.h>
#include <SignInVerdict.h>
#include <VAnswerLimit.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VApplicationWindow.h>
#include <VHttpDumpFile.h>
#include <VNetworkAccessManager.h>
#include <VStringUtils.h>
#include <VUser.h>

#include <QApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>

const char AuthenticationModule::kModuleType[] = "AuthenticationModule";

namespace
{
const char kNoLinkedYouTubeAccount[] = "NoLinkedYouTubeAccount";
// Each tick of the own-service login adds this to its elapsed time, so the count follows ticks
// rather than the clock. With a limit of 10000 ms, the login times out on the 40th tick.
const int kEngineTickMs = 250;

// Text as XML character data or attribute value.
QString xmlEscaped(const QString& text)
{
    QString escaped;
    // The original size is only a lower bound, since every escaped character grows into an entity.
    escaped.reserve(text.size());
    for (const QChar c : text) {
        // All five predefined XML entities are replaced, so markup characters in an id or password
        // stay inside their element of the User body; for example, a<b becomes a&lt;b.
        switch (c.unicode()) {
        case '&': escaped += QLatin1String("&amp;"); break;
        case '<': escaped += QLatin1String("&lt;"); break;
        case '>': escaped += QLatin1String("&gt;"); break;
        case '"': escaped += QLatin1String("&quot;"); break;
        case '\'': escaped += QLatin1String("&apos;"); break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// The answer's body as the log may show it; empty past the size bound.
QString answerForLog(QNetworkReply* reply)
{
    QByteArray answer;
    VAnswerLimit::read(reply, answer);
    return VHttpDumpFile::bodyForLog(answer);
}

// An empty service name counts as the own service too, so signInToService called with QString()
// goes straight to signIn.
bool isOwnService(const QString& service)
{
    return service.isEmpty() || service == DirectSharingService::kTravlenUploadService;
}

// Ends a wait when the watched dialog is hidden or goes.
class DialogWatch : public QObject
{
public:
    // Any of three things ends the wait: finished, destruction of the dialog, or a Hide event
    // caught by the filter.
    DialogWatch(QDialog* dialog, QEventLoop* loop) : mLoop(loop)
    {
        dialog->installEventFilter(this);
        connect(dialog, &QDialog::finished, loop, &QEventLoop::quit);
        connect(dialog, &QObject::destroyed, loop, &QEventLoop::quit);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A dialog hidden without finishing, for example by hide(), would emit no finished signal;
        // the Hide event still ends the wait.
        if (event->type() == QEvent::Hide)
            mLoop->quit();
        // The filter only watches: the event still goes on to the dialog.
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop* mLoop;
};
} // namespace

// The state of one own-service login; a login that starts while another
// waits (events run during the wait) has its own.
struct AuthenticationModule::EngineLogin
{
    QEventLoop loop;
    VUser* user = nullptr;
    bool aborted = false; // the user cancelled the wait
    // Milliseconds counted in ticks of kEngineTickMs.
    int elapsed = 0;
    // The response time-out in milliseconds; elapsed reaching it ends the wait.
    int limit = 0;
    bool timedOut = false;
    // Set while the tick handler runs, because its processEvents call can deliver another tick
    // before the first returns.
    bool inTick = false;
};

// The state of one direct-service login.
struct AuthenticationModule::ServiceLogin
{
    QEventLoop loop;
    QString error; // the error the client reported
    // True from just before authenticate() until an answer, an error or a cancel. A login whose
    // flag is already false when authenticate() returns skips the wait altogether.
    bool waiting = false;
    bool over = false; // authOver came
    bool cancelled = false; // the user cancelled the wait
    // A QPointer, so a cancel does not call into a client that has been deleted.
    QPointer<AbstractSharingService> client;
    VUser* user = nullptr; // whose credentials are being checked
};

AuthenticationModule::AuthenticationModule(VModuleManager* manager, QWidget* parent, const QString& windowTitle)
    : VModule(manager, parent), mWindowTitle(windowTitle)
{
    // Registers the module's resources, so the built-in style-sheet paths resolve; init() does its
    // work only once.
    AuthenticationResources::init();
}

AuthenticationModule::~AuthenticationModule() = default;

QString AuthenticationModule::styleSheet() const
{
    // Prefers an external file that the application finds; with no application object, or no such
    // file, the built-in resource is read instead.
    const QString external = app ? app->findExternalFile(QLatin1String(AuthenticationResources::kExternalStyleSheet))
                                 : QString();
    return VStringUtils::readStringFromFile(external.isEmpty() ? QLatin1String(AuthenticationResources::kStyleSheet)
                                                               : external);
}

VApplicationWindow* AuthenticationModule::applicationWindow()
{
    // Null when there is no main widget or it is not a VApplicationWindow.
    return qobject_cast<VApplicationWindow*>(mainWidget);
}

// --- signing in ---

int AuthenticationModule::signIn(VUser* user, bool showDialog, bool wait, SignInDialogPage_t page, bool reload)
{
    QLOG_TRACE() << "AuthenticationModule::signIn() called";
    if (!user)
        return 4;
    // Test seam: only the stored credentials decide, with no request and no dialog.
    if (mAnswerFromStoredCredentials)
        return user->haveCredentials(QString()) ? 0 : (showDialog ? 3 : 4);
    bool storedRefused = false;
    // The two unused pages skip the login with stored credentials and go straight to the dialog
    // step, where showTravlenSignInDialog shows nothing for them and returns 1, so signIn returns
    // 3.
    if (page != SignInDialogPageUnused2 && page != SignInDialogPageUnused3) {
        if (reload)
            user->loadPreferences(true);
        if (user->haveCredentials(QString())) {
            const LoginOutcome_t outcome = engineLogin(user);
            if (outcome == LoginAccepted)
                return 0;
            // Without the service's verdict (no answer, the user's cancel)
            // the stored credentials stand: no dialog asks for others.
            if (outcome != LoginRefused)
                return 4;
            // Only an explicit refusal goes on to the dialog. Example: stored password refused and
            // showDialog true; the dialog opens and says so; the user cancels it, and 3 comes
            // back.
            storedRefused = true;
        }
    }
    if (!showDialog)
        return 4;
    // A dialog result of 0 becomes 0; anything else becomes 3.
    return showTravlenSignInDialog(user, page, wait, storedRefused) != 0 ? 3 : 0;
}

int AuthenticationModule::signInToService(VUser* user, const QString& service, bool showDialog, bool wait,
                                          bool reload)
{
    QLOG_TRACE() << "AuthenticationModule::signInToService() called";
    if (isOwnService(service))
        return signIn(user, showDialog, wait, SignInDialogPageSignIn, reload);
    if (!user)
        return 4;
    if (mAnswerFromStoredCredentials)
        return user->haveCredentials(service) ? 0 : (showDialog ? 3 : 4);
    if (reload)
        user->loadPreferences(true);
    // Starting from LoginNoCredentials means that, with nothing stored, no dialog allowed gives 4
    // and an allowed dialog opens without the refusal notice.
    LoginOutcome_t outcome = LoginNoCredentials;
    if (user->haveCredentials(service)) {
        outcome = serviceLogin(user, service);
        if (outcome == LoginAccepted)
            return 0;
        if (outcome == LoginNoVerdict || outcome == LoginCancelled)
            return 4;
    }
    if (!showDialog)
        return outcome == LoginNoChannel ? 5 : 4;
    const bool storedRefused = outcome == LoginRefused || outcome == LoginNoChannel;
    return showSignInDialog(user, service, wait, storedRefused) != 0 ? 3 : 0;
}

// --- the own service ---

int AuthenticationModule::doEngineAuthentication(VUser* user)
{
    return engineLogin(user) == LoginAccepted ? 0 : 1;
}

AuthenticationModule::LoginOutcome_t AuthenticationModule::engineLogin(VUser* user)
{
    if (!user)
        return LoginNoCredentials;
    // Missing credentials cause one reload of the preferences before the login gives up.
    if (!user->haveCredentials(QString())) {
        user->loadPreferences(true);
        if (!user->haveCredentials(QString()))
            return LoginNoCredentials;
    }
    const QString id = user->id();
    const QByteArray body = "<User><id>" + xmlEscaped(id).toUtf8() + "</id><password>"
                            + xmlEscaped(user->password(QString())).toUtf8() + "</password></User>";
    const QString base = VAppSettings::applicationValue(QStringLiteral("TravlenUsersUrl"), QString()).toString();
    // The id is percent-encoded and appended to the configured base address; for example, the id
    // "a b" adds "a%20b".
    const QUrl url(base + QString::fromLatin1(QUrl::toPercentEncoding(id)), QUrl::TolerantMode);

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", (app ? app->httpUserAgentString() : QString()).toUtf8());
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Qt gives a plain post() a content type of its own; the login sends none.
    auto manager = std::make_unique<VNetworkAccessManager>();
    QNetworkReply* reply = manager->sendCustomRequest(request, "POST", body);
    // Only the status counts; the body is logged, within the size bound.
    VAnswerLimit::watch(reply);

    // Stack state: its address sits in mEngineLogins only while the loop runs, so abortSignIn
    // never reaches a login that has returned.
    EngineLogin login;
    login.user = user;
    login.limit = TravlenApplication::travlenComResponseTimeoutMs();
    connect(reply, &QNetworkReply::finished, &login.loop, &QEventLoop::quit);
    QTimer ticks;
    ticks.setInterval(kEngineTickMs);
    // The lambda holds the address of login, so it is disconnected below before login goes out of
    // scope.
    connect(&ticks, &QTimer::timeout, this, [this, &login] { onEngineAuthenticationTimeout(&login); });
    ticks.start();
    QLOG_TRACE() << "AuthenticationModule::doEngineAuthentication(): request started.";
    // A reply that finished during the send needs no wait; the loop would otherwise wait for a
    // finished signal that has already gone.
    if (!reply->isFinished()) {
        // A login started during this wait is appended after this one, which keeps the list
        // innermost last.
        mEngineLogins.append(&login);
        login.loop.exec();
        mEngineLogins.removeOne(&login);
    }
    QLOG_TRACE() << "AuthenticationModule::doEngineAuthentication(): request finished.";
    ticks.stop();
    disconnect(&ticks, nullptr, this, nullptr);
    if (login.aborted) {
        // The user's cancel says nothing about the credentials or the
        // connection.
        QLOG_INFO() << "AuthenticationModule::doEngineAuthentication(): cancelled by the user.";
        delete reply;
        return LoginCancelled;
    }

    bool statusRead = false;
    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&statusRead);
    // A time-out, or a reply without a status, counts as status 0 whatever the reply holds.
    if (login.timedOut || !statusRead)
        status = 0;
    const SignInVerdict::Verdict_t verdict = SignInVerdict::ofLoginStatus(status);
    // Over https a proxy's refusal has no status: the reply's error tells it.
    // A refused certificate has no status either: the reply's error tells it.
    SignInVerdict::record(verdict, status, !login.aborted && SignInVerdict::isProxyRefusal(status, reply->error()),
                          !login.aborted && SignInVerdict::isCertificateRefusal(reply->error()));

    LoginOutcome_t result = LoginNoVerdict;
    if (login.timedOut) {
        QLOG_WARN() << "AuthenticationModule::doEngineAuthentication(): server response timeout.";
    } else if (verdict == SignInVerdict::Accepted) {
        // Test switch: an accepted login is turned into a refusal, with the same sign-out as a
        // real one.
        if (app && app->autoSessionParameterValueBoolean(QStringLiteral("mockfail-engineauthentication"), false,
                                                         nullptr)) {
            QLOG_WARN() << qUtf8Printable(QStringLiteral("Mock error authenticating against the engine. Response: ")
                                          + answerForLog(reply));
            user->signOut(DirectSharingService::kTravlenUploadService);
            result = LoginRefused;
        } else {
            QLOG_TRACE() << "AuthenticationModule::doEngineAuthentication(): login was successful.";
            result = LoginAccepted;
        }
    } else if (verdict == SignInVerdict::Refused) {
        result = LoginRefused;
        QLOG_WARN() << qUtf8Printable(
            QStringLiteral("AuthenticationModule::doEngineAuthentication: Error authenticating against the "
                           "engine. Response: ")
            + answerForLog(reply));
        user->signOut(DirectSharingService::kTravlenUploadService);
    } else {
        // The error's text would name the address, which holds the user id.
        QLOG_WARN() << "AuthenticationModule::doEngineAuthentication(): no verdict from the service (HTTP status"
                    << status << ", network error" << int(reply->error()) << "); the credentials are kept.";
    }
    // A request still running is abandoned with its access manager.
    delete reply;
    return result;
}

void AuthenticationModule::abortSignIn(VUser* user)
{
    // Video-service logins of the user are cancelled first, then the user's own-service waits.
    // Logins of other accounts go on.
    cancelServiceLogins(user);
    for (EngineLogin* login : qAsConst(mEngineLogins)) {
        if (login->user == user && !login->aborted) {
            login->aborted = true;
            // When this loop is an outer one, it returns only once the inner loops running above
            // it have returned.
            login->loop.quit();
        }
    }
}

void AuthenticationModule::onEngineAuthenticationTimeout(EngineLogin* login)
{
    // A tick delivered during this tick's processEvents is dropped, so elapsed grows once per
    // handler run.
    if (login->inTick)
        return;
    login->inTick = true;
    QCoreApplication::processEvents();
    login->elapsed += kEngineTickMs;
    if (login->elapsed >= login->limit && !login->timedOut) {
        QLOG_WARN() << "AuthenticationModule::onEngineTimeout(): engine authentication timed out.";
        login->timedOut = true;
        // timedOut, rather than the loop's exit code, is what engineLogin reads to tell a time-out
        // from a finished reply.
        login->loop.exit(1);
    }
    login->inTick = false;
}

// --- direct video services ---

int AuthenticationModule::doServiceAuthentication(VUser* user, const QString& service)
{
    // Cancelled, refused, no verdict and no credentials all map to 1.
    switch (serviceLogin(user, service)) {
    case LoginAccepted:
        return 0;
    case LoginNoChannel:
        return 2;
    case LoginNoClient:
        return 3;
    default:
        return 1;
    }
}

AuthenticationModule::LoginOutcome_t AuthenticationModule::serviceLogin(VUser* user, const QString& service)
{
    if (!user)
        return LoginNoCredentials;
    if (!user->haveCredentials(service)) {
        user->loadPreferences(true);
        if (!user->haveCredentials(service))
            return LoginNoCredentials;
    }
    // Only YouTube has a client.
    if (service != DirectSharingService::kYouTubeUploadService)
        return LoginNoClient;

    YouTubeSharingService* youTube = DirectSharingService::getYouTubeService(user);
    // A client set through setServiceClient takes the place of the service's own; only that client
    // is handed the credentials below.
    AbstractSharingService* client = mServiceClient ? mServiceClient.data() : youTube->mService;
    if (!client)
        return LoginNoClient;
    ServiceLogin login;
    login.client = client;
    login.user = user;
    if (mServiceClient)
        client->setCredentials(user->email(service), user->password(service));

    // Set before authenticate(), so that an answer or error emitted during the call clears it and
    // the loop below is skipped.
    login.waiting = true;
    // Connected before asking, so that an answer given at once is not lost.
    const QMetaObject::Connection over =
        connect(client, &AbstractSharingService::authOver, this, [this, &login] { directServiceAuthFinished(&login); });
    const QMetaObject::Connection failed = connect(
        client, &AbstractSharingService::error, this, [this, &login](QString text) { directServiceError(&login, text); });
    // The client can be deleted during the wait; the guard turns null, the status reads as 0 and
    // the login counts as not authenticated.
    QPointer<AbstractSharingService> guard(client);
    // Listed so that cancelServiceLogins can reach this login while it waits.
    mServiceLogins.append(&login);
    client->authenticate();

    bool timedOut = false;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &login.loop, [&login, &timedOut] {
        timedOut = true;
        login.loop.quit();
    });
    // A client that goes ends the wait.
    connect(client, &QObject::destroyed, &login.loop, &QEventLoop::quit);
    if (login.waiting && !login.cancelled) {
        bound.start(TravlenApplication::travlenComResponseTimeoutMs());
        login.loop.exec();
    }
    mServiceLogins.removeAll(&login);
    // The lambdas hold the address of login, which ends on return; they must not fire afterwards.
    disconnect(over);
    disconnect(failed);
    if (guard)
        disconnect(guard.data(), &QObject::destroyed, &login.loop, nullptr);
    if (login.cancelled) {
        // The user's cancel says nothing of the service or the connection.
        QLOG_INFO() << "AuthenticationModule::doServiceAuthentication(): cancelled by the user.";
        return LoginCancelled;
    }
    if (timedOut) {
        QLOG_WARN() << "AuthenticationModule::doServiceAuthentication(): the video service did not answer in time.";
    }
    // An answer counts only when it came before the time-out: authOver, or an error with text.
    const bool answered = !timedOut && (login.over || !login.error.isEmpty());
    const int status = guard ? guard->authHttpStatus() : 0;
    const SignInVerdict::Verdict_t verdict =
        SignInVerdict::ofServiceAnswer(answered, status, login.error, guard && guard->isAuthenticated());
    SignInVerdict::record(verdict, answered ? status : 0, answered && SignInVerdict::isProxyRefusalMessage(login.error),
                          answered && SignInVerdict::isCertificateRefusalMessage(login.error));
    switch (verdict) {
    case SignInVerdict::Accepted:
        return LoginAccepted;
    case SignInVerdict::Refused:
        QLOG_INFO() << "AuthenticationModule::doServiceAuthentication(): the video service refused the sign-in"
                    << "(HTTP status" << status << ")" << login.error;
        // As the own service's refusal: the refused password is not kept
        // for the next attempt.
        user->signOut(service);
        // The no-channel outcome needs both authOver and the marker text as the last reported
        // error; any other refusal is a plain LoginRefused.
        return login.over && login.error == QLatin1String(kNoLinkedYouTubeAccount) ? LoginNoChannel : LoginRefused;
    case SignInVerdict::NoVerdict:
        QLOG_WARN() << "AuthenticationModule::doServiceAuthentication(): no verdict from the video service"
                    << "(HTTP status" << status << ")"
                    << (login.error.isEmpty() ? QStringLiteral("(no token)") : login.error)
                    << "; the credentials are kept.";
        break;
    }
    return LoginNoVerdict;
}

void AuthenticationModule::cancelServiceLogins(VUser* user)
{
    for (ServiceLogin* login : qAsConst(mServiceLogins)) {
        // Logins that are already cancelled, or that belong to another account, are left alone.
        if (login->cancelled || login->user != user)
            continue;
        login->cancelled = true;
        // Clearing waiting makes a login cancelled during its own authenticate() call skip the
        // wait.
        login->waiting = false;
        if (login->client)
            login->client->cancelAuthentication();
        login->loop.quit();
    }
}

void AuthenticationModule::directServiceAuthFinished(ServiceLogin* login)
{
    qCritical("[SHARE ON INTERNET]: AUTH FINISHED");
    // Cleared as well for an answer given during authenticate(), before the loop has started.
    login->waiting = false;
    login->over = true;
    login->loop.quit();
}

void AuthenticationModule::directServiceError(ServiceLogin* login, const QString& theError)
{
    login->waiting = false;
    // Only the last error text is kept.
    login->error = theError;
    qCritical("[SHARE ON INTERNET]: error- \"%s\"", qUtf8Printable(theError));
    login->loop.quit();
}

// --- the dialogs ---

void AuthenticationModule::waitForDialog(QDialog* dialog, const char* name)
{
    // A dialog that is already hidden would send no Hide event, and the loop would never end, so
    // there is no wait.
    if (!dialog || !dialog->isVisible())
        return;
    QEventLoop loop;
    DialogWatch watch(dialog, &loop);
    QLOG_INFO() << qUtf8Printable(QStringLiteral("AuthenticationModule: %1 event loop started.").arg(QLatin1String(name)));
    loop.exec();
    QLOG_INFO() << qUtf8Printable(QStringLiteral("AuthenticationModule: %1 event loop finished.").arg(QLatin1String(name)));
}

int AuthenticationModule::showTravlenSignInDialog(VUser* user, SignInDialogPage_t page, bool wait,
                                                  bool storedPasswordRefused)
{
    QLOG_INFO() << "AuthenticationModule::showSignInDialog() called";
    // Undoes the last override cursor a caller set, so the dialog is not shown under it.
    QApplication::restoreOverrideCursor();
    // Any other page leaves 1, and no dialog opens.
    int result = 1;
    // Pages 2 and 3 are never shown.
    if (page == SignInDialogPageSignIn || page == SignInDialogPageSignUp)
        result = runSignInDialog<SignInDialog>(user, SubViewSignIn, "SignInDialog", QString(), wait,
                                               [page, storedPasswordRefused](SignInDialog* dialog) {
                                                   dialog->setStoredPasswordRefused(storedPasswordRefused);
                                                   dialog->setPage(page);
                                               });
    QLOG_INFO() << "AuthenticationModule::showSignInDialog() exiting";
    return result;
}

int AuthenticationModule::showSignInDialog(VUser* user, const QString& service, bool wait,
                                           bool storedPasswordRefused)
{
    QLOG_INFO() << "AuthenticationModule::showSignInDialog() for service called";
    QApplication::restoreOverrideCursor();
    // The dialog always signs in to YouTube; the credentials go to the
    // service asked for.
    const int result = runSignInDialog<SimpleSignInDialog>(
        user, SubViewSimpleSignIn, "SimpleSignInDialog", service, wait,
        [storedPasswordRefused](SimpleSignInDialog* dialog) {
            dialog->setService(DirectSharingService::kYouTubeUploadService);
            dialog->setStoredPasswordRefused(storedPasswordRefused);
            dialog->setPage(SimpleSignInDialog::kSignInPage);
        });
    QLOG_INFO() << "AuthenticationModule::showSignInDialog() for service exiting";
    return result;
}

template <class Dialog>
Dialog* AuthenticationModule::shownSignInDialog(Dialog* kept) const
{
    // The window's kept dialog is checked first, then the dialogs whose runs are still open;
    // qobject_cast keeps only those of this kind.
    if (kept && kept->isVisible())
        return kept;
    for (const QPointer<QDialog>& open : mOpenDialogs) {
        auto* dialog = qobject_cast<Dialog*>(open.data());
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

template <class Dialog, class Open>
int AuthenticationModule::runSignInDialog(VUser* user, SubViewType_t type, const char* name, const QString& service,
                                          bool wait, Open open)
{
    // The account may be deleted while the dialog runs; the QPointer then turns null and nothing
    // is stored.
    QPointer<VUser> account(user);
    QPointer<Dialog> dialog;
    VApplicationWindow* window = applicationWindow();
    // Reuse of the window's kept dialog is on unless the setting turns it off; dynamic_cast gives
    // null when the kept view is of another type, and a new dialog is made.
    if (window && VAppSettings::applicationValue(QStringLiteral("ReuseSignInDialog"), true).toBool())
        dialog = dynamic_cast<Dialog*>(window->subView(type, true, QString(), nullptr));
    bool created = false;
    if (Dialog* shown = shownSignInDialog<Dialog>(dialog)) {
        // One sign-in dialog of a kind at a time: this one was opened by a
        // sign-in further up (events run while it is shown). Opening another
        // would put two on the screen, and opening it again would clear what
        // the user is typing; this sign-in takes its outcome instead.
        QLOG_INFO() << qUtf8Printable(
            QStringLiteral("AuthenticationModule: %1 is already open; waiting for its outcome.").arg(QLatin1String(name)));
        dialog = shown;
        waitForDialog(dialog, name);
    } else {
        // A kept dialog that is hidden but whose last run has not returned
        // yet (the user cancelled it while a wait of its run was unwinding)
        // cannot run again: a run of its own would end at once. A new one
        // takes over.
        if (dialog && mOpenDialogs.contains(QPointer<QDialog>(dialog.data()))) {
            QLOG_INFO() << qUtf8Printable(
                QStringLiteral("AuthenticationModule: the last run of %1 is still ending; a new one opens.")
                    .arg(QLatin1String(name)));
            dialog = nullptr;
        }
        created = !dialog;
        if (created)
            dialog = new Dialog(mainWidget);
        dialog->setWindowTitle(mWindowTitle);
        const QPointer<QDialog> opened(dialog.data());
        // Listed while open() runs, so a sign-in nested inside that run finds this dialog through
        // shownSignInDialog.
        mOpenDialogs.append(opened);
        open(dialog.data());
        mOpenDialogs.removeOne(opened);
        // Dialogs deleted during their run leave no entry behind.
        mOpenDialogs.removeAll(QPointer<QDialog>());
        if (wait)
            waitForDialog(dialog, name);
    }
    int result = 1;
    // A result of 0 counts as a sign-in, provided the dialog and the account both still exist.
    if (dialog && dialog->result() == 0 && account) {
        QLOG_INFO() << qUtf8Printable(QStringLiteral("AuthenticationModule: %1 succeeded.").arg(QLatin1String(name)));
        // The values are stored under service, which is empty for the own-service dialog.
        account->setCredentials(dialog->userId(), dialog->username(), dialog->email(), dialog->password(), service);
        account->savePreferences();
        // The window is looked up again, since it may have changed while the dialog ran.
        if (VApplicationWindow* current = applicationWindow())
            current->setAppWindowTitle();
        result = 0;
    }
    // A dialog made here goes after its lifetime; the dialog as the timer's
    // context: one deleted earlier ends the timer.
    if (created && dialog)
        QTimer::singleShot(mCreatedDialogLifetimeMs, dialog.data(), &QObject::deleteLater);
    return result;
}
