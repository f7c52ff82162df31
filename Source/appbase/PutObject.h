#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QFacebook;
class QFacebookReply;

// A post to the signed-in user's Facebook wall, driven by the upload task:
// setToken with the session's access token, then push the message;
// finished() follows exactly once when the post has ended, whether it went
// through or not; outcome() then tells which. The objects live on the thread
// that made this one, which must process events until then.
class PutObject : public QObject
{
    Q_OBJECT

public:
    // How the last post ended.
    enum Outcome
    {
        NotEnded = 0,     // none pushed yet, or under way
        Posted = 1,       // answered with the new post's id
        NoConnection = 2, // Facebook could not be reached
        NoAnswer = 3,     // no answer in time, or the connection closed without one
        Refused = 4,      // answered with an error status (httpStatus())
        Unconfirmed = 5,  // answered, but not with a post's id
        ProxyRefused = 6, // the user's proxy refused its own sign-in (407, or a refused tunnel)
        CertificateRefused = 7 // the certificate of Facebook's server was refused: nothing reached it
    };

    explicit PutObject(QObject* parent = nullptr);

    // The post goes to "me" whatever the id.
    void setId(const QString& id) { mId = id; }
    // A different token replaces the client; the same one keeps it.
    void setToken(const QString& token);
    Outcome outcome() const { return mOutcome; }
    // The HTTP status of the last post's answer; 0 without one.
    int httpStatus() const { return mHttpStatus; }

signals:
    void finished();

public slots:
    // 1 without a client (no token set) or with an empty message: nothing is
    // sent and finished() does not follow. 0 once the post is sent.
    int push(const QString& message);

private slots:
    void onDataReady();

private:
    QPointer<QFacebook> mClient;
    QPointer<QFacebookReply> mReply;
    QString mToken;
    QString mId;
    Outcome mOutcome = NotEnded;
    int mHttpStatus = 0;
};
