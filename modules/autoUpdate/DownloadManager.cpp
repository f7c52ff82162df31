/*
 * Runs a queue of bounded downloads one after another. append stores each URL with its byte bound
 * and, when the queue was empty, schedules startNextDownload for the next event-loop turn.
 * startNextDownload resets the per-download flags, skips entries it cannot start and sends a GET;
 * downloadReadyRead writes the arriving pieces to mOutput while counting them against the bound. A
 * single-shot stall timer and a repeating rate timer abort slow replies. downloadFinished sorts
 * the outcome into the error fields, frees the reply and calls startNextDownload again, which
 * emits finished once nothing is left.
 */
#include "DownloadManager.h"

#include "UpdateTemporaryLocation.h"

#include <QsLog.h>
#include <VAnswerLimit.h>
#include <VAppSettings.h>
#include <VNetworkUtils.h>
#include <VUrlOpener.h>

#include <QFileInfo>
#include <QNetworkRequest>

#include <limits>

namespace
{
const char kMinimumRateKey[] = "UpdateDownloadMinimumRate";
const int kDefaultMinimumRate = 1024;
const qint64 kMiB = 1024 * 1024;
} // namespace

const qint64 DownloadManager::kDescriptionMaxBytes = 2 * kMiB;
const qint64 DownloadManager::kAssistNowDataMaxBytes = 4 * kMiB;
const qint64 DownloadManager::kTranslationArchiveMaxBytes = 64 * kMiB;
const qint64 DownloadManager::kFirmwareImageMaxBytes = 256 * kMiB;
const qint64 DownloadManager::kInstallerMaxBytes = 1024 * kMiB;
const qint64 DownloadManager::kReadBufferBytes = VAnswerLimit::kReadBufferBytes;

// The stall bound starts as the server response timeout. The minimum rate is read from the setting
// with 1024 bytes per second as default and the int maximum as upper limit.
DownloadManager::DownloadManager(const QString& folder, QObject* parent)
    : QObject(parent), mStallTimeoutMs(VNetworkUtils::serverResponseTimeoutMs()),
      mMinimumRate(VAppSettings::positiveIntValue(QString::fromLatin1(kMinimumRateKey), kDefaultMinimumRate,
                                                  std::numeric_limits<int>::max()))
{
    setDownloadDirectory(folder);
    // Every progress and read restarts this timer, so it fires only after a whole bound without
    // data; the rate timer, by contrast, repeats.
    mStallTimer.setSingleShot(true);
    connect(&mStallTimer, &QTimer::timeout, this, &DownloadManager::downloadStalled);
    connect(&mRateTimer, &QTimer::timeout, this, &DownloadManager::checkRate);
}

DownloadManager::~DownloadManager()
{
    if (mCurrentDownload) {
        // Detached first, so nothing the abort raises reaches downloadFinished while this object
        // is being destroyed.
        mCurrentDownload->disconnect(this);
        VNetworkUtils::abortReply(mCurrentDownload);
        delete mCurrentDownload.data();
    }
}

void DownloadManager::setDownloadDirectory(const QString& folder)
{
    // If the temporary location is empty as well, saveFileName gives an empty path and each
    // download fails to open its file.
    mDownloadDirectory = folder.isEmpty() ? UpdateTemporaryLocation::path() : folder;
}

void DownloadManager::setStallTimeout(int milliseconds)
{
    mStallTimeoutMs = milliseconds > 0 ? milliseconds : VNetworkUtils::serverResponseTimeoutMs();
}

QString DownloadManager::append(const QUrl& url, qint64 maxBytes)
{
    // Only a URL added to an empty queue schedules a start; later ones are picked up when the
    // running download finishes. The zero delay lets a caller queue several URLs and connect to
    // finished before anything starts.
    if (mDownloadQueue.isEmpty())
        QTimer::singleShot(0, this, &DownloadManager::startNextDownload);
    // A negative bound becomes 0, so any body of one byte or more is refused.
    mDownloadQueue.enqueue(Entry{url, qMax<qint64>(0, maxBytes)});
    ++mTotalCount;
    // The path is worked out again when the download starts, from the files present at that
    // moment.
    return saveFileName(url);
}

QString DownloadManager::appendIfNotEmpty(const QUrl& url, qint64 maxBytes)
{
    if (url.isEmpty())
        return QString();
    return append(url, maxBytes);
}

void DownloadManager::cancelCurrentDownload()
{
    if (mCurrentDownload)
        VNetworkUtils::abortReply(mCurrentDownload);
}

bool DownloadManager::isWebUrl(const QUrl& url)
{
    return VUrlOpener::isWebAddress(url);
}

QString DownloadManager::saveFileName(const QUrl& url) const
{
    // Without a folder there is nowhere to write; the download then fails
    // when its file cannot be opened.
    if (mDownloadDirectory.isEmpty())
        return QString();
    QString baseName = QFileInfo(url.path()).fileName();
    if (baseName.isEmpty())
        baseName = QStringLiteral("download");
    QString path = mDownloadDirectory;
    if (!path.endsWith(QLatin1Char('/')) && !path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('/');
    path += baseName;
    // Example: with "a.bin" and "a.bin.0" present, the name becomes "a.bin.1".
    if (QFileInfo::exists(path)) {
        path += QLatin1Char('.');
        int n = 0;
        while (QFileInfo::exists(path + QString::number(n)))
            ++n;
        path += QString::number(n);
    }
    return path;
}

void DownloadManager::stopAll()
{
    // From now on startNextDownload returns at once, so finished is not emitted again, not even
    // when the aborted download ends.
    mStopped = true;
    mDownloadQueue.clear();
    cancelCurrentDownload();
}

void DownloadManager::startNextDownload()
{
    // One download at a time: a URL queued while one runs waits for it.
    if (mCurrentDownload || mStopped)
        return;
    QUrl url;
    while (true) {
        if (mDownloadQueue.isEmpty()) {
            QLOG_DEBUG() << QString::asprintf("%d/%d files downloaded successfully", mDownloadedCount, mTotalCount);
            // mError describes only the last dequeued entry: if A fails and B succeeds, this emits
            // finished(false); if A succeeds and B is no web address, it emits finished(true).
            emit finished(mError);
            return;
        }
        // Each download starts with clean flags, so the getters report the latest one only.
        mError = false;
        mErrorCode = QNetworkReply::NoError;
        mErrorString.clear();
        mWriteFailed = false;
        mStalled = false;
        mTooSlow = false;
        mTooLarge = false;
        mIncomplete = false;
        mBytesInSpan = 0;
        mReceived = 0;

        const Entry entry = mDownloadQueue.dequeue();
        url = entry.url;
        mMaxBytes = entry.maxBytes;
        if (!isWebUrl(url)) {
            QLOG_WARN() << "Not a web address, not downloaded:" << url.toString(QUrl::RemoveUserInfo);
            mError = true;
            mErrorString = QStringLiteral("Not a web address");
            continue;
        }
        const QString fileName = saveFileName(url);
        mOutput.setFileName(fileName);
        if (!fileName.isEmpty() && mOutput.open(QIODevice::WriteOnly))
            break;
        QLOG_DEBUG() << QString::asprintf("Problem opening save file '%s' for download '%s': %s", qPrintable(fileName),
                                          url.toEncoded().constData(), qPrintable(mOutput.errorString()));
        // Skipped, and reported as failed should it be the last one.
        mError = true;
        mErrorString = mOutput.errorString();
    }

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", VNetworkUtils::applicationUserAgent().toUtf8());
    // A 3xx answer ends as it is, and downloadFinished counts it as failed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = mManager.get(request);
    // Written to the file as it arrives: no more than a read buffer is held.
    VAnswerLimit::boundReadBuffer(reply);
    mCurrentDownload = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, &DownloadManager::downloadProgress);
    connect(reply, &QNetworkReply::finished, this, &DownloadManager::downloadFinished);
    connect(reply, &QNetworkReply::readyRead, this, &DownloadManager::downloadReadyRead);
    // An answer that announces more than the bound is refused before its
    // body is fetched.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply]() {
        if (reply != mCurrentDownload || mTooLarge)
            return;
        bool known = false;
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // Example: a bound of 2 MiB (2,097,152) and a Content-Length of 3,000,000 are refused at
        // once; without the header, downloadReadyRead counts the bytes instead.
        if (known && announced > mMaxBytes)
            refuseTooLarge(announced);
    });
    QLOG_DEBUG() << QString::asprintf("Downloading %s...", url.toEncoded().constData());
    mDownloadTime.start();
    mStallTimer.start(mStallTimeoutMs);
}

void DownloadManager::downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    mStallTimer.start(mStallTimeoutMs);
    emit progress(bytesReceived, bytesTotal);
}

void DownloadManager::downloadReadyRead()
{
    mStallTimer.start(mStallTimeoutMs);
    if (!mCurrentDownload)
        return;
    if (mTooLarge) {
        // What still arrives of a refused answer is dropped.
        while (mCurrentDownload && !mCurrentDownload->read(kReadBufferBytes).isEmpty()) {
        }
        return;
    }
    // In pieces: what arrived while this thread was busy is not copied
    // whole, and an answer past its bound is refused at the piece that
    // passes it.
    while (mCurrentDownload && !mTooLarge) {
        const QByteArray data = mCurrentDownload->read(kReadBufferBytes);
        if (data.isEmpty())
            return;
        mBytesInSpan += data.size();
        // The rate check starts with the first data and runs once every stall bound, so only the
        // stall timer judges the wait for the first byte.
        if (!mRateTimer.isActive())
            mRateTimer.start(mStallTimeoutMs);
        // Example: with a bound of 4,194,304, 4,190,000 received and an 8,000-byte piece, the
        // total of 4,198,000 is refused and the piece is not written; reaching the bound exactly
        // is accepted.
        if (mReceived + data.size() > mMaxBytes) {
            refuseTooLarge(mReceived + data.size());
            return;
        }
        mReceived += data.size();
        // After a failed write, later pieces are still counted against the bound but not written.
        if (mWriteFailed)
            continue;
        if (mOutput.write(data) != data.size()) {
            // A full disk, for instance: what was written is not the file.
            QLOG_ERROR() << "Writing the download failed:" << mOutput.fileName() << mOutput.errorString();
            mWriteFailed = true;
            abortInsideSignal();
            return;
        }
    }
}

void DownloadManager::refuseTooLarge(qint64 bytes)
{
    if (!mCurrentDownload || mTooLarge)
        return;
    QLOG_WARN() << "The download is larger than" << mMaxBytes << "bytes (" << bytes << "), refused:"
                << mCurrentDownload->url().toEncoded().constData();
    mTooLarge = true;
    abortInsideSignal();
}

void DownloadManager::abortInsideSignal()
{
    // Called from the reply's own signals, where what the network thread
    // posted is not heard yet: an error it reported already ends it.
    if (mCurrentDownload && mCurrentDownload->error() == QNetworkReply::NoError)
        mCurrentDownload->abort();
}

void DownloadManager::downloadStalled()
{
    if (!mCurrentDownload)
        return;
    QLOG_WARN() << "No data for" << mStallTimeoutMs << "ms, download aborted:"
                << mCurrentDownload->url().toEncoded().constData();
    mStalled = true;
    VNetworkUtils::abortReply(mCurrentDownload);
}

void DownloadManager::checkRate()
{
    if (!mCurrentDownload) {
        mRateTimer.stop();
        return;
    }
    // Bytes expected in one span: 1024 bytes per second over 30,000 ms gives 30,720. The 64-bit
    // product keeps a large rate from overflowing int, and the floor of 1 keeps a very short
    // interval from expecting nothing.
    const qint64 least = qMax<qint64>(1, qint64(mMinimumRate) * mRateTimer.interval() / 1000);
    if (mBytesInSpan >= least) {
        mBytesInSpan = 0;
        return;
    }
    QLOG_WARN() << "Only" << mBytesInSpan << "bytes in" << mRateTimer.interval() << "ms (at least" << least
                << "expected), download aborted:" << mCurrentDownload->url().toEncoded().constData();
    mRateTimer.stop();
    mTooSlow = true;
    VNetworkUtils::abortReply(mCurrentDownload);
}

void DownloadManager::downloadFinished()
{
    mStallTimer.stop();
    mRateTimer.stop();
    QNetworkReply* reply = mCurrentDownload.data();
    if (!reply)
        return;
    // Refused by the network access manager: encoded beyond any bound.
    if (!mTooLarge && VAnswerLimit::isTooLarge(reply)) {
        QLOG_WARN() << "The download came encoded, refused:" << reply->url().toEncoded().constData();
        mTooLarge = true;
    }
    // Data still buffered when finished arrives is written before the file closes; this is skipped
    // once the download has already failed or been refused.
    if (!mWriteFailed && !mTooLarge && reply->bytesAvailable() > 0)
        downloadReadyRead();
    if (!mWriteFailed && !mOutput.flush())
        mWriteFailed = true;
    mOutput.close();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirected = status >= 300 && status < 400;
    bool announcedKnown = false;
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&announcedKnown);
    // Example: a Content-Length of 1000 with 800 bytes received is incomplete; this is not judged
    // when a refusal or a failed write already explains the end.
    mIncomplete = !mTooLarge && !mWriteFailed && announcedKnown && mReceived < announced;
    if (reply->error() != QNetworkReply::NoError || redirected || mWriteFailed || mStalled || mTooSlow || mTooLarge
        || mIncomplete) {
        mError = true;
        mErrorCode = reply->error();
        // The first matching reason names the error, so a stalled download that the reply also
        // reports as an error gets "No data received in time"; mErrorCode keeps the reply's own
        // code.
        if (mTooLarge) {
            mErrorString = QStringLiteral("Larger than %1 bytes").arg(mMaxBytes);
            // Nothing of a refused answer is kept.
            mOutput.remove();
        } else if (mWriteFailed) {
            mErrorString = QStringLiteral("Writing the file failed: ") + mOutput.errorString();
        } else if (mStalled) {
            mErrorString = QStringLiteral("No data received in time");
        } else if (mTooSlow) {
            mErrorString = QStringLiteral("Data received too slowly");
        } else if (redirected) {
            mErrorString = QStringLiteral("Redirected (HTTP %1), not followed").arg(status);
        } else if (mIncomplete) {
            mErrorString = QStringLiteral("Ended after %1 of %2 bytes").arg(mReceived).arg(announced);
        } else {
            mErrorString = reply->errorString();
        }
        QLOG_DEBUG() << QString::asprintf("Failed: %s", qPrintable(mErrorString));
    } else {
        ++mDownloadedCount;
    }

    // Cleared before startNextDownload, which otherwise returns at once. The reply is disconnected
    // so its late signals reach no slot, and it is deleted later because this runs inside its own
    // finished signal.
    mCurrentDownload.clear();
    reply->disconnect(this);
    reply->deleteLater();
    startNextDownload();
}
