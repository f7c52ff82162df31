#pragma once

#include "ui_ForgotYourPasswordDialog.h"

#include <QDialog>
#include <QRegExpValidator>
#include <QString>

class VBusyWait;

// Asks the maker's web service to send password-reset instructions by
// e-mail: the user types the address, the dialog checks its form, looks the
// user's id up by e-mail, sends the reset request for that id and then tells
// the user to check the mailbox. Both requests wait in event loops of their
// own, bounded by the request time-out; the dialog is busy meanwhile, and
// Cancel, Escape or the close control abort the request in flight and end
// the dialog with 0 without sending the reset.
class ForgotPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ForgotPasswordDialog(QWidget* parent = nullptr);
    ~ForgotPasswordDialog() override;

    // Looks the user up; true when the look-up ended without error and
    // found an id, which the dialog then keeps.
    bool getIdFromEmail(const QString& email);
    // Whether the service said that it knows no user of the last look-up's
    // address; false when no answer of its own came (no reply, time-out,
    // server failure, a redirect or a page that is not its user record).
    bool lookupRefused() const { return mLookupRefused; }
    // Asks the service to reset the password of the kept user id; true when
    // the service took the request (status 2xx with its JSON answer).
    bool resetPassword();
    // Whether the service refused the last reset request; false when no
    // answer of its own came.
    bool resetRefused() const { return mResetRefused; }

    const QString& userId() const { return mUserId; }
    Ui_ForgotYourPasswordDialog& ui() { return mUi; }
    VBusyWait* busyWait() const { return mBusyWait; }

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private slots:
    void handleSendEmailClicked();

private:
    void showError(const QString& text);
    // The error of a request that the service did not take, by its answer:
    // a refusal, a failure of the service (5xx), or no answer of its own.
    void showNotTaken(bool refused, int httpStatus);

    Ui_ForgotYourPasswordDialog mUi;
    QRegExpValidator mEmailValidator;
    bool mErrorShown = false;
    bool mLookupRefused = false;
    bool mResetRefused = false;
    int mLastHttpStatus = 0; // of the last look-up or reset
    bool mLastProxyRefused = false; // the user's proxy refused the last one
    bool mLastCertificateRefused = false; // the last one met a refused certificate
    QString mUserId;
    VBusyWait* mBusyWait;
};
