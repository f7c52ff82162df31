#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QFacebook;
class QFacebookReply;

// A post to the signed-in user's Facebook wall, driven by the upload task:
// setToken with the session's access token, then push the message;
// finished() follows exactly once when the post has ended, whether it went
// through or not (the outcome shows only in the log). The objects live on
// the thread that made this one, which must process events until then.
class PutObject : public QObject
{
    Q_OBJECT

public:
    explicit PutObject(QObject* parent = nullptr);

    // The post goes to "me" whatever the id.
    void setId(const QString& id) { mId = id; }
    // A different token replaces the client; the same one keeps it.
    void setToken(const QString& token);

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
};
