#pragma once

#include <QObject>
#include <QSet>
#include <QString>

class AuthenticationModule;
class WebConnectModule;

// Stand-in for the signed-in user: nobody is signed in unless an e-mail
// address was set; it remembers the modules it would sign in and call the web
// API through.
class VUser : public QObject
{
    Q_OBJECT

public:
    explicit VUser(QObject* parent = nullptr);

    void setAuthenticationModule(AuthenticationModule* module) { mAuthenticationModule = module; }
    AuthenticationModule* authenticationModule() const { return mAuthenticationModule; }
    void setWebConnectModule(WebConnectModule* module) { mWebConnectModule = module; }
    WebConnectModule* webConnectModule() const { return mWebConnectModule; }

    // The signed-in user's e-mail address; empty while nobody is signed in.
    QString emailAddress() const { return mEmailAddress; }
    void setEmailAddress(const QString& address) { mEmailAddress = address; }
    bool isSignedIn() const { return !mEmailAddress.isEmpty(); }

    // Linked services ("YouTube", "Vimeo"): whether their credentials are
    // complete, and forgetting them.
    bool isSignedIn(const QString& service) const { return mSignedInServices.contains(service); }
    void setSignedIn(const QString& service) { mSignedInServices.insert(service); }
    void signOut(const QString& service);

signals:
    void signedInStatusChanged(bool signedIn);

private:
    QSet<QString> mSignedInServices;
    AuthenticationModule* mAuthenticationModule = nullptr;
    WebConnectModule* mWebConnectModule = nullptr;
    QString mEmailAddress;
};
