/*
 * Runs the modal sign-in dialog around one SignInWidget. setPage resets the result to 4, picks the
 * widget's page, shows the one-time keyring notice and any stored-password refusal, then opens the
 * dialog through VModalResponder. The widget's signals drive the rest: pageChanged retitles the
 * dialog, signInRegisterSuccess copies the account values and sets the result to 0, and
 * signInRegisterComplete maps the widget's result and accepts. The Cancel button accepts only
 * after a success, and the busy wait may take the dialog's end in done.
 */
#include "SignInDialog.h"

#include "AuthenticationResources.h"
#include "SignInWeb.h"
#include "SignInWidget.h"

#include <QsLog.h>
#include <VBusyWait.h>
#include <VCredentialStore.h>
#include <VModalResponder.h>

#include <QApplication>

SignInDialog::SignInDialog(QWidget* parent)
    : QDialog(parent), VSubView(SubViewSignIn), mBusyWait(new VBusyWait(this))
{
    AuthenticationResources::init();
    // Customizing the hints keeps the close control among the title-bar buttons.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    mUi.setupUi(this);
    QLOG_TRACE() << "SignInDialog::SignInDialog() called";
    SignInWidget* widget = mUi.mSignInRegisterWidget;
    // Before the page texts follow the widget: the form's texts stay until
    // the page changes.
    widget->setPage(SignInWidget::kRegisterPageName, true);
    connect(widget, &SignInWidget::pageChanged, this, &SignInDialog::handlePageChanged);
    connect(widget, &SignInWidget::signInRegisterComplete, this, &SignInDialog::handleSignInRegisterComplete);
    connect(widget, &SignInWidget::signInRegisterSuccess, this, &SignInDialog::registerSuccess);
    connect(mUi.mPrefsCancelButton, &QPushButton::clicked, this, &SignInDialog::dialogComplete);
    widget->mTravlenSignInButton->setDefault(true);
    mUi.mKeyringNoticeLabel->hide();
    // The busy wait turns each of these buttons and links off while a request waits.
    for (QWidget* action : {static_cast<QWidget*>(widget->mTravlenSignInButton),
                            static_cast<QWidget*>(widget->mTravlenRegisterButton),
                            static_cast<QWidget*>(widget->mFacebookSignInButton),
                            static_cast<QWidget*>(widget->mFacebookRegisterButton),
                            static_cast<QWidget*>(widget->mGotoSignInLabel),
                            static_cast<QWidget*>(widget->mGotoRegisterLabel),
                            static_cast<QWidget*>(widget->mForgotPasswordLabel)})
        mBusyWait->addActionWidget(action);
}

void SignInDialog::done(int result)
{
    // Only when the busy wait does not take the result does QDialog::done end the dialog.
    if (!mBusyWait->takeDone(result))
        QDialog::done(result);
}

int SignInDialog::setPage(SignInDialogPage_t page)
{
    QLOG_TRACE() << "SignInDialog::setPage() called";
    // 4 stands for no sign-in in this opening; only registerSuccess and
    // handleSignInRegisterComplete change it.
    mResult = 4;
    // The password typed here is kept without the system keyring: said once.
    mUi.mKeyringNoticeLabel->setVisible(VCredentialStore::takeUnavailableNotice());
    SignInWidget* widget = mUi.mSignInRegisterWidget;
    // Any other page value leaves the widget on its current page.
    if (page == SignInDialogPageSignUp)
        widget->setPage(SignInWidget::kRegisterPageName, true);
    else if (page == SignInDialogPageSignIn)
        widget->setPage(SignInWidget::kSignInPageName, true);
    // The refusal notice shows on one opening only; the flag is cleared whether or not it was set.
    if (mStoredPasswordRefused)
        widget->showStoredPasswordRefused();
    mStoredPasswordRefused = false;
    // Not on the button that ended the last opening.
    mUi.mPrefsCancelButton->setChecked(false);
    widget->focusEmail();
    return display();
}

int SignInDialog::display()
{
    QLOG_TRACE() << "SignInDialog::display() called";
    return VModalResponder::exec(*this);
}

void SignInDialog::handlePageChanged(QString pageName)
{
    // Page names other than these three leave the texts as they are; the thank-you page also
    // relabels Cancel as OK.
    if (pageName == SignInWidget::kSignInPageName) {
        mUi.mFteTitleText->setText(tr("SIGN IN"));
        mUi.mFteBody1Text->setText(
            tr("Sign in to start sharing your videos on %1, Facebook, Twitter, YouTube, and Vimeo.")
                .arg(SignInWeb::capitalisedSiteDomain()));
    } else if (pageName == SignInWidget::kRegisterPageName) {
        mUi.mFteTitleText->setText(tr("SIGN UP"));
        mUi.mFteBody1Text->setText(
            tr("Join the community to start sharing your videso on %1, Facebook, Twitter, YouTube, and Vimeo.")
                .arg(SignInWeb::capitalisedSiteDomain()));
    } else if (pageName == SignInWidget::kThankYouPageName) {
        mUi.mFteTitleText->setText(tr("THANK YOU"));
        mUi.mFteBody1Text->setText(tr("Your account has been created."));
        mUi.mPrefsCancelButton->setText(tr("OK"));
    }
}

void SignInDialog::registerSuccess()
{
    const SignInWidget* widget = mUi.mSignInRegisterWidget;
    mUsername = widget->username();
    mEmail = widget->email();
    mPassword = widget->password();
    mUserId = widget->userId();
    // This only records the success; the dialog stays open until the button or the completion
    // signal ends it.
    mResult = 0;
}

void SignInDialog::handleSignInRegisterComplete()
{
    const int result = mUi.mSignInRegisterWidget->result();
    // Any result other than 0 and 2 becomes 1, so 3 gives 1 and 2 stays 2. The dialog is accepted
    // whatever the result, so callers read result() rather than the dialog code.
    mResult = result == 0 ? 0 : (result == 2 ? 2 : 1);
    accept();
}

void SignInDialog::dialogComplete()
{
    // After a success the button (then labelled OK) accepts; otherwise it rejects and leaves the
    // result as it was.
    if (mResult == 0)
        accept();
    else
        reject();
}

void SignInDialog::closeEvent(QCloseEvent* event)
{
    // Restores one level of the application's override cursor when the dialog gets a close event.
    QApplication::restoreOverrideCursor();
    QDialog::closeEvent(event);
}
