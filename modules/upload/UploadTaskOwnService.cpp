// The own-service path of an upload task, on the task's thread: the story
// node on the upload engine, then the movie file chunk by chunk to the
// object storage, with retries, smaller chunks and waits for the network.

#include "UploadTask.h"

#include "HessianExceptions.h"
#include "HessianWrappers.h"
#include "PexaruApiV2.h"
#include "UploadChunk.h"

#include <VAppSettings.h>
#include <VApplication.h>
#include <VEventTracker.h>
#include <VFileUtils.h>
#include <VKeptPicture.h>
#include <VObjectMetadata.h>

#include <QsLog.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <memory>

using namespace hessian::Wrappers;

namespace
{
// The path handed to PexaruApiV2 when uploadToTravlen() builds it. The other names are the keys of
// the metadata maps that createNode() and updateNode() send. MOVIE_NODE_ID and MOVIE_ASSET_ID are
// read back from createNode()'s reply.
const QString MOVIE_UPLOAD_URL = QStringLiteral("/v3");
const QString MOVIE_TITLE = QStringLiteral("title");
const QString MOVIE_DESCRIPTION = QStringLiteral("description");
const QString MOVIE_TAGS = QStringLiteral("tags");
const QString MOVIE_LOCATION = QStringLiteral("locName");
const QString MOVIE_CONTENT_TYPE = QStringLiteral("contentType");
const QString MOVIE_DATE_SHOT = QStringLiteral("dateShot");
const QString MOVIE_FILE_SIZE = QStringLiteral("filesize");
const QString MOVIE_NODE_ID = QStringLiteral("nid");
const QString MOVIE_ASSET_ID = QStringLiteral("asset_id");
const QString MOVIE_DISPLAY_LAYOUT = QStringLiteral("map_display_layout");
const QString MOVIE_INSET_CORNER = QStringLiteral("map_inset_corner");
const QString MOVIE_GPS_DISANCE = QStringLiteral("show_gps_distance");
const QString MOVIE_GPS_SPEED = QStringLiteral("show_gps_speed");
const QString MOVIE_GPS_ELEVATION = QStringLiteral("show_gps_elevation");

// createNode() waits this long between failed attempts. pauseUnlessCanceled() spends the wait in
// steps of kAbortCheckMs, so a cancel ends it within about 50 ms. A custom thumbnail narrower or
// lower than the minimums below is not offered.
const int kCreateNodePauseMs = 8000;
const int kAbortCheckMs = 50;
const int kThumbnailMinWidth = 640;
const int kThumbnailMinHeight = 360;

// Guards gClock: setClockForTesting() may write it from one thread while nowUtc() reads it on an
// upload thread.
QMutex gClockMutex;
UploadTask::Clock gClock;

// The test clock's time while one is set, else the real UTC time; only the date entry of the
// metadata reads it.
QDateTime nowUtc()
{
    QMutexLocker lock(&gClockMutex);
    return gClock ? gClock() : QDateTime::currentDateTimeUtc();
}

// MetaData is keyed by std::string, so each QString key name goes through here.
std::string key(const QString& name)
{
    return name.toStdString();
}

// Returns a new heap String owned by the caller: createNode() and updateNode() hold theirs in
// unique_ptr, and the fill functions put theirs into the metadata map or the tag list.
String* utf8(const QString& value)
{
    return new String(value.toUtf8().toStdString());
}

// Null when the application object is not a VApplication, and the hooks below then fall back to
// their defaults.
VApplication* application()
{
    return qobject_cast<VApplication*>(QCoreApplication::instance());
}
} // namespace

// Because nowUtc() tests gClock before calling it, setting a clock that tests false brings back
// the real time.
void UploadTask::setClockForTesting(Clock clock)
{
    QMutexLocker lock(&gClockMutex);
    gClock = std::move(clock);
}

// Reads an integer auto-session parameter, or defaultValue without a VApplication. The "mockfail-"
// names below use it to force failures on purpose.
int UploadTask::hookValue(const char* name, int defaultValue)
{
    VApplication* app = application();
    return app ? app->autoSessionParameterValueInteger(QLatin1String(name), defaultValue, nullptr) : defaultValue;
}

void UploadTask::logHook(const char* name)
{
    if (VApplication* app = application())
        app->logAutoSessionTest(QLatin1String(name));
}

// Runs fn on the thread this task object belongs to and blocks the caller until fn returns. The
// upload thread uses it to touch mMovie and the application. When called on that same thread it
// runs fn directly, because a blocking queued call to one's own thread would never return.
void UploadTask::onObjectThread(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

// Sleeps in slices of at most kAbortCheckMs and checks for a cancel between them. The last slice
// is cut to what is left: for ms = 8000 and 7980 ms already waited, it sleeps 20 ms.
void UploadTask::pauseUnlessCanceled(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (!isCanceled() && waited.elapsed() < ms)
        msleep(static_cast<unsigned long>(qMin<qint64>(kAbortCheckMs, ms - waited.elapsed())));
}

// setUploadResultIfNone keeps a more specific result set earlier, for example a timeout, and only
// then finishes the task.
void UploadTask::giveUp()
{
    setUploadResultIfNone(UploadResultFailed);
    setProgressStatus(ProgressFinished);
}

// Unlike giveUp(), this overwrites any earlier result. Every caller returns right after it, so no
// further attempt sends the refused password.
void UploadTask::endSignInRefused()
{
    setUploadResult(UploadResultAuthenticationError);
    setFailureCause(FailureSignInRefused);
    setProgressStatus(ProgressFinished);
}

// A reply counts as a refusal only if it carries ".error" with the reason "unauthorized". Without
// a reply, the api's last HTTP status decides, and 401 means refused. A null reply with a null api
// gives false.
bool UploadTask::isSignInRefused(const Map* reply, const pexaru::PexaruApiV2* api)
{
    if (reply)
        return mapContainsKey(reply, QStringLiteral(".error"))
               && extractError(reply).reason == QLatin1String("unauthorized");
    return api && api->lastHttpStatus() == 401;
}

// The upload goes on only while the progress is still ProgressWorking and no cancel came.
// Otherwise the task is finished as failed, keeping any earlier result. It is checked before every
// chunk attempt and after every chunk.
bool UploadTask::abortedOwnUpload()
{
    if (progressStatus() == ProgressWorking && !isCanceled())
        return false;
    QLOG_INFO() << "Upload was aborted?";
    giveUp();
    return true;
}

// wait() runs sleepIfNeeded with fixed arguments between the steps below. The benchmark is started
// on the object's thread, where the application object is touched.
void UploadTask::uploadToTravlen()
{
    auto wait = [this]() { sleepIfNeeded(2, 10, 15, mProbeUrl); };
    onObjectThread([]() {
        if (VApplication* app = application())
            app->startBenchmark(QStringLiteral("UploadMovie"));
    });
    wait();

    // Nothing is made on the service for a file that cannot be read.
    const QString path = uploadFilePath();
    // The file is checked before anything is made on the service. A size already known (above 0)
    // is kept; only an unknown one is taken from the file.
    const QFileInfo info(path);
    QFile source(path);
    if (!info.isFile() || info.size() <= 0 || !source.open(QIODevice::ReadOnly)) {
        QLOG_ERROR() << "UploadTask::uploadToTravlen(): the source file is missing, empty or unreadable:"
                     << qPrintable(path);
        setUploadResultIfNone(UploadResultFailedToReadSourceFile);
        setProgressStatus(ProgressFinished);
        return;
    }
    source.close();
    if (mUploadFileSize.load() <= 0)
        mUploadFileSize = info.size();

    {
        // Each run builds its own api object and replaces the old one under mApiMutex. When the
        // task was canceled before the api existed, the new api is aborted at once, so its first
        // call does not wait out the response timeout.
        const std::string host =
            VAppSettings::applicationValue(QStringLiteral("EngineHostname")).toString().toUtf8().toStdString();
        const int port = VAppSettings::positiveIntValue(QStringLiteral("ServerPort"), 8080, 65535);
        const bool useSSL = VAppSettings::applicationValue(QStringLiteral("EngineUseSSL"), true).toBool();
        QMutexLocker lock(&mApiMutex);
        delete mApi;
        mApi = new pexaru::PexaruApiV2(host, static_cast<short>(port), MOVIE_UPLOAD_URL.toStdString(), useSSL,
                                       static_cast<int>(mRunConfig.serverResponseTimeoutMs));
        if (isCanceled())
            mApi->abort();
    }

    // A story id that is already set means this run continues an earlier upload, so no node is
    // created. Otherwise createNode(), the optional web story update (only with auto-sharing
    // services or an unshared GPS track) and updateNode() run in that order. Any failure among
    // them finishes the task.
    bool pickedUp = mStoryId > 0;
    if (mStoryId <= 0) {
        if (!createNode()) {
            giveUp();
            return;
        }
        wait();
        if (mMovieFields.autoSharingServicesCount > 0 || !mMovieFields.gpsTrackShared)
            updateWebStory();
        wait();
        if (!updateNode()) {
            giveUp();
            return;
        }
    }
    // abortedOwnUpload() treats any progress status other than this one as an abort.
    setProgressStatus(ProgressWorking);

    // Each pass sends one chunk at offset mUploadedBytesCount. The offset only moves when a chunk
    // is confirmed, and the pass ends at the file size. A chunk that fails every attempt leaves
    // the loop through the break below.
    while (mUploadedBytesCount.load() < mUploadFileSize.load()) {
        wait();
        QLOG_TRACE() << qPrintable(QString(60, QLatin1Char('-')));
        QLOG_TRACE() << qPrintable(QStringLiteral("UploadTask: uploading chunk #%1 at offset=%2")
                                       .arg(mCurrentChunkIndex.load())
                                       .arg(mUploadedBytesCount.load()));
        // Each chunk gets chunkRetryCount attempts. With a count of 0 or less no attempt runs,
        // done stays false, and the chunk counts as failed.
        mCurrentChunkRetryIndex = 0;
        // What an attempt of this chunk last put in the storage without the
        // service confirming it (-1: nothing); a retry starts with what the
        // earlier upload left there.
        qint64 storedBytes = mUnconfirmedChunkBytes.exchange(-1);
        int lastResult = UploadResultNone;
        FailureCause_t lastCause = FailureUnknown;
        bool done = false;
        bool againAfterPause = false;
        while (mCurrentChunkRetryIndex.load() < mRunConfig.chunkRetryCount) {
            wait();
            const int retry = mCurrentChunkRetryIndex.load();
            if (retry > 0 && !againAfterPause) {
                QLOG_WARN() << qPrintable(QStringLiteral("UploadTask: retry #%1 to upload chunk #%2")
                                              .arg(retry + 1)
                                              .arg(mCurrentChunkIndex.load()));
                // The counters only cover retries 1 to 5, named NumOfChunkRetry1 to
                // NumOfChunkRetry5. An attempt repeated after a pause logs nothing, because its
                // index did not move.
                if (retry <= 5)
                    VEventTracker::instance()->incrementCounter(QStringLiteral("NumOfChunkRetry%1").arg(retry), 1);
            }
            againAfterPause = false;
            if (abortedOwnUpload())
                return;
            const ChunkAttempt attempt = uploadChunk();
            // The continue skips the increment at the loop's end, so a pause uses up no attempt.
            if (attempt.stoppedByPause) {
                // Not an attempt: the same one runs once the user resumes.
                againAfterPause = true;
                continue;
            }
            lastResult = attempt.result;
            lastCause = attempt.cause;
            // Only a positive count replaces the earlier one. If attempt 1 stored 4096 bytes and
            // attempt 2 reports 0, storedBytes stays 4096.
            if (attempt.uploadedBytes > 0)
                storedBytes = attempt.uploadedBytes;
            if (lastResult == UploadResultAuthenticationError) {
                // The next attempt would send the refused password again.
                QLOG_WARN() << "UploadTask: the upload service refused the sign-in; the upload ends.";
                mUnconfirmedChunkBytes = storedBytes;
                endSignInRefused();
                return;
            }
            if (lastResult == UploadResultSuccess) {
                QLOG_TRACE() << qPrintable(QStringLiteral("UploadTask: upload of chunk #%1 succeeded.")
                                               .arg(mCurrentChunkIndex.load()));
                done = true;
                break;
            }
            // The service refuses the chunk, yet bytes of it are in the storage, so they are taken
            // as confirmed. With offset 0 and 4096 stored bytes, the next chunk starts at 4096.
            if (lastResult == UploadResultUnableToCreateNode && storedBytes > 0) {
                QLOG_TRACE() << "UploadTask: the previous chunk upload must have succeeded. Moving on to next chunk.";
                mUploadedBytesCount += storedBytes;
                lastResult = UploadResultSuccess;
                done = true;
                break;
            }
            const bool storedLengthUnknown = lastResult == UploadResultUnableToCreateNode;
            if (storedLengthUnknown) {
                QLOG_ERROR() << "UploadTask: the previous chunk upload must have succeeded, but the number of "
                                "uploaded bytes isn't available.";
            }
            // The attempt number logged here counts from 0.
            QLOG_INFO() << qPrintable(QStringLiteral("UploadTask: chunk #%1 failed on attempt %2, apparently.")
                                          .arg(mCurrentChunkIndex.load())
                                          .arg(retry));
            // An upload that continues an earlier one stays on its story
            // while the service keeps it: a failing storage or connection
            // is retried there. Only a story the service takes no chunks
            // for any more, or one whose stored state cannot be told, is
            // started over.
            if (pickedUp && (attempt.storyRefused || storedLengthUnknown)) {
                // The index is set to -1 so that the increment at the loop's end makes it 0. The
                // new story then gets the full number of attempts. pickedUp turns false, so this
                // restart happens at most once per run.
                QLOG_INFO() << "We failed to pick up the failed, earlier upload, so we start from scratch again.";
                mStoryId = 0;
                mUploadedBytesCount = 0;
                mCurrentChunkIndex = 0;
                mCurrentChunkRetryIndex = -1;
                pickedUp = false;
                storedBytes = -1;
                if (!createNode()) {
                    giveUp();
                    return;
                }
                wait();
                if (!updateNode()) {
                    giveUp();
                    return;
                }
            }
            // Counts the failed attempt; only success, a create-node inference or a pause leave
            // without it.
            ++mCurrentChunkRetryIndex;
        }
        if (!done) {
            // Also when no attempt was allowed at all: never counted as stored.
            QLOG_WARN() << qPrintable(QStringLiteral("Failed to upload a chunk even after %1 retries.")
                                          .arg(mRunConfig.chunkRetryCount));
            // The stored bytes are left for a later run: the next run takes them over at the top
            // of its chunk loop. A timeout or a network error is reported as it is; every other
            // failure becomes UploadResultFailed.
            mUnconfirmedChunkBytes = storedBytes;
            setUploadResult(lastResult == UploadResultTimeout        ? UploadResultTimeout
                            : lastResult == UploadResultNetworkError ? UploadResultNetworkError
                                                                     : UploadResultFailed);
            setFailureCause(lastCause);
            break;
        }
        QLOG_TRACE() << qPrintable(
            QStringLiteral("Chunk #%1 uploaded successfully.").arg(mCurrentChunkIndex.load()));
        if (abortedOwnUpload())
            return;
        wait();
        // Only the first chunk of a continued upload may restart the story; later chunks belong to
        // the story they were sent to.
        ++mCurrentChunkIndex;
        pickedUp = false;
    }
    // It runs whenever the chunk loop ends, whether it ran to the file's end or was left through
    // the break above.
    offerThumbnail();
}

UploadTask::ChunkAttempt UploadTask::uploadChunk()
{
    QString userId;
    QString password;
    userCredentials(&userId, &password);
    // The chunk carries the current story, chunk index and retry index. Its result is read back
    // below.
    UploadChunk chunk(&mRunConfig, mApi, userId, password, mStoryId, mCurrentChunkIndex.load(),
                      mCurrentChunkRetryIndex.load(), this);
    // On this thread, at once: the bytes confirmed before this chunk are
    // counted as they stand now, not as they stand once a queued report
    // reaches the task's thread, when the chunk may have been confirmed.
    connect(&chunk, &UploadChunk::uploadProgress, this, &UploadTask::onUploadProgress, Qt::DirectConnection);
    // Cleared before the chunk and again after any failure, so a failed attempt never counts as
    // having delivered the movie's end.
    setBodyDelivered(false);
    const int result = chunk.upload(uploadFilePath(), mUploadFileSize.load(), mUploadedBytesCount.load());
    const qint64 bytes = chunk.uploadedBytesCount();
    if (result != UploadResultSuccess)
        setBodyDelivered(false); // the movie's end goes again
    if (chunk.stoppedByPause())
        return {static_cast<UploadResult_t>(result), bytes, FailureUnknown, false, true};
    if (result == UploadResultSuccess) {
        // Test hook: when the parameter names this chunk, its first successful attempt is reported
        // as a network error without counting the bytes. The retry then sends the chunk again.
        if (hookValue("mockfail-RetrySuccessfulChunkNo", -1) == mCurrentChunkIndex.load()
            && mCurrentChunkRetryIndex.load() < 1) {
            logHook("mockfail-RetrySuccessfulChunkNo");
            return {UploadResultNetworkError, bytes, FailureNoConnection, false, false};
        }
        // Only here does a confirmed chunk move the offset that the next chunk starts from.
        mUploadedBytesCount += bytes;
        emit transferStateChanged(this);
    } else if (VApplication* app = application()) {
        // After any failed chunk, logging is switched on in the application.
        app->enableLogging(true);
    }
    return {static_cast<UploadResult_t>(result), bytes, chunk.failureCause(), chunk.storyRefused(), false};
}

// At most createNodeRetryCount attempts. Each one first checks that the task is still starting or
// working and not canceled.
bool UploadTask::createNode()
{
    int attempt = 0;
    // Why the latest attempt failed.
    FailureCause_t cause = FailureUnknown;
    for (; attempt < mRunConfig.createNodeRetryCount; ++attempt) {
        sleepIfNeeded(2, 10, 15, mProbeUrl);
        const int progress = progressStatus();
        if ((progress != ProgressStarting && progress != ProgressWorking) || isCanceled()) {
            QLOG_INFO() << "Upload was aborted?";
            return false;
        }
        MetaData entries;
        fillMetaDataForCreateNode(entries);
        std::unique_ptr<Map> metadata(new Map(entries));
        QLOG_TRACE() << qPrintable(QStringLiteral("Calling createNode() with attempt #%1.").arg(attempt));
        try {
            QString userId;
            QString secret;
            userCredentials(&userId, &secret);
            std::unique_ptr<String> user(utf8(userId));
            std::unique_ptr<String> password(utf8(secret));
            std::unique_ptr<Map> reply(mApi->createNode(user.get(), password.get(), metadata.get()));
            if (!reply) {
                QLOG_ERROR() << qPrintable(QStringLiteral("createNode() returned NULL on attempt #%1.").arg(attempt));
                // A null reply takes its cause from the exchange itself. A reply without a usable
                // node id counts as a refusal by the service.
                cause = causeOfExchange(mApi);
            } else {
                cause = FailureServiceRefused;
                QLOG_TRACE() << "createNode() returned: " << qPrintable(hessianMapToString(reply.get()));
            }
            if (isSignInRefused(reply.get(), mApi)) {
                endSignInRefused();
                QLOG_TRACE() << "UploadTask::run(): createNode() failed due to authorization failure.";
                return false;
            }
            if (reply) {
                if (mapContainsKey(reply.get(), QStringLiteral(".error"))) {
                    mStoryId = 0;
                } else {
                    mStoryId = extractMapIntegerValue(reply.get(), MOVIE_NODE_ID, 0);
                    if (mStoryId > 0) {
                        const QString assetId = extractMapQStringValue(reply.get(), MOVIE_ASSET_ID);
                        if (!assetId.isEmpty())
                            onObjectThread([this, assetId]() { mMovie.setMovieAssetId(assetId); });
                        QLOG_TRACE() << qPrintable(QStringLiteral("createNode() returned valid node \"%1\" on attempt #%2.")
                                                       .arg(mStoryId)
                                                       .arg(attempt));
                        // Test hook: with a value of 2, attempts 0 and 1 count as failed even with
                        // a valid id, and attempt 2 succeeds. This needs at least three allowed
                        // attempts.
                        const int failFirst = hookValue("mockfail-CreateNode", 0);
                        if (failFirst > 0 && attempt < failFirst) {
                            logHook("mockfail-CreateNode");
                        } else {
                            QLOG_TRACE() << qPrintable(
                                QStringLiteral("UploadTask::run(): createNode() succeeded at attempt %1").arg(attempt));
                            return true;
                        }
                    } else {
                        QLOG_ERROR() << qPrintable(
                            QStringLiteral("createNode(): No valid node ID found in result map on attempt #%1.")
                                .arg(attempt));
                    }
                }
            }
        } catch (const hessian::exceptions::io_exception& e) {
            QLOG_WARN() << qPrintable(QStringLiteral("UploadTask::createNode(): PexaruApiV2::createNode() failed with an "
                                                     "io_excpetion (\"%1\") at attempt %2")
                                          .arg(QString::fromUtf8(e.what()))
                                          .arg(attempt));
            // An exception skips the pause below and leaves cause as the earlier attempt set it.
            continue;
        } catch (const hessian::exceptions::fault_exception& e) {
            QLOG_WARN() << qPrintable(QStringLiteral("UploadTask::createNode(): PexaruApiV2::createNode() failed with a "
                                                     "fault_exception (\"%1\") at attempt %2")
                                          .arg(QString::fromUtf8(e.what()))
                                          .arg(attempt));
            continue;
        } catch (...) {
            QLOG_WARN() << qPrintable(QStringLiteral("UploadTask::createNode(): PexaruApiV2::createNode() failed with an "
                                                     "unidentified exception at attempt %1")
                                          .arg(attempt));
            continue;
        }
        QLOG_TRACE() << "UploadTask::run(): createNode() failed. Will try again in 8 seconds.";
        pauseUnlessCanceled(kCreateNodePauseMs);
    }
    // A cancel ends without setting a result. Otherwise the last cause is kept; when no attempt
    // ran at all, it is FailureUnknown.
    if (isCanceled()) {
        QLOG_INFO() << "Upload was aborted?";
        return false;
    }
    setFailureCause(cause);
    setUploadResult(UploadResultUnableToCreateNode);
    setProgressStatus(ProgressFinished);
    QLOG_TRACE() << qPrintable(QStringLiteral("UploadTask::run(): createNode() failed after %1 retries.").arg(attempt));
    return false;
}

// A single attempt with no retry. An exception returns false without setting a failure cause. Any
// non-null reply that does not refuse the sign-in counts as success.
bool UploadTask::updateNode()
{
    MetaData entries;
    fillMetaDataForUpdateNode(entries);
    std::unique_ptr<Map> metadata(new Map(entries));
    QLOG_TRACE() << "Calling updateNode()";
    try {
        QString userId;
        QString secret;
        userCredentials(&userId, &secret);
        std::unique_ptr<String> user(utf8(userId));
        std::unique_ptr<String> password(utf8(secret));
        Integer node(mStoryId);
        std::unique_ptr<Map> reply(mApi->updateNode(user.get(), password.get(), &node,
                                                    metadata.get()));
        if (!reply)
            QLOG_ERROR() << "updateNode() returned a NULL map.";
        else
            QLOG_TRACE() << "updateNode() returned:" << qPrintable(hessianMapToString(reply.get()));
        if (isSignInRefused(reply.get(), mApi)) {
            QLOG_TRACE() << "UploadTask::updateNode() failed due to authorization failure.";
            endSignInRefused();
            return false;
        }
        if (!reply) {
            setFailureCause(causeOfExchange(mApi));
            return false;
        }
        return true;
    } catch (const hessian::exceptions::io_exception&) {
        QLOG_WARN() << "UploadTask::updateNode(): PexaruApiV2::updateNode() failed with an io_excpetion";
    } catch (const hessian::exceptions::fault_exception&) {
        QLOG_WARN() << "UploadTask::updateNode(): PexaruApiV2::updateNode() failed with a fault_exception";
    } catch (...) {
        QLOG_WARN() << "UploadTask::updateNode(): PexaruApiV2::updateNode() failed with another exception";
    }
    return false;
}

void UploadTask::fillMetaDataForCreateNode(MetaData& metadata) const
{
    // A movie without a name is titled by its base name.
    QString title = mMovieFields.name;
    if (title.isEmpty()) {
        QLOG_WARN() << "UploadTask::fillMetaDataForCreateNode(): Movie has no caption. Will use the filename.";
        title = mMovieFields.baseName;
    }
    fillMetaDataForUpdateNode(metadata);
    // The title String that fillMetaDataForUpdateNode() put in is deleted before it is replaced,
    // so the map holds only the new one.
    delete metadata[key(MOVIE_TITLE)];
    metadata[key(MOVIE_TITLE)] = utf8(title);
    // An empty description or location is left out of a new node, and its String is deleted with
    // the entry.
    for (const QString& name : {MOVIE_DESCRIPTION, MOVIE_LOCATION}) {
        auto it = metadata.find(key(name));
        if (it != metadata.end() && static_cast<String*>(it->second)->value().empty()) {
            delete it->second;
            metadata.erase(it);
        }
    }
    std::vector<Object*> tags;
    // Empty parts are skipped, so "a,,b" gives two tags. No tags entry is sent without any tag.
    for (const QString& tag : mMovieFields.tags.split(QLatin1Char(','), Qt::SkipEmptyParts))
        tags.push_back(utf8(tag));
    if (!tags.empty())
        metadata[key(MOVIE_TAGS)] = new List(tags);
}

void UploadTask::fillMetaDataForUpdateNode(MetaData& metadata) const
{
    // Unlike createNode(), every field is sent here, empty texts included. The three GPS flags go
    // as 1 or 0.
    metadata[key(MOVIE_TITLE)] = utf8(mMovieFields.name);
    metadata[key(MOVIE_DESCRIPTION)] = utf8(mMovieFields.description);
    metadata[key(MOVIE_LOCATION)] = utf8(mMovieFields.location);
    metadata[key(MOVIE_CONTENT_TYPE)] = utf8(VFileUtils::mimeTypeFromFilePath(uploadFilePath()));
    // Seconds, as the service has always read this date.
    metadata[key(MOVIE_DATE_SHOT)] = new Date(nowUtc().toSecsSinceEpoch());
    metadata[key(MOVIE_FILE_SIZE)] = new Long(mUploadFileSize.load());
    metadata[key(MOVIE_DISPLAY_LAYOUT)] = new Long(mMovieFields.insetPlayerType);
    metadata[key(MOVIE_INSET_CORNER)] = new Long(mMovieFields.insetPosition);
    metadata[key(MOVIE_GPS_DISANCE)] = new Long(mMovieFields.showDistance ? 1 : 0);
    metadata[key(MOVIE_GPS_SPEED)] = new Long(mMovieFields.showSpeed ? 1 : 0);
    metadata[key(MOVIE_GPS_ELEVATION)] = new Long(mMovieFields.showElevation ? 1 : 0);
}

void UploadTask::updateWebStory()
{
    // Runs on the object's thread; the upload thread waits until the operation has returned.
    onObjectThread([this]() { mMovie.execWebConnectTask(kWebConnectOperation_SetAutoShareFlagsAndHideLocation); });
}

void UploadTask::offerThumbnail()
{
    // Nothing is offered when there is neither a custom thumbnail nor a frame time of 0 or more.
    if (!mMovieFields.haveCustomThumbnail && mMovieFields.frameMediaTime < 0)
        return;
    const bool checkSize = mMovieFields.haveCustomThumbnail;
    onObjectThread([this, checkSize]() {
        mMovie.frame(true);
        // The service takes the picture file, whole: its size is the file's,
        // not the one the movie holds.
        const VObjectMetadata* item = mMovie.metadata(kMetadataType_MovieFrame);
        const QSize size = item ? VKeptPicture::fileSize(item->path(kMetadataPathType_Resource), QByteArray()) : QSize();
        // Only a custom thumbnail is checked for size: 640x360 passes and 639x360 does not. With
        // no frame item the size is QSize(), whose -1 by -1 always fails the check.
        if (checkSize && (size.width() < kThumbnailMinWidth || size.height() < kThumbnailMinHeight))
            return;
        mMovie.execWebConnectTask(kWebConnectOperation_SetAssetThumbnail);
    });
}
