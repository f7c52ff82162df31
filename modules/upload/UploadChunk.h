#pragma once

#include "UploadConfig.h"
#include "UploadTask.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

class QBuffer;
class QNetworkRequest;
class QUrl;
class StreamingHttpPost;

namespace hessian
{
namespace Wrappers
{
class Binary;
class Integer;
class String;
} // namespace Wrappers
} // namespace hessian
namespace pexaru
{
class PexaruApiV2;
}

// One attempt to store one piece of a movie file in the own service's
// object storage: digest, signed address from the upload service, one PUT,
// completion call. Made, run once and destroyed on the upload task's thread,
// which also serves the PUT in a local event loop. The result is a code of
// UploadTask::UploadResult_t.
class UploadChunk : public QObject
{
    Q_OBJECT

public:
    // The call arguments and the signed-upload data of one attempt.
    struct S3UploadInfo_t
    {
        std::string authorization;
        std::string uri;
        std::string timestamp;
        std::string contentType;
        hessian::Wrappers::String* userName = nullptr;
        hessian::Wrappers::String* password = nullptr;
        hessian::Wrappers::Integer* nodeId = nullptr;
        hessian::Wrappers::Binary* md5 = nullptr;
        std::vector<unsigned char> md5Bytes;
    };

    UploadChunk(const UploadConfig* config, pexaru::PexaruApiV2* api, const QString& userName,
                const QString& password, qint64 storyId, int chunkIndex, int retryIndex, UploadTask* task);
    ~UploadChunk() override;

    // Runs the whole attempt; returns the result code.
    int upload(const QString& filePath, qint64 fileSize, qint64 offset);

    qint64 uploadedBytesCount() const { return mUploadedBytesCount; }
    int latestNetworkError() const { return mLatestNetworkError; }
    // Why the attempt failed (FailureUnknown when it did not).
    UploadTask::FailureCause_t failureCause() const;
    // Whether the service refused the chunk's upload address with an error
    // other than a refused sign-in: it takes no chunks for the story.
    bool storyRefused() const { return mStoryRefused; }
    // Whether a pause of the task stopped the attempt before its chunk had
    // gone out whole (result 7): it is to run again once the task goes on.
    bool stoppedByPause() const { return mStoppedByPause; }
    // The largest chunk this attempt's retry index allows.
    qint64 chunkSize() const;

    // Whether the service's signed address may take a chunk: https, or
    // http when the upload service itself is reached without TLS.
    static bool isAllowedStorageAddress(const QUrl& url, bool secureOnly);

signals:
    void uploadProgress(qint64 uploadedBytes);

private slots:
    void onUploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onServerResponseTimer();
    void onTaskActiveStatusChanged();

private:
    bool calculateMd5();
    bool fillUploadInfo();
    bool fillChunkBuffer();
    bool getS3Connection();
    bool sendData();
    bool completeUpload();
    bool didTaskStop();
    // A paused task sends nothing more: before a request, true and result 7
    // when the task is paused; during the PUT, the PUT is reset unless its
    // whole body has gone out.
    bool stopIfPaused();
    void setResult(int result) { mResult = result; }
    // Records why the attempt failed; the first cause stays.
    void setCause(UploadTask::FailureCause_t cause);

    UploadTask* mTask;
    const UploadConfig* mConfig;
    std::unique_ptr<QNetworkRequest> mRequest;
    // The PUT while it is under way, over its own connection: the progress
    // it reports is what the storage has acknowledged, and ending it early
    // resets the connection.
    StreamingHttpPost* mPut = nullptr;
    std::unique_ptr<QBuffer> mBody; // reads the chunk buffer
    QEventLoop mEventLoop;
    pexaru::PexaruApiV2* mApi;
    qint64 mCurrentChunkSize = 0;
    qint64 mUploadedBytesCount = 0;
    qint64 mOffset = 0;
    qint64 mFileSize = 0;
    bool mBodyDelivered = false; // the PUT's last progress equalled its body
    bool mStoppedByPause = false;
    S3UploadInfo_t mUploadInfo;
    QString mFilePath;
    std::unique_ptr<char[]> mChunkBuffer;
    // Since the PUT was sent or last reported progress; monotonic, so a
    // transfer over midnight is judged right.
    QElapsedTimer mLastProgressTime;
    QTimer mServerResponseTimer;
    int mChunkIndex;
    int mRetryIndex;
    int mLatestNetworkError = 0;
    int mResult;
    UploadTask::FailureCause_t mCause = UploadTask::FailureUnknown;
    bool mStoryRefused = false;
};
