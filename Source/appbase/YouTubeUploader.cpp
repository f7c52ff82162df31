/*
 * Uploads one movie file with its title, description, category, keywords and privacy flag as a
 * single multipart/related POST, and reports the page URL of the new video. uploadInit() draws a
 * fresh MIME boundary and rebuilds the Atom entry, both at construction and on every
 * setVideoData(). upload() then wraps the file between getMimeHead() and getMimeTail() in an
 * UploaderIODevice and streams it through a StreamingHttpPost, with headers from
 * getNetworkRequest(). Body progress restarts a single-shot inactivity timer, and errors are
 * sorted into uploadFailed() before networkError(). uploadFinished() reads the video id from the
 * answer, emits uploadOver() and schedules the uploader's own deletion, so setVideoData() and
 * setGauge() must come before upload().
 */
#include "YouTubeUploader.h"

#include "DirectSharingService.h"
#include "StreamingHttpPost.h"
#include "TransferGauge.h"
#include "UploaderIODevice.h"
#include "YouTubeFeedParser.h"
#include "YouTubeService.h"

#include <VAppSettings.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QsLog.h>

namespace
{
// Used only when the application settings hold no value under
// YouTubeSharingService::kUploadUrlKey.
const char kDefaultUploadUrl[] = "https://uploads.videosite.example/feeds/api/users/default/uploads";
const char kDefaultWatchUrl[] = "http://www.videosite.example/watch";

const char kAtomNamespace[] = "http://www.w3.org/2005/Atom";
const char kMediaNamespace[] = "http://search.yahoo.com/mrss/";
const char kSchemaNamespace[] = "http://gdata.youtube.com/schemas/2007";

// Reads an application setting as a string, passing fallback to VAppSettings as the default.
QString setting(const char* key, const char* fallback)
{
    return VAppSettings::applicationValue(QString::fromLatin1(key), QString::fromLatin1(fallback)).toString();
}

// XML character data: the three predefined entities that matter there.
QString escaped(const QString& text)
{
    QString out = text;
    // '&' must be replaced first; otherwise the '&' of the "&lt;" and "&gt;" just inserted would
    // become "&amp;lt;". Example: "a<b&c" becomes "a&lt;b&amp;c".
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}
} // namespace

// The timer is parented to this, so Qt frees it with the uploader. uploadInit() runs here so that
// boundary() and entry() are valid even if setVideoData() is never called, built from a default
// mVideoData.
YouTubeUploader::YouTubeUploader(YouTubeService* service, const QString& videoFilePath)
    : mVideoFilePath(videoFilePath), mService(service), mInactivity(new QTimer(this))
{
    // Single-shot: every transferActivity() restarts it, so it fires only after one whole bound
    // passes with no body progress.
    mInactivity->setSingleShot(true);
    connect(mInactivity, &QTimer::timeout, this, &YouTubeUploader::inactivityTimeout);
    uploadInit();
}

YouTubeUploader::~YouTubeUploader()
{
    // The request first, then the device it reads.
    if (mPost)
        disconnect(mPost, nullptr, this, nullptr);
    delete mPost;
    delete mDevice;
    mService->uploaderFinished(this);
}

void YouTubeUploader::setVideoData(const AbstractVideoData& data)
{
    // Only these five fields are copied; the entry and a new boundary are then rebuilt from them.
    mVideoData.title = data.title;
    mVideoData.category = data.category;
    mVideoData.description = data.description;
    mVideoData.keywords = data.keywords;
    mVideoData.isPrivate = data.isPrivate;
    uploadInit();
}

void YouTubeUploader::uploadInit()
{
    // The mask clears the top bit, so the boundary is a decimal number from 0 to 2147483647, at
    // most ten digits.
    mBoundary = QString::number(QRandomGenerator::global()->generate() & 0x7fffffffu);
    mEntry = buildEntry(mVideoData);
}

QString YouTubeUploader::categoryTerm(const QString& category)
{
    // Only " & " with its spaces splits: "Autos & Vehicles" gives "Autos", "A&B" stays whole, and
    // text without the separator is returned unchanged.
    const int at = category.indexOf(QLatin1String(" & "));
    return at < 0 ? category : category.left(at);
}

QString YouTubeUploader::buildEntry(const AbstractVideoData& data)
{
    const QString crlf = QStringLiteral("\r\n");
    const QString schema = QString::fromLatin1(kSchemaNamespace);
    QString entry;
    entry += QStringLiteral("<?xml version='1.0'?>") + crlf;
    entry += QStringLiteral("<entry") + crlf;
    entry += QStringLiteral("  xmlns='") + QString::fromLatin1(kAtomNamespace) + QStringLiteral("'") + crlf;
    entry += QStringLiteral("  xmlns:media='") + QString::fromLatin1(kMediaNamespace) + QStringLiteral("'") + crlf;
    entry += QStringLiteral("  xmlns:yt='") + schema + QStringLiteral("'>") + crlf;
    entry += QStringLiteral("  <media:group>") + crlf;
    entry += QStringLiteral("    <media:title type='plain'>") + escaped(data.title) + QStringLiteral("</media:title>")
             + crlf;
    entry += QStringLiteral("    <media:description type='plain'>") + escaped(data.description)
             + QStringLiteral("</media:description>") + crlf;
    entry += QStringLiteral("    <media:category scheme='") + schema + QStringLiteral("/categories.cat'>")
             + escaped(categoryTerm(data.category)) + crlf;
    entry += QStringLiteral("    </media:category>") + crlf;
    entry += QStringLiteral("    <media:keywords>") + escaped(data.keywords) + QStringLiteral("</media:keywords>")
             + crlf;
    if (data.isPrivate)
        entry += QStringLiteral("    <yt:private/>") + crlf;
    entry += QStringLiteral("  </media:group>") + crlf;
    entry += QStringLiteral("</entry>") + crlf;
    return entry;
}

QByteArray YouTubeUploader::slug(const QString& path)
{
    // Only the file name: the folders (the user's home and login name
    // among them) stay on this computer.
    QByteArray out;
    const QByteArray utf8 = QFileInfo(path).fileName().toUtf8();
    // Works byte by byte on the UTF-8, so one non-ASCII character becomes several escapes: "é"
    // (0xC3 0xA9) gives "%C3%A9".
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x20, DEL and above, and '%' itself are escaped; space and the other
        // printable ASCII pass through. rightJustified pads single hex digits, so a tab (0x09)
        // becomes "%09" and '%' becomes "%25".
        if (byte < 0x20 || byte >= 0x7f || byte == '%')
            out += '%' + QByteArray::number(byte, 16).toUpper().rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

QByteArray YouTubeUploader::getMimeHead() const
{
    const QByteArray boundary = mBoundary.toLatin1();
    // Two CR LFs precede the first delimiter. The Atom part is followed directly by the second
    // delimiter and the headers of the video part, and the file's bytes come right after this
    // head.
    return "\r\n\r\n--" + boundary + "\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n\r\n"
           + mEntry.toUtf8() + "--" + boundary
           + "\r\nContent-Type: video/*\r\nContent-Transfer-Encoding: binary\r\n\r\n";
}

QByteArray YouTubeUploader::getMimeTail() const
{
    // The leading CR LF ends the file's bytes before the closing "--boundary--" delimiter.
    return "\r\n--" + mBoundary.toLatin1() + "--\r\n\r\n";
}

QNetworkRequest YouTubeUploader::getNetworkRequest() const
{
    QNetworkRequest request(QUrl(setting(YouTubeSharingService::kUploadUrlKey, kDefaultUploadUrl)));
    request.setRawHeader("Authorization", "GoogleLogin auth=" + mService->getAuthString().toUtf8());
    request.setRawHeader("GData-Version", "2");
    request.setRawHeader("X-GData-Key", "key=" + mService->getDeveloperKey().toUtf8());
    request.setRawHeader("Slug", slug(mVideoFilePath));
    request.setRawHeader("Content-Type", "multipart/related; boundary=" + mBoundary.toLatin1());
    // Content-Length is whatever size UploaderIODevice reports for this head, file and tail.
    // Before upload() there is no device, so a parentless temporary one is built only to read that
    // size.
    const qint64 length = mDevice ? mDevice->size()
                                  : UploaderIODevice(nullptr, mVideoFilePath, getMimeHead(), getMimeTail()).size();
    request.setHeader(QNetworkRequest::ContentLengthHeader, length);
    request.setRawHeader("Connection", "close");
    return request;
}

bool YouTubeUploader::upload()
{
    // A repeated upload() replaces any earlier device. If the file cannot be opened, the device is
    // freed, no request is made, and false is returned.
    delete mDevice;
    mDevice = new UploaderIODevice(this, mVideoFilePath, getMimeHead(), getMimeTail());
    if (!mDevice->openFile()) {
        QLOG_ERROR() << "[YT UPLOADER]: File opening failed.";
        delete mDevice;
        mDevice = nullptr;
        return false;
    }
    const QNetworkRequest request = getNetworkRequest();
    StreamingHttpPost::HeaderList headers;
    // StreamingHttpPost takes a plain header list, so the headers are copied name by name out of
    // the QNetworkRequest.
    for (const QByteArray& name : request.rawHeaderList())
        headers.append(qMakePair(name, request.rawHeader(name)));
    mPost = new StreamingHttpPost(this);
    // The gauge is handed over here, so a setGauge() after upload() has no effect on this request.
    mPost->setGauge(mGauge);
    connect(mPost, &StreamingHttpPost::finished, this, &YouTubeUploader::uploadFinished);
    // Only the body's progress is activity: an answer that comes in interim
    // pieces or a trickle never keeps the upload waiting past the bound.
    connect(mPost, &StreamingHttpPost::uploadProgress, this, &YouTubeUploader::onUploadProgress);
    connect(mPost, &StreamingHttpPost::errorOccurred, this, &YouTubeUploader::replyError);
    // Certificate errors are logged and never ignored: the request fails.
    connect(mPost, &StreamingHttpPost::sslErrors, this, &YouTubeService::logSslErrors);
    mPost->start(request.url(), headers, mDevice);
    // The timer starts with the request, so a site that never takes the first byte is aborted
    // after one bound.
    transferActivity();
    return true;
}

void YouTubeUploader::onUploadProgress(qint64 bytesSent, qint64 bytesTotal)
{
    transferActivity();
    AbstractSharingService::UploadAcknowledgement_t acknowledgement = AbstractSharingService::AcknowledgedByNone;
    // Acknowledgement by the site outranks acknowledgement by the proxy; with neither, the bytes
    // count as acknowledged by none.
    if (mPost && mPost->acknowledgedBySite())
        acknowledgement = AbstractSharingService::AcknowledgedBySite;
    else if (mPost && mPost->acknowledgedByPeer())
        acknowledgement = AbstractSharingService::AcknowledgedByProxy;
    emit uploadProgress(bytesSent, bytesTotal, acknowledgement);
}

void YouTubeUploader::transferActivity()
{
    // Zero or a negative bound means no timer is ever started.
    if (mInactivityTimeoutMs > 0)
        mInactivity->start(mInactivityTimeoutMs);
}

void YouTubeUploader::inactivityTimeout()
{
    // A timeout left over after the request ended or was taken by uploadFinished() is ignored.
    if (!mPost || !mPost->isRunning())
        return;
    // Integer division: a 2500 ms bound is logged as 2 s.
    QLOG_WARN() << "[YT UPLOADER]: the site took nothing of the movie, or did not answer once it had it, for"
                << mInactivityTimeoutMs / 1000 << "s; the upload is aborted.";
    // This side ended the wait: nobody else ended the request.
    emit uploadFailed(AbstractSharingService::UploadFailureNoAnswerInTime, 0);
    mPost->abort(); // reports an aborted operation, then finishes
}

void YouTubeUploader::replyError(QNetworkReply::NetworkError code)
{
    // The first matching case wins, in this order: unreadable file, oversized proxy answer, proxy
    // 5xx after the whole body, then 201. The first three emit uploadFailed() and then
    // networkError(). The 201 case returns without networkError().
    if (mPost && mPost->isBodyUnreadable()) {
        QLOG_WARN() << "[YT UPLOADER]: the movie file could not be read to its end; the upload is ended.";
        emit uploadFailed(AbstractSharingService::UploadFailureFileUnreadable, 0);
    } else if (mPost && mPost->isProxyAnswerTooLarge()) {
        QLOG_WARN() << "[YT UPLOADER]: the proxy's answer passed its bound; the upload is ended.";
        emit uploadFailed(AbstractSharingService::UploadFailureProxyAnswer, 0);
    } else if (mPost && mPost->isProxyRequest() && mPost->statusCode() >= 500 && mGauge
               && mGauge->hasWholeBodyLeft()) {
        // A request the user's proxy carries itself is answered by the
        // proxy: a failure status after the whole movie went to it (a
        // gateway that gave up waiting for the site) says nothing of what
        // the site received.
        QLOG_WARN() << "[YT UPLOADER]: the proxy answered" << mPost->statusCode()
                    << "after the whole movie had left for the site; the site may have received it.";
        emit uploadFailed(AbstractSharingService::UploadFailureProxyStatusAfterMovie, mPost->statusCode());
    } else if (mPost && mPost->statusCode() == kCreated) {
        // The site accepted the movie; only the rest of its answer did not
        // come (past the bound, cut, or not in time). No network failure:
        // the end names what happened.
        reportAccepted(mPost);
        return;
    }
    emit networkError(code);
}

void YouTubeUploader::reportAccepted(StreamingHttpPost* post)
{
    // replyError() and uploadFinished() can both reach this for the same end; only the first call
    // emits.
    if (mAcceptedReported)
        return;
    mAcceptedReported = true;
    QLOG_WARN() << "[YT UPLOADER]: the site accepted the movie, but its answer"
                << (post->isAnswerTooLarge()          ? "passed the size bound."
                    : post->error() != QNetworkReply::NoError ? "did not come whole."
                                                              : "names no video.");
    emit uploadFailed(AbstractSharingService::UploadFailureAcceptedNoAddress, post->statusCode());
}

void YouTubeUploader::uploadFinished()
{
    StreamingHttpPost* post = mPost;
    if (!post)
        return;
    // Clearing mPost first makes any later finished signal, timeout or replyError() see no
    // request.
    mPost = nullptr;
    mInactivity->stop();
    QByteArray answer = post->readAll();
    // The answer is cut at its first NUL byte, so the parser sees only the text before it, decoded
    // as Latin-1.
    const int zero = answer.indexOf('\0');
    if (zero >= 0)
        answer.truncate(zero);
    YouTubeFeedParser parser(QString::fromLatin1(answer));
    parser.read();
    QString url;
    if (!parser.getVideoId().isEmpty()) {
        // The video id is percent-encoded before it is appended as the "v" query value.
        url = setting(YouTubeSharingService::kWatchUrlKey, kDefaultWatchUrl) + QStringLiteral("?v=")
              + QString::fromLatin1(QUrl::toPercentEncoding(parser.getVideoId()));
    }
    QLOG_INFO() << "[SHARE ON INTERNET]: UPLOAD FINISHED" << url;
    // A 201 answer without a usable id reports acceptance; this does nothing if replyError()
    // already reported it.
    if (url.isEmpty() && post->statusCode() == kCreated)
        reportAccepted(post);

    // deleteLater() rather than delete, because this slot runs from a signal of post itself.
    disconnect(post, nullptr, this, nullptr);
    post->deleteLater();
    if (mDevice) {
        mDevice->deleteLater(); // after the request that reads it
        mDevice = nullptr;
    }
    // The url is empty when the answer named no video.
    emit uploadOver(url);
    // The upload has ended: this thread deletes the uploader.
    mService->uploaderFinished(this);
    // The uploader deletes itself once control returns to the event loop, so no caller may keep
    // its pointer past uploadOver().
    deleteLater();
}
