#pragma once

#include "AbstractSharingService.h"

#include <QList>
#include <QMutex>
#include <QNetworkReply>
#include <QSslError>

class YouTubeAuthenticator;
class YouTubeUploader;

// The YouTube client: ClientLogin sign-in and direct upload.
//
// It lives on the GUI thread, where sign-in runs. upload() runs on the
// calling (upload task) thread: each upload gets a new uploader made there,
// whose signals reach this object queued and are re-emitted here.
// cancelUpload() may come from the GUI thread during a transfer; it only
// schedules the uploader's deletion, which the uploader's own thread carries
// out, and no signal of that upload follows.
class YouTubeService : public AbstractSharingService
{
    Q_OBJECT

public:
    static const int kAuthTimeoutMs = 10000;

    YouTubeService(const QString& developerKey, const QString& user, const QString& password);
    ~YouTubeService() override;

    void authenticate() override;
    int authHttpStatus() const override;
    void cancelAuthentication() override;
    bool upload() override;
    void cancelUpload() override;
    // The video data of the last upload started; empty before any.
    AbstractVideoData* getVideoData() override;
    QNetworkReply::NetworkError uploadErrorCode() const override;
    UploadFailure_t uploadFailure() const override;
    int uploadHttpStatus() const override;
    int uploadAnswerWaitMs() const override;
    UploadAcknowledgement_t uploadAcknowledgement() const override;
    std::shared_ptr<TransferGauge> uploadGauge() const override;
    void setCredentials(const QString& user, const QString& password) override;
    void setDeveloperKey(const QString& key) override;
    void setVideoParameters(const QString& videoFilePath, const AbstractVideoData& data) override;

    QString getDeveloperKey() const;
    // The token of the last successful sign-in; empty when none.
    QString getAuthString() const;
    bool isAuthenticated() const override;

    // The wait for a sign-in answer (10 s unless changed; 0: no bound).
    void setAuthTimeout(int ms);

    // The message for a network error code.
    static QString networkErrorMessage(QNetworkReply::NetworkError code);
    // Whether an error message tells of a request that got no judgement of
    // the site: every network-layer message except "Remote Content Error"
    // (a 4xx answer). "Unknown Error" counts among them: it stands for the
    // server failures (5xx) as well as for failures without any answer.
    // For a sign-in whose answer carried an HTTP status, that status decides
    // (authHttpStatus()), not the message.
    static bool isNoAnswerMessage(const QString& message);
    // Writes certificate errors to the log; they are never ignored, so the
    // request fails with "SSL Error".
    static void logSslErrors(const QList<QSslError>& errors);

private slots:
    void authError(QString text);
    void sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    friend class YouTubeAuthenticator;
    friend class YouTubeUploader;

    // Logs the failure and emits error().
    void reportNetworkError(QNetworkReply::NetworkError code);
    // Called by the authenticator when a sign-in starts and when it ends.
    void setSignIn(bool signedIn, const QString& token);
    // Called by an uploader on its thread when its upload has ended.
    void uploaderFinished(YouTubeUploader* uploader);
    bool isLiveUpload(quint64 serial) const;

    mutable QMutex mMutex; // guards the fields below against the task thread
    QString mDeveloperKey;
    QString mUser;
    QString mPassword;
    QString mVideoFilePath;
    AbstractVideoData mVideoData;
    AbstractVideoData mUploadedVideoData;
    int mAuthTimeoutMs = kAuthTimeoutMs;
    QNetworkReply::NetworkError mUploadErrorCode = QNetworkReply::NoError;
    UploadFailure_t mUploadFailure = UploadFailureNone;
    int mUploadHttpStatus = 0;
    int mUploadAnswerWaitMs = 0;
    UploadAcknowledgement_t mUploadAcknowledgement = AcknowledgedByNone;
    std::shared_ptr<TransferGauge> mUploadGauge;
    bool mSignedIn = false;
    QString mToken;

    YouTubeAuthenticator* mAuthenticator = nullptr;
    YouTubeUploader* mUploader = nullptr;
    quint64 mUploadSerial = 0;
    quint64 mLiveSerial = 0; // the upload whose signals still pass; 0: none
};
