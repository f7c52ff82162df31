/*
 * Runs the password-reset dialog. handleSendEmailClicked first checks the typed address against
 * the shared e-mail pattern. Then, inside one busy scope, it calls getIdFromEmail and, only when
 * an id was found, resetPassword; on success it switches to the mailed page. Both request methods
 * store the last HTTP status and the proxy and certificate flags in members, and showNotTaken
 * reads these to pick its text, so it must follow the request that was not taken. The busy wait
 * turns both action buttons off while a request waits, and done lets it take the dialog's end
 * first.
 */
#include "ForgotPasswordDialog.h"

#include "AuthenticationResources.h"
#include "SignInWeb.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VBusyWait.h>

#include <QEvent>
#include <QPointer>
#include <QUrl>

ForgotPasswordDialog::ForgotPasswordDialog(QWidget* parent) : QDialog(parent), mBusyWait(new VBusyWait(this))
{
    AuthenticationResources::init();
    SignInWeb::initEmailValidator(mEmailValidator);
    mUi.setupUi(this);
    mUi.mGetPasswordStackedWidget->setCurrentWidget(mUi.mEmailPasswordPage);
    mUi.mTryAgainButton->hide();
    mUi.mForgotPasswordEmailErrorLabel->hide();
    // The filter on the e-mail edit lets a key press there hide a shown error (see eventFilter).
    mUi.mEmailEdit->installEventFilter(this);
    connect(mUi.mSendEmailButton, &QPushButton::clicked, this, &ForgotPasswordDialog::handleSendEmailClicked);
    mBusyWait->addActionWidget(mUi.mSendEmailButton);
    mBusyWait->addActionWidget(mUi.mTryAgainButton);
}

ForgotPasswordDialog::~ForgotPasswordDialog() = default;

// While the busy wait takes the result, the dialog is not closed here; only otherwise does
// QDialog::done end it.
void ForgotPasswordDialog::done(int result)
{
    if (!mBusyWait->takeDone(result))
        QDialog::done(result);
}

void ForgotPasswordDialog::handleSendEmailClicked()
{
    const QString email = mUi.mEmailEdit->text();
    // validate takes its text by non-const reference and may change it, so a copy is checked and
    // the typed text is what gets sent.
    QString candidate = email;
    int position = 0;
    if (mEmailValidator.validate(candidate, position) != QValidator::Acceptable) {
        showError(tr("Please enter a valid email address."));
        return;
    }
    // The scope keeps the dialog busy until the function returns on any path; when it cannot
    // start, nothing is sent.
    VBusyWait::Scope busy(mBusyWait);
    if (!busy.started())
        return;
    // The requests run nested event loops in which the dialog can be deleted; the guarded pointer
    // then turns null and no member is touched afterwards.
    QPointer<ForgotPasswordDialog> self(this);
    const bool found = getIdFromEmail(email);
    // After the user's cancel nothing more is sent or shown.
    if (!self || busy.cancelled())
        return;
    // An address not found is told from the look-up's own flags, and the reset request is never
    // sent.
    if (!found) {
        showNotTaken(mLookupRefused, mLastHttpStatus);
        return;
    }
    // The reset uses the id that getIdFromEmail has just kept.
    const bool reset = resetPassword();
    if (!self || busy.cancelled())
        return;
    if (!reset) {
        showNotTaken(mResetRefused, mLastHttpStatus);
        return;
    }
    // On success the mailed page replaces the form, and Try Again is the only action left shown.
    mUi.mGetPasswordStackedWidget->setCurrentWidget(mUi.mPasswordEmailedPage);
    mUi.mSendEmailButton->hide();
    mUi.mCancelButton->hide();
    mUi.mTryAgainButton->show();
}

bool ForgotPasswordDialog::getIdFromEmail(const QString& email)
{
    // Cleared first, so a look-up that returns early keeps no id of an earlier address.
    mUserId.clear();
    mLookupRefused = false;
    QPointer<ForgotPasswordDialog> self(this);
    const SignInWeb::UserLookup lookup = SignInWeb::lookUpUser(email, mBusyWait);
    if (!self)
        return false;
    mUserId = lookup.id;
    mLookupRefused = lookup.verdict == SignInVerdict::Refused;
    mLastHttpStatus = lookup.httpStatus;
    mLastProxyRefused = lookup.proxyRefused;
    mLastCertificateRefused = lookup.certificateRefused;
    // True only for Accepted, which lookUpUser gives only with a non-empty id read from the
    // service's user record.
    return lookup.found();
}

bool ForgotPasswordDialog::resetPassword()
{
    // The percent-encoded id takes the place of each %1 in the configured URL template; an id "a
    // b" becomes "a%20b".
    const QString url = VAppSettings::applicationValue(QStringLiteral("ResetPasswordUrl"), QString())
                            .toString()
                            .replace(QLatin1String("%1"), QString::fromLatin1(QUrl::toPercentEncoding(mUserId)));
    mResetRefused = false;
    SignInWeb::Request request;
    request.setBusyWait(mBusyWait);
    request.addField(QStringLiteral("is_authorized"), QStringLiteral("yes"));
    request.post(url);
    // Only the service's own answer, a JSON object, says that it took the
    // request; a page of someone else (a captive portal's 200 page), a
    // redirect or a server failure did not reach it.
    SignInVerdict::Verdict_t verdict = request.statusVerdict();
    QVariant json;
    if (verdict == SignInVerdict::Accepted && (!request.readJson(&json) || json.type() != QVariant::Map))
        verdict = SignInVerdict::NoVerdict;
    mResetRefused = verdict == SignInVerdict::Refused;
    mLastHttpStatus = request.httpStatus();
    mLastProxyRefused = request.proxyRefused();
    mLastCertificateRefused = request.certificateRefused();
    if (verdict != SignInVerdict::Accepted)
        QLOG_WARN() << "ForgotPasswordDialog::resetPassword(): the reset request was not taken, HTTP status"
                    << request.httpStatus()
                    << (verdict == SignInVerdict::NoVerdict ? "(no answer of the service)" : "(refused)");
    return verdict == SignInVerdict::Accepted;
}

// Precedence: the refusal first, then the proxy flag, then the certificate flag of the last
// request, then a 5xx status, else the connection text; a refused look-up shows the no-match text
// even when a flag is set.
void ForgotPasswordDialog::showNotTaken(bool refused, int httpStatus)
{
    // The service's refusal is its answer about the address; a failure of
    // its own is told as such; anything else did not reach it.
    if (refused)
        showError(tr("The email address does not match one in our records."));
    else if (mLastProxyRefused)
        showError(SignInVerdict::proxyRefusedText());
    else if (mLastCertificateRefused)
        showError(SignInVerdict::certificateRefusedText(SignInWeb::capitalisedSiteDomain()));
    else if (SignInVerdict::isServiceFailure(httpStatus))
        showError(SignInWeb::serviceFailedText(SignInWeb::capitalisedSiteDomain(), "ForgotPasswordDialog"));
    else
        showError(tr("Unable to connect to %1").arg(SignInWeb::siteDomain()));
}

void ForgotPasswordDialog::showError(const QString& text)
{
    mErrorShown = true;
    mUi.mForgotPasswordEmailErrorLabel->setText(text);
    mUi.mForgotPasswordEmailErrorLabel->show();
}

bool ForgotPasswordDialog::eventFilter(QObject* object, QEvent* event)
{
    // Any key press in the e-mail edit hides the error once; mErrorShown keeps later presses from
    // hiding it again.
    if (event->type() == QEvent::KeyPress && mErrorShown) {
        mErrorShown = false;
        mUi.mForgotPasswordEmailErrorLabel->hide();
    }
    // The base result is returned, so the key still reaches the edit.
    return QObject::eventFilter(object, event);
}
