/*
 * Wraps the sign-in widget in a modal dialog and reports what happened once it closes. The
 * constructor puts the widget on its only page, sets the title and body text for the current
 * service, and routes the widget's completion signal and the Cancel button to this dialog. It also
 * hands the Sign In button and both links to the busy wait, which holds them while a check runs.
 * setPage resets the result and blocks in display() until the dialog ends. Callers then read
 * email(), password() and result().
 */
#include "SimpleSignInDialog.h"

#include "AuthenticationResources.h"
#include "SimpleSignInWidget.h"

#include <DirectSharingService.h>
#include <QsLog.h>
#include <VBusyWait.h>
#include <VModalResponder.h>

#include <QApplication>

SimpleSignInDialog::SimpleSignInDialog(QWidget* parent)
    : QDialog(parent), VSubView(SubViewSimpleSignIn), mBusyWait(new VBusyWait(this))
{
    AuthenticationResources::init();
    // Adds a close button to the dialog's title bar. Closing through it goes through done() like
    // any other ending.
    setWindowFlags(windowFlags() | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    mUi.setupUi(this);
    QLOG_TRACE() << "SimpleSignInDialog::SimpleSignInDialog() called";
    SimpleSignInWidget* widget = mUi.mSignInRegisterWidget;
    // Passing true clears any message, marked field and credentials that the widget holds from an
    // earlier use.
    widget->setPage(SimpleSignInWidget::kSimpleSignInPageName, true);
    setSignInPageText();
    connect(widget, &SimpleSignInWidget::pageChanged, this, &SimpleSignInDialog::handlePageChanged);
    connect(widget, &SimpleSignInWidget::signInRegisterComplete, this,
            &SimpleSignInDialog::handleSignInRegisterComplete);
    // Cancel does not always reject. dialogComplete accepts when a sign-in already succeeded
    // (mResult 0) and rejects otherwise.
    connect(mUi.mPrefsCancelButton, &QPushButton::clicked, this, &SimpleSignInDialog::dialogComplete);
    // Pressing Enter in either field triggers Sign In.
    widget->mTravlenSignInButton->setDefault(true);
    for (QWidget* action : {static_cast<QWidget*>(widget->mTravlenSignInButton),
                            static_cast<QWidget*>(widget->mForgotPasswordLabel),
                            static_cast<QWidget*>(widget->mGotoRegisterLabel)})
        mBusyWait->addActionWidget(action);
}

void SimpleSignInDialog::done(int result)
{
    // The busy wait gets the first say. Only when takeDone(result) returns false does the dialog
    // close at once.
    if (!mBusyWait->takeDone(result))
        QDialog::done(result);
}

void SimpleSignInDialog::setService(const QString& name)
{
    mService = name;
    mUi.mSignInRegisterWidget->setService(name);
    setSignInPageText();
}

void SimpleSignInDialog::setSignInPageText()
{
    mUi.mFteTitleText->setText(tr("SIGN IN"));
    mUi.mFteBody1Text->setText(mService == DirectSharingService::kYouTubeUploadService
                                   ? tr("Sign in to start sharing your videos on YouTube.")
                                   : tr("Sign in to start sharing your videos."));
}

void SimpleSignInDialog::handlePageChanged(QString pageName)
{
    if (pageName == SimpleSignInWidget::kSimpleSignInPageName)
        setSignInPageText();
}

int SimpleSignInDialog::setPage(SimpleSignInDialogPage_t page)
{
    QLOG_TRACE() << "SimpleSignInDialog::setPage() called";
    // A sign-in in this opening is the only thing that sets mResult back to 0, so an earlier
    // success does not carry over.
    mResult = 4;
    SimpleSignInWidget* widget = mUi.mSignInRegisterWidget;
    if (page == kSignInPage) {
        widget->setPage(SimpleSignInWidget::kSimpleSignInPageName, true);
        // This must follow the widget's setPage call, because setPage with true hides the error
        // label that shows this text. The flag is cleared just below, so it affects a single
        // opening.
        if (mStoredPasswordRefused)
            widget->showStoredPasswordRefused();
    }
    mStoredPasswordRefused = false;
    // Not on the button that ended the last opening.
    mUi.mPrefsCancelButton->setChecked(false);
    widget->focusEmail();
    return display();
}

int SimpleSignInDialog::display()
{
    QLOG_TRACE() << "SimpleSignInDialog::display() called";
    return VModalResponder::exec(*this);
}

void SimpleSignInDialog::handleSignInRegisterComplete()
{
    const SimpleSignInWidget* widget = mUi.mSignInRegisterWidget;
    mEmail = widget->email();
    mPassword = widget->password();
    const int result = widget->result();
    // Widget result 0 gives 0, 2 gives 2, and anything else (for example the widget's initial 3)
    // gives 1.
    mResult = result == 0 ? 0 : (result == 2 ? 2 : 1);
    accept();
}

void SimpleSignInDialog::dialogComplete()
{
    if (mResult == 0)
        accept();
    else
        reject();
}

void SimpleSignInDialog::closeEvent(QCloseEvent* event)
{
    // Pops one level of the application's override cursor before the normal close handling.
    QApplication::restoreOverrideCursor();
    QDialog::closeEvent(event);
}
