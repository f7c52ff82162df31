#pragma once

// What the user account needs from the layers above it, named here so that
// the account's target links none of them: the sign-in module, the web-API
// client and the application's values. The application binds the modules
// and installs the values at start-up; tests install their own.

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

#include "JsonObject.h"

class VUser;

// The page the sign-in dialog opens on.
enum SignInDialogPage_t
{
    SignInDialogPageSignIn = 0,
    SignInDialogPageSignUp = 1,
    SignInDialogPageUnused2 = 2,
    SignInDialogPageUnused3 = 3
};

// Signs the account in to the maker's own service or to a direct video
// service. Results: 0 signed in, 3 the dialog was shown and did not
// succeed, 4 no dialog allowed or no Internet connection, 5 the service
// rejected the account (no channel on it).
class VAccountSignIn
{
public:
    virtual ~VAccountSignIn() = default;
    virtual int signIn(VUser* user, bool showDialog, bool wait, SignInDialogPage_t page, bool reload) = 0;
    virtual int signInToService(VUser* user, const QString& service, bool showDialog, bool wait, bool reload) = 0;
    // Ends a sign-in of the account that waits for the service, as the
    // user's cancel: it gets no verdict, and nothing about the connection
    // is recorded.
    virtual void abortSignIn(VUser* user) { Q_UNUSED(user) }
};

// Runs calls of the maker's JSON web API. A call runs to its end before
// runCall returns; its reply record (or its request record when it made
// none) stays readable until the call is released.
class VAccountWebCalls
{
public:
    virtual ~VAccountWebCalls() = default;
    virtual QUuid runCall(WebConnectOperation_t operation, JsonObjectType_t type, const QStringList& ids,
                          JsonObject* request, bool asynchronous) = 0;
    // The call's object: the reply record it made, else the request record;
    // null for an unknown call.
    virtual JsonObject* callObject(const QUuid& call) const = 0;
    // The call's result code (0 success); -1 for an unknown call.
    virtual int callResult(const QUuid& call) const = 0;
    virtual void releaseCall(const QUuid& call) = 0;
};

// The application's values that the account reads. A member left empty
// gives the value of a program without application object: no signing key,
// no server timestamp, an Internet connection, no running session, no
// maker's host.
struct VAccountEnvironment
{
    std::function<QString()> signingKey;
    std::function<QString()> serverTimestamp;
    std::function<bool()> haveInternet;
    // The running session's boolean parameter, or the default.
    std::function<bool(const QString& name, bool defaultValue)> sessionFlag;
    // Writes the running session's test line for the caption.
    std::function<void(const QString& caption)> logSessionTest;
    std::function<bool(const QString& url)> isTravlenUrl;
};
