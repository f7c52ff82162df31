/*
 * Implements the sign-in page. It checks the typed e-mail and password, then runs the check
 * through TypedSignIn while holding the enclosing busy wait. The outcome is mapped to an error
 * code, which is shown inline or, for connection failures, in a message box; success instead emits
 * signInRegisterSuccess and signInRegisterComplete. Inline errors mark fields with a style sheet
 * loaded from resources, and an event filter on both fields removes the marking on the first key
 * press or focus. mEmail and mPassword hold the credentials of an attempt in progress or accepted,
 * and are cleared on cancel and by setPage with clearValues.
 */
#include "SimpleSignInWidget.h"

#include "AuthenticationResources.h"
#include "SignInWeb.h"
#include "TypedSignIn.h"

#include <DirectSharingService.h>
#include <MirrowscapeApplication.h>
#include <QsLog.h>
#include <VBusyWait.h>
#include <VModalResponder.h>
#include <VStringUtils.h>
#include <VUser.h>
#include <VUrlOpener.h>

#include <QEvent>
#include <QPointer>
#include <QUrl>

const QString SimpleSignInWidget::kSimpleSignInPageName = QStringLiteral("SignInPage");

namespace
{
// Decides which errors mark the e-mail field. kErrorNotRecognized appears in both this list and
// marksPassword, so it marks both fields.
bool marksEmail(SimpleSignInWidget::SimpleSignInWidgetError_t error)
{
    switch (error) {
    case SimpleSignInWidget::kErrorEmailInvalid:
    case SimpleSignInWidget::kErrorEmailInUse:
    case SimpleSignInWidget::kErrorEmailEmpty:
    case SimpleSignInWidget::kErrorNotRecognized:
    case SimpleSignInWidget::kErrorNotLinked:
        return true;
    default:
        return false;
    }
}

bool marksPassword(SimpleSignInWidget::SimpleSignInWidgetError_t error)
{
    return error == SimpleSignInWidget::kErrorPasswordTooShort || error == SimpleSignInWidget::kErrorPasswordEmpty
        || error == SimpleSignInWidget::kErrorNotRecognized;
}
} // namespace

SimpleSignInWidget::SimpleSignInWidget(QWidget* parent) : QWidget(parent)
{
    AuthenticationResources::init();
    QLOG_TRACE() << "SimpleSignInWidget::SimpleSignInWidget() called";
    setupUi(this);
    mSignInRegisterStackedWidget->setCurrentWidget(mSignInPage);

    // Both style sheets are read once here. showError applies the invalid one and clearError
    // restores the normal one.
    mInvalidFieldStyle = VStringUtils::readStringFromFile(QLatin1String(AuthenticationResources::kInvalidFieldStyle));
    mNormalFieldStyle = VStringUtils::readStringFromFile(QLatin1String(AuthenticationResources::kNormalFieldStyle));

    // The spinner runs while the service checks the credentials. Every path that ends an attempt
    // stops it.
    mSignInSpinnerWidget->init(QStringLiteral(":/Images/spinner_14.gif"), QSize(14, 14));
    mSignInErrorLabel->hide();

    SignInWeb::initEmailValidator(mEmailValidator);

    // The filter lets a key press or focus in either field clear a shown error. See eventFilter.
    mSignInEmailEdit->installEventFilter(this);
    mSignInPasswordEdit->installEventFilter(this);

    setPage(kSimpleSignInPageName, true);

    connect(mTravlenSignInButton, &QPushButton::clicked, this, &SimpleSignInWidget::handleSignIn);
    connect(mForgotPasswordLabel, &QLabel::linkActivated, this, &SimpleSignInWidget::handleLinkClicked);
    connect(mGotoRegisterLabel, &QLabel::linkActivated, this, &SimpleSignInWidget::handleLinkClicked);
    // The signal fires only when the stack actually switches widgets. The setCurrentWidget calls
    // for the page that is already current do not reach currentWidgetIndexChanged.
    connect(mSignInRegisterStackedWidget, &QStackedWidget::currentChanged, this,
            &SimpleSignInWidget::currentWidgetIndexChanged);
}

void SimpleSignInWidget::setPage(const QString& pageName, bool clearValues)
{
    // The spinner stops for any page name. A name other than the sign-in page changes nothing
    // else.
    mSignInSpinnerWidget->stop();
    if (pageName != kSimpleSignInPageName)
        return;
    mSignInRegisterStackedWidget->setCurrentWidget(mSignInPage);
    // The password field empties on every call, even with clearValues false. The e-mail field
    // keeps its text.
    mSignInPasswordEdit->clear();
    if (clearValues) {
        // A new opening starts clean: no message or marked field of the
        // attempt before.
        if (mErrorShown)
            clearError();
        mSignInErrorLabel->hide();
        mTravlenSignInButton->setEnabled(true);
        mEmail.clear();
        mPassword.clear();
        mUserId.clear();
        mUsername.clear();
    }
}

void SimpleSignInWidget::setService(const QString& name)
{
    mService = name;
    // Only the YouTube service changes the instruction text. For any other service the label keeps
    // its current text.
    if (name == DirectSharingService::kYouTubeUploadService)
        mSigninInstructionsLabel->setText(tr("Sign in with your Google account email and password:"));
}

void SimpleSignInWidget::currentWidgetIndexChanged(int index)
{
    // Reacts only when the stack switches to the sign-in page. Arriving there empties both fields
    // and announces the page to the dialog.
    if (mSignInRegisterStackedWidget->widget(index) != mSignInPage)
        return;
    mSignInEmailEdit->clear();
    mSignInPasswordEdit->clear();
    emit pageChanged(kSimpleSignInPageName);
}

void SimpleSignInWidget::handleLinkClicked(QString link)
{
    // Links do nothing for any service other than YouTube.
    if (mService != DirectSharingService::kYouTubeUploadService)
        return;
    YouTubeSharingService* service = DirectSharingService::getYouTubeService(nullptr);
    QString address;
    if (link == QLatin1String("#goToRegister"))
        address = service->registerUserLink();
    else if (link == QLatin1String("#forgotPassword"))
        address = service->forgotPasswordLink();
    // An unknown link, or a service that returns an empty address, leaves address empty and
    // nothing opens.
    if (!address.isEmpty())
        VUrlOpener::open(QUrl(address), this);
}

// The user name checks belong to the own service's sign-up; this widget
// always passes false and has no name to check.
bool SimpleSignInWidget::userInfoIsValid(SimpleSignInWidgetError_t& error, bool, const QString& email,
                                         const QString& password, const QString&)
{
    const SignInWeb::InputError_t broken = SignInWeb::checkInput(mEmailValidator, false, email, password, QString());
    // The cast keeps the numeric value, so each SignInWeb::InputError_t value must equal the value
    // of the same error in this widget's enumeration.
    error = broken == SignInWeb::kInputValid ? kErrorNone : SimpleSignInWidgetError_t(broken);
    return error == kErrorNone;
}

void SimpleSignInWidget::handleSignIn()
{
    // The dialog is busy until the service has answered; the user's cancel
    // aborts the check and ends the dialog with nothing signed in or kept.
    VBusyWait* wait = VBusyWait::of(this);
    // While the scope is alive the dialog's action widgets are busy. If it cannot start, for
    // example because a check is already running, the click is ignored.
    VBusyWait::Scope busy(wait);
    if (!busy.started())
        return;
    // Hiding the label also removes the stored-password notice, so the notice lasts until the next
    // attempt.
    mSignInErrorLabel->hide();
    mSignInSpinnerWidget->start();

    const QString email = mSignInEmailEdit->text();
    const QString password = mSignInPasswordEdit->text();
    SimpleSignInWidgetError_t error = kErrorNone;
    // Events run while the service answers: the widget may go meanwhile.
    QPointer<SimpleSignInWidget> self(this);
    if (userInfoIsValid(error, false, email, password, QString())) {
        // The button stays disabled while the service answers. Every outcome except a widget
        // destroyed during the check enables it again.
        mTravlenSignInButton->setEnabled(false);
        mEmail = email;
        mPassword = password;
        // The account takes the typed credentials only once the service has
        // accepted them; the user's cancel aborts the check.
        TypedSignIn typed(mService, mUserId, mUsername, mEmail, mPassword);
        // Without an application object the account is null. run then returns 4 without trying,
        // and the default branch below picks the error from the recorded verdict.
        const int signedIn = typed.run(mirrowscapeApp ? mirrowscapeApp->user() : nullptr, wait);
        // A cancel reported by either TypedSignIn or the busy scope counts. The result code is
        // then ignored.
        const bool cancelled = typed.cancelled() || busy.cancelled();
        // The widget may have been destroyed while events ran during the check. No member may be
        // touched after that.
        if (!self)
            return;
        if (cancelled) {
            // A cancelled attempt keeps neither credential and shows no error. The page is ready
            // for another try.
            mEmail.clear();
            mPassword.clear();
            mSignInSpinnerWidget->stop();
            mTravlenSignInButton->setEnabled(true);
            return;
        }
        switch (signedIn) {
        case 0:
            // mResult becomes 0 only here. Credentials the account could not keep still count as a
            // sign-in, and the box only tells the user.
            mResult = 0;
            if (!typed.saved()) {
                SignInWeb::showNotSavedBox(this, "SimpleSignInWidget");
                if (!self)
                    return;
            }
            break;
        case 2:
            error = SignInVerdict::proxyRefused() ? kErrorProxyRefused : kErrorNoConnection;
            break;
        case 3:
            // kErrorNoMessage is a failure that shows nothing. The check further down returns for
            // it without showing anything.
            error = kErrorNoMessage;
            break;
        case 5:
            error = kErrorNotLinked;
            break;
        default:
            // Without the service's verdict the attempt recorded a failure
            // of the service, or that there is no connection.
            error = SignInVerdict::proxyRefused()        ? kErrorProxyRefused
                    : SignInVerdict::serviceFailed()     ? kErrorServiceFailed
                    : VApplication::internetMissing() ? kErrorNoConnection
                                                      : kErrorNotRecognized;
            break;
        }
        mTravlenSignInButton->setEnabled(true);
        if (mResult == 0 && error == kErrorNone) {
            emit signInRegisterSuccess();
            // A slot of the first signal may delete this widget. It is checked again before the
            // second signal.
            if (!self)
                return;
            emit signInRegisterComplete();
            return;
        }
    }
    // Input errors from userInfoIsValid reach this point as well and are shown inline like service
    // errors.
    if (error == kErrorNone || error == kErrorNoMessage)
        return;
    // Errors that SignInWeb counts as a missing connection go to a message box. All other errors
    // show inline.
    if (!SignInWeb::reportsMissingConnection(error)) {
        showError(error);
        mSignInSpinnerWidget->stop();
        return;
    }
    SignInWeb::showConnectionErrorBox(this, "SimpleSignInWidget", serviceName());
    // The widget may be gone once the box has closed, so the spinner is stopped only if it
    // survived.
    if (self)
        mSignInSpinnerWidget->stop();
}

QString SimpleSignInWidget::serviceName() const
{
    if (mService == DirectSharingService::kYouTubeUploadService)
        return QStringLiteral("YouTube");
    if (mService == DirectSharingService::kVimeoUploadService)
        return QStringLiteral("Vimeo");
    // Services other than the two named ones get a translated generic name.
    return tr("The video service");
}

QString SimpleSignInWidget::errorText(SimpleSignInWidgetError_t error) const
{
    const bool youTube = mService == DirectSharingService::kYouTubeUploadService;
    const bool vimeo = mService == DirectSharingService::kVimeoUploadService;
    switch (error) {
    case kErrorNotRecognized:
        if (youTube)
            return tr("The email and password were not recognized by YouTube.");
        if (vimeo)
            return tr("The email and password were not recognized by Viemeo.");
        return tr("The email and password were not recognized by the video service.");
    case kErrorNoConnection:
        if (youTube)
            return tr("Unable to connect to YouTube");
        if (vimeo)
            return tr("Unable to connect to Vimeo");
        return tr("Unable to connect to the video service");
    case kErrorProxyRefused:
        // The text for a proxy refusal comes from SignInVerdict, whatever the service.
        return SignInVerdict::proxyRefusedText();
    case kErrorServiceFailed:
        return SignInWeb::serviceFailedText(serviceName(), "SimpleSignInWidget");
    case kErrorNotLinked:
        if (youTube)
            return tr("The YouTube account is not linked to a Google account or needs a channel.");
        return tr("The email and password are valid, but not linked to a video service.");
    default:
        // The remaining codes (input errors, and kErrorNone or kErrorNoMessage) take SignInWeb's
        // text. An empty text there makes showError show nothing.
        return SignInWeb::inputErrorText(error, false, "SimpleSignInWidget");
    }
}

void SimpleSignInWidget::showStoredPasswordRefused()
{
    QString text;
    if (mService == DirectSharingService::kYouTubeUploadService)
        text = tr("The stored password was refused by YouTube. Please sign in again.");
    else if (mService == DirectSharingService::kVimeoUploadService)
        text = tr("The stored password was refused by Vimeo. Please sign in again.");
    else
        text = tr("The stored password was refused by the video service. Please sign in again.");
    // Not an error of what the user typed: the fields are not marked, and
    // moving into them leaves the text in place.
    mSignInErrorLabel->setText(text);
    // mErrorShown stays false, so the event filter leaves this text in place.
    mSignInErrorLabel->show();
}

void SimpleSignInWidget::focusEmail()
{
    mSignInEmailEdit->setFocus(Qt::OtherFocusReason);
}

void SimpleSignInWidget::showError(SimpleSignInWidgetError_t error)
{
    const QString text = errorText(error);
    // With no text, or when the sign-in page is not current, nothing is shown and mErrorShown
    // keeps its value.
    if (text.isEmpty() || mSignInRegisterStackedWidget->currentWidget() != mSignInPage)
        return;
    // For example, kErrorPasswordEmpty marks only the password field, kErrorNotRecognized marks
    // both, and kErrorNoConnection marks neither.
    QList<QLineEdit*> marked;
    if (marksEmail(error))
        marked << mSignInEmailEdit;
    if (marksPassword(error))
        marked << mSignInPasswordEdit;
    // The flag is set before the error is shown, so the next key press or focus in a field clears
    // it.
    mErrorShown = true;
    SignInWeb::showInlineError(mSignInErrorLabel, mSignInSpinnerWidget, text, marked, mInvalidFieldStyle);
}

void SimpleSignInWidget::clearError()
{
    mErrorShown = false;
    mSignInSpinnerWidget->stop();
    mSignInErrorLabel->hide();
    // Both fields get the normal style, whichever of them was marked.
    mSignInEmailEdit->setStyleSheet(mNormalFieldStyle);
    mSignInPasswordEdit->setStyleSheet(mNormalFieldStyle);
}

bool SimpleSignInWidget::eventFilter(QObject* watched, QEvent* event)
{
    // Only the two line edits, and only key presses and focus-ins, clear the error. The event
    // still goes on to the base filter, so typing is not swallowed.
    if (mErrorShown && (watched == mSignInEmailEdit || watched == mSignInPasswordEdit)
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::FocusIn))
        clearError();
    return QWidget::eventFilter(watched, event);
}

void SimpleSignInWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}
