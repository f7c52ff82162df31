#pragma once

#include <QString>

class VBusyWait;
class VUser;

// Signs an account in with credentials the user has just typed. They are
// tried on an account of their own that lives in memory only, so the
// account they are meant for changes (and is saved) only when the service
// accepts them: a refusal, an attempt without the service's verdict and the
// user's cancel all leave it, and what a later save writes, as it was.
class TypedSignIn
{
public:
    // The credentials for service (empty: the own service); the id and the
    // user name belong to the own account only.
    TypedSignIn(const QString& service, const QString& id, const QString& userName, const QString& email,
                const QString& password);

    // Tries the credentials without any dialog through the sign-in module
    // (the application's, else the account's) and, when the service accepts
    // them, gives them to account. The user's cancel of wait (when given)
    // ends the attempt. Returns the sign-in's result (0 signed in).
    int run(VUser* account, VBusyWait* wait = nullptr);

    // The user cancelled the attempt: its result means nothing.
    bool cancelled() const { return mCancelled; }
    // After a sign-in: whether the account could keep the credentials (they
    // serve this run either way; the user is to hear when they were not
    // kept).
    bool saved() const { return mSaved; }

private:
    QString mService;
    QString mId;
    QString mUserName;
    QString mEmail;
    QString mPassword;
    bool mCancelled = false;
    bool mSaved = false;
};
