#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class YouTubeService;

// Posts the account name and password to the site's ClientLogin endpoint and
// keeps the token of its answer. Lives on the GUI thread.
class YouTubeAuthenticator : public QObject
{
    Q_OBJECT

public:
    YouTubeAuthenticator(YouTubeService* service, const QString& user, const QString& password, int timeoutMs);

    void setCredentials(const QString& user, const QString& password);
    void setTimeout(int timeoutMs) { mTimeoutMs = timeoutMs; }
    void authenticate();
    bool isAuthenticated() const { return mAuthenticated; }
    QString getAuthString() const { return mAuthString; }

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

private:
    YouTubeService* mService;
    QString mUser;
    QString mPassword;
    QByteArray mRequestBody;
    QString mAuthString;
    QString mErrorString;
    bool mAuthenticated = false;
    int mTimeoutMs;
    QNetworkAccessManager* mNetwork;
};
