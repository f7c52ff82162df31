#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

class ProxyTunnelCheck;
class QNetworkAccessManager;
class QTimer;
class YouTubeService;

// Posts the account name and password to the site's ClientLogin endpoint and
// keeps the token of its answer. Lives on the GUI thread.
//
// An answer with an error status (a refusal, a server failure) is read to
// its end like any other: the network layer's message for the status goes
// out first, then the "Error" line of the body and authOver(), one after
// the other once the answer is in. A failure without an answer (no
// connection, a certificate refused, the proxy's refused tunnel, the
// time-out's abort) is reported at once; the reply's end follows. No reply
// is closed, aborted or deleted inside one of its own signals.
//
// Through an HTTP proxy with credentials, a sign-in still without an answer
// after kProxyCheckDelayMs has the proxy asked on a connection of its own
// (ProxyTunnelCheck), in the proxy's scheme: when the proxy refuses the
// credentials, the sign-in ends at once as refused by the proxy, also when
// the network layer's request would wait with no end (a proxy that closed
// the connection after its refusal). A proxy that asks for a scheme the
// check does not speak is not judged: the network layer answers it, and the
// sign-in waits for its answer. A proxy that takes the credentials in
// Basic, which it asked for in a refusal that left its connection open, has
// the sign-in sent again once, with them in its first request. A request dropped or ended without an answer is gone before
// the next sign-in asks, so that the manager keeps nothing of it for that
// sign-in to wait behind.
class YouTubeAuthenticator : public QObject
{
    Q_OBJECT

public:
    YouTubeAuthenticator(YouTubeService* service, const QString& user, const QString& password, int timeoutMs);

    void setCredentials(const QString& user, const QString& password);
    void setTimeout(int timeoutMs) { mTimeoutMs = timeoutMs; }
    void authenticate();
    // Aborts the sign-in under way, if any, with no further signal.
    void cancel();
    bool isAuthenticated() const { return mAuthenticated; }
    QString getAuthString() const { return mAuthString; }
    // The HTTP status of the last sign-in's answer; 0 when none came.
    int httpStatus() const { return mHttpStatus; }

    // How long a sign-in through an HTTP proxy with credentials waits for an
    // answer before the proxy is asked about the credentials, and how long
    // that question may take.
    static const int kProxyCheckDelayMs = 1000;
    static const int kProxyCheckTimeoutMs = 4000;

    // The form body for these credentials.
    static QByteArray requestBody(const QString& user, const QString& password);

    // Reads an answer's lines; emits authError() for an "Error" line and
    // authOver() at the end; returns whether it signed in.
    bool setAuthData(const QByteArray& reply);

signals:
    void authOver();
    void authError(QString text);

private slots:
    void authFinished();
    void replyError(QNetworkReply::NetworkError code);

private:
    // Ends every request still out without a signal; the replies go at
    // once unless one of their signals is running.
    void dropPendingReplies();
    // Sends the sign-in's request, replacing one still out.
    void startRequest();
    void startProxyCheck();
    void onProxyCheckFinished();

    YouTubeService* mService;
    QString mUser;
    QString mPassword;
    QByteArray mRequestBody;
    QString mAuthString;
    QString mErrorString;
    bool mAuthenticated = false;
    int mHttpStatus = 0;
    // The network layer's error of an answer with an error status, reported
    // once the answer has been read.
    QNetworkReply::NetworkError mHeldError = QNetworkReply::NoError;
    int mTimeoutMs;
    QNetworkAccessManager* mNetwork;
    // Inside a signal of a reply (deleting one there is not safe).
    int mInReplySignal = 0;
    QTimer* mProxyCheckDelay;
    QPointer<ProxyTunnelCheck> mProxyCheck;
    // This sign-in went again once the proxy's Basic was known.
    bool mRetriedForProxy = false;
};
