#pragma once

#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QVariant>

// Watches one reply of the Graph API: relays its upload progress, logs its
// errors, parses its JSON body and reports its end with one finished().
// Certificate errors are logged and fail the request.
class QFacebookReply : public QObject
{
    Q_OBJECT

public:
    QFacebookReply(QNetworkReply* reply, QObject* parent = nullptr);

    // The reply's network error; none without a reply.
    QNetworkReply::NetworkError error() const;
    // The HTTP status of the answer; 0 when none came (or without a reply).
    int httpStatus() const;
    // The parsed body; invalid until a body was parsed.
    QVariant data() const { return mData; }

signals:
    void finished();
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);

private slots:
    void onParseData();
    void doParse();
    void onError(QNetworkReply::NetworkError code);
    void onSslErrors(const QList<QSslError>& errors);

private:
    QPointer<QNetworkReply> mReply;
    QVariant mData;
    bool mFinished = false;
};
