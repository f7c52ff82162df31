#pragma once

#include "ui_SimpleSignInWidget.h"

#include <QRegExpValidator>
#include <QString>
#include <QWidget>

// Signs the application's account in to a video service with the e-mail
// address and password of the user's account at that service. The check runs
// through the account and the authentication module, which asks the
// service's client; the widget checks the input, shows the outcome inline
// (or, while no Internet connection is recorded, in a message box) and
// offers the service's sign-up and account-recovery pages.
class SimpleSignInWidget : public QWidget, public Ui_SimpleSignInWidget
{
    Q_OBJECT

public:
    // The name of the widget's only page.
    static const QString kSimpleSignInPageName; // "SignInPage"

    enum SimpleSignInWidgetError_t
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
        kErrorNotLinked = 11,
        kErrorNone = 12,
        // The service answered with a failure of its own (5xx).
        kErrorServiceFailed = 13,
        // The user's proxy refused its own sign-in (407).
        kErrorProxyRefused = 14
    };

    explicit SimpleSignInWidget(QWidget* parent = nullptr);

    virtual QWidget* widget() { return this; }

    void setPage(const QString& pageName, bool clearValues);
    void setService(const QString& name);
    const QString& service() const { return mService; }

    const QString& username() const { return mUsername; }
    const QString& email() const { return mEmail; }
    const QString& password() const { return mPassword; }
    const QString& userId() const { return mUserId; }
    // 3 until a sign-in succeeded, then 0.
    int result() const { return mResult; }

    // The text shown for an error with the current service; empty for the
    // errors without one.
    QString errorText(SimpleSignInWidgetError_t error) const;
    // The current service's name as the texts show it.
    QString serviceName() const;

    // Says, where errors show, that the service refused the password stored
    // for it: why the user is asked again. The next attempt hides it.
    void showStoredPasswordRefused();
    // Puts the keyboard focus in the e-mail field.
    void focusEmail();

signals:
    void pageChanged(QString pageName);
    void signInRegisterSuccess();
    void signInRegisterComplete();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void handleSignIn();
    void handleLinkClicked(QString link);
    void currentWidgetIndexChanged(int index);

private:
    bool userInfoIsValid(SimpleSignInWidgetError_t& error, bool checkUsername, const QString& email,
                         const QString& password, const QString& username);
    void showError(SimpleSignInWidgetError_t error);
    void clearError();

    QString mUsername;
    QString mEmail;
    QString mPassword;
    QString mUserId;
    QString mService;
    QRegExpValidator mEmailValidator;
    int mResult = 3;
    bool mErrorShown = false;
    QString mInvalidFieldStyle;
    QString mNormalFieldStyle;
};
