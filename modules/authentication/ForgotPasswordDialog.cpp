#include "ForgotPasswordDialog.h"

#include "AuthenticationResources.h"
#include "SignInWeb.h"

#include <QsLog.h>
#include <VAppSettings.h>

#include <QEvent>
#include <QPointer>
#include <QUrl>

ForgotPasswordDialog::ForgotPasswordDialog(QWidget* parent) : QDialog(parent)
{
    AuthenticationResources::init();
    SignInWeb::initEmailValidator(mEmailValidator);
    mUi.setupUi(this);
    mUi.mGetPasswordStackedWidget->setCurrentWidget(mUi.mEmailPasswordPage);
    mUi.mTryAgainButton->hide();
    mUi.mForgotPasswordEmailErrorLabel->hide();
    mUi.mEmailEdit->installEventFilter(this);
    connect(mUi.mSendEmailButton, &QPushButton::clicked, this, &ForgotPasswordDialog::handleSendEmailClicked);
}

ForgotPasswordDialog::~ForgotPasswordDialog() = default;

void ForgotPasswordDialog::handleSendEmailClicked()
{
    const QString email = mUi.mEmailEdit->text();
    QString candidate = email;
    int position = 0;
    if (mEmailValidator.validate(candidate, position) != QValidator::Acceptable) {
        showError(tr("Please enter a valid email address."));
        return;
    }
    mUi.mSendEmailButton->setEnabled(false);
    QPointer<ForgotPasswordDialog> self(this);
    const bool found = getIdFromEmail(email);
    if (!self)
        return;
    if (!found) {
        mUi.mSendEmailButton->setEnabled(true);
        if (mLookupAnswered)
            showError(tr("The email address does not match one in our records."));
        else
            showError(tr("Unable to connect to %1").arg(SignInWeb::siteDomain()));
        return;
    }
    const bool reset = resetPassword();
    if (!self)
        return;
    mUi.mSendEmailButton->setEnabled(true);
    if (!reset) {
        showError(tr("Unable to connect to %1").arg(SignInWeb::siteDomain()));
        return;
    }
    mUi.mGetPasswordStackedWidget->setCurrentWidget(mUi.mPasswordEmailedPage);
    mUi.mSendEmailButton->hide();
    mUi.mCancelButton->hide();
    mUi.mTryAgainButton->show();
}

bool ForgotPasswordDialog::getIdFromEmail(const QString& email)
{
    mUserId.clear();
    mLookupAnswered = false;
    QPointer<ForgotPasswordDialog> self(this);
    const SignInWeb::UserLookup lookup = SignInWeb::lookUpUser(email);
    if (!self)
        return false;
    mUserId = lookup.id;
    mLookupAnswered = lookup.answered;
    return lookup.succeeded() && !mUserId.isEmpty();
}

bool ForgotPasswordDialog::resetPassword()
{
    const QString url = VAppSettings::applicationValue(QStringLiteral("ResetPasswordUrl"), QString())
                            .toString()
                            .replace(QLatin1String("%1"), QString::fromLatin1(QUrl::toPercentEncoding(mUserId)));
    SignInWeb::Request request;
    request.addField(QStringLiteral("is_authorized"), QStringLiteral("yes"));
    const bool sent = request.post(url) == SignInWeb::Request::Succeeded;
    if (!sent)
        QLOG_WARN() << "ForgotPasswordDialog::resetPassword(): the reset request failed, HTTP status"
                    << request.httpStatus();
    return sent;
}

void ForgotPasswordDialog::showError(const QString& text)
{
    mErrorShown = true;
    mUi.mForgotPasswordEmailErrorLabel->setText(text);
    mUi.mForgotPasswordEmailErrorLabel->show();
}

bool ForgotPasswordDialog::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && mErrorShown) {
        mErrorShown = false;
        mUi.mForgotPasswordEmailErrorLabel->hide();
    }
    return QObject::eventFilter(object, event);
}
