#pragma once

#include "AbstractVideoData.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>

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
    virtual void setCredentials(const QString& user, const QString& password) = 0;
    virtual void setDeveloperKey(const QString& key) = 0;
    virtual void setVideoParameters(const QString& videoFilePath, const AbstractVideoData& data) = 0;

signals:
    void authOver();
    void uploadOver(QString url);
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void error(QString message);
};
