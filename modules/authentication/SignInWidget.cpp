/*
 * Runs the sign-in, registration and thank-you pages held in one stacked widget, and turns button
 * clicks into checked input, web requests and an account update. The sign-in handler looks the
 * user's id up by e-mail and then runs a TypedSignIn with the typed credentials. The register
 * handler posts a new account and stores the credentials on the application's account itself. The
 * Facebook handlers go through showFacebookDialog instead. Results land in the m* members before
 * the success signals fire, because requests, dialogs and message boxes all run events and a
 * QPointer to this widget is checked after each of them. Errors are shown through showError, which
 * outlines fields with the invalid style, and eventFilter clears them on the next key press or
 * focus.
 */
#include "SignInWidget.h"

#include "AuthenticationResources.h"
#include "ForgotPasswordDialog.h"
#include "SignInWeb.h"
#include "TypedSignIn.h"

#include <MirrowscapeApplication.h>
#include <OAuthFacebookSigninDialog.h>
#include <QsLog.h>
#include <SignInVerdict.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VBusyWait.h>
#include <VModalResponder.h>
#include <VSharingService.h>
#include <VStringUtils.h>
#include <VUser.h>

#include <QEvent>
#include <QPointer>

#include <memory>

const QString SignInWidget::kSignInPageName = QStringLiteral("SignInPage");
const QString SignInWidget::kRegisterPageName = QStringLiteral("RegisterPage");
const QString SignInWidget::kThankYouPageName = QStringLiteral("ThankYouPage");

namespace
{
// Name handed to VUser::sharingService to pick the account's record of this service.
const char kFacebookServiceName[] = "Facebook";

// kErrorNotRecognized is in both this list and marksPassword, so a refused sign-in outlines both
// the e-mail and the password field.
bool marksEmail(SignInWidget::SignInWidgetError_t error)
{
    return error == SignInWidget::kErrorEmailInvalid || error == SignInWidget::kErrorEmailInUse
        || error == SignInWidget::kErrorEmailEmpty || error == SignInWidget::kErrorNotRecognized;
}

// showError applies these only on the register page, the one page with a user-name field.
bool marksUsername(SignInWidget::SignInWidgetError_t error)
{
    return error == SignInWidget::kErrorUsernameInUse || error == SignInWidget::kErrorUsernameInvalid
        || error == SignInWidget::kErrorUsernameEmpty;
}

bool marksPassword(SignInWidget::SignInWidgetError_t error)
{
    return error == SignInWidget::kErrorPasswordTooShort || error == SignInWidget::kErrorPasswordEmpty
        || error == SignInWidget::kErrorNotRecognized;
}

// Null without an application object; the register handler then skips the account update and
// showFacebookDialog reports failure.
VUser* applicationUser()
{
    return mirrowscapeApp ? mirrowscapeApp->user() : nullptr;
}
} // namespace

SignInWidget::SignInWidget(QWidget* parent) : QWidget(parent)
{
    // Runs before the style files named by AuthenticationResources are read below.
    AuthenticationResources::init();
    QLOG_TRACE() << "SignInWidget::SignInWidget() called";
    setupUi(this);
    mSignInRegisterStackedWidget->setCurrentWidget(mSignInPage);
    mRegisterThankYouLabel->setText(tr("You can now share your videos on \n%1 and other social networks.\n\n"
                                       "We'll send you an email confirmation shortly.")
                                        .arg(SignInWeb::capitalisedSiteDomain()));

    // Read once. showError applies the invalid style to the fields it marks, and clearError puts
    // the normal style back on all five fields.
    mInvalidFieldStyle = VStringUtils::readStringFromFile(QLatin1String(AuthenticationResources::kInvalidFieldStyle));
    mNormalFieldStyle = VStringUtils::readStringFromFile(QLatin1String(AuthenticationResources::kNormalFieldStyle));

    mSignInSpinnerWidget->init(QStringLiteral(":/Images/spinner_14.gif"), QSize(14, 14));
    mRegisterSpinnerWidget->init(QStringLiteral(":/Images/spinner_14.gif"), QSize(14, 14));
    mSignInErrorLabel->hide();
    mRegisterErrorLabel->hide();

    // Filled once and reused by every userInfoIsValid check.
    SignInWeb::initEmailValidator(mEmailValidator);

    // Lets eventFilter clear a shown error when the user types in, or moves into, any of these
    // fields.
    for (QLineEdit* edit : {mSignInEmailEdit, mSignInPasswordEdit, mRegisterEmailEdit, mRegisterUsernameEdit,
                            mRegisterPasswordEdit})
        edit->installEventFilter(this);

    // Neither this call nor the one above emits pageChanged: currentChanged is connected only
    // further down, and the stack already shows the sign-in page.
    setPage(kSignInPageName, true);

    connect(mTravlenSignInButton, &QPushButton::clicked, this, &SignInWidget::handleTravlenSignIn);
    connect(mTravlenRegisterButton, &QPushButton::clicked, this, &SignInWidget::handleTravlenRegister);
    connect(mFacebookSignInButton, &QPushButton::clicked, this, &SignInWidget::handleFacebookSignIn);
    connect(mFacebookRegisterButton, &QPushButton::clicked, this, &SignInWidget::handleFacebookRegister);
    for (QLabel* link : {mGotoSignInLabel, mGotoRegisterLabel, mForgotPasswordLabel})
        connect(link, &QLabel::linkActivated, this, &SignInWidget::handleLinkClicked);
    connect(mSignInRegisterStackedWidget, &QStackedWidget::currentChanged, this,
            &SignInWidget::currentWidgetIndexChanged);

    // An absent EnableFacebookSignin setting counts as true; the one flag shows or hides the
    // Facebook frames on both pages.
    const bool facebook = VStringUtils::parseBoolean(
        VAppSettings::applicationValue(QStringLiteral("EnableFacebookSignin"), true).toString(), false);
    mFacebookSignInFrame->setVisible(facebook);
    mFacebookRegisterFrame->setVisible(facebook);
}

// --- pages ---

void SignInWidget::setPage(const QString& pageName, bool clearValues)
{
    // Both spinners stop on every call, so a page switch never leaves one turning.
    mSignInSpinnerWidget->stop();
    mRegisterSpinnerWidget->stop();
    // Returns before any clearing, even with clearValues, so email(), userId() and the rest stay
    // readable after a registration ends here.
    if (pageName == kThankYouPageName) {
        mSignInRegisterStackedWidget->setCurrentWidget(mThankYouPage);
        return;
    }
    if (pageName == kSignInPageName) {
        mSignInRegisterStackedWidget->setCurrentWidget(mSignInPage);
        // Only the password goes here; currentWidgetIndexChanged empties the other fields, but
        // only when the page really changes. Asking for the page already shown therefore keeps the
        // typed e-mail and drops the password.
        mSignInPasswordEdit->clear();
    } else if (pageName == kRegisterPageName) {
        mSignInRegisterStackedWidget->setCurrentWidget(mRegisterPage);
        mRegisterPasswordEdit->clear();
    } else {
        return;
    }
    // The labels are hidden even without mErrorShown, because showStoredPasswordRefused shows a
    // label without setting it. mResult is not reset.
    if (clearValues) {
        // A new opening starts clean: no message or marked field of the
        // attempt before.
        if (mErrorShown)
            clearError();
        mSignInErrorLabel->hide();
        mRegisterErrorLabel->hide();
        mEmail.clear();
        mPassword.clear();
        mUserId.clear();
        mUsername.clear();
    }
}

// Runs only on a real switch: every field of the page entered is emptied before pageChanged
// carries its name. The thank-you page has no fields.
void SignInWidget::currentWidgetIndexChanged(int index)
{
    QWidget* page = mSignInRegisterStackedWidget->widget(index);
    if (page == mRegisterPage) {
        mRegisterEmailEdit->clear();
        mRegisterUsernameEdit->clear();
        mRegisterPasswordEdit->clear();
        emit pageChanged(kRegisterPageName);
    } else if (page == mSignInPage) {
        mSignInEmailEdit->clear();
        mSignInPasswordEdit->clear();
        emit pageChanged(kSignInPageName);
    } else if (page == mThankYouPage) {
        emit pageChanged(kThankYouPageName);
    }
}

// The labels' link targets; page switches through them keep the account values (clearValues
// false), and an unknown link does nothing.
void SignInWidget::handleLinkClicked(QString link)
{
    if (link == QLatin1String("#goToSignIn"))
        setPage(kSignInPageName, false);
    else if (link == QLatin1String("#goToRegister"))
        setPage(kRegisterPageName, false);
    else if (link == QLatin1String("#forgotPassword"))
        showForgotPasswordDialog();
}

void SignInWidget::showForgotPasswordDialog()
{
    // Its answer changes nothing here.
    QPointer<ForgotPasswordDialog> dialog(new ForgotPasswordDialog(this));
    // The dialog is a child of this widget, so if this widget is destroyed during exec the child
    // goes with it. The QPointer is then null and the delete below does nothing.
    VModalResponder::exec(*dialog);
    delete dialog.data();
}

// --- input ---

bool SignInWidget::userInfoIsValid(SignInWidgetError_t& error, bool checkUsername, const QString& email,
                                   const QString& password, const QString& username)
{
    const SignInWeb::InputError_t broken =
        SignInWeb::checkInput(mEmailValidator, checkUsername, email, password, username);
    // The cast keeps the number, so SignInWeb's input error codes must follow the numbering of
    // SignInWidgetError_t; for example an input error of 6 becomes kErrorPasswordTooShort.
    error = broken == SignInWeb::kInputValid ? kErrorNone : SignInWidgetError_t(broken);
    return error == kErrorNone;
}

// --- the web requests ---

void SignInWidget::noteConnection(SignInVerdict::Verdict_t verdict, int httpStatus, bool cancelled,
                                  bool proxyRefused, bool certificateRefused)
{
    // The user's cancel says nothing about the connection.
    if (!cancelled)
        SignInVerdict::record(verdict, httpStatus, proxyRefused, certificateRefused);
}

// The order decides: a recorded proxy refusal wins over a service failure, and only with neither
// is the answer kErrorNoConnection. The result is never kErrorNone.
SignInWidget::SignInWidgetError_t SignInWidget::noVerdictError()
{
    if (SignInVerdict::proxyRefused())
        return kErrorProxyRefused;
    return SignInVerdict::serviceFailed() ? kErrorServiceFailed : kErrorNoConnection;
}

SignInVerdict::Verdict_t SignInWidget::getIdFromEmail(const QString& email, bool* cancelled)
{
    // Cleared first so that a failed look-up cannot leave an earlier user's id for the TypedSignIn
    // that follows.
    mUserId.clear();
    QPointer<SignInWidget> self(this);
    const SignInWeb::UserLookup lookup = SignInWeb::lookUpUser(email, VBusyWait::of(this));
    // Static, so the connection state is recorded even if the widget went during the look-up; the
    // check below only guards the members.
    noteConnection(lookup.verdict, lookup.httpStatus, lookup.cancelled, lookup.proxyRefused,
                   lookup.certificateRefused);
    *cancelled = lookup.cancelled;
    if (!self)
        return SignInVerdict::NoVerdict;
    if (lookup.found()) {
        mUserId = lookup.id;
        mUsername = lookup.displayName;
    }
    return lookup.verdict;
}

SignInVerdict::Verdict_t SignInWidget::registerNewUser(const QString& email, const QString& displayName,
                                                       const QString& password, bool* cancelled)
{
    // An unset RegisterUserUrl gives an empty URL.
    const QString url = VAppSettings::applicationValue(QStringLiteral("RegisterUserUrl"), QString()).toString();
    SignInWeb::Request request;
    request.setBusyWait(VBusyWait::of(this));
    request.addField(QStringLiteral("user[email]"), email);
    request.addField(QStringLiteral("user[display_name]"), displayName);
    request.addField(QStringLiteral("user[password]"), password);
    QPointer<SignInWidget> self(this);
    // Waits in its own event loop; self guards the member write after it.
    request.post(url);
    *cancelled = request.cancelled();
    // The verdict from the HTTP status alone, downgraded below when the body is not a user record
    // with an id.
    SignInVerdict::Verdict_t verdict = request.statusVerdict();
    QString id;
    if (verdict == SignInVerdict::Accepted) {
        // Only the service's user record with the new id says that the
        // account was made; a page of someone else (a captive portal's)
        // says nothing.
        QVariant json;
        QString ignoredName;
        if (!request.readJson(&json) || !SignInWeb::readUserRecord(json, &id, &ignoredName) || id.isEmpty())
            verdict = SignInVerdict::NoVerdict;
    }
    // Gets the verdict after any downgrade, so a 2xx page that carries no user record is recorded
    // as NoVerdict.
    noteConnection(verdict, request.httpStatus(), *cancelled, request.proxyRefused(), request.certificateRefused());
    if (verdict != SignInVerdict::Accepted)
        QLOG_INFO() << "SignInWidget::registerNewUser(): no account made, HTTP status" << request.httpStatus()
                    << (verdict == SignInVerdict::NoVerdict ? "(no answer of the service)" : "");
    else if (self)
        mUserId = id;
    return verdict;
}

// --- signing in and up ---

void SignInWidget::handleTravlenSignIn()
{
    // The dialog is busy until the sign-in is settled; the user's cancel
    // ends it without an account signed in.
    VBusyWait::Scope busy(VBusyWait::of(this));
    // When the busy scope does not start, the click does nothing at all: no spinner and no
    // request.
    if (!busy.started())
        return;
    mSignInErrorLabel->hide();
    mSignInSpinnerWidget->start();

    const QString email = mSignInEmailEdit->text();
    const QString password = mSignInPasswordEdit->text();
    SignInWidgetError_t error = kErrorNone;
    // Events run while the requests wait: the widget may go meanwhile.
    QPointer<SignInWidget> self(this);
    // The sign-in page has no user name, so none is checked.
    if (userInfoIsValid(error, false, email, password, QString())) {
        // Re-enabled on each path that goes on after the requests, but not when the widget is
        // gone.
        mTravlenSignInButton->setEnabled(false);
        bool cancelled = false;
        const SignInVerdict::Verdict_t found = getIdFromEmail(email, &cancelled);
        if (!self)
            return;
        // Either the look-up's own cancel or the dialog's ends the attempt: no error text and no
        // signals.
        if (cancelled || busy.cancelled()) {
            mSignInSpinnerWidget->stop();
            mTravlenSignInButton->setEnabled(true);
            return;
        }
        if (found == SignInVerdict::NoVerdict) {
            error = noVerdictError();
        } else if (found == SignInVerdict::Refused) {
            error = kErrorNotRecognized;
        } else {
            // The account takes the typed credentials only once the service
            // has accepted them.
            TypedSignIn attempt(QString(), mUserId, mUsername, email, password);
            const int signedIn = attempt.run(applicationUser(), VBusyWait::of(this));
            if (!self)
                return;
            if (attempt.cancelled() || busy.cancelled()) {
                mSignInSpinnerWidget->stop();
                mTravlenSignInButton->setEnabled(true);
                return;
            }
            // Only a return of 0 is a sign-in; the values are kept, and mResult becomes 0 for the
            // check below.
            if (signedIn == 0) {
                mEmail = email;
                mPassword = password;
                mResult = 0;
                // The sign-in still counts when the account could not be saved; the box runs
                // events, hence the check after it.
                if (!attempt.saved()) {
                    SignInWeb::showNotSavedBox(this, "SignInWidget");
                    if (!self)
                        return;
                }
            } else {
                // Without the service's verdict the attempt recorded the
                // proxy's refusal, a failure of the service, or that there
                // is no connection.
                error = SignInVerdict::proxyRefused()        ? kErrorProxyRefused
                        : SignInVerdict::serviceFailed()     ? kErrorServiceFailed
                        : VApplication::internetMissing() ? kErrorNoConnection
                                                          : kErrorNotRecognized;
            }
        }
        mTravlenSignInButton->setEnabled(true);
        // Error stays kErrorNone only on the path where signedIn was 0, so this is the success
        // branch.
        if (mResult == 0 && error == kErrorNone) {
            // A handler of this signal may destroy the widget, hence the check before
            // signInRegisterComplete.
            emit signInRegisterSuccess();
            if (!self)
                return;
            emit signInRegisterComplete();
            return;
        }
    }
    // Invalid input skips the requests and arrives here with the validation error.
    if (error != kErrorNone)
        reportError(error, mSignInSpinnerWidget);
}

// Follows the same steps as handleTravlenSignIn, but a success ends on the thank-you page instead
// of emitting signInRegisterComplete.
void SignInWidget::handleTravlenRegister()
{
    VBusyWait::Scope busy(VBusyWait::of(this));
    if (!busy.started())
        return;
    mRegisterErrorLabel->hide();
    mRegisterSpinnerWidget->start();

    const QString email = mRegisterEmailEdit->text();
    const QString password = mRegisterPasswordEdit->text();
    const QString username = mRegisterUsernameEdit->text();
    SignInWidgetError_t error = kErrorNone;
    QPointer<SignInWidget> self(this);
    if (userInfoIsValid(error, true, email, password, username)) {
        mTravlenRegisterButton->setEnabled(false);
        bool cancelled = false;
        const SignInVerdict::Verdict_t made = registerNewUser(email, username, password, &cancelled);
        if (!self)
            return;
        // Re-enabled before the cancel check, so the button is usable again on every path after
        // the request.
        mTravlenRegisterButton->setEnabled(true);
        if (cancelled || busy.cancelled()) {
            mRegisterSpinnerWidget->stop();
            return;
        }
        if (made == SignInVerdict::NoVerdict) {
            error = noVerdictError();
        } else if (made == SignInVerdict::Refused) {
            // On the register page errorText words this as the e-mail or user name already being
            // in use.
            error = kErrorNotRecognized;
        } else {
            mEmail = email;
            mPassword = password;
            mUsername = username;
            mResult = 0;
            // mUserId was set by registerNewUser on acceptance; without an application account the
            // credentials are only kept in the members.
            if (VUser* user = applicationUser()) {
                user->setCredentials(mUserId, mUsername, mEmail, mPassword, QString());
                if (!user->savePreferences()) {
                    SignInWeb::showNotSavedBox(this, "SignInWidget");
                    if (!self)
                        return;
                }
            }
            emit signInRegisterSuccess();
            if (!self)
                return;
            // clearValues false, and the thank-you page returns early in setPage anyway, so the
            // new account's values stay readable.
            setPage(kThankYouPageName, false);
            return;
        }
    }
    if (error != kErrorNone)
        reportError(error, mRegisterSpinnerWidget);
}

void SignInWidget::reportError(SignInWidgetError_t error, VSpinnerWidget* spinner)
{
    // SignInWeb decides which errors need the connection box instead of inline text.
    if (!SignInWeb::reportsMissingConnection(error)) {
        showError(error);
        spinner->stop();
        return;
    }
    QPointer<SignInWidget> self(this);
    SignInWeb::showConnectionErrorBox(this, "SignInWidget", SignInWeb::capitalisedSiteDomain());
    // The box is modal and runs events, so the spinner is touched only if the widget survived it.
    if (self)
        spinner->stop();
}

// --- Facebook ---

bool SignInWidget::showFacebookDialog(bool registerAccount)
{
    // The Facebook handlers set 1 afterwards on failure.
    mResult = 0;
    const QString key = QLatin1String(registerAccount ? "FacebookRegisterUrl" : "FacebookSigninUrl");
    const QString url = VAppSettings::applicationValue(key, QString()).toString();
    VUser* user = applicationUser();
    if (!user)
        return false;
    // The URL goes into the account's own record first, so the copy below carries it too.
    VSharingService& record = user->sharingService(QLatin1String(kFacebookServiceName), true);
    record.setAuthUrl(url);
    // The dialog keeps its own copy; the account may reload its records
    // while the dialog runs.
    VSharingService service = record;

    QPointer<SignInWidget> self(this);
    // Without a parent, destroying this widget does not destroy the dialog; the QPointer still
    // guards each use after display, which runs events.
    QPointer<OAuthFacebookSigninDialog> dialog(new OAuthFacebookSigninDialog(nullptr));
    const bool shown = dialog->display(&service) == QDialog::Accepted;
    // Only an account from the service's answer is a sign-in: the dialog
    // also ends on pages of the site that bring none.
    const bool accepted = shown && dialog && dialog->accountLoaded();
    // Only asked for an accepted account; the box below tells the user when saving failed.
    const bool saved = accepted && dialog->accountSaved();
    delete dialog.data();
    if (!self)
        return false;
    if (shown && !accepted)
        QLOG_WARN() << "SignInWidget::showFacebookDialog(): the service's answer brought no account.";
    if (accepted && !saved) {
        SignInWeb::showNotSavedBox(this, "SignInWidget");
        if (!self)
            return false;
    }
    // The values are read back from the application's account, not from the dialog.
    if (accepted) {
        mEmail = user->email(QString());
        mPassword = user->password(QString());
        mUserId = user->id();
        mUsername = user->username(QString());
        // Turns it on in the account's record of the service too.
        user->setAutoSharingEnabled(service.name(), true);
    }
    return accepted;
}

// A failure shows no error text; it only sets mResult to 1 when the widget still exists.
void SignInWidget::handleFacebookSignIn()
{
    QPointer<SignInWidget> self(this);
    if (!showFacebookDialog(false)) {
        if (self)
            mResult = 1;
        return;
    }
    mResult = 0;
    emit signInRegisterSuccess();
    if (!self)
        return;
    emit signInRegisterComplete();
}

// Ends on the thank-you page rather than emitting signInRegisterComplete.
void SignInWidget::handleFacebookRegister()
{
    QPointer<SignInWidget> self(this);
    if (!showFacebookDialog(true)) {
        if (self)
            mResult = 1;
        return;
    }
    mResult = 0;
    emit signInRegisterSuccess();
    if (self)
        setPage(kThankYouPageName, false);
}

// --- errors ---

QString SignInWidget::errorText(SignInWidgetError_t error) const
{
    // The same code can read differently per page: kErrorNotRecognized on the register page speaks
    // of the e-mail or user name in use, and on the sign-in page of credentials not recognized.
    const bool registerPage = mSignInRegisterStackedWidget->currentWidget() == mRegisterPage;
    switch (error) {
    case kErrorNotRecognized:
        return registerPage ? tr("The email or user name were already in use by %1.").arg(SignInWeb::siteDomain())
                            : tr("The email and password were not recognized by %1.").arg(SignInWeb::siteDomain());
    case kErrorNoConnection:
        return tr("Unable to connect to %1").arg(SignInWeb::siteDomain());
    case kErrorServiceFailed:
        return SignInWeb::serviceFailedText(SignInWeb::capitalisedSiteDomain(), "SignInWidget");
    case kErrorProxyRefused:
        return SignInVerdict::proxyRefusedText();
    default:
        // Input errors and any other code go to SignInWeb with the page kind.
        return SignInWeb::inputErrorText(error, registerPage, "SignInWidget");
    }
}

void SignInWidget::showStoredPasswordRefused()
{
    QWidget* page = mSignInRegisterStackedWidget->currentWidget();
    // The thank-you page has no error label, so nothing shows there.
    QLabel* label = page == mRegisterPage ? mRegisterErrorLabel : (page == mSignInPage ? mSignInErrorLabel : nullptr);
    if (!label)
        return;
    // Not an error of what the user typed: the fields are not marked, and
    // moving into them leaves the text in place.
    label->setText(tr("The stored password was refused by %1. Please sign in again.").arg(SignInWeb::siteDomain()));
    label->show();
}

void SignInWidget::focusEmail()
{
    QWidget* page = mSignInRegisterStackedWidget->currentWidget();
    if (page == mRegisterPage)
        mRegisterEmailEdit->setFocus(Qt::OtherFocusReason);
    else if (page == mSignInPage)
        mSignInEmailEdit->setFocus(Qt::OtherFocusReason);
}

void SignInWidget::showError(SignInWidgetError_t error)
{
    const QString text = errorText(error);
    // An error without text returns here: no field is marked and mErrorShown stays as it was.
    if (text.isEmpty())
        return;
    QWidget* page = mSignInRegisterStackedWidget->currentWidget();
    const bool registerPage = page == mRegisterPage;
    // Errors on the thank-you page are dropped.
    if (!registerPage && page != mSignInPage)
        return;
    QList<QLineEdit*> marked;
    if (marksEmail(error))
        marked << (registerPage ? mRegisterEmailEdit : mSignInEmailEdit);
    if (marksPassword(error))
        marked << (registerPage ? mRegisterPasswordEdit : mSignInPasswordEdit);
    if (marksUsername(error) && registerPage)
        marked << mRegisterUsernameEdit;
    // Makes the next key press or focus-in in any of the five fields clear the error.
    mErrorShown = true;
    SignInWeb::showInlineError(registerPage ? mRegisterErrorLabel : mSignInErrorLabel,
                               registerPage ? mRegisterSpinnerWidget : mSignInSpinnerWidget, text, marked,
                               mInvalidFieldStyle);
}

void SignInWidget::clearError()
{
    mErrorShown = false;
    mSignInSpinnerWidget->stop();
    mRegisterSpinnerWidget->stop();
    mSignInErrorLabel->hide();
    mRegisterErrorLabel->hide();
    // All five fields are reset, whichever page marked them.
    for (QLineEdit* edit : {mSignInEmailEdit, mSignInPasswordEdit, mRegisterEmailEdit, mRegisterUsernameEdit,
                            mRegisterPasswordEdit})
        edit->setStyleSheet(mNormalFieldStyle);
}

bool SignInWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The event itself is never consumed; the base filter still gets it.
    if (mErrorShown && (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn)
        && (watched == mSignInEmailEdit || watched == mSignInPasswordEdit || watched == mRegisterEmailEdit
            || watched == mRegisterUsernameEdit || watched == mRegisterPasswordEdit))
        clearError();
    return QWidget::eventFilter(watched, event);
}

void SignInWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}
