#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

class QSettings;
class VHttp;

// Stand-in for the Facebook sign-in client (no sign-in dialog yet): the
// installation's login id, whether a fresh access token is at hand, and the
// sign-out. The token comes from the maker's service, which is asked with a
// signed request naming the login id; the service's address is the
// application value "FacebookServiceUrl" (none built in: without it nobody is
// signed in and nothing is sent). A token counts as fresh for 29 seconds
// after it was fetched. Nothing of the session is stored, and no token, key
// or signature is logged.
class QtFacebookLogin : public QObject
{
    Q_OBJECT

public:
    QtFacebookLogin(const QString& loginId, const QString& hmacKey, const QString& userAgent, QSettings* settings,
                    QObject* parent);
    ~QtFacebookLogin() override;

    // The stored login id ("FaceBookUserUuid"), made and stored when none is.
    static QString getFacebookLoginUuid(QSettings* settings);

    // Whether a fresh token is at hand, asking the service for one when not;
    // returns once the service answered or the request timed out.
    bool isLoggedIn();
    // The same without waiting: loggedInChecked follows once, also when the
    // answer is known at once.
    void checkLoggedIn();
    // Asks the service to drop the token and forgets it here; returns once
    // the service answered or the request timed out.
    void logoutFromFacebook();

    // The value of the "X-TNL-Authorization" header for the login id signed
    // with the key at that UTC time.
    static QString authorization(const QString& hmacKey, const QString& loginId, const QDateTime& utc);
    // Forgets the process's token (tests).
    static void clearSession();

signals:
    void loggedInChecked(bool loggedIn);
    void loggedOut();

private:
    static QString serviceUrl();
    void sendSigned(const QString& path, bool get);
    void onExchangeFinished();
    void onLogoutFinished();
    // Spins a local event loop until the request in flight has ended.
    void waitForRequest();

    QString mLoginId;
    QString mHmacKey;
    QString mUserAgent;
    QPointer<VHttp> mRequest;
};
