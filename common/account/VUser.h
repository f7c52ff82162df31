#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class AuthenticationModule;
class WebConnectModule;

// The page the sign-in dialog opens on.
enum SignInDialogPage_t
{
    SignInDialogPageSignIn = 0
};

// Stand-in for the signed-in user until the accounts subsystem lands: it
// keeps e-mail addresses and passwords per service in memory only (the
// empty name is the maker's own service), loads and saves nothing, checks
// nothing with a service and shows no sign-in dialog. It remembers the
// modules it would sign in and call the web API through.
class VUser : public QObject
{
    Q_OBJECT

public:
    explicit VUser(QObject* parent = nullptr);

    void setAuthenticationModule(AuthenticationModule* module) { mAuthenticationModule = module; }
    AuthenticationModule* authenticationModule() const { return mAuthenticationModule; }
    void setWebConnectModule(WebConnectModule* module) { mWebConnectModule = module; }
    WebConnectModule* webConnectModule() const { return mWebConnectModule; }

    // Nothing is stored yet: reads nothing.
    void loadPreferences(bool) {}

    // The main account's e-mail address; empty while nobody is signed in.
    QString emailAddress() const { return email(QString()); }
    // Signs the main account in with that address (empty: signs it out).
    void setEmailAddress(const QString& address);
    // The credentials of a service ("Travlen" is the main account).
    void setCredentials(const QString& service, const QString& email, const QString& password);

    bool isSignedIn() const { return isSignedIn(QString()); }
    // The main account: an e-mail address is held; another service: an
    // e-mail address and a password are.
    bool isSignedIn(const QString& service) const;
    QString email(const QString& service) const;
    QString password(const QString& service) const;

    // Answers 0 when credentials for the service are held; otherwise signs
    // out of it and answers 1.
    int signIn(const QString& service, bool showDialog, bool, SignInDialogPage_t page, bool reload,
               bool returnIfSignedIn);
    // Forgets the service's credentials and reports the change when it was
    // signed in.
    void signOut(const QString& service);

signals:
    void signedInStatusChanged(bool signedIn);

private:
    struct Credentials
    {
        QString email;
        QString password;
    };
    // The key of a service: the main account's for an empty name and "Travlen".
    static QString key(const QString& service);

    AuthenticationModule* mAuthenticationModule = nullptr;
    WebConnectModule* mWebConnectModule = nullptr;
    QMap<QString, Credentials> mCredentials;
};
