#pragma once

#include "ui_SimpleSignInDialog.h"

#include <VSubView.h>

#include <QDialog>
#include <QString>

class VBusyWait;

// The modal dialog around the video-service sign-in widget. The
// authentication module opens it (or the one the main window keeps as its
// sub-view of this kind) when a video service needs credentials, and reads
// the result and the e-mail and password typed once it has closed.
//
// While the service checks the credentials the dialog is busy (VBusyWait):
// Sign In and the links are off, and Cancel, Escape or the close control
// abort the check and end the dialog with nothing signed in or kept.
class SimpleSignInDialog : public QDialog, public VSubView
{
    Q_OBJECT

public:
    enum SimpleSignInDialogPage_t
    {
        kSignInPage = 0
    };

    explicit SimpleSignInDialog(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }

    void setService(const QString& name);
    const QString& service() const { return mService; }
    // Resets the result to 4 and runs the dialog modally on the page, the
    // focus in the e-mail field; returns the dialog code.
    int setPage(SimpleSignInDialogPage_t page);
    // The next opening says that the service refused the stored password.
    void setStoredPasswordRefused(bool refused) { mStoredPasswordRefused = refused; }
    int display();

    const QString& username() const { return mUsername; }
    const QString& email() const { return mEmail; }
    const QString& password() const { return mPassword; }
    const QString& userId() const { return mUserId; }
    // 0 after a sign-in, 4 while none happened.
    int result() const { return mResult; }

    Ui_SimpleSignInDialog& ui() { return mUi; }
    VBusyWait* busyWait() const { return mBusyWait; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void handlePageChanged(QString pageName);
    void handleSignInRegisterComplete();
    void dialogComplete();

private:
    void setSignInPageText();

    Ui_SimpleSignInDialog mUi;
    VBusyWait* mBusyWait;
    QString mService;
    QString mUsername;
    QString mEmail;
    QString mPassword;
    QString mUserId;
    int mResult = 4;
    bool mStoredPasswordRefused = false;
};
