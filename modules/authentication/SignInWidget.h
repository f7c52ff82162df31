#pragma once

#include "ui_SignInWidget.h"

#include <SignInVerdict.h>

#include <QRegExpValidator>
#include <QString>
#include <QWidget>

// Signs the user in to, or up with, the maker's own web service. One page
// takes e-mail and password, one e-mail, user name and password, and a third
// thanks the user for a new account. The widget checks the input, looks the
// user's id up by e-mail, signs the application's account in through the
// authentication module, makes new accounts on the web site, offers the
// Facebook sign-in of the site and the forgot-password dialog, and reports
// its outcome through signals. Only the service's own answer is a verdict:
// a redirect or a page that is not the service's makes no account and
// signs nobody in, and typed credentials reach the application's account
// only once the service has accepted them (TypedSignIn). Errors show under the fields, or, while no
// Internet connection is recorded, in a message box.
//
// The web requests wait in event loops of their own, bounded by the request
// time-out; events run meanwhile. In a dialog with a busy wait (VBusyWait)
// the dialog is busy while they wait, and the user's cancel aborts them and
// ends the attempt without any effect on the account.
class SignInWidget : public QWidget, public Ui_SignInWidget
{
    Q_OBJECT

public:
    // The names of the pages, as setPage takes them and pageChanged carries them.
    static const QString kSignInPageName;   // "SignInPage"
    static const QString kRegisterPageName; // "RegisterPage"
    static const QString kThankYouPageName; // "ThankYouPage"

    enum SignInWidgetError_t
    {
        kErrorEmailInvalid = 0,
        kErrorEmailInUse = 1,
        kErrorEmailEmpty = 2,
        kErrorUsernameInUse = 3,
        kErrorUsernameInvalid = 4,
        kErrorUsernameEmpty = 5,
        kErrorPasswordTooShort = 6,
        kErrorPasswordEmpty = 7,
        kErrorNotRecognized = 8,
        kErrorNoConnection = 9,
        kErrorNoMessage = 10,
        kErrorNone = 11,
        // The service answered with a failure of its own (5xx).
        kErrorServiceFailed = 12,
        // The user's proxy refused its own sign-in (407).
        kErrorProxyRefused = 13
    };

    explicit SignInWidget(QWidget* parent = nullptr);

    virtual QWidget* widget() { return this; }

    // Shows the named page and empties its password field (and, with
    // clearValues, the account values); other names change nothing.
    void setPage(const QString& pageName, bool clearValues);

    const QString& username() const { return mUsername; }
    const QString& email() const { return mEmail; }
    const QString& password() const { return mPassword; }
    const QString& userId() const { return mUserId; }
    // 3 until the first outcome; 0 after a success; 1 after a failed
    // Facebook attempt.
    int result() const { return mResult; }

    // The text of an error on the page that shows; empty for the errors
    // without one.
    QString errorText(SignInWidgetError_t error) const;

    // Says, where the errors of the page that shows appear, that the service
    // refused the password stored for it: why the user is asked again. The
    // next attempt hides it.
    void showStoredPasswordRefused();
    // Puts the keyboard focus in the e-mail field of the page that shows.
    void focusEmail();

signals:
    void pageChanged(QString pageName);
    void signInRegisterSuccess();
    // After signInRegisterSuccess when a sign-in ended the widget's work.
    void signInRegisterComplete();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void handleTravlenSignIn();
    void handleTravlenRegister();
    void handleFacebookSignIn();
    void handleFacebookRegister();
    void handleLinkClicked(QString link);
    void currentWidgetIndexChanged(int index);

private:
    // The look-up's verdict: Accepted when the service found the user (the
    // id and name are then kept); cancelled is set after the user's cancel.
    SignInVerdict::Verdict_t getIdFromEmail(const QString& email, bool* cancelled);
    // The sign-up's verdict: Accepted only for the service's user record
    // with the new id, which is then kept.
    SignInVerdict::Verdict_t registerNewUser(const QString& email, const QString& displayName,
                                             const QString& password, bool* cancelled);
    bool userInfoIsValid(SignInWidgetError_t& error, bool checkUsername, const QString& email,
                         const QString& password, const QString& username);
    // Shows the error inline, or the connection-error box while no Internet
    // connection is recorded; stops the spinner.
    void reportError(SignInWidgetError_t error, VSpinnerWidget* spinner);
    void showError(SignInWidgetError_t error);
    void clearError();
    bool showFacebookDialog(bool registerAccount);
    void showForgotPasswordDialog();
    // Records the connection state a web request showed: whether it got the
    // service's verdict, or a failure of the service (httpStatus 5xx). A
    // cancelled request records nothing.
    static void noteConnection(SignInVerdict::Verdict_t verdict, int httpStatus, bool cancelled,
                               bool proxyRefused = false, bool certificateRefused = false);
    // The error of an attempt that got no verdict: a failure of the service,
    // else a missing connection.
    static SignInWidgetError_t noVerdictError();

    QString mUsername;
    QString mEmail;
    QString mPassword;
    QString mUserId;
    QRegExpValidator mEmailValidator;
    int mResult = 3;
    bool mErrorShown = false;
    QString mInvalidFieldStyle;
    QString mNormalFieldStyle;
};
