#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include "VAccountServices.h"
#include "VSharingService.h"

class JsonObjectUser;
class QThread;

// The person who uses the program as the maker's web services know them:
// the own account's credentials, the credentials of direct video services
// (keyed by service name; an empty name is the own account), the web API's
// auth token and the sharing services the web site links to the account.
// It signs in and out through the sign-in module, fetches its records
// through the web-API client and keeps itself in the organisation-wide user
// settings, its passwords in the desktop keyring or, without one, scrambled.
//
// Everything runs on the GUI thread. Web calls and dialogs spin nested event
// loops, so an operation may start again while one is under way; the mutex
// guards the members against that re-entry. A mutex found busy is always
// held further up the same thread, so operations give up at once.
class VUser : public QObject
{
    Q_OBJECT

public:
    // The own service's name, the same text as the direct sharing
    // service's "Travlen".
    static const char kOwnServiceName[];

    explicit VUser(QObject* parent = nullptr);

    // Whether the account reads and writes the user settings (true at
    // construction). An account that is not stored lives in memory only:
    // loadPreferences and savePreferences leave the settings alone. The
    // sign-in forms try typed credentials on one, so that the application's
    // account changes only when the service accepts them.
    void setStored(bool stored) { mStored = stored; }
    bool isStored() const { return mStored; }

    // The application's values for every account (see VAccountEnvironment).
    static void setEnvironment(const VAccountEnvironment& environment);
    static const VAccountEnvironment& environment();

    void setAuthenticationModule(VAccountSignIn* module) { mAuthenticationModule = module; }
    VAccountSignIn* authenticationModule() const { return mAuthenticationModule; }
    void setWebConnectModule(VAccountWebCalls* module) { mWebConnectModule = module; }
    VAccountWebCalls* webConnectModule() const { return mWebConnectModule; }

    // --- queries (name: a service, empty for the own account) ---
    QString id() const { return mId; }
    bool isSignedIn(const QString& name = QString()) const;
    bool haveCredentials(const QString& name) const;
    QString email(const QString& name) const;
    QString password(const QString& name) const;
    QString username(const QString& name) const;
    QString authToken(const QString& name) const;
    QString givenName() const { return mGivenName; }
    double latitude() const { return mLatitude; }
    double longitude() const { return mLongitude; }
    QString location() const { return mLocation; }
    QString ranking() const { return mRanking; }
    bool isLoadedFromWebsite() const { return mLoadedFromWebsite; }

    bool haveSharingService(const QString& name) const { return mSharingServices.contains(name); }
    VSharingService sharingService(const QString& name) const;
    VSharingService& sharingService(const QString& name, bool create);
    QMap<QString, VSharingService> sharingServices(bool force);
    bool isAllSharingServicesLoaded() const;

    // The key that signs web API requests: the application's signing key
    // with the latest server timestamp appended.
    QString jsonSignatureSecret() const;
    bool tryToLockMutex(int ms);

    // --- persistence ---
    // False when the account is busy (an operation further up holds it) or
    // the settings could not be written.
    bool savePreferences();
    bool loadPreferences(bool force);

    // --- changes ---
    void setCredentials(const QString& id, const QString& userName, const QString& email, const QString& password,
                        const QString& name);
    // Takes credentials that the service has just accepted for name (empty:
    // the own account): sets them, saves the account and announces the
    // sign-in. False when they could not be saved: they serve this run
    // (announced when the account took them), and the caller tells the user
    // that they were not kept.
    bool takeAcceptedCredentials(const QString& id, const QString& userName, const QString& email,
                                 const QString& password, const QString& name);
    void setAutoShareEnabled(const QString& name, bool on);
    bool setAutoSharingEnabled(const QString& name, bool on);

    // --- the web site ---
    bool loadFromWebsite(bool force, bool withServices, bool async);
    bool loadSharingServices(bool force, bool async);
    bool loadAllSharingServicesIcons();
    void loadFromJsonUser(const JsonObjectUser& record, bool fromWebsite);
    // Loads the account from the service's answer of a web sign-in (a
    // "user" object); false, changing nothing, for an answer that is not
    // one or names no account (an empty id or e-mail).
    bool loadFromJsonServerResponse(const QString& text);
    QString loadAuthToken(bool force, bool async);
    QString travlenAuthToken(bool force);
    bool removeLinkedAccount(const QString& name);
    QString authTokenLoginUrl(bool forceToken, const QString& destination, bool encodeDestination,
                              bool anyDestination);

    // --- signing in and out ---
    int signIn(const QString& name, bool showDialog, bool wait, SignInDialogPage_t page, bool reload,
               bool skipIfSignedIn);
    void signOut(const QString& name);

signals:
    void signedInStatusChanged(bool isSignedIn);

private:
    class Lock;
    friend class Lock;

    static bool isOwnService(const QString& name);
    void unlockMutex();
    // The text for a password place of the settings (see VCredentialStore).
    // A keyring entry that could not be read is left as it is while the
    // account holds no password of its own for it.
    QString storedPassword(const QString& key, const QString& password);
    // The password of a place; migrated is set when a scrambled value went
    // into the keyring and the place is to be blanked. A keyring entry that
    // could not be read gives an empty password and is noted as unread.
    QString readPassword(const QString& key, const QString& stored, bool* migrated);
    void restrictSettingsFile();

    QString mUserName;
    QString mPassword;
    QString mAuthToken;
    QString mEmail;
    QString mGivenName;
    QString mSlug;
    QString mId;
    double mLatitude = -9999;
    double mLongitude = -9999;
    QString mLocation;
    QString mRanking;
    bool mLoadedFromWebsite = false;
    bool mStored = true;
    QMap<QString, VSharingService> mSharingServices;
    VAccountSignIn* mAuthenticationModule = nullptr;
    VAccountWebCalls* mWebConnectModule = nullptr;
    QMutex mMutex;
    QThread* mMutexHolder = nullptr;
    QMap<QString, QString> mServiceUserNames;
    QMap<QString, QString> mServicePasswords;
    QMap<QString, QString> mServiceAuthTokens;
    QMap<QString, QString> mServiceEmails;
    // The keyring entries whose last read got no answer: "not read" is not
    // "no password", so a save leaves them alone.
    QSet<QString> mUnreadPasswords;
};
