#pragma once

#include "AbstractVideoData.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QTimer;
class StreamingHttpPost;
class UploaderIODevice;
class YouTubeService;

// Sends one movie as a multipart/related POST of an Atom entry and the file,
// streamed from disk, and reads the page URL of the new video from the
// answer. Made on the thread that uploads; everything it makes lives there.
// The request goes through a StreamingHttpPost, which carries a streamed
// body at the connection's speed. The transfer is aborted when no byte moves
// for the inactivity bound.
class YouTubeUploader : public QObject
{
    Q_OBJECT

public:
    YouTubeUploader(YouTubeService* service, const QString& videoFilePath);
    ~YouTubeUploader() override;

    void setVideoData(const AbstractVideoData& data);
    AbstractVideoData getVideoData() const { return mVideoData; }
    // Starts the request; false when the file cannot be opened.
    bool upload();

    QByteArray getMimeHead() const;
    QByteArray getMimeTail() const;
    QNetworkRequest getNetworkRequest() const;
    QString boundary() const { return mBoundary; }
    QString entry() const { return mEntry; }

    // The inactivity bound in milliseconds (0: none).
    void setInactivityTimeout(int ms) { mInactivityTimeoutMs = ms; }

    // The entry for these data, lines ending in CR LF.
    static QString buildEntry(const AbstractVideoData& data);
    // The category's term: the text before the first " & ".
    static QString categoryTerm(const QString& category);
    // The "Slug" header for the file at path: its file name alone, non-ASCII
    // and control characters (and "%") percent-encoded as UTF-8.
    static QByteArray slug(const QString& path);

signals:
    void uploadOver(QString url);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void networkError(QNetworkReply::NetworkError code);

private slots:
    void uploadFinished();
    void replyError(QNetworkReply::NetworkError code);
    void transferActivity();
    void inactivityTimeout();

private:
    void uploadInit();

    QString mEntry;
    QString mBoundary;
    QString mVideoFilePath;
    AbstractVideoData mVideoData;
    YouTubeService* mService;
    UploaderIODevice* mDevice = nullptr;
    StreamingHttpPost* mPost = nullptr;
    QTimer* mInactivity;
    int mInactivityTimeoutMs = 0;
};
