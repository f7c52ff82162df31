#pragma once

#include "ui_SignInDialog.h"

#include <VAccountServices.h>
#include <VSubView.h>

#include <QDialog>
#include <QString>

class VBusyWait;

// The modal dialog in which the user signs in to, or up with, the maker's
// own web service. It wraps one sign-in widget, titles it after the page
// that shows, and copies the account values and a result when the widget
// reports success; the authentication module reads them once the dialog has
// closed. The main window keeps one as its sub-view of this kind.
//
// While the widget waits for the web service the dialog is busy (the
// widget's buttons and links off); Cancel, Escape or the close control then
// abort the look-up or the account check and end the dialog with 0 and the
// result 4: no account is signed in, and the dialog can open again at once.
class SignInDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    explicit SignInDialog(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }

    // Puts the widget on the page, resets the result to 4 and runs the
    // dialog modally, the focus in the e-mail field; returns the dialog code.
    int setPage(SignInDialogPage_t page);
    // The next opening says that the service refused the stored password.
    void setStoredPasswordRefused(bool refused) { mStoredPasswordRefused = refused; }
    int display();

    const QString& username() const { return mUsername; }
    const QString& email() const { return mEmail; }
    const QString& password() const { return mPassword; }
    const QString& userId() const { return mUserId; }
    // 0 after a sign-in or sign-up; 4 while none happened; 1 or 2 when the
    // widget completed without success.
    int result() const { return mResult; }

    Ui_SignInDialog& ui() { return mUi; }
    VBusyWait* busyWait() const { return mBusyWait; }

public slots:
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void handlePageChanged(QString pageName);
    void handleSignInRegisterComplete();
    void registerSuccess();
    void dialogComplete();

private:
    Ui_SignInDialog mUi;
    QString mUsername;
    QString mEmail;
    QString mPassword;
    QString mUserId;
    int mResult = 4;
    bool mStoredPasswordRefused = false;
    VBusyWait* mBusyWait;
};
