#pragma once

#include "UploadConfig.h"

#include <VBackgroundTask.h>
#include <VMovie.h>

#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

class AbstractSharingService;
struct AbstractVideoData;
class PutObject;
class TransferGauge;
class UploadListItemWidget;
class UploadTaskList;

namespace hessian
{
namespace Wrappers
{
class Map;
class Object;
} // namespace Wrappers
} // namespace hessian
namespace pexaru
{
class PexaruApiV2;
}

// One upload of one movie to one video service, on a thread of its own.
//
// Threads
// - The task object, like the queue that owns it, lives on the GUI thread,
//   so all its slots run there: directServiceUploadProgress,
//   directServiceUploadFinished (and the completion of a YouTube upload it
//   calls), directServiceServiceError, onUploadProgress and onFriendsReady.
//   cancel() is called on the GUI thread by abort().
// - The Facebook wall post is an ordinary asynchronous request on the GUI
//   thread, started once the upload has finished (from the own-service
//   path's thread through a queued call): nothing waits for it, and the
//   task reports its outcome through wallPostChanged().
// - run() is the task thread. It starts the hand-off to the YouTube client
//   (whose upload() makes the transfer's objects on the calling thread, so
//   the task thread serves the transfer in its event loop) and then runs
//   that loop until the upload ends or is canceled. The whole own-service
//   path, its completion included, runs on the task thread.
// - The YouTube client is one object on the GUI thread, shared by every
//   task; its signals reach the task's slots directly. Only the task whose
//   transfer the client carries takes them, and only that task may cancel
//   the client's upload.
//
// What the task thread reads
// - The movie copy is a QObject of the GUI thread, whose frame the window
//   may load at any time. The task thread never touches it: setMovie()
//   copies the values the upload needs (path, texts, flags) into plain
//   members, and the probe address is likewise set before the thread
//   starts and only read by it.
// - The credentials and the configuration may be given anew on the GUI
//   thread at any time (a sign-in of the queue, a configuration loaded
//   later): they are kept behind the task's mutex, and the task thread only
//   reads copies of them. It takes the credentials afresh for each call to
//   the service, and the configuration once, as its upload starts.
// - Statuses and the result are atomic; the texts that both threads touch
//   after the start (upload file path, video address) are behind a mutex.
class UploadTask : public VBackgroundTask
{
    Q_OBJECT

public:
    enum UploadResult_t
    {
        UploadResultNone = 0,
        UploadResultSuccess = 1,
        UploadResultUnableToCreateNode = 2,
        UploadResultAuthenticationError = 3,
        UploadResultFailedToReadSourceFile = 4,
        UploadResultNetworkError = 5,
        UploadResultTimeout = 6,
        UploadResultCanceled = 7,
        UploadResultFailed = 8
    };

    // Why an upload failed, as far as the task knows.
    enum FailureCause_t
    {
        FailureUnknown = 0,
        FailureNoConnection = 1,   // the service could not be reached
        FailureTimeout = 2,        // the service did not answer in time
        FailureSignInRefused = 3,  // the credentials or the sign-in were refused
        FailureFileUnreadable = 4, // the movie file could not be read
        FailureServiceRefused = 5, // the service answered with a refusal
        FailureNotSignedIn = 6,    // the account holds no sign-in for the service
        // The site took the whole movie and gave no answer: it may still
        // publish it. Only the site's own acknowledgement tells that it has
        // the whole movie (never a proxy's).
        FailureDeliveredNoAnswer = 7,
        // The site accepted the movie, but its answer named no video (or
        // could not be read within its size bound).
        FailureAcceptedNoAddress = 8,
        // The service answered with a failure of its own (a 5xx status).
        FailureServiceFailed = 9,
        // The user's proxy refused its sign-in (407): the proxy user name or
        // password of the preferences.
        FailureProxyRefused = 10,
        // The certificate of the site's server was refused: its identity
        // could not be verified.
        FailureCertificateRefused = 11,
        // The whole movie had left for the site through the user's proxy,
        // and the connection ended (the proxy closed it, or this side
        // stopped it) before the site answered: the site may have all of
        // the movie, a part or none, and may publish it.
        FailureProxyNoAnswer = 12,
        // The whole movie had left for the site, with no proxy between,
        // when this side stopped the upload, and the site had not answered:
        // it may publish it.
        FailureLeftNoAnswer = 13,
        // The user's proxy sent an answer longer than its bound (a head
        // that does not end): the upload ended there.
        FailureProxyAnswer = 14,
        // The whole movie had left for the site through the user's proxy,
        // and the program's own wait for the site's answer ended
        // (failureDetail(): its length in seconds): the site may have the
        // movie and publish it.
        FailureProxyNoAnswerInTime = 15,
        // The whole movie had left for the site through the user's proxy,
        // which answered the request itself with a failure status
        // (failureDetail(): the status), a gateway that gave up on the
        // site: the site may have the movie and publish it.
        FailureProxyStatusAfterMovie = 16
    };

    // How much of the movie the site may have, as far as this side knows.
    // The later a value, the surer the site is to have the movie.
    enum MovieOut_t
    {
        MovieNotOut = 0,
        // The whole movie has left this computer for the site through the
        // user's proxy (an HTTP or SOCKS proxy), and the site has not
        // answered: a proxy that relays may have passed all of it on, one
        // that buffers may still hold it. The site may have all of it, a
        // part or none.
        MovieLeftThroughProxy = 1,
        // The whole movie has left this computer for the site, with no
        // proxy between; the site's acknowledgement of all of it has not
        // been seen (yet).
        MovieLeftForSite = 2,
        // The site acknowledged the whole movie, or accepted it.
        MovieDelivered = 3
    };

    // The wall post's bound beyond the Facebook response time-out.
    static const int kWallPostMarginMs = 2000;

    // The Facebook wall post of a finished upload.
    enum WallPost_t
    {
        WallPostNone = 0,        // not asked for (or the upload did not succeed)
        WallPostUnderWay = 1,
        WallPostMade = 2,
        WallPostNotSignedIn = 3, // the session held no Facebook access token
        WallPostNoConnection = 4, // Facebook could not be reached
        WallPostNoAnswer = 5,    // Facebook gave no answer in time
        WallPostRefused = 6,     // Facebook answered with an error (wallPostHttpStatus())
        WallPostUnconfirmed = 7, // Facebook's answer did not confirm the post
        WallPostProxyRefused = 8, // the user's proxy refused its own sign-in: Facebook was not reached
        WallPostCertificateRefused = 9 // the certificate of Facebook's server was refused
    };

    UploadTask(UploadTaskList* list, const QString& userId, const QString& password, const UploadConfig& config,
               const QString& serviceName, QObject* parent);
    ~UploadTask() override;

    UploadTaskList* taskList() const { return mTaskList; }
    QString serviceName() const { return mServiceName; }

    // The movie copy; for the GUI thread only.
    const VMovie* movie() const { return &mMovie; }
    void setMovie(const VMovie* movie);
    QString title() const;
    QString sourceFilePath() const;
    QString sourceFilename() const;
    QImage thumbnail();

    QString uploadFilePath() const;
    // The cached size, else the size of the upload file (before the thread
    // has set it: of the movie's file) when it exists (read, not cached),
    // else 0.
    qint64 uploadFileSize() const;

    int storyId() const { return mStoryId; }
    QString directUploadUrl() const;
    UploadResult_t uploadResult() const { return static_cast<UploadResult_t>(mUploadResult.load()); }
    int retryCount() const { return mRetryCount; }
    int currentChunkIndex() const { return mCurrentChunkIndex; }
    int currentChunkRetryIndex() const { return mCurrentChunkRetryIndex; }
    // Bytes the service has confirmed before the current transfer: where a
    // paused or stalled upload goes on (0 for a video site, whose transfer
    // starts over).
    qint64 uploadedBytesCount() const { return mUploadedBytesCount; }

    // Whether the site has been handed the whole movie and its answer is
    // awaited (the last progress of the transfer that carries the movie's
    // end equalled its total, and counted the site's own acknowledgement:
    // through a proxy the site's share is not known). Such an upload is not
    // paused: stopping it would not keep the site from publishing the movie,
    // and a new transfer would publish it twice.
    bool isBodyDelivered() const { return mBodyDelivered.load(); }
    // Whether the whole movie has left this computer for the site: the last
    // progress of the transfer that carries the movie's end equalled its
    // total, and counted what the site or the user's HTTP proxy
    // acknowledged (never bytes that may still wait here, as those a SOCKS
    // proxy's connection counts). True whenever isBodyDelivered(). Through
    // a proxy alone the site may have all of the movie, a part or none
    // (movieOut()).
    bool isBodySent() const { return mBodySent.load(); }
    // Set by the transfer that carries the movie's end, cleared when a new
    // transfer or attempt starts; announced by transferStateChanged().
    // Delivered implies sent.
    void setBodyDelivered(bool delivered) { setBodySent(delivered, delivered); }
    void setBodySent(bool sent, bool delivered);
    // Whether the site may have the whole movie and publish it, whatever
    // this side does; anything but MovieNotOut means that the movie has
    // left and the site's answer is awaited (or never came). It is the one
    // rule for the row, a pause, Delete, File > Quit and a retry.
    // - An upload under way (or dropped by a delete): what the last
    //   progress told (isBodyDelivered(), isBodySent()), or, read now from
    //   the transfer that carries the movie, that the whole movie has left
    //   the program (handed to the system, it may be at the far end before
    //   this side hears of it; through a proxy, at the site). Once that
    //   transfer was dropped by this side (a delete, a pause), what had left
    //   by the moment it was dropped.
    // - An upload that failed: what its end told (failureCause()).
    // Any thread.
    MovieOut_t movieOut() const;
    // What a failure of that cause tells of the movie at the site.
    static MovieOut_t movieOutOfCause(FailureCause_t cause);
    // Whether a pause may stop the upload now: not once it has ended, and
    // not once its whole movie has left for the site (movieOut()), through
    // a proxy too: a new transfer could publish it twice.
    bool canPause() const;

    // The configuration given last; an upload under way keeps the one it
    // started with, and its retry takes the one given last.
    UploadConfig uploadConfig() const;
    void setUploadConfig(const UploadConfig& config);
    // The credentials given last; any thread.
    void userCredentials(QString* userId, QString* password) const;
    // Any thread; the task thread's next call to the service carries them.
    void setUserCredentials(const QString& userId, const QString& password);

    void setListItemWidget(UploadListItemWidget* widget) { mListItemWidget = widget; }
    UploadListItemWidget* listItemWidget() const { return mListItemWidget; }

    // The cause of a failed upload: the one recorded where the failure
    // was met, else the one its result code names; FailureUnknown for a
    // success, a cancel or an upload still under way.
    FailureCause_t failureCause() const;
    // Records the cause of the failure met (the first one stays), with the
    // number its text names (failureDetail()).
    void setFailureCause(FailureCause_t cause, int detail = 0);
    // The number the recorded cause names: the proxy's status
    // (FailureProxyStatusAfterMovie), the seconds of the wait
    // (FailureProxyNoAnswerInTime); 0 for the others.
    int failureDetail() const { return mFailureDetail.load(); }
    // The cause a result code names by itself (FailureUnknown when it names
    // none).
    static FailureCause_t causeOfResult(int result);
    // The cause of an upload-service call that returned no reply map: no
    // answer in time, no connection, a refused sign-in (401), a failure of
    // the service (5xx), or an answer that was no usable map.
    static FailureCause_t causeOfExchange(const pexaru::PexaruApiV2* api);
    // Whether the upload service refused the credentials of its last call:
    // an error reply with the reason "unauthorized", or no reply and the
    // status 401. The refused password is never sent again.
    static bool isSignInRefused(const hessian::Wrappers::Map* reply, const pexaru::PexaruApiV2* api);
    // The cause a message of the video-site client names.
    static FailureCause_t causeOfClientMessage(const QString& message);

    // True the first time it is called once the task has finished, false
    // after: the end of an upload is reported once.
    bool takeFinishReport();

    // Ends a task that never started as failed, with the cause (GUI thread).
    void failBeforeStart(FailureCause_t cause);

    // Whether a retry of this task is being prepared (its sign-in may wait
    // for an answer or for the user); a task is retried once at a time.
    // Set and cleared by the queue on the GUI thread.
    bool isRetryUnderWay() const { return mRetryUnderWay; }
    void setRetryUnderWay(bool underWay);

    // Both movies have the same path (case-sensitive).
    bool equals(const UploadTask& other) const;
    // The report name of a result; empty for 7 and unknown codes.
    static QString uploadResultName(UploadResult_t result);

    // Makes this new, never-started task continue the earlier one: same
    // movie, credentials, configuration and own-service position, one retry
    // more, no result, pending and active; the same upload (uploadId()).
    void cloneForRetry(const UploadTask& earlier);
    // The upload this task carries: a number of the run given to each new
    // task, which its retries keep, so that whatever asks about an upload
    // finds the task that carries it now.
    quint64 uploadId() const { return mUploadId; }

    // Ends the upload: result 1 unless another one was set, progress status
    // 4, and, when the movie asks for it and no failure was met, the
    // Facebook wall post, which goes on after the end (any thread).
    void completeUpload();

    // The wall post's state and, for a refusal, the HTTP status of
    // Facebook's answer (0 without one).
    WallPost_t wallPost() const { return static_cast<WallPost_t>(mWallPostState.load()); }
    int wallPostHttpStatus() const { return mWallPostHttpStatus; }
    bool isWallPostUnderWay() const { return wallPost() == WallPostUnderWay; }
    // Whether the post was asked for and not made.
    bool wallPostFailed() const { return wallPost() > WallPostMade; }
    // Posts the kept message again after a failed post, with the session's
    // token of now (GUI thread); false when there is no failed post.
    bool postToWallAgain();
    void uploadToYouTube();

    // The own-service story node (on the task thread). createNode makes it
    // (several attempts, 8 s apart) and stores its id; updateNode sends the
    // metadata once more. The fill functions put the metadata into an empty
    // map; its values belong to whoever wraps the map.
    using MetaData = std::map<std::string, hessian::Wrappers::Object*>;
    bool createNode();
    bool updateNode();
    void fillMetaDataForCreateNode(MetaData& metadata) const;
    void fillMetaDataForUpdateNode(MetaData& metadata) const;

    // The clock of the node's "dateShot" (UTC); tests set their own, an
    // empty function restores the system clock.
    using Clock = std::function<QDateTime()>;
    static void setClockForTesting(Clock clock);

    // A test hook: the integer parameter of the running auto session's
    // current task (defaultValue without one), and its trace line.
    static int hookValue(const char* name, int defaultValue);
    static void logHook(const char* name);

signals:
    // The bytes of the upload the service has taken, out of totalBytes, the
    // total the transfer counts: the movie's size for the own service, the
    // whole request body (the movie between the parts' head and tail) for a
    // video site.
    void progressUpdate(UploadTask* task, qint64 uploadedBytesCount, qint64 totalBytes);
    void retryUnderWayChanged(UploadTask* task);
    // The movie's delivery (isBodyDelivered()) or the confirmed byte count
    // (uploadedBytesCount()) changed; emitted on the thread that changed it.
    void transferStateChanged(UploadTask* task);
    // The wall post started or ended (wallPost()); on the GUI thread.
    void wallPostChanged(UploadTask* task);

public slots:
    void onUploadProgress(qint64 uploadedBytes);
    void directServiceUploadProgress(qint64 sent, qint64 total);
    void directServiceUploadFinished(QString url);
    void directServiceServiceError(QString message);
    void onFriendsReady();

protected:
    void setUploadResult(UploadResult_t result) { mUploadResult.store(result); }
    // Records the wall post's state (and a refusal's HTTP status) and
    // announces it.
    void endWallPost(WallPost_t state, int httpStatus);
    void run() override;
    void cancel() override;

private:
    // What the task thread reads of the movie, copied by setMovie().
    struct MovieFields
    {
        QString path;
        QString name;
        QString description;
        QString tags;
        QString youtubeCategory;
        bool youtubePrivate = false;
        bool shareToFacebook = false;
        QString facebookDescription;
        QString baseName;
        QString location;
        int insetPlayerType = 0;
        int insetPosition = 1;
        bool showDistance = true;
        bool showSpeed = true;
        bool showElevation = true;
        int autoSharingServicesCount = 0;
        bool gpsTrackShared = true;
        bool haveCustomThumbnail = false;
        qint64 frameMediaTime = -1;
    };

    // One attempt of the own-service path for the current chunk: its result
    // and the bytes the storage took.
    struct ChunkAttempt
    {
        UploadResult_t result;
        qint64 uploadedBytes;
        FailureCause_t cause;
        // The service refused to take chunks for the story.
        bool storyRefused;
        bool stoppedByPause; // no attempt: it runs again once the task goes on
    };

    bool isOwnService() const;
    bool isYouTube() const;
    // Sets the result when none is set yet.
    void setUploadResultIfNone(UploadResult_t result);
    void setUploadFilePath(const QString& path);
    // Ends the task thread's event loop, also when it has not entered it yet.
    void endEventLoop();

    // The own-service upload (story node and chunks).
    void uploadToTravlen();
    ChunkAttempt uploadChunk();
    // Gives up the own-service upload: result 8 unless one is set, finished.
    void giveUp();
    // Ends the own-service upload after the service refused the credentials.
    void endSignInRefused();
    // The abort test of the own-service loop (logs and gives up when true).
    bool abortedOwnUpload();
    // Sleeps up to ms, cut short by an abort.
    void pauseUnlessCanceled(int ms);
    // Runs fn on the task object's (GUI) thread, where the movie copy lives.
    void onObjectThread(const std::function<void()>& fn);
    // The web story update and the thumbnail step of the own service.
    void updateWebStory();
    void offerThumbnail();

    // One transfer on the shared YouTube client: waits until the client is
    // free, starts the transfer unless the task was canceled or paused
    // meanwhile, and runs the event loop until it ends or a pause stops it.
    enum class ClientTransfer
    {
        Ended,   // finished or canceled (the task's statuses tell which)
        Refused, // the client refused to start it
        Stopped  // stopped by a pause; it starts anew once the task goes on
    };
    ClientTransfer runClientTransfer(AbstractSharingService* client, const AbstractVideoData& data);
    // Paused, waiting for its turn or on hold: no transfer may run.
    bool mustWait() const;
    // Reacts to a pause: a running transfer of this task stops.
    void onActiveStatusChanged();
    void dropStoppedTransfer();
    std::shared_ptr<TransferGauge> gauge() const;
    void setGauge(std::shared_ptr<TransferGauge> gauge);
    // After a pause dropped the transfer: true when the whole movie had
    // left for the site by then (through a proxy too), and the task has
    // ended saying so (a new transfer would send it twice).
    bool endIfDroppedWhole();
    // With the client's hand-off lock held.
    void releaseClientLocked();
    // Whether the client's signals are about this task's transfer.
    bool ownsClientTransfer() const;

    // Sends the wall post of the finished upload (GUI thread). It ends,
    // told by wallPostChanged(), when Facebook has answered, or at the
    // latest the Facebook response time-out plus a margin after it started.
    void startWallPost();
    void onWallPostOverdue();

    QString mServiceName;
    quint64 mUploadId;
    VMovie mMovie;
    MovieFields mMovieFields;
    QString mUploadFilePath;
    int mStoryId = 0;
    QString mUserId;   // behind mTextMutex
    QString mPassword; // behind mTextMutex
    int mRetryCount = 0;
    std::atomic<int> mUploadResult{UploadResultNone};
    UploadTaskList* mTaskList = nullptr;
    UploadListItemWidget* mListItemWidget = nullptr;
    UploadConfig mUploadConfig; // behind mTextMutex
    // The task thread's copy of the configuration, taken as run() starts.
    UploadConfig mRunConfig;
    QString mDirectUploadUrl;
    pexaru::PexaruApiV2* mApi = nullptr;
    mutable QMutex mApiMutex; // mApi's creation and deletion against cancel()
    std::atomic<qint64> mUploadFileSize{0};
    std::atomic<int> mCurrentChunkIndex{0};
    std::atomic<int> mCurrentChunkRetryIndex{-1};
    std::atomic<qint64> mUploadedBytesCount{0};
    // What the storage took of the current chunk in the last attempt without
    // the service confirming it; -1 when nothing. A retry starts from it, so
    // a chunk the service reports as stored moves it on.
    std::atomic<qint64> mUnconfirmedChunkBytes{-1};
    int mLastLoggedPercent = 0;
    std::atomic<int> mWallPostState{WallPostNone};
    int mWallPostHttpStatus = 0; // GUI thread
    std::atomic<bool> mFinishReported{false};
    std::atomic<bool> mBodyDelivered{false};
    std::atomic<bool> mBodySent{false};
    std::atomic<int> mFailureCause{FailureUnknown};
    std::atomic<int> mFailureDetail{0};
    bool mRetryUnderWay = false;
    QPointer<PutObject> mWallPost;
    // The gauge of the transfer that carries the movie now, or of the last
    // one (null before the first); behind mTextMutex.
    std::shared_ptr<TransferGauge> mGauge;

    // This task's transfer on the shared client, guarded by the client's
    // hand-off lock (UploadTask.cpp).
    enum class Transfer
    {
        None,            // not handed to the client, or over
        Starting,        // upload() is being called on the task thread
        CancelRequested, // canceled while upload() was being called
        PauseRequested,  // paused while upload() was being called
        Running          // upload() returned true; uploadOver still to come
    };
    Transfer mTransfer = Transfer::None;
    // Set when a pause stopped the running transfer and ended the loop.
    std::atomic<bool> mTransferStopped{false};
    // Set by endEventLoop(); the thread then skips or leaves its loop.
    std::atomic<bool> mLoopEndRequested{false};

    // The address whose answer ends a stall (read at construction).
    QString mProbeUrl;
    // mUploadFilePath, mDirectUploadUrl, the credentials and mUploadConfig
    mutable QMutex mTextMutex;
};
