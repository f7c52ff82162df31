/*
 * Runs one attempt to store a slice of a movie file in object storage. upload() reads the slice
 * twice, once for its MD5 digest and once into a buffer. It then asks the upload service for a
 * signed address, sends the buffer in one PUT served by a local event loop, and asks the service
 * to confirm the chunk. Each step sets mResult and returns false on failure, and upload() stops at
 * the first false, checking between steps whether the task stopped or paused. mCause keeps the
 * first failure reason, and queued pause signals abort a PUT whose body has not fully gone out.
 */
#include "UploadChunk.h"

#include "HessianExceptions.h"
#include "HessianWrappers.h"
#include "PexaruApiV2.h"
#include "UploadTask.h"

#include <SignInVerdict.h>
#include <StreamingHttpPost.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VFileUtils.h>
#include <VSecretMask.h>

#include <QsLog.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkRequest>
#include <QUrl>

#include <new>

using namespace hessian::Wrappers;

namespace
{
// Settings key whose value, when set, replaces the Host header taken from the signed address.
const char kStorageHostKey[] = "UploadStorageHost";

// Converts the service's UTF-8 std::string values to QString; the size is passed explicitly, so
// embedded null bytes do not end the string.
QString text(const std::string& value)
{
    return QString::fromUtf8(value.data(), static_cast<int>(value.size()));
}
} // namespace

bool UploadChunk::isAllowedStorageAddress(const QUrl& url, bool secureOnly)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // Compared in lower case, so an HTTPS scheme passes as https.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (!secureOnly && scheme == QLatin1String("http"));
}

UploadChunk::UploadChunk(const UploadConfig* config, pexaru::PexaruApiV2* api, const QString& userName,
                         const QString& password, qint64 storyId, int chunkIndex, int retryIndex, UploadTask* task)
    : mTask(task), mConfig(config), mApi(api), mChunkIndex(chunkIndex), mRetryIndex(retryIndex),
      mResult(UploadTask::UploadResultSuccess)
{
    // The Hessian wrappers are allocated once and freed in the destructor; both service calls
    // reuse them.
    mUploadInfo.userName = new String(userName.toUtf8().toStdString());
    mUploadInfo.password = new String(password.toUtf8().toStdString());
    mUploadInfo.nodeId = new Integer(static_cast<int32_t>(storyId));
    // A pause comes from the user's thread; it reaches this thread's loop.
    connect(task, &VBackgroundTask::activeStatusChanged, this, &UploadChunk::onTaskActiveStatusChanged,
            Qt::QueuedConnection);
}

UploadChunk::~UploadChunk()
{
    // Teardown order: timer, PUT, the body device, then the chunk memory the body wraps. md5 is
    // still null if the digest step never ran, and deleting null does nothing.
    mServerResponseTimer.stop();
    delete mPut; // before the buffer it reads from
    mPut = nullptr;
    mBody.reset();
    mChunkBuffer.reset();
    delete mUploadInfo.userName;
    delete mUploadInfo.password;
    delete mUploadInfo.nodeId;
    delete mUploadInfo.md5;
}

qint64 UploadChunk::chunkSize() const
{
    // The retry index picks the chunk size, clamped into the table. With a table of three sizes,
    // retry 0 takes the first, retry 5 the last, and a negative index the first.
    const int index = qBound(0, mRetryIndex, UploadConfig::kChunkSizeCount - 1);
    return mConfig->chunkSizes[index];
}

int UploadChunk::upload(const QString& filePath, qint64 fileSize, qint64 offset)
{
    const qint64 maxSize = chunkSize();
    QLOG_TRACE() << "UploadChunk::upload(): max chunk size is:" << maxSize;
    mFilePath = filePath;
    mOffset = offset;
    mFileSize = fileSize;
    // Clamps the chunk to what is left of the file. With a 10 MB chunk size, a 25 MB file and
    // offset 20 MB, the chunk is 5 MB.
    mCurrentChunkSize = qMin(maxSize, fileSize - offset);
    QLOG_TRACE() << "UploadChunk::upload(): current chunk size is:" << mCurrentChunkSize;

    if (!calculateMd5())
        return mResult;
    // The pause check comes after the digest, so a paused task does not ask the service for an
    // address it would not use.
    if (didTaskStop() || stopIfPaused())
        return mResult;
    // A true return with UnableToCreateNode means the service answered with an empty map; upload()
    // returns that code without sending anything.
    if (!fillUploadInfo() || mResult == UploadTask::UploadResultUnableToCreateNode)
        return mResult;
    // Cancellation is checked around every step. The short-circuit stops at the first failure and
    // leaves mResult as that step set it.
    if (didTaskStop() || !fillChunkBuffer() || didTaskStop() || !getS3Connection() || didTaskStop() || !sendData()
        || didTaskStop())
        return mResult;
    // Reached only after a 2xx PUT; a failed completion replaces the success result.
    completeUpload();
    return mResult;
}

UploadTask::FailureCause_t UploadChunk::failureCause() const
{
    // A successful or canceled attempt reports no cause, even if a step recorded one before
    // cancellation.
    if (mResult == UploadTask::UploadResultSuccess || mResult == UploadTask::UploadResultCanceled)
        return UploadTask::FailureUnknown;
    if (mCause != UploadTask::FailureUnknown)
        return mCause;
    // What is left is the service's answer: no usable address, refused
    // completion.
    const UploadTask::FailureCause_t cause = UploadTask::causeOfResult(mResult);
    // With no explicit cause, the result decides. A result that maps to no cause counts as the
    // service refusing.
    return cause != UploadTask::FailureUnknown ? cause : UploadTask::FailureServiceRefused;
}

void UploadChunk::setCause(UploadTask::FailureCause_t cause)
{
    // Only the first cause is kept, so a later, more general failure does not overwrite an earlier
    // specific one such as FailureSignInRefused.
    if (mCause == UploadTask::FailureUnknown)
        mCause = cause;
}

bool UploadChunk::didTaskStop()
{
    // Any progress status other than working, or a set cancel flag, counts as stopped and marks
    // the attempt canceled; callers return at once.
    if (mTask->progressStatus() != VBackgroundTask::ProgressWorking || mTask->isCanceled()) {
        QLOG_TRACE() << "Upload was aborted?";
        setResult(UploadTask::UploadResultCanceled);
        return true;
    }
    return false;
}

bool UploadChunk::stopIfPaused()
{
    // Once stopped by a pause, it keeps returning true without logging or aborting again. A task
    // that is not paused yields false unless a pause already stopped the attempt.
    if (mTask->activeStatus() != VBackgroundTask::ActivePaused || mStoppedByPause)
        return mStoppedByPause;
    if (mPut && (!mPut->isRunning() || mBodyDelivered))
        return false; // what has gone out whole waits for its answer
    QLOG_INFO() << qPrintable(
        QStringLiteral("UploadChunk: the task is paused; chunk #%1 is stopped and goes again when the upload is "
                       "resumed.")
            .arg(mChunkIndex));
    mStoppedByPause = true;
    setResult(UploadTask::UploadResultCanceled);
    // Between steps there is no PUT yet, so only the flag and the result are set.
    if (mPut)
        mPut->abort();
    return true;
}

void UploadChunk::onTaskActiveStatusChanged()
{
    // Between the steps the next step looks at the status itself.
    if (mPut && mPut->isRunning())
        stopIfPaused();
}

bool UploadChunk::calculateMd5()
{
    QFile file(mFilePath);
    // A seek past the end, or a position short of the offset, is a read failure rather than an
    // empty chunk.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(mOffset) || file.pos() < mOffset) {
        setResult(UploadTask::UploadResultFailedToReadSourceFile);
        return false;
    }
    QCryptographicHash digest(QCryptographicHash::Md5);
    qint64 left = mCurrentChunkSize;
    // A piece at a time, asking between pieces whether to stop: a read of
    // a library on a share that slowed down waits for its whole piece.
    while (left > 0) {
        // The first piece is read without a stop check. Later pieces check first, so a stopped
        // task reads at most one more piece.
        if (left < mCurrentChunkSize && didTaskStop())
            return false;
        const QByteArray block = file.read(qMin(left, VFileUtils::kCopyPieceBytes));
        // A file that ends early stops the loop, and the digest covers only the bytes read.
        // fillChunkBuffer later shrinks the chunk to its own read.
        if (block.isEmpty())
            break;
        digest.addData(block);
        left -= block.size();
    }
    file.close();
    const QByteArray bytes = digest.result();
    // The raw digest bytes are kept for the Content-MD5 header. The old Binary wrapper is deleted
    // before its replacement is made.
    mUploadInfo.md5Bytes.assign(bytes.begin(), bytes.end());
    delete mUploadInfo.md5;
    mUploadInfo.md5 = new Binary(mUploadInfo.md5Bytes);
    return true;
}

bool UploadChunk::fillUploadInfo()
{
    if (didTaskStop())
        return false;
    bool ok = false;
    try {
        const Long offset(mOffset);
        std::unique_ptr<Map> reply(mApi->getChunkUploadUrl(*mUploadInfo.userName, *mUploadInfo.password,
                                                            *mUploadInfo.nodeId, offset, *mUploadInfo.md5));
        // A null reply means the call itself failed. The exchange decides the cause, and a refused
        // sign-in becomes an authentication error.
        if (!reply) {
            QLOG_ERROR() << "getChunkUploadUrl() returned NULL.";
            setCause(UploadTask::causeOfExchange(mApi));
            setResult(UploadTask::isSignInRefused(nullptr, mApi) ? UploadTask::UploadResultAuthenticationError
                                                                 : UploadTask::UploadResultFailed);
            return false;
        }
        // Secret values (the authorization) show as hidden.
        QLOG_TRACE() << "getChunkUploadUrl() returned:" << qPrintable(hessianMapToString(reply.get()));
        bool failed = false;
        if (mapContainsKey(reply.get(), QStringLiteral(".error"))) {
            if (UploadTask::isSignInRefused(reply.get(), mApi)) {
                // No further attempt goes out with the refused password.
                QLOG_TRACE() << "UploadChunk::fillUploadInfo() failed due to authorization failure.";
                setCause(UploadTask::FailureSignInRefused);
                setResult(UploadTask::UploadResultAuthenticationError);
                return false;
            }
            // Any other error makes the step fail but still runs the checks below. A reply missing
            // address fields turns the result into a plain failure; otherwise it stays a network
            // error.
            setResult(UploadTask::UploadResultNetworkError);
            failed = true;
            setCause(UploadTask::FailureServiceRefused);
            // The service gives no address for a chunk of this story.
            mStoryRefused = true;
        }
        // An empty map cannot carry .error, so this only follows a clean reply; upload() returns
        // this result without sending.
        if (reply->value().empty()) {
            setResult(UploadTask::UploadResultUnableToCreateNode);
            QLOG_TRACE() << "getChunkUploadUrl() returned an empty map. That means the previous chunk upload succeed.";
            return true;
        }
        // All four values are needed for the signed PUT, and a missing one fails the step.
        mUploadInfo.uri = extractMapStringValue(reply.get(), QStringLiteral("uri"));
        mUploadInfo.authorization = extractMapStringValue(reply.get(), QStringLiteral("authorization"));
        mUploadInfo.contentType = extractMapStringValue(reply.get(), QStringLiteral("contentType"));
        mUploadInfo.timestamp = extractMapStringValue(reply.get(), QStringLiteral("timestamp"));
        if (mUploadInfo.uri.empty() || mUploadInfo.authorization.empty() || mUploadInfo.contentType.empty()
            || mUploadInfo.timestamp.empty()) {
            QLOG_WARN() << "getChunkUploadUrl returned empty values.";
            setResult(UploadTask::UploadResultFailed);
            return false;
        }
        // Strict parsing rejects malformed addresses. secureOnly follows whether the service API
        // itself uses SSL.
        if (!isAllowedStorageAddress(QUrl(text(mUploadInfo.uri), QUrl::StrictMode), mApi->useSSL())) {
            // A file:, ftp: or other address would take the movie's bytes
            // somewhere other than the storage service.
            QLOG_WARN() << "getChunkUploadUrl returned an address that is not an upload address:"
                        << qPrintable(QUrl(text(mUploadInfo.uri)).scheme());
            setResult(UploadTask::UploadResultFailed);
            return false;
        }
        // Stays false after a non-sign-in .error, even when the address passes.
        ok = !failed;
    } catch (const hessian::exceptions::io_exception&) {
        QLOG_WARN() << "UploadChunk::fillUploadInfo(): PexaruApiV2::getChunkUploadUrl() through an io_excpetion";
    } catch (const hessian::exceptions::fault_exception&) {
        QLOG_WARN() << "UploadChunk::fillUploadInfo(): PexaruApiV2::getChunkUploadUrl() through a fault_exception";
    } catch (...) {
        QLOG_WARN() << "UploadChunk::completeUpload(): PexaruApiV2::getChunkUploadUrl() failed with another exception";
    }
    // Exceptions, and failures that set no result, become a plain failure; a result set earlier is
    // kept.
    if (!ok && mResult == UploadTask::UploadResultSuccess)
        setResult(UploadTask::UploadResultFailed);
    return ok;
}

bool UploadChunk::fillChunkBuffer()
{
    QFile file(mFilePath);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(mOffset) || file.pos() < mOffset) {
        setResult(UploadTask::UploadResultFailedToReadSourceFile);
        return false;
    }
    // The chunk must be positive and no larger than this retry's size, which bounds the allocation
    // below.
    if (mCurrentChunkSize <= 0 || mCurrentChunkSize > chunkSize()) {
        QLOG_ERROR() << "UploadChunk::fillChunkBuffer(): invalid chunk size.";
        setResult(UploadTask::UploadResultFailed);
        return false;
    }
    // nothrow turns a failed allocation into a failed result instead of an exception; the trailing
    // () zero-fills the buffer.
    mChunkBuffer.reset(new (std::nothrow) char[static_cast<size_t>(mCurrentChunkSize)]());
    if (!mChunkBuffer) {
        QLOG_ERROR() << "UploadChunk::fillChunkBuffer(): memory allocation failed.";
        setResult(UploadTask::UploadResultFailed);
        return false;
    }
    // In pieces, as the digest reads them.
    qint64 read = 0;
    while (read < mCurrentChunkSize) {
        // Same rhythm as the digest: the first piece is unchecked, and later pieces check for a
        // stop first.
        if (read > 0 && didTaskStop()) {
            mChunkBuffer.reset();
            return false;
        }
        const qint64 got =
            file.read(mChunkBuffer.get() + read, qMin(VFileUtils::kCopyPieceBytes, mCurrentChunkSize - read));
        // A read error sets read to -1, so the check below fails even after some bytes arrived.
        // End of file just stops with what was read.
        if (got < 0)
            read = -1;
        if (got <= 0)
            break;
        read += got;
    }
    file.close();
    if (read <= 0) {
        mChunkBuffer.reset();
        setResult(UploadTask::UploadResultFailedToReadSourceFile);
        return false;
    }
    // A shorter file sends only what was read. With 5 MB expected and 3 MB read, the PUT carries 3
    // MB and Content-Length says 3 MB.
    mCurrentChunkSize = read;
    return true;
}

bool UploadChunk::getS3Connection()
{
    // The authorization is logged as XXXXXX, never in the clear.
    QLOG_TRACE() << qPrintable(QStringLiteral("Calling getS3Connection(%1, %2, %3, %4)")
                                   .arg(text(mUploadInfo.uri), QStringLiteral("XXXXXX"), text(mUploadInfo.contentType),
                                        text(mUploadInfo.timestamp)));
    const QUrl url(text(mUploadInfo.uri));
    mRequest.reset(new QNetworkRequest(url));
    // A host from the settings overrides the URL's. Otherwise the URL's host is used, with ":port"
    // appended only when the URL names a port.
    QString host = VAppSettings::applicationValue(QLatin1String(kStorageHostKey)).toString();
    if (host.isEmpty())
        host = url.port() > 0 ? QStringLiteral("%1:%2").arg(url.host()).arg(url.port()) : url.host();
    // Content-MD5 carries the raw 16-byte digest in base64, not its hex form.
    const QByteArray md5 = QByteArray(reinterpret_cast<const char*>(mUploadInfo.md5Bytes.data()),
                                      static_cast<int>(mUploadInfo.md5Bytes.size()))
                               .toBase64();
    auto* app = qobject_cast<VApplication*>(QCoreApplication::instance());
    // Without the program's own application object, the agent is the application name and version
    // joined by a hyphen.
    const QString agent = app ? app->httpUserAgentString()
                              : QCoreApplication::applicationName() + QLatin1Char('-')
                                    + QCoreApplication::applicationVersion();
    mRequest->setRawHeader("User-Agent", agent.toUtf8());
    mRequest->setRawHeader("Authorization", QByteArray::fromStdString(mUploadInfo.authorization));
    mRequest->setRawHeader("CONTENT-TYPE", QByteArray::fromStdString(mUploadInfo.contentType));
    mRequest->setRawHeader("X-Amz-Date", QByteArray::fromStdString(mUploadInfo.timestamp));
    mRequest->setRawHeader("Content-MD5", md5);
    mRequest->setRawHeader("Host", host.toUtf8());

    // Only the four signed headers are checked back; a missing one fails the step as a network
    // error.
    const bool authorization = mRequest->hasRawHeader("Authorization");
    const bool contentType = mRequest->hasRawHeader("CONTENT-TYPE");
    const bool date = mRequest->hasRawHeader("X-Amz-Date");
    const bool digest = mRequest->hasRawHeader("Content-MD5");
    QLOG_TRACE() << qPrintable(QStringLiteral("getS3Connection(): results are: %1, %2, %3, %4")
                                   .arg(int(authorization))
                                   .arg(int(contentType))
                                   .arg(int(date))
                                   .arg(int(digest)));
    if (!authorization || !contentType || !date || !digest) {
        setResult(UploadTask::UploadResultNetworkError);
        return false;
    }
    return true;
}

bool UploadChunk::sendData()
{
    // The buffer is freed when the task has stopped or paused, since no PUT will read it.
    if (didTaskStop() || stopIfPaused()) {
        mChunkBuffer.reset();
        return false;
    }
    QLOG_TRACE() << "UploadChunk::sendData(): Calling uploadChunk() with URL:" << qPrintable(text(mUploadInfo.uri));
    // Content-Length is the number of bytes actually read, which may be less than the chunk size.
    mRequest->setHeader(QNetworkRequest::ContentLengthHeader, QByteArray::number(mCurrentChunkSize));
    StreamingHttpPost::HeaderList headers;
    // The request object only collects the headers; the PUT takes them as a list of name/value
    // pairs.
    for (const QByteArray& name : mRequest->rawHeaderList())
        headers.append(qMakePair(name, mRequest->rawHeader(name)));

    // The body wraps the buffer without a copy; the request goes first.
    mBody.reset(new QBuffer);
    mBody->setData(QByteArray::fromRawData(mChunkBuffer.get(), static_cast<int>(mCurrentChunkSize)));
    mBody->open(QIODevice::ReadOnly);
    // Parented to this object, but deleted explicitly below so the transfer ends before the buffer
    // goes.
    mPut = new StreamingHttpPost(this);
    mPut->setMethod("PUT");
    connect(mPut, &StreamingHttpPost::finished, &mEventLoop, &QEventLoop::quit);
    connect(mPut, &StreamingHttpPost::uploadProgress, this, &UploadChunk::onUploadProgress);
    mPut->start(mRequest->url(), headers, mBody.get());

    // A hook can shorten the overall timeout to one second for one chunk index, on its first try
    // only.
    int timeoutMs = static_cast<int>(mConfig->chunkUploadTimeoutMs);
    if (UploadTask::hookValue("mockfail-TimingOutChunkNo", -1) == mChunkIndex && mRetryIndex < 1) {
        UploadTask::logHook("mockfail-TimingOutChunkNo");
        timeoutMs = 1000;
    }
    mLastProgressTime.start();
    // Two clocks: transferTimer bounds the whole PUT, while mServerResponseTimer checks once a
    // second for a stall without progress.
    QTimer transferTimer;
    transferTimer.setSingleShot(true);
    connect(&transferTimer, &QTimer::timeout, &mEventLoop, &QEventLoop::quit);
    connect(&mServerResponseTimer, &QTimer::timeout, this, &UploadChunk::onServerResponseTimer,
            Qt::UniqueConnection);
    transferTimer.start(timeoutMs);
    mServerResponseTimer.start(1000);
    // A PUT that has already ended is not waited on.
    if (mPut->isRunning())
        mEventLoop.exec();
    mServerResponseTimer.stop();

    // Timed out only when transferTimer has fired and the PUT still runs. A PUT that had finished
    // by then is judged by its error and status instead.
    const bool timedOut = transferTimer.isActive() ? false : mPut->isRunning();
    transferTimer.stop();
    // A pause takes precedence: the network error is recorded, but the result stays canceled and
    // no cause is set.
    if (mStoppedByPause) {
        mLatestNetworkError = mPut->error();
        QLOG_INFO() << "UploadChunk::sendData(): the PUT was stopped by a pause.";
    } else if (timedOut) {
        QLOG_WARN() << "UploadChunk::sendData(): request timed out.";
        setResult(UploadTask::UploadResultTimeout);
    } else if ((mLatestNetworkError = mPut->error()) != QNetworkReply::NoError) {
        QLOG_WARN() << "uploadChunk(): received network error#" << mLatestNetworkError;
        // An answer with an error status is a refusal, or a failure of the
        // storage itself (5xx); anything else kept the chunk from arriving.
        if (mLatestNetworkError == QNetworkReply::ProxyAuthenticationRequiredError)
            setCause(UploadTask::FailureProxyRefused); // the proxy's answer, not the storage's
        else if (mPut->isProxyAnswerTooLarge())
            setCause(UploadTask::FailureProxyAnswer);
        else if (SignInVerdict::isServiceFailure(mPut->statusCode()))
            setCause(UploadTask::FailureServiceFailed);
        else if (mPut->statusCode() > 0)
            setCause(UploadTask::FailureServiceRefused);
        else if (mLatestNetworkError == QNetworkReply::TimeoutError)
            setCause(UploadTask::FailureTimeout);
        else if (SignInVerdict::isCertificateRefusal(mLatestNetworkError))
            setCause(UploadTask::FailureCertificateRefused);
        else
            setCause(UploadTask::FailureNoConnection);
        // Every network error ends with the same result; only the cause differs.
        setResult(UploadTask::UploadResultNetworkError);
    } else {
        const int status = mPut->statusCode();
        // No error but no status means no usable answer arrived.
        if (status <= 0) {
            QLOG_WARN() << "UploadChunk::sendData(): failed to obtain HTTP response code";
            setResult(UploadTask::UploadResultNetworkError);
        } else if (status < 200 || status > 299) {
            QLOG_WARN() << "UploadChunk::sendData(): received HTTP error response code:" << status;
            QLOG_WARN() << "UploadChunk::sendData(): Response content:"
                        << VSecretMask::maskedExcerpt(mPut->readAll());
            setCause(UploadTask::FailureServiceRefused);
            setResult(UploadTask::UploadResultNetworkError);
        } else {
            QLOG_TRACE() << "UploadChunk::sendData(): HTTP response code in the 200 series:" << status;
            // Only a 2xx answer counts the chunk's bytes as uploaded.
            mUploadedBytesCount = mCurrentChunkSize;
        }
    }
    delete mPut; // resets a transfer still running
    mPut = nullptr;
    mBody.reset();
    mChunkBuffer.reset();
    // Any failure here returns false, so upload() skips the completion call.
    if (mResult == UploadTask::UploadResultNetworkError || mResult == UploadTask::UploadResultTimeout
        || mStoppedByPause)
        return false;
    QLOG_TRACE() << qPrintable(QStringLiteral("UploadChunk::sendData(): all data went up successfully for chunk #%1")
                                   .arg(mTask->currentChunkIndex()));
    return true;
}

void UploadChunk::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    // Every report restarts the stall clock, even one that then aborts.
    mLastProgressTime.start();
    if (didTaskStop()) {
        if (mPut)
            mPut->abort();
        return;
    }
    // Marks the body delivered once, on the first report that all bytes went out. From then on a
    // pause no longer aborts the PUT.
    if (bytesTotal > 0 && bytesSent >= bytesTotal && !mBodyDelivered) {
        mBodyDelivered = true;
        // The chunk that ends the movie: the whole movie is delivered, or,
        // through an HTTP proxy, only known to have been taken by the proxy
        // (the upload stays under way until the service answers).
        if (mOffset + mCurrentChunkSize >= mFileSize && mPut && mPut->acknowledgedByPeer())
            mTask->setBodySent(true, mPut->acknowledgedBySite());
    }
    // Checked after the delivered flag, so a pause arriving with the final report leaves the PUT
    // to finish.
    if (stopIfPaused())
        return;
    emit uploadProgress(bytesSent);
}

void UploadChunk::onServerResponseTimer()
{
    // Fires once a second while the PUT runs.
    if (!mPut || !mPut->isRunning())
        return;
    // An abort also ends a transfer that reports no progress.
    if (mTask->isCanceled()) {
        mPut->abort();
        return;
    }
    if (stopIfPaused())
        return;
    // A stall is a gap since the last progress report longer than the configured limit. With a
    // limit of 60000 ms, a gap of 60001 ms aborts.
    if (mLastProgressTime.elapsed() <= mConfig->serverResponseTimeoutMs)
        return;
    QLOG_WARN() << qPrintable(QStringLiteral("UploadChunk::onTimeoutTimer(): timeout of %1 seconds reached!")
                                  .arg(mConfig->serverResponseTimeoutMs / 1000));
    mPut->abort();
    // Only a running task waits for the network; when it answers, the task
    // waits for its turn in the queue: a paused one stays paused until the
    // user resumes it.
    if (!mTask->changeActiveStatus(VBackgroundTask::ActiveRunning, VBackgroundTask::ActiveWaitingForNetwork)) {
        QLOG_INFO() << "UploadChunk: the stalled transfer's task is not running; it is not marked as waiting for "
                       "the network.";
    }
}

bool UploadChunk::completeUpload()
{
    QLOG_TRACE() << qPrintable(QStringLiteral("Entering UploadChunk::completeChunkUpload() for chunk #%1")
                                   .arg(mTask->currentChunkIndex()));
    bool ok = false;
    try {
        const Long offset(mOffset);
        std::unique_ptr<Map> reply(mApi->completeChunkUpload(*mUploadInfo.userName, *mUploadInfo.password,
                                                              *mUploadInfo.nodeId, offset, *mUploadInfo.md5));
        if (!mApi->lastExchangeCompleted()) {
            // No answer in time, a refused connection or a non-2xx status:
            // not a completion.
            QLOG_WARN() << "completeChunkUpload() got no answer from the upload service.";
            setCause(UploadTask::causeOfExchange(mApi));
            // Without an answer, only a refused sign-in sets a specific result; any other case
            // falls to plain failure below.
            if (UploadTask::isSignInRefused(nullptr, mApi))
                setResult(UploadTask::UploadResultAuthenticationError);
        } else if (!reply) {
            // Only a reply map confirms the chunk; an empty body, a fault, a
            // page that is no Hessian reply or a bare value do not.
            QLOG_WARN() << "completeChunkUpload() did not confirm the chunk: the reply is no map.";
        } else {
            // The hook replaces a clean reply with a mock .error for one chunk index, on its first
            // try only.
            if (!mapContainsKey(reply.get(), QStringLiteral(".error"))
                && UploadTask::hookValue("mockfail-CompleteChunkUploadErrorNo", -1) == mChunkIndex && mRetryIndex < 1) {
                UploadTask::logHook("mockfail-CompleteChunkUploadErrorNo");
                Map::Entries entries;
                entries[".error"] = new String("this is a mock error");
                reply.reset(new Map(entries));
            }
            QLOG_TRACE() << "completeChunkUpload() returned this map:" << qPrintable(hessianMapToString(reply.get()));
            // A refused sign-in is checked before the generic .error, so it becomes an
            // authentication error rather than a plain failure.
            if (UploadTask::isSignInRefused(reply.get(), mApi)) {
                QLOG_WARN() << "completeChunkUpload() failed due to authorization failure.";
                setCause(UploadTask::FailureSignInRefused);
                setResult(UploadTask::UploadResultAuthenticationError);
            } else if (mapContainsKey(reply.get(), QStringLiteral(".error"))) {
                // A plain .error leaves ok false and ends as a plain failure below.
                QLOG_WARN() << "completeChunkUpload() returned an error.";
            } else {
                ok = true;
            }
        }
    } catch (const hessian::exceptions::io_exception&) {
        QLOG_WARN() << "UploadChunk::completeUpload(): PexaruApiV2::completeChunkUpload() failed with an io_excpetion";
    } catch (const hessian::exceptions::fault_exception&) {
        QLOG_WARN() << "UploadChunk::completeUpload(): PexaruApiV2::completeChunkUpload() failed with a "
                       "fault_exception";
    } catch (...) {
        QLOG_WARN() << "UploadChunk::completeUpload(): PexaruApiV2::completeChunkUpload() failed with another "
                       "exception";
    }
    // Only a clean reply map confirms the chunk; every other path that set no result becomes a
    // plain failure.
    if (!ok && mResult == UploadTask::UploadResultSuccess)
        setResult(UploadTask::UploadResultFailed);
    return ok;
}
