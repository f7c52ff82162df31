#include "UploadTask.h"

#include "PexaruApiV2.h"

#include <AbstractSharingService.h>
#include <DirectSharingService.h>
#include <FbUserInfo.h>
#include <PutObject.h>
#include <SignInVerdict.h>
#include <TransferGauge.h>
#include <TravlenApplication.h>
#include <VApplication.h>
#include <VAppSettings.h>
#include <VStringUtils.h>

#include <QsLog.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTimer>
#include <QWaitCondition>

namespace
{
const char kLoggingCountKey[] = "enableMirrowscapeLoggingCount";
const char kProbeUrlKey[] = "TravlenHomePageUrl";

// The hand-off lock of the shared YouTube client: which task's transfer the
// client carries (null: none), and every task's Transfer state.
QMutex sClientMutex;
UploadTask* sClientOwner = nullptr;
// Woken whenever the client is released, and on a cancel or pause.
QWaitCondition sClientFree;
// Counts the hand-overs of the client, so that a late release of one turn
// never ends a later one.
quint64 sClientTurn = 0;
const unsigned long kClientWaitStepMs = 1000;

quint64 nextUploadId()
{
    static std::atomic<quint64> last{0};
    return ++last;
}

AbstractSharingService* youTubeClient()
{
    YouTubeSharingService* service = DirectSharingService::getYouTubeService(nullptr);
    return service ? service->mService : nullptr;
}
} // namespace

UploadTask::UploadTask(UploadTaskList* list, const QString& userId, const QString& password,
                       const UploadConfig& config, const QString& serviceName, QObject* parent)
    : VBackgroundTask(BackgroundTaskUpload, parent),
      mServiceName(serviceName),
      mUploadId(nextUploadId()),
      mUserId(userId),
      mPassword(password),
      mTaskList(list),
      mUploadConfig(config),
      mProbeUrl(VAppSettings::applicationValue(QLatin1String(kProbeUrlKey)).toString())
{
    // The shared client is made on first use as a child of the application:
    // here, on the GUI thread, rather than on the task thread later.
    if (isYouTube())
        DirectSharingService::getYouTubeService(nullptr);
    // On the thread that changes the status (the GUI thread for a pause).
    connect(this, &VBackgroundTask::activeStatusChanged, this, &UploadTask::onActiveStatusChanged,
            Qt::DirectConnection);
}

UploadTask::~UploadTask()
{
    {
        QMutexLocker lock(&sClientMutex);
        if (sClientOwner == this) {
            sClientOwner = nullptr;
            sClientFree.wakeAll();
        }
    }
    QMutexLocker lock(&mApiMutex);
    delete mApi;
}

void UploadTask::setMovie(const VMovie* movie)
{
    if (!movie)
        return;
    mMovie = *movie;
    mMovieFields.path = mMovie.path();
    mMovieFields.name = mMovie.name();
    mMovieFields.description = mMovie.description();
    mMovieFields.tags = mMovie.tags();
    mMovieFields.youtubeCategory = mMovie.youtubeCategory();
    mMovieFields.youtubePrivate = mMovie.youtubePrivateMovie();
    mMovieFields.shareToFacebook = mMovie.shareToFacebook();
    mMovieFields.facebookDescription = mMovie.facebookDescription();
    mMovieFields.baseName = mMovie.baseName();
    mMovieFields.location = mMovie.location();
    mMovieFields.insetPlayerType = mMovie.insetPlayerType();
    mMovieFields.insetPosition = mMovie.insetPosition();
    mMovieFields.showDistance = mMovie.showDistance;
    mMovieFields.showSpeed = mMovie.showSpeed;
    mMovieFields.showElevation = mMovie.showElevation;
    mMovieFields.autoSharingServicesCount = mMovie.autoSharingServicesCount();
    mMovieFields.gpsTrackShared = mMovie.isGpsTrackShared();
    mMovieFields.haveCustomThumbnail = mMovie.haveCustomThumbnail();
    mMovieFields.frameMediaTime = mMovie.frameMediaTime();
}

QString UploadTask::title() const
{
    return mMovieFields.name;
}

QString UploadTask::sourceFilePath() const
{
    return mMovieFields.path;
}

QString UploadTask::sourceFilename() const
{
    return QFileInfo(mMovieFields.path).fileName();
}

QImage UploadTask::thumbnail()
{
    return mMovie.frame(true);
}

QString UploadTask::uploadFilePath() const
{
    QMutexLocker lock(&mTextMutex);
    return mUploadFilePath;
}

void UploadTask::setUploadFilePath(const QString& path)
{
    QMutexLocker lock(&mTextMutex);
    mUploadFilePath = path;
}

qint64 UploadTask::uploadFileSize() const
{
    const qint64 cached = mUploadFileSize.load();
    if (cached > 0)
        return cached;
    // Before the thread has set the upload file, the movie's file counts.
    const QString path = uploadFilePath();
    const QFileInfo file(path.isEmpty() ? mMovieFields.path : path);
    return !file.filePath().isEmpty() && file.exists() ? file.size() : 0;
}

QString UploadTask::directUploadUrl() const
{
    QMutexLocker lock(&mTextMutex);
    return mDirectUploadUrl;
}

void UploadTask::userCredentials(QString* userId, QString* password) const
{
    QMutexLocker lock(&mTextMutex);
    if (userId)
        *userId = mUserId;
    if (password)
        *password = mPassword;
}

void UploadTask::setUserCredentials(const QString& userId, const QString& password)
{
    QMutexLocker lock(&mTextMutex);
    mUserId = userId;
    mPassword = password;
}

UploadConfig UploadTask::uploadConfig() const
{
    QMutexLocker lock(&mTextMutex);
    return mUploadConfig;
}

void UploadTask::setUploadConfig(const UploadConfig& config)
{
    QMutexLocker lock(&mTextMutex);
    mUploadConfig = config;
}

void UploadTask::setBodySent(bool sent, bool delivered)
{
    sent = sent || delivered;
    // Within a transfer what the site acknowledged stays so; only a new
    // transfer (nothing sent) clears it.
    delivered = delivered || (sent && mBodyDelivered.load());
    const bool sentChanged = mBodySent.exchange(sent) != sent;
    const bool deliveredChanged = mBodyDelivered.exchange(delivered) != delivered;
    if (sentChanged || deliveredChanged)
        emit transferStateChanged(this);
}

bool UploadTask::canPause() const
{
    return progressStatus() != ProgressFinished && movieOut() == MovieNotOut;
}

UploadTask::MovieOut_t UploadTask::movieOut() const
{
    // An upload that has ended by itself: how it ended tells (a success, or
    // a site's answer, leaves nothing to wait for).
    if (progressStatus() == ProgressFinished && !isCanceled())
        return movieOutOfCause(failureCause());
    if (isBodyDelivered())
        return MovieDelivered;
    // The transfer's own reading may be ahead of its last progress, which
    // comes at its next look at the connection, on another thread.
    const std::shared_ptr<TransferGauge> transfer = gauge();
    const bool left = transfer && transfer->hasWholeBodyLeft();
    if (transfer && transfer->isDirect()) {
        if (left)
            return transfer->acknowledged() >= transfer->total() ? MovieDelivered : MovieLeftForSite;
        return isBodySent() ? MovieLeftForSite : MovieNotOut;
    }
    // Through a proxy the site may have all of it, a part or none: a proxy
    // that relays passes it on as it comes, one that buffers may hold it.
    // Only the site's answer tells, and none came yet.
    return left || isBodySent() ? MovieLeftThroughProxy : MovieNotOut;
}

UploadTask::MovieOut_t UploadTask::movieOutOfCause(FailureCause_t cause)
{
    switch (cause) {
    case FailureDeliveredNoAnswer:
    case FailureAcceptedNoAddress:
        return MovieDelivered;
    case FailureLeftNoAnswer:
        return MovieLeftForSite;
    case FailureProxyNoAnswer:
    case FailureProxyNoAnswerInTime:
    case FailureProxyStatusAfterMovie:
        return MovieLeftThroughProxy;
    default:
        return MovieNotOut;
    }
}

std::shared_ptr<TransferGauge> UploadTask::gauge() const
{
    QMutexLocker lock(&mTextMutex);
    return mGauge;
}

void UploadTask::setGauge(std::shared_ptr<TransferGauge> gauge)
{
    QMutexLocker lock(&mTextMutex);
    mGauge = std::move(gauge);
}

UploadTask::FailureCause_t UploadTask::failureCause() const
{
    const int result = uploadResult();
    if (progressStatus() != ProgressFinished || result == UploadResultNone || result == UploadResultSuccess
        || result == UploadResultCanceled)
        return FailureUnknown;
    const int recorded = mFailureCause.load();
    return recorded != FailureUnknown ? static_cast<FailureCause_t>(recorded) : causeOfResult(result);
}

void UploadTask::setFailureCause(FailureCause_t cause, int detail)
{
    int none = FailureUnknown;
    if (mFailureCause.compare_exchange_strong(none, cause))
        mFailureDetail = detail;
}

UploadTask::FailureCause_t UploadTask::causeOfResult(int result)
{
    switch (result) {
    case UploadResultUnableToCreateNode:
        return FailureServiceRefused;
    case UploadResultAuthenticationError:
        return FailureSignInRefused;
    case UploadResultFailedToReadSourceFile:
        return FailureFileUnreadable;
    case UploadResultNetworkError:
        return FailureNoConnection;
    case UploadResultTimeout:
        return FailureTimeout;
    default:
        return FailureUnknown;
    }
}

UploadTask::FailureCause_t UploadTask::causeOfExchange(const pexaru::PexaruApiV2* api)
{
    if (!api)
        return FailureUnknown;
    if (api->lastHttpStatus() == 401)
        return FailureSignInRefused;
    if (api->lastProxyRefused() || api->lastHttpStatus() == 407)
        return FailureProxyRefused;
    if (api->lastProxyAnswerTooLarge())
        return FailureProxyAnswer;
    if (api->lastCertificateRefused())
        return FailureCertificateRefused;
    if (SignInVerdict::isServiceFailure(api->lastHttpStatus()))
        return FailureServiceFailed;
    if (api->lastExchangeCompleted())
        return FailureServiceRefused;
    return api->lastExchangeTimedOut() ? FailureTimeout : FailureNoConnection;
}

UploadTask::FailureCause_t UploadTask::causeOfClientMessage(const QString& message)
{
    // The client's messages for the network layer's error codes.
    if (message == QLatin1String("Proxy Authentication Error"))
        return FailureProxyRefused;
    if (SignInVerdict::isCertificateRefusalMessage(message))
        return FailureCertificateRefused;
    if (message == QLatin1String("Network Connection Error") || message == QLatin1String("Proxy Connection Error"))
        return FailureNoConnection;
    // The client aborts a transfer that moved nothing for too long; a
    // cancel by the user reports nothing.
    if (message == QLatin1String("Operation Aborted"))
        return FailureTimeout;
    return FailureServiceRefused;
}

bool UploadTask::takeFinishReport()
{
    return progressStatus() == ProgressFinished && !mFinishReported.exchange(true);
}

void UploadTask::failBeforeStart(FailureCause_t cause)
{
    if (progressStatus() != ProgressNotStarted || isRunning())
        return;
    setFailureCause(cause);
    setUploadResultIfNone(UploadResultFailed);
    setProgressStatus(ProgressFinished);
}

void UploadTask::setRetryUnderWay(bool underWay)
{
    if (mRetryUnderWay == underWay)
        return;
    mRetryUnderWay = underWay;
    emit retryUnderWayChanged(this);
}

bool UploadTask::equals(const UploadTask& other) const
{
    return mMovieFields.path == other.mMovieFields.path;
}

QString UploadTask::uploadResultName(UploadResult_t result)
{
    switch (result) {
    case UploadResultNone:
        return QStringLiteral("none");
    case UploadResultSuccess:
        return QStringLiteral("success");
    case UploadResultUnableToCreateNode:
        return QStringLiteral("unable_to_create_s3_node");
    case UploadResultAuthenticationError:
        return QStringLiteral("authentication_error");
    case UploadResultFailedToReadSourceFile:
        return QStringLiteral("failed_to_read_source_file");
    case UploadResultNetworkError:
        return QStringLiteral("network_error");
    case UploadResultTimeout:
        return QStringLiteral("timeout");
    case UploadResultFailed:
        return QStringLiteral("failed");
    case UploadResultCanceled:
        break;
    }
    return QString();
}

void UploadTask::cloneForRetry(const UploadTask& earlier)
{
    setMovie(&earlier.mMovie);
    setUploadFilePath(earlier.uploadFilePath());
    // A new task already has these statuses, so nothing is announced.
    setProgressStatus(ProgressNotStarted);
    setActiveStatus(ActiveRunning);
    mStoryId = earlier.mStoryId;
    QString userId;
    QString password;
    earlier.userCredentials(&userId, &password);
    setUserCredentials(userId, password);
    setUploadConfig(earlier.uploadConfig());
    mRetryCount = earlier.mRetryCount + 1;
    mUploadId = earlier.mUploadId;
    setUploadResult(UploadResultNone);
    mListItemWidget = nullptr;
    {
        QMutexLocker lock(&mApiMutex);
        delete mApi;
        mApi = nullptr;
    }
    mUploadFileSize = earlier.uploadFileSize();
    mCurrentChunkIndex = earlier.mCurrentChunkIndex.load();
    mUploadedBytesCount = earlier.mUploadedBytesCount.load();
    mUnconfirmedChunkBytes = earlier.mUnconfirmedChunkBytes.load();
    mCurrentChunkRetryIndex = -1;
}

bool UploadTask::isOwnService() const
{
    return mServiceName.isEmpty() || mServiceName == DirectSharingService::kTravlenUploadService;
}

bool UploadTask::isYouTube() const
{
    return mServiceName == DirectSharingService::kYouTubeUploadService;
}

void UploadTask::setUploadResultIfNone(UploadResult_t result)
{
    int none = UploadResultNone;
    mUploadResult.compare_exchange_strong(none, result);
}

void UploadTask::endEventLoop()
{
    // QThread keeps an exit asked for after start() and before exec(); the
    // flag also covers one asked for before start().
    mLoopEndRequested = true;
    exit(0);
}

void UploadTask::run()
{
    mRunConfig = uploadConfig();
    QLOG_TRACE() << qPrintable(QStringLiteral("UploadTask::run() for %1, with chunk size=%2")
                                   .arg(mMovieFields.path, VStringUtils::byteCountToString(mRunConfig.chunkSizes[0])));
    setProgressStatus(ProgressStarting);
    // A task waiting for its turn is running now; a pause or a cancel that
    // came before the thread got here stays.
    changeActiveStatus(ActiveWaiting, ActiveRunning);
    setUploadFilePath(mMovieFields.path);

    if (isOwnService()) {
        if (!isCanceled())
            uploadToTravlen();
        else
            setUploadResultIfNone(UploadResultFailed);
        completeUpload();
    } else if (isYouTube()) {
        if (!isCanceled())
            uploadToYouTube();
    } else {
        // No path uploads to another service; the task must not stay
        // "starting", which would hold up the queue.
        QLOG_WARN() << "UploadTask::run(): no upload path for the service" << mServiceName;
        setUploadResultIfNone(UploadResultFailed);
        setProgressStatus(ProgressFinished);
    }
}

void UploadTask::uploadToYouTube()
{
    AbstractSharingService* client = youTubeClient();
    if (mUploadFileSize.load() <= 0)
        mUploadFileSize = QFileInfo(uploadFilePath()).size();
    if (!client) {
        setUploadResult(UploadResultFailed);
        setProgressStatus(ProgressFinished);
        return;
    }

    AbstractVideoData data;
    data.title = mMovieFields.name;
    data.category = mMovieFields.youtubeCategory.isEmpty() ? QStringLiteral("Sports") : mMovieFields.youtubeCategory;
    data.description = mMovieFields.description;
    data.keywords = mMovieFields.tags;
    if (!data.keywords.contains(QLatin1String("Travlen")))
        data.keywords += QLatin1String(", Travlen");
    data.isPrivate = mMovieFields.youtubePrivate;

    connect(client, &AbstractSharingService::uploadOver, this, &UploadTask::directServiceUploadFinished,
            Qt::UniqueConnection);
    connect(client, &AbstractSharingService::uploadProgress, this, &UploadTask::directServiceUploadProgress,
            Qt::UniqueConnection);
    connect(client, &AbstractSharingService::error, this, &UploadTask::directServiceServiceError,
            Qt::UniqueConnection);

    mUploadedBytesCount = 0;
    mLastLoggedPercent = 0;
    setProgressStatus(ProgressWorking);

    // A pause stops the transfer; once the task may go on again, it starts
    // anew.
    for (;;) {
        sleepIfNeeded(2, 10, 15, mProbeUrl);
        const ClientTransfer outcome = runClientTransfer(client, data);
        if (outcome == ClientTransfer::Stopped)
            continue;
        if (outcome == ClientTransfer::Refused) {
            // The client refuses a file it cannot open, and an upload before
            // its sign-in of this run: a sign-in that could not reach the
            // site is a connection failure, one that the site answered with
            // a failure of its own is the site's, neither is a refusal; a
            // connection not yet known is not a missing one.
            FailureCause_t cause = FailureFileUnreadable;
            if (QFileInfo(uploadFilePath()).isReadable())
                cause = SignInVerdict::proxyRefused()         ? FailureProxyRefused
                        : SignInVerdict::certificateRefused() ? FailureCertificateRefused
                        : SignInVerdict::serviceFailed()      ? FailureServiceFailed
                        : VApplication::internetMissing() ? FailureNoConnection
                                                          : FailureSignInRefused;
            setFailureCause(cause);
            setUploadResult(UploadResultFailed);
            setProgressStatus(ProgressFinished);
            disconnect(client, nullptr, this, nullptr);
            QLOG_DEBUG() << "[SHARE ON INTERNET]: upload failed";
        }
        return;
    }
}

UploadTask::ClientTransfer UploadTask::runClientTransfer(AbstractSharingService* client,
                                                         const AbstractVideoData& data)
{
    {
        QMutexLocker lock(&sClientMutex);
        // The client carries one transfer at a time: wait until the one it
        // carries has ended. A cancel or a pause ends the wait.
        for (;;) {
            if (isCanceled())
                return ClientTransfer::Ended; // cancel() has ended the task
            if (mustWait())
                return ClientTransfer::Stopped;
            if (!sClientOwner || sClientOwner == this)
                break;
            sClientFree.wait(&sClientMutex, kClientWaitStepMs);
        }
        sClientOwner = this;
        ++sClientTurn;
        mTransfer = Transfer::Starting;
    }

    // The client keeps one set of parameters: given by the task that holds
    // it, right before its transfer.
    client->setVideoParameters(uploadFilePath(), data);
    setBodyDelivered(false);
    setGauge(nullptr);
    const bool started = client->upload();
    // This task holds the client: the gauge is that of its own transfer.
    if (started)
        setGauge(client->uploadGauge());

    ClientTransfer outcome = ClientTransfer::Ended;
    bool runLoop = false;
    {
        QMutexLocker lock(&sClientMutex);
        if (!started) {
            releaseClientLocked();
            outcome = ClientTransfer::Refused;
        } else if (mTransfer == Transfer::CancelRequested || mTransfer == Transfer::PauseRequested) {
            // cancel() or a pause came while upload() ran and left the
            // client to this thread.
            client->cancelUpload();
            outcome = mTransfer == Transfer::PauseRequested ? ClientTransfer::Stopped : ClientTransfer::Ended;
            releaseClientLocked();
        } else if (mTransfer == Transfer::Starting) {
            mTransfer = Transfer::Running;
            runLoop = true;
        }
    }
    if (outcome == ClientTransfer::Stopped) {
        dropStoppedTransfer();
        if (endIfDroppedWhole())
            return ClientTransfer::Ended;
    }
    if (!runLoop)
        return outcome;
    if (!mLoopEndRequested && !isCanceled())
        exec();
    if (mTransferStopped.exchange(false)) {
        dropStoppedTransfer();
        return endIfDroppedWhole() ? ClientTransfer::Ended : ClientTransfer::Stopped;
    }
    return ClientTransfer::Ended;
}

bool UploadTask::mustWait() const
{
    const int active = activeStatus();
    return active == ActivePaused || active == ActiveWaiting || active == ActiveOnHold;
}

void UploadTask::dropStoppedTransfer()
{
    // The client has scheduled the stopped transfer's deletion on this
    // thread: carry it out now, so that its connection closes before the
    // task sleeps.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QLOG_INFO() << "UploadTask: the paused upload's transfer was stopped; it starts again on resume:"
                << mMovieFields.path;
}

bool UploadTask::endIfDroppedWhole()
{
    const std::shared_ptr<TransferGauge> transfer = gauge();
    // Stopped before the whole movie had left: the site cannot have all of
    // it (a proxy never passes on more than it took), and it starts anew
    // on resume.
    if (!transfer || transfer->state() != TransferGauge::Dropped || !transfer->hasWholeBodyLeft())
        return false;
    // The pause came as the last of the movie left: the site may have all
    // of it and publish it (through a proxy that relays, as well), and a
    // new transfer would publish it twice.
    const MovieOut_t out = movieOut();
    QLOG_WARN() << "UploadTask: the whole movie had left for the site when the pause stopped its transfer; the"
                << "upload ends, and the site may publish the movie:" << mMovieFields.path;
    setBodySent(true, out == MovieDelivered);
    setFailureCause(out == MovieDelivered     ? FailureDeliveredNoAnswer
                    : out == MovieLeftForSite ? FailureLeftNoAnswer
                                              : FailureProxyNoAnswer);
    if (AbstractSharingService* client = youTubeClient())
        disconnect(client, nullptr, this, nullptr);
    setUploadResultIfNone(UploadResultFailed);
    setProgressStatus(ProgressFinished);
    return true;
}

void UploadTask::onActiveStatusChanged()
{
    if (!isYouTube() || !mustWait())
        return;
    if (movieOut() != MovieNotOut) {
        // The site may have the whole movie (through a proxy too) and
        // publish it whatever this side does: the transfer waits for its
        // answer rather than send the movie again.
        QLOG_INFO() << "UploadTask: the whole movie was sent; the upload is not stopped:" << mMovieFields.path;
        return;
    }
    QMutexLocker lock(&sClientMutex);
    if (sClientOwner == this && mTransfer == Transfer::Running) {
        // Pausing never lets bytes flow behind a paused row: the transfer
        // stops and the task thread leaves its loop to wait.
        if (AbstractSharingService* client = youTubeClient())
            client->cancelUpload();
        releaseClientLocked();
        mTransferStopped = true;
        exit(0);
    } else if (sClientOwner == this && mTransfer == Transfer::Starting) {
        mTransfer = Transfer::PauseRequested;
    }
    // A task waiting for the client looks at its status again.
    sClientFree.wakeAll();
}

void UploadTask::releaseClientLocked()
{
    if (sClientOwner == this) {
        sClientOwner = nullptr;
        sClientFree.wakeAll();
    }
    mTransfer = Transfer::None;
}

bool UploadTask::ownsClientTransfer() const
{
    QMutexLocker lock(&sClientMutex);
    return sClientOwner == this && mTransfer != Transfer::None;
}


void UploadTask::cancel()
{
    if (isOwnService()) {
        // The loop sees the abort at its next test; a remote call under way
        // ends now instead of at its time-out.
        QMutexLocker lock(&mApiMutex);
        if (mApi)
            mApi->abort();
        return;
    }
    if (!isYouTube())
        return;
    {
        QMutexLocker lock(&sClientMutex);
        if (sClientOwner == this) {
            if (mTransfer == Transfer::Running) {
                if (AbstractSharingService* client = youTubeClient())
                    client->cancelUpload();
                releaseClientLocked();
            } else if (mTransfer == Transfer::Starting || mTransfer == Transfer::PauseRequested) {
                // The task thread cancels the transfer once upload() returns.
                mTransfer = Transfer::CancelRequested;
            }
        }
        // A task thread waiting for the client sees the cancel.
        sClientFree.wakeAll();
    }
    setUploadResult(UploadResultCanceled);
    setProgressStatus(ProgressFinished);
    endEventLoop();
}

void UploadTask::onUploadProgress(qint64 uploadedBytes)
{
    emit progressUpdate(this, mUploadedBytesCount.load() + uploadedBytes, mUploadFileSize.load());
}

void UploadTask::directServiceUploadProgress(qint64 sent, qint64 total)
{
    if (!ownsClientTransfer())
        return;
    // A proxy's acknowledgement says nothing of what reached the site, only
    // that the proxy took the movie.
    const AbstractSharingService* client = youTubeClient();
    if (total > 0 && sent >= total && client) {
        const AbstractSharingService::UploadAcknowledgement_t by = client->uploadAcknowledgement();
        if (by != AbstractSharingService::AcknowledgedByNone)
            setBodySent(true, by == AbstractSharingService::AcknowledgedBySite);
    }
    emit progressUpdate(this, mUploadedBytesCount.load() + sent, mUploadedBytesCount.load() + total);
    if (total == 0)
        return;
    const qint64 percent = sent * 100 / total;
    if (percent % 5 != mLastLoggedPercent % 5) {
        mLastLoggedPercent = static_cast<int>(percent);
        QLOG_DEBUG() << "Upload progress: " << percent << "%";
    }
}

void UploadTask::directServiceServiceError(QString message)
{
    // The empty uploadOver that follows ends the task.
    if (ownsClientTransfer()) {
        QLOG_DEBUG() << "UploadTask: the video site reported:" << message;
        // A 401 answer reads "Unknown Error" like many others: the client's
        // code behind it names the sign-in.
        const AbstractSharingService* client = youTubeClient();
        const QNetworkReply::NetworkError code = client ? client->uploadErrorCode() : QNetworkReply::NoError;
        const bool signInRefused = code == QNetworkReply::AuthenticationRequiredError;
        // The user's proxy refused the request (407, after taking the body
        // of a proxy request): it passed nothing on to the site.
        const bool proxyRefused = code == QNetworkReply::ProxyAuthenticationRequiredError && !isBodyDelivered();
        if (proxyRefused)
            setBodySent(false, false);
        using Client = AbstractSharingService;
        const Client::UploadFailure_t failure = client ? client->uploadFailure() : Client::UploadFailureNone;
        // Codes below the content range came without an HTTP answer: after
        // the whole movie, the site may publish it all the same.
        const bool noAnswer =
            code > QNetworkReply::NoError && code < QNetworkReply::ContentAccessDenied && !proxyRefused;
        // What of the movie had left when the transfer ended.
        const MovieOut_t out = proxyRefused ? MovieNotOut : movieOut();
        // Once the whole movie has left through a proxy, every end names
        // what ended it: the proxy's answer, the program's own wait, or the
        // connection.
        if (failure == Client::UploadFailureFileUnreadable)
            setFailureCause(FailureFileUnreadable);
        else if (failure == Client::UploadFailureProxyAnswer)
            setFailureCause(FailureProxyAnswer);
        else if (out == MovieLeftThroughProxy && failure == Client::UploadFailureProxyStatusAfterMovie)
            setFailureCause(FailureProxyStatusAfterMovie, client->uploadHttpStatus());
        else if (noAnswer && out == MovieLeftThroughProxy && failure == Client::UploadFailureNoAnswerInTime)
            setFailureCause(FailureProxyNoAnswerInTime, (client->uploadAnswerWaitMs() + 999) / 1000);
        else if (noAnswer && out == MovieLeftThroughProxy)
            setFailureCause(FailureProxyNoAnswer);
        else if (noAnswer && out == MovieDelivered)
            setFailureCause(FailureDeliveredNoAnswer);
        else if (signInRefused)
            setFailureCause(FailureSignInRefused);
        else if (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError)
            setFailureCause(FailureServiceFailed);
        else
            setFailureCause(causeOfClientMessage(message));
    }
}

void UploadTask::directServiceUploadFinished(QString url)
{
    if (!ownsClientTransfer())
        return; // another task's transfer, or this one was canceled
    // The client's signal still goes on to the other tasks' slots: only
    // once it has, may another task take the client.
    quint64 turn = 0;
    {
        QMutexLocker lock(&sClientMutex);
        mTransfer = Transfer::None;
        turn = sClientTurn;
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [turn]() {
            QMutexLocker lock(&sClientMutex);
            if (sClientTurn == turn && sClientOwner) {
                sClientOwner = nullptr;
                sClientFree.wakeAll();
            }
        },
        Qt::QueuedConnection);
    if (AbstractSharingService* client = youTubeClient())
        disconnect(client, nullptr, this, nullptr);

    QLOG_DEBUG() << "[SHARE ON INTERNET]: UPLOAD FINISHED";
    if (url.isEmpty()) {
        // Without an error before it: an answer that names no video, after
        // the site accepted the movie or not.
        const AbstractSharingService* client = youTubeClient();
        const bool accepted =
            client && client->uploadFailure() == AbstractSharingService::UploadFailureAcceptedNoAddress;
        setFailureCause(accepted ? FailureAcceptedNoAddress : FailureServiceRefused);
        setUploadResultIfNone(UploadResultFailed);
        setProgressStatus(ProgressFinished);
        endEventLoop();
        return;
    }
    {
        QMutexLocker lock(&mTextMutex);
        mDirectUploadUrl = url;
    }
    // The end, and the wall post that goes on after it without holding
    // this slot.
    QPointer<UploadTask> self(this);
    completeUpload();
    if (self)
        endEventLoop();
}

void UploadTask::completeUpload()
{
    QLOG_INFO() << "Finished uploading.";
    // Only an upload that succeeded is posted.
    const int result = uploadResult();
    const bool succeeded = result == UploadResultNone || result == UploadResultSuccess;
    const bool post = succeeded && !isCanceled() && mMovieFields.shareToFacebook;
    // Under way before the end is announced: whoever handles the end (the
    // row, the quit question) sees the post coming.
    if (post)
        mWallPostState = WallPostUnderWay;

    setUploadResultIfNone(UploadResultSuccess);
    QPointer<UploadTask> self(this);
    setProgressStatus(ProgressFinished);
    if (!self)
        return;
    if (uploadResult() != UploadResultSuccess) {
        // The next two launches log verbosely.
        const int count = VAppSettings::userPreferenceValue(QLatin1String(kLoggingCountKey), -1).toInt();
        if (count <= 1)
            VAppSettings::setUserPreferenceValue(QLatin1String(kLoggingCountKey), 2);
    }
    if (!post)
        return;
    // The post's objects live on the task object's (GUI) thread.
    if (QThread::currentThread() == thread())
        startWallPost();
    else
        QMetaObject::invokeMethod(this, &UploadTask::startWallPost, Qt::QueuedConnection);
}

void UploadTask::startWallPost()
{
    if (!isWallPostUnderWay())
        return;
    // The session may have lost its token since the share (a sign-out, an
    // exchange the service refused): the post is told as not made.
    const QString token = FbUserInfo::getInstance()->getSessionKey();
    if (token.isEmpty()) {
        endWallPost(WallPostNotSignedIn, 0);
        return;
    }
    const QString url = directUploadUrl();
    const QString text = mMovieFields.facebookDescription;
    const QString message = text.isEmpty() ? url : text + QLatin1Char('\n') + url;
    if (mWallPost) {
        mWallPost->disconnect(this);
        mWallPost->deleteLater();
    }
    auto* post = new PutObject(this);
    mWallPost = post;
    post->setId(QStringLiteral("me"));
    connect(post, &PutObject::finished, this, &UploadTask::onFriendsReady);
    post->setToken(token);
    if (post->push(message) != 0) {
        // Nothing to say (no address and no text): no post, and no
        // finished() to wait for.
        mWallPost = nullptr;
        post->deleteLater();
        QLOG_INFO() << "UploadTask: nothing to post to Facebook.";
        endWallPost(WallPostNone, 0);
        return;
    }
    // The request's own time-out ends it first; this bounds an answer that
    // keeps coming too slowly to end.
    QTimer::singleShot(TravlenApplication::travlenComResponseTimeoutMs() + kWallPostMarginMs, post,
                       [this]() { onWallPostOverdue(); });
}

void UploadTask::onFriendsReady()
{
    auto* post = qobject_cast<PutObject*>(sender());
    if (!post || post != mWallPost)
        return;
    const PutObject::Outcome outcome = post->outcome();
    const int status = post->httpStatus();
    mWallPost = nullptr;
    post->deleteLater();
    switch (outcome) {
    case PutObject::Posted:
        endWallPost(WallPostMade, status);
        break;
    case PutObject::NoConnection:
        endWallPost(WallPostNoConnection, 0);
        break;
    case PutObject::NoAnswer:
        endWallPost(WallPostNoAnswer, 0);
        break;
    case PutObject::Refused:
        endWallPost(WallPostRefused, status);
        break;
    case PutObject::ProxyRefused:
        endWallPost(WallPostProxyRefused, status);
        break;
    case PutObject::CertificateRefused:
        endWallPost(WallPostCertificateRefused, 0);
        break;
    default:
        endWallPost(WallPostUnconfirmed, status);
        break;
    }
}

void UploadTask::onWallPostOverdue()
{
    PutObject* post = mWallPost;
    if (!post || !isWallPostUnderWay())
        return;
    // Deleting the post drops its request.
    post->disconnect(this);
    mWallPost = nullptr;
    post->deleteLater();
    endWallPost(WallPostNoAnswer, 0);
}

void UploadTask::endWallPost(WallPost_t state, int httpStatus)
{
    mWallPostHttpStatus = httpStatus;
    mWallPostState = state;
    if (state == WallPostMade) {
        QLOG_INFO() << "UploadTask: the Facebook post was made.";
    } else if (state > WallPostMade) {
        QLOG_WARN() << "UploadTask: the Facebook post was not made (state" << int(state) << ", HTTP status"
                    << httpStatus << "); the upload itself succeeded.";
    }
    emit wallPostChanged(this);
}

bool UploadTask::postToWallAgain()
{
    if (progressStatus() != ProgressFinished || !wallPostFailed())
        return false;
    mWallPostHttpStatus = 0;
    mWallPostState = WallPostUnderWay;
    emit wallPostChanged(this);
    startWallPost();
    return true;
}
