/*
 * Holds the account settings, the sign-in state and the state of the current upload behind one
 * mutex, so that the GUI thread and an upload task thread can both read and set them. Sign-in goes
 * through one authenticator, which reports back through setSignIn() and reportNetworkError(). Each
 * upload() takes a new serial, and its uploader's queued signals pass only while that serial is
 * still mLiveSerial. A new upload, a cancel or the destructor replaces mLiveSerial.
 */
#include "YouTubeService.h"

#include "DirectSharingService.h"
#include "TransferGauge.h"
#include "VSecretMask.h"
#include "YouTubeAuthenticator.h"
#include "YouTubeUploader.h"


#include <QMutexLocker>
#include <QStringList>
#include <QsLog.h>

YouTubeService::YouTubeService(const QString& developerKey, const QString& user, const QString& password)
    : mDeveloperKey(developerKey), mUser(user), mPassword(password)
{
}

YouTubeService::~YouTubeService()
{
    // The authenticator is made without a Qt parent and is deleted here directly. The uploader
    // lives on another thread, so it only gets deleteLater() under the lock.
    delete mAuthenticator;
    QMutexLocker lock(&mMutex);
    mLiveSerial = 0;
    if (mUploader) {
        mUploader->deleteLater();
        mUploader = nullptr;
    }
}

void YouTubeService::setCredentials(const QString& user, const QString& password)
{
    QMutexLocker lock(&mMutex);
    mUser = user;
    mPassword = password;
}

void YouTubeService::setDeveloperKey(const QString& key)
{
    QMutexLocker lock(&mMutex);
    mDeveloperKey = key;
}

void YouTubeService::setVideoParameters(const QString& videoFilePath, const AbstractVideoData& data)
{
    QMutexLocker lock(&mMutex);
    mVideoFilePath = videoFilePath;
    // Only these five fields are taken from data.
    mVideoData.title = data.title;
    mVideoData.category = data.category;
    mVideoData.description = data.description;
    mVideoData.keywords = data.keywords;
    mVideoData.isPrivate = data.isPrivate;
}

QString YouTubeService::getDeveloperKey() const
{
    QMutexLocker lock(&mMutex);
    return mDeveloperKey;
}

QString YouTubeService::getAuthString() const
{
    QMutexLocker lock(&mMutex);
    return mToken;
}

bool YouTubeService::isAuthenticated() const
{
    QMutexLocker lock(&mMutex);
    return mSignedIn;
}

void YouTubeService::setAuthTimeout(int ms)
{
    QMutexLocker lock(&mMutex);
    // A negative wait is stored as 0, which the authenticator reads as no time-out:
    // setAuthTimeout(-5) leaves sign-in unbounded.
    mAuthTimeoutMs = qMax(0, ms);
}

void YouTubeService::setSignIn(bool signedIn, const QString& token)
{
    // The site's token signs every upload in: no log line shows it.
    VSecretMask::addSecretValue(token);
    QMutexLocker lock(&mMutex);
    mSignedIn = signedIn;
    mToken = token;
}

AbstractVideoData* YouTubeService::getVideoData()
{
    // No lock is taken. The address is always the same member, whose contents upload() overwrites
    // with each new upload's data.
    return &mUploadedVideoData;
}

void YouTubeService::authenticate()
{
    QString user;
    QString password;
    int timeoutMs = 0;
    {
        QMutexLocker lock(&mMutex);
        user = mUser;
        password = mPassword;
        timeoutMs = mAuthTimeoutMs;
    }
    // The authenticator is made once and kept with its connections. Later sign-ins only give it
    // the current credentials and time-out, and its authenticate() replaces any request still out.
    if (!mAuthenticator) {
        mAuthenticator = new YouTubeAuthenticator(this, user, password, timeoutMs);
        connect(mAuthenticator, &YouTubeAuthenticator::authOver, this, &YouTubeService::authOver);
        connect(mAuthenticator, &YouTubeAuthenticator::authError, this, &YouTubeService::authError);
    } else {
        mAuthenticator->setCredentials(user, password);
        mAuthenticator->setTimeout(timeoutMs);
    }
    mAuthenticator->authenticate();
}

int YouTubeService::authHttpStatus() const
{
    // 0 also before the first sign-in, when no authenticator exists yet.
    return mAuthenticator ? mAuthenticator->httpStatus() : 0;
}

void YouTubeService::cancelAuthentication()
{
    if (mAuthenticator)
        mAuthenticator->cancel();
}

QNetworkReply::NetworkError YouTubeService::uploadErrorCode() const
{
    QMutexLocker lock(&mMutex);
    return mUploadErrorCode;
}

AbstractSharingService::UploadFailure_t YouTubeService::uploadFailure() const
{
    QMutexLocker lock(&mMutex);
    return mUploadFailure;
}

int YouTubeService::uploadHttpStatus() const
{
    QMutexLocker lock(&mMutex);
    return mUploadHttpStatus;
}

int YouTubeService::uploadAnswerWaitMs() const
{
    QMutexLocker lock(&mMutex);
    return mUploadAnswerWaitMs;
}

AbstractSharingService::UploadAcknowledgement_t YouTubeService::uploadAcknowledgement() const
{
    QMutexLocker lock(&mMutex);
    return mUploadAcknowledgement;
}

bool YouTubeService::upload()
{
    QString path;
    AbstractVideoData data;
    quint64 serial = 0;
    YouTubeUploader* previous = nullptr;
    std::shared_ptr<TransferGauge> gauge;
    const int waitMs = YouTubeSharingService::uploadInactivityTimeoutMs();
    {
        QMutexLocker lock(&mMutex);
        // When not signed in, nothing of the previous upload's state is reset and no uploader is
        // made.
        if (!mSignedIn)
            return false;
        path = mVideoFilePath;
        data = mVideoData;
        previous = mUploader;
        mUploader = nullptr;
        // Serials start at 1, so 0 can mean that no upload is live. The first upload gets 1 and
        // the next 2, and once mLiveSerial is 2, every signal still queued from upload 1 is
        // dropped.
        serial = ++mUploadSerial;
        mLiveSerial = serial;
        mUploadErrorCode = QNetworkReply::NoError;
        mUploadFailure = UploadFailureNone;
        mUploadHttpStatus = 0;
        mUploadAnswerWaitMs = waitMs;
        mUploadAcknowledgement = AcknowledgedByNone;
        // Each upload gets a gauge of its own. A caller of uploadGauge() that holds an earlier one
        // keeps it alive through the shared pointer.
        mUploadGauge = std::make_shared<TransferGauge>();
        gauge = mUploadGauge;
        mUploadedVideoData = data;
        // The uploader left from an earlier upload is released by its own
        // thread; none of its signals passes any more.
        if (previous)
            previous->deleteLater();
    }

    // Made here, on the uploading thread, with everything it owns.
    auto* uploader = new YouTubeUploader(this, path);
    uploader->setVideoData(data);
    uploader->setInactivityTimeout(waitMs);
    uploader->setGauge(gauge);

    // Queued to this object's thread; a cancelled or replaced upload's
    // signals are dropped there.
    connect(uploader, &YouTubeUploader::uploadOver, this, [this, serial](const QString& url) {
        if (isLiveUpload(serial))
            emit uploadOver(url);
    });
    connect(uploader, &YouTubeUploader::uploadProgress, this,
            [this, serial](qint64 sent, qint64 total, int acknowledgement) {
                {
                    QMutexLocker lock(&mMutex);
                    // Checked here, not through isLiveUpload(), so that the check and the stored
                    // acknowledgement happen under one lock.
                    if (serial == 0 || serial != mLiveSerial)
                        return;
                    mUploadAcknowledgement = static_cast<UploadAcknowledgement_t>(acknowledgement);
                }
                // Emitted after the lock is released. Otherwise a receiver called directly that
                // asks for state through the getters would block on the same non-recursive mutex.
                emit uploadProgress(sent, total);
            });
    // Before the error() or the uploadOver() of the same end.
    connect(uploader, &YouTubeUploader::uploadFailed, this, [this, serial](int failure, int httpStatus) {
        QMutexLocker lock(&mMutex);
        if (serial != 0 && serial == mLiveSerial) {
            mUploadFailure = static_cast<UploadFailure_t>(failure);
            mUploadHttpStatus = httpStatus;
        }
    });
    connect(uploader, &YouTubeUploader::networkError, this, [this, serial](QNetworkReply::NetworkError code) {
        if (!isLiveUpload(serial))
            return;
        {
            QMutexLocker lock(&mMutex);
            mUploadErrorCode = code;
            // The flag and the token are changed together under the lock, as setSignIn() does.
            if (code == QNetworkReply::AuthenticationRequiredError) {
                // The site refused the token: the sign-in has ended, and the
                // next upload signs in again instead of sending it again.
                mSignedIn = false;
                mToken.clear();
            }
        }
        if (code == QNetworkReply::AuthenticationRequiredError)
            QLOG_WARN() << "[YT SERVICE]: the site refused the sign-in of the upload; it has ended.";
        // Reported outside the lock for the same reason as the progress signal;
        // reportNetworkError() emits error().
        reportNetworkError(code);
    });

    // A start that fails leaves no uploader: it is deleted here on the thread that made it. The
    // live serial goes back to 0 only if no newer upload or cancel has changed it meanwhile.
    if (!uploader->upload()) {
        delete uploader;
        QMutexLocker lock(&mMutex);
        if (mLiveSerial == serial)
            mLiveSerial = 0;
        return false;
    }
    QMutexLocker lock(&mMutex);
    if (mLiveSerial == serial)
        mUploader = uploader;
    else
        uploader->deleteLater(); // cancelled meanwhile
    return true;
}

std::shared_ptr<TransferGauge> YouTubeService::uploadGauge() const
{
    QMutexLocker lock(&mMutex);
    return mUploadGauge;
}

void YouTubeService::cancelUpload()
{
    QMutexLocker lock(&mMutex);
    // Cleared even when no uploader is kept. An upload() still starting then finds its serial gone
    // and hands its new uploader to deleteLater().
    mLiveSerial = 0;
    if (mUploader) {
        // Deleted by its own thread; the request ends with it.
        mUploader->deleteLater();
        mUploader = nullptr;
    }
}

void YouTubeService::uploaderFinished(YouTubeUploader* uploader)
{
    QMutexLocker lock(&mMutex);
    // A finished uploader that has already been replaced leaves the newer one in place.
    if (mUploader == uploader)
        mUploader = nullptr;
}

bool YouTubeService::isLiveUpload(quint64 serial) const
{
    QMutexLocker lock(&mMutex);
    // Serial 0 never matches, even when mLiveSerial is 0 after a cancel.
    return serial != 0 && serial == mLiveSerial;
}

QString YouTubeService::networkErrorMessage(QNetworkReply::NetworkError code)
{
    // Several codes share one message. isNoAnswerMessage() compares against these exact strings.
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
        return QStringLiteral("Network Connection Error");
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("Operation Aborted");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("SSL Error");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::UnknownProxyError: // its answer head passed its bound
        return QStringLiteral("Proxy Connection Error");
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("Proxy Authentication Error");
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
        return QStringLiteral("Remote Content Error");
    // Any other code, such as the one Qt gives an HTTP 500 answer, falls here.
    default:
        return QStringLiteral("Unknown Error");
    }
}

bool YouTubeService::isNoAnswerMessage(const QString& message)
{
    // These are the messages returned above, except "Remote Content Error". A site's own Error
    // text from a sign-in answer matches only if it equals one of them.
    static const QStringList kNoAnswer{QStringLiteral("Network Connection Error"), QStringLiteral("Operation Aborted"),
                                       QStringLiteral("SSL Error"), QStringLiteral("Proxy Connection Error"),
                                       QStringLiteral("Proxy Authentication Error"), QStringLiteral("Unknown Error")};
    return kNoAnswer.contains(message);
}

void YouTubeService::reportNetworkError(QNetworkReply::NetworkError code)
{
    const QString message = networkErrorMessage(code);
    // The numeric code is logged beside the message, since several codes share one message.
    QLOG_WARN() << "[NETWORK ERROR]: " << static_cast<int>(code) << ": " << message;
    emit error(message);
}

void YouTubeService::authError(QString text)
{
    // The text is the value of the site's Error line, passed on unchanged.
    QLOG_WARN() << "[YT SERVICE]: AUTH ERROR " << text;
    emit error(text);
}

void YouTubeService::logSslErrors(const QList<QSslError>& errors)
{
    QStringList texts;
    for (const QSslError& sslError : errors)
        texts << sslError.errorString();
    QLOG_WARN() << "[YT SERVICE]: certificate errors, request refused: " << texts.join(QStringLiteral(", "));
}

// Connected to the sign-in's network manager; the reply itself is left untouched.
void YouTubeService::sslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    logSslErrors(errors);
}
