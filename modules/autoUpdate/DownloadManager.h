#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTimer>
#include <QUrl>

#include <VNetworkAccessManager.h>

// Fetches queued URLs over HTTP into one folder, one file at a time, and
// signals finished(error) once the queue has run empty; error tells whether
// the last download failed. Redirects are not followed (they count as
// failures); a download during which no byte arrives for the stall bound
// ("ServerResponseTimeout"), or which once its data flows receives less than
// the minimum rate ("UpdateDownloadMinimumRate" bytes per second) over such
// a span, is aborted as failed. Each download has a size bound: an answer
// that announces or delivers more is aborted as failed and its file removed;
// so is an answer that comes encoded (compressed) although the bytes were
// asked for as they are, its size once decoded being unknown.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    // The size bounds of what the updaters fetch, by kind of file (the
    // hashtag list and the remote settings file are fetched within the
    // bounds of their readers, HashTagList and VAppSettings).
    // Update descriptions (XML and INI) and index pages.
    static const qint64 kDescriptionMaxBytes;       // 2 MiB
    // The GPS-assistance data file for the cameras.
    static const qint64 kAssistNowDataMaxBytes;     // 4 MiB
    // A translation archive (it unpacks to at most 64 MiB as well).
    static const qint64 kTranslationArchiveMaxBytes; // 64 MiB
    // A camera firmware image.
    static const qint64 kFirmwareImageMaxBytes;     // 256 MiB
    // The program's installer archive.
    static const qint64 kInstallerMaxBytes;         // 1 GiB
    // What the network layer holds of a body ahead of the file it is
    // written to.
    static const qint64 kReadBufferBytes;

    explicit DownloadManager(const QString& folder, QObject* parent = nullptr);
    ~DownloadManager() override;

    // An empty folder means the updaters' private temporary location.
    void setDownloadDirectory(const QString& folder);
    QString downloadDirectory() const { return mDownloadDirectory; }

    // Queues the URL, to be fetched within maxBytes, and returns the path
    // its file will get.
    QString append(const QUrl& url, qint64 maxBytes = kDescriptionMaxBytes);
    // As append; an empty URL is ignored and gives an empty text.
    QString appendIfNotEmpty(const QUrl& url, qint64 maxBytes = kDescriptionMaxBytes);
    // Aborts the running download, which then ends as failed.
    void cancelCurrentDownload();
    // For the end of the program: drops the queued downloads, aborts the
    // running one and starts none from then on.
    void stopAll();
    // True for an http or https address with a host: the only addresses
    // fetched here (a "file:" address would copy a local file) and the only
    // ones the update windows hand to the browser.
    static bool isWebUrl(const QUrl& url);
    // The folder, a separator and the URL's file name ("download" when it
    // has none), with ".0", ".1" ... appended when that file exists.
    QString saveFileName(const QUrl& url) const;

    bool isDownloading() const { return !mCurrentDownload.isNull(); }
    int downloadedCount() const { return mDownloadedCount; }
    int totalCount() const { return mTotalCount; }
    bool lastDownloadFailed() const { return mError; }
    QNetworkReply::NetworkError lastError() const { return mErrorCode; }
    QString lastErrorString() const { return mErrorString; }
    // The last download was refused for passing its size bound.
    bool lastDownloadTooLarge() const { return mTooLarge; }
    // The last download ended before the length its answer announced.
    bool lastDownloadIncomplete() const { return mIncomplete; }

    // The time without a received byte after which a download is aborted.
    void setStallTimeout(int milliseconds);
    int stallTimeout() const { return mStallTimeoutMs; }
    // The lowest rate, in bytes per second, a flowing download may keep.
    int minimumRate() const { return mMinimumRate; }

signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished(bool error);

private slots:
    void startNextDownload();
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void downloadFinished();
    void downloadReadyRead();
    void downloadStalled();
    void checkRate();

private:
    struct Entry
    {
        QUrl url;
        qint64 maxBytes;
    };
    // Ends the download from inside its reply's signals.
    void abortInsideSignal();
    // Ends the running download as refused for its size.
    void refuseTooLarge(qint64 bytes);

    VNetworkAccessManager mManager;
    QQueue<Entry> mDownloadQueue;
    QPointer<QNetworkReply> mCurrentDownload;
    QFile mOutput;
    QElapsedTimer mDownloadTime;
    QString mDownloadDirectory;
    int mDownloadedCount = 0;
    int mTotalCount = 0;
    bool mError = false;
    bool mStopped = false;
    QNetworkReply::NetworkError mErrorCode = QNetworkReply::NoError;
    QString mErrorString;
    bool mWriteFailed = false;
    bool mStalled = false;
    int mStallTimeoutMs;
    QTimer mStallTimer;
    // Bytes received since the last rate check; the check runs every stall
    // bound once the first data has arrived.
    qint64 mBytesInSpan = 0;
    bool mTooSlow = false;
    // The running download's bound and what of it was received.
    qint64 mMaxBytes = kDescriptionMaxBytes;
    qint64 mReceived = 0;
    bool mTooLarge = false;
    bool mIncomplete = false;
    int mMinimumRate;
    QTimer mRateTimer;
};
