#pragma once

#include "AbstractVideoData.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>

#include <memory>

class TransferGauge;

// A client that signs in to a video site and uploads one movie at a time.
//
// Sign-in: authenticate(), then authOver() once the answer was handled,
// signed in or not (isAuthenticated() tells which); error() comes before it
// when the site refused the account or the network failed.
// cancelAuthentication() ends a sign-in under way with no further signal.
// Upload: setVideoParameters(), then upload(); after true, uploadProgress()
// follows the request body and uploadOver() comes once, with the page URL
// of the new video or an empty text; error() comes before it on a network
// failure. cancelUpload() ends the upload with no further signal.
// uploadAcknowledgement() and uploadFailure() tell more of the upload
// under way, read when its signals arrive.
// Credentials, key and parameters take effect at the next authenticate() or
// upload().
class AbstractSharingService : public QObject
{
    Q_OBJECT

public:
    AbstractSharingService() : QObject(nullptr) {}

    virtual void authenticate() = 0;
    // Whether the last sign-in ended with a token of the site that no
    // upload has seen refused (401) since.
    virtual bool isAuthenticated() const = 0;
    // The HTTP status of the site's answer to the last sign-in; 0 while
    // none came (no answer yet, a network failure, an abort) and for a
    // client that does not tell.
    virtual int authHttpStatus() const { return 0; }
    // Ends the sign-in under way, if any: its request is aborted and no
    // signal of it follows.
    virtual void cancelAuthentication() {}
    virtual bool upload() = 0;
    virtual void cancelUpload() = 0;
    virtual AbstractVideoData* getVideoData() = 0;
    // The network layer's code behind the last error() of an upload
    // (NoError when there was none), read when error() arrives.
    virtual QNetworkReply::NetworkError uploadErrorCode() const { return QNetworkReply::NoError; }

    // Why the upload ended without the address of a video, where the
    // client can tell more than its messages say; read when its error() or
    // uploadOver() arrives.
    enum UploadFailure_t
    {
        UploadFailureNone = 0,
        // The movie file could not be read to its end while it went out.
        UploadFailureFileUnreadable = 1,
        // The site accepted the movie (201 Created), but its answer named no
        // video or passed the answer's size bound.
        UploadFailureAcceptedNoAddress = 2,
        // The user's proxy sent an answer past its bound (a head that does
        // not end): the proxy failed, not the site.
        UploadFailureProxyAnswer = 3,
        // The client's own wait ended the upload: the site took nothing of
        // the movie, or gave no answer once it had it, for
        // uploadAnswerWaitMs().
        UploadFailureNoAnswerInTime = 4,
        // The user's proxy, which carried the request itself (plain http),
        // answered with a failure status (uploadHttpStatus(), 500 and
        // above: 502 or 504 when it gave up on the site) after the whole
        // movie had left for it: whether the site got the movie is not
        // known.
        UploadFailureProxyStatusAfterMovie = 5
    };
    virtual UploadFailure_t uploadFailure() const { return UploadFailureNone; }
    // The HTTP status of the answer behind uploadFailure() (0 without one).
    virtual int uploadHttpStatus() const { return 0; }
    // How long the last upload() waits for the site to take the movie or
    // answer it (0: no bound, or a client that does not tell).
    virtual int uploadAnswerWaitMs() const { return 0; }
    // Who acknowledged the bytes that the last uploadProgress() counted.
    enum UploadAcknowledgement_t
    {
        // Nobody this side can name: the bytes have left the program and
        // may still wait in this computer (through a SOCKS proxy), or the
        // client cannot tell.
        AcknowledgedByNone = 0,
        // The user's HTTP proxy: the bytes have left this computer, and
        // the proxy passes them on; how much of them reached the site is
        // not known.
        AcknowledgedByProxy = 1,
        // The site itself, with no proxy between.
        AcknowledgedBySite = 2
    };
    // Only a report of the whole body acknowledged by the site means that
    // the site has it; one acknowledged by the proxy, only that the proxy
    // took it (it may pass it on slowly, in part, or not at all).
    virtual UploadAcknowledgement_t uploadAcknowledgement() const { return AcknowledgedByNone; }
    // The gauge of the transfer the last upload() started (null for a
    // client that keeps none): how much of the movie has left the program,
    // now, or when the transfer was dropped by cancelUpload(). Taken by the
    // caller right after upload() returned true.
    virtual std::shared_ptr<TransferGauge> uploadGauge() const { return nullptr; }
    virtual void setCredentials(const QString& user, const QString& password) = 0;
    virtual void setDeveloperKey(const QString& key) = 0;
    virtual void setVideoParameters(const QString& videoFilePath, const AbstractVideoData& data) = 0;

signals:
    void authOver();
    void uploadOver(QString url);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void error(QString message);
};
