#pragma once

#include "AbstractVideoData.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <memory>

class QTimer;
class StreamingHttpPost;
class TransferGauge;
class UploaderIODevice;
class YouTubeService;

// Sends one movie as a multipart/related POST of an Atom entry and the file,
// streamed from disk, and reads the page URL of the new video from the
// answer. Made on the thread that uploads; everything it makes lives there.
// The request goes through a StreamingHttpPost, which carries a streamed
// body at the connection's speed. The transfer is aborted when the site
// takes no byte of the body for the inactivity bound: once it has the whole
// body, its answer must have come within that bound. What arrives of the
// answer meanwhile (interim answers, a head or a body that trickles in)
// does not extend it.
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

    // The gauge of the request's body (StreamingHttpPost::setGauge()); set
    // before upload().
    void setGauge(std::shared_ptr<TransferGauge> gauge) { mGauge = std::move(gauge); }
    // The inactivity bound in milliseconds (0: none); see above.
    void setInactivityTimeout(int ms) { mInactivityTimeoutMs = ms; }

    // The entry for these data, lines ending in CR LF.
    static QString buildEntry(const AbstractVideoData& data);
    // The category's term: the text before the first " & ".
    static QString categoryTerm(const QString& category);
    // The "Slug" header for the file at path: its file name alone, non-ASCII
    // and control characters (and "%") percent-encoded as UTF-8.
    static QByteArray slug(const QString& path);

    // The status of the site's acceptance of a movie.
    static const int kCreated = 201;

signals:
    void uploadOver(QString url);
    // acknowledgement: who acknowledged the bytes counted (an
    // AbstractSharingService::UploadAcknowledgement_t).
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal, int acknowledgement);
    void networkError(QNetworkReply::NetworkError code);
    // An AbstractSharingService::UploadFailure_t, with the HTTP status of
    // the answer behind it (0 without one), before the networkError() or
    // the uploadOver() of the same end.
    void uploadFailed(int failure, int httpStatus);

private slots:
    void uploadFinished();
    void replyError(QNetworkReply::NetworkError code);
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void transferActivity();
    void inactivityTimeout();

private:
    void uploadInit();
    // The site accepted the movie (201) and named no video: said once.
    void reportAccepted(StreamingHttpPost* post);

    QString mEntry;
    QString mBoundary;
    QString mVideoFilePath;
    AbstractVideoData mVideoData;
    YouTubeService* mService;
    UploaderIODevice* mDevice = nullptr;
    StreamingHttpPost* mPost = nullptr;
    QTimer* mInactivity;
    int mInactivityTimeoutMs = 0;
    bool mAcceptedReported = false;
    std::shared_ptr<TransferGauge> mGauge;
};
