#pragma once

#include <QObject>

class AuthenticationModule;
class WebConnectModule;

// Stand-in for the signed-in user: nobody is signed in; it only remembers the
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

private:
    AuthenticationModule* mAuthenticationModule = nullptr;
    WebConnectModule* mWebConnectModule = nullptr;
};
