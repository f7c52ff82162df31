#pragma once

#include "SignInVerdict.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class FBConnectDialog;
class QJsonObject;
class QSettings;
class QWidget;
class VHttp;

// The Facebook sign-in of one operation. The installation's login id names
// the user to the maker's service, which receives the OAuth result of
// Facebook's dialog (shown in an FBConnectDialog with the login id as its
// state) and hands out the access token for a signed request naming the
// login id (the token exchange). The token goes into the process's session
// (FbUserInfo) and counts as fresh for 29 seconds after it was fetched; every
// later test asks the service again. Only the service's own answer (status
// 200 with an object holding "result", or its refusal) changes the session:
// an exchange without one (no reply, a server failure, a page of someone
// else, the user's proxy refusing its own sign-in) keeps the session as it
// was, and the tests then go by it. The log-out asks the service to drop
// the token and empties the session whatever it answers. A log-out the
// service did not confirm (no answer, a server failure, the user's proxy
// refusing its own sign-in, a refusal of the service) leaves the token at
// the service: the session then counts as ended here (signOutPending),
// across runs, so that no exchange brings that token back and nothing is
// posted with it, until the user signs in anew through Facebook's window or
// a later log-out reaches the service.
//
// The service's address is the application value "FacebookServiceUrl", the
// base of "access_token/<id>" and "log_out/<id>" (built in: the maker's API
// host). While a settings file names no web address there, nobody is signed
// in, nothing is sent and no sign-in window opens: a fault of the settings
// (isServiceSetUp), not an answer of the service. Each request waits at most
// "TravlenComResponseTimeout" seconds; certificate errors fail it. Neither
// the signing key, the signature, the token nor the login id (which the
// service takes as proof of the user) reaches the log.
//
// The blocking operations spin a local event loop: the object may be
// deleted meanwhile (its parent widget closed), and they then return false.
class QtFacebookLogin : public QObject
{
    Q_OBJECT

public:
    QtFacebookLogin(const QString& loginId, const QString& signingKey, const QString& userAgent,
                    QObject* parent = nullptr);
    // The settings store is not used.
    QtFacebookLogin(const QString& loginId, const QString& signingKey, const QString& userAgent, QSettings* settings,
                    QObject* parent);
    ~QtFacebookLogin() override;

    // The installation's login id, kept under "FaceBookUserUuid" in a file
    // of the user's alone (mode 0600, loginIdFilePath): an id found there,
    // else one found in the user's own settings or the given store (moved
    // into the file), else a new one. Every store gives the same id. The id
    // is hidden in masked log text (VSecretMask).
    static QString getFacebookLoginUuid(QSettings* settings);
    // "<application name>-private.conf" beside the user's settings file.
    static QString loginIdFilePath();

    // Whether the settings name the service's address (a web address).
    static bool isServiceSetUp();

    // Whether a fresh token is at hand; performs one exchange when not.
    bool isLoggedIn();
    bool canShareToFaceBook();
    // The same test without waiting: loggedInChecked follows once (checks
    // made while one is under way share its answer).
    void checkLoggedIn();
    // The blocking token exchange; true when the service answered "OK".
    bool exchangeUidForToken();
    // Whether the last token exchange got the service's own answer (true
    // before any, and when none was needed).
    bool exchangeAnswered() const { return mExchangeAnswered; }
    // Whether the user's HTTP proxy refused its sign-in for the last token
    // exchange (407, or over https the refused tunnel): the service never
    // saw it, and the session stays as it was.
    bool exchangeProxyRefused() const { return mExchangeProxyRefused; }
    // Whether the last token exchange failed on the server's certificate:
    // the service's identity could not be verified, and nothing reached it.
    bool exchangeCertificateRefused() const { return mExchangeCertificateRefused; }
    // The blocking log-out; loggedOut follows.
    void logoutFromFacebook();
    // How the last log-out ended: the service confirmed it (its own answer,
    // "result" "OK"); else whether the user's HTTP proxy refused its sign-in
    // for it, or the service answered with a refusal of its own (neither:
    // it got no answer of the service).
    bool logoutConfirmed() const { return mLogoutConfirmed; }
    bool logoutProxyRefused() const { return mLogoutProxyRefused; }
    bool logoutRefused() const { return mLogoutRefused; }
    // Whether the last log-out failed on the server's certificate (neither
    // an answer of the service nor of a proxy).
    bool logoutCertificateRefused() const { return mLogoutCertificateRefused; }
    // Whether the last log-out is kept for the next runs until the service
    // confirms it: false when the login id's file could not be written (a
    // read-only folder, a full disk). The session ends in this run all the
    // same, but the next start knows nothing of the sign-out.
    bool logoutKept() const { return mLogoutKept; }
    // Whether the user signed out and the service has not confirmed it: no
    // token is fetched and nobody counts as signed in until a sign-in
    // through Facebook's window or a confirmed log-out. Kept in the login
    // id's file for the next runs, written before the service is asked, so
    // that a program ended during the wait finds it at its next start.
    static bool signOutPending();

    // Starts a sign-in: true when a fresh token is at hand (no dialog),
    // false when the sign-in dialog was shown; waitForAuthentication then
    // waits until the user is done with it. Also false, without a dialog,
    // when the exchange got no answer of the service (exchangeAnswered), or
    // the service is not set up (isServiceSetUp): Facebook's dialog ends at
    // that service and could not sign in.
    bool getAuthenticationToken(QWidget* parent);
    void waitForAuthentication();
    // The dialog of the last sign-in (null before one, or once deleted).
    FBConnectDialog* connectDialog() const;
    // How the last sign-in window ended: the user went through Facebook's
    // pages to their end at the maker's service (completed), or a page of
    // the sign-in failed (it reported a failure, answered with an error
    // status or could not be loaded; signInFailure says which, for the
    // user); neither when the user closed a working window.
    bool signInCompleted() const { return mSignInCompleted; }
    bool signInFailed() const { return mSignInFailed; }
    QString signInFailure() const { return mSignInFailure; }
    // Ends what runs at once, as the user's cancel of the caller does: the
    // sign-in window closes, a request in flight is dropped, and the waits
    // return false. The session stays as it was.
    void abort();

    // The value of the "X-TNL-Authorization" header for the login id, signed
    // with the key at that time.
    static QString authorization(const QString& signingKey, const QString& loginId, const QDateTime& utc);
    // Empties the process's session and forgets a pending sign-out (tests).
    static void clearSession();

signals:
    void loggedInChecked(bool loggedIn);
    void loggedOut();
    // A request or the sign-in has ended (ends the local waits).
    void waitEnded();

private slots:
    void facebookLoginComplete();
    void facebookLoginCanceled();
    void saveUserInfo();
    void uidForTokenExchangeResponseReceived();
    void logoutFromFacebookResponseReceived();

private:
    // What the service's reply to an exchange says: Accepted with a token
    // ("result" "OK"), Refused (another "result", or a refusal status), or
    // NoVerdict when it is not the service's own answer; answer gets the
    // reply's object.
    static SignInVerdict::Verdict_t exchangeVerdict(int httpStatus, const QByteArray& body, QJsonObject* answer);
    // Whether the session holds a token after the last exchange: a new one,
    // or, when the service did not answer, the one it held unless that one
    // has expired.
    bool signedInAfterExchange() const;
    static QString serviceUrl();
    // The freshness test without a request: 1 fresh, 0 not signed in at
    // all (no id or no service), -1 an exchange decides.
    int freshness() const;
    bool startExchange();
    bool sendSigned(const QString& path, bool get);
    // Spins a local event loop while *flag is set, at most the request
    // time-out when bounded; false when this object went meanwhile.
    bool waitWhile(const bool* flag, bool bounded);
    // Hides the sign-in window and ends the wait for it.
    void endSignIn();
    // Ends the wait for the sign-in window only.
    void endWait();
    // Records whether a sign-out waits for the service's confirmation, here
    // and in the login id's file; false when the file could not be written
    // (the state then holds for this run only).
    bool setSignOutPending(bool pending);

    QString mLoginId;
    QString mSigningKey;
    QString mUserAgent;
    QPointer<FBConnectDialog> mDialog;
    QPointer<VHttp> mRequest;
    bool mWaitingForSignIn = false;
    bool mWaitingForExchange = false;
    bool mWaitingForLogout = false;
    bool mExchangeResult = false;
    bool mExchangeAnswered = true;
    bool mExchangeProxyRefused = false;
    bool mExchangeCertificateRefused = false;
    int mExchangeSignOuts = 0; // the sign-outs begun before the exchange
    bool mLogoutConfirmed = false;
    bool mLogoutProxyRefused = false;
    bool mLogoutRefused = false;
    bool mLogoutCertificateRefused = false;
    bool mLogoutKept = true;
    bool mCheckPending = false;
    bool mSignInCompleted = false;
    bool mSignInFailed = false;
    QString mSignInFailure;
};
