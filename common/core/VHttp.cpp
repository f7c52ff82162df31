/*
 * Builds HTTP requests from collected form fields and file parts, sends them, and records each
 * request's outcome when its reply finishes. Each send first resets the outcome state in
 * beginSend. It then builds the body and headers and hands the request to a fresh network access
 * manager, whose finished signal reaches onReplyFinished. Last, it arms the single-shot time-out.
 * Only the reply stored in mReply is judged, so a late reply of an earlier send cannot overwrite
 * the current outcome, and onTimedOut records the time-out before aborting so that cause is kept.
 */
#include "VHttp.h"

#include "VAnswerLimit.h"
#include "VAppSettings.h"
#include "VHttpDumpFile.h"
#include "VNetworkAccessManager.h"
#include "VNetworkUtils.h"

#include <QsLog.h>

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace
{
// The text after "://" up to the path, query or fragment.
QString hostText(const QString& url)
{
    int start = url.indexOf(QLatin1String("://"));
    start = start < 0 ? 0 : start + 3;
    int end = url.size();
    for (const QChar stop : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = url.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    return url.mid(start, end - start);
}

bool isJsonUrl(const QString& url)
{
    // The whole-text test catches plain URLs. The path test also catches "feed.json?since=5",
    // whose text ends in the query.
    return url.endsWith(QLatin1String(".json")) || QUrl(url).path().endsWith(QLatin1String(".json"));
}

// A name inside a part header's double quotes: quotes and line breaks are
// escaped the way browsers do, so a name cannot end the header early.
QByteArray quotedPartName(const QString& name)
{
    QByteArray bytes = name.toLatin1();
    // Example: the name a"b is written as "a%22b". Characters outside Latin-1 have already become
    // '?' in toLatin1.
    bytes.replace('"', "%22");
    bytes.replace('\r', "%0D");
    bytes.replace('\n', "%0A");
    return '"' + bytes + '"';
}

QByteArray singleLine(const QString& text)
{
    return VNetworkUtils::headerText(text.toLatin1());
}
} // namespace

VHttp::VHttp() : QObject(nullptr), mTimeoutTimer(new QTimer(this))
{
    // Single-shot: one time-out per request, armed again by startTimer on each send.
    mTimeoutTimer->setSingleShot(true);
    connect(mTimeoutTimer, &QTimer::timeout, this, &VHttp::onTimedOut);
}

VHttp::~VHttp() = default;

void VHttp::setUserAgent(const QString& userAgent)
{
    mUserAgent = userAgent;
}

void VHttp::setTimeout(int milliseconds)
{
    mTimeout = milliseconds;
}

void VHttp::addField(const QString& name, const QString& value)
{
    mFieldNames.append(name);
    mFieldValues.append(value);
}

void VHttp::addField(const QString& name, int value)
{
    addField(name, QString::number(value));
}

void VHttp::addFile(const QString& fieldName, const QString& filePath, const QString& contentType)
{
    QByteArray contents;
    QFile file(filePath);
    if (file.open(QIODevice::ReadOnly))
        contents = file.readAll();
    else
        QLOG_WARN() << "VHttp::addFile(): cannot read" << filePath << "- sending an empty part";

    // The name after the last slash, or, when there is no slash, after the last backslash:
    // "/x/y.gpx" and "C:\t\y.gpx" both give "y.gpx".
    QString fileName = filePath;
    int cut = filePath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = filePath.lastIndexOf(QLatin1Char('\\'));
    if (cut >= 0)
        fileName = filePath.mid(cut + 1);

    mFileFieldNames.append(fieldName);
    mFileNames.append(fileName);
    mFileContentTypes.append(contentType);
    mFileData.append(contents);
}

void VHttp::beginSend()
{
    mStatus = StatusSending;
    mNetworkError = 0;
    mHttpStatusCode = 0;
    mTimedOut = false;
    mAnswerTooLarge = false;
    mResponseData.clear();
    // Stopping the timer keeps a time-out armed by the previous request from firing on this one.
    // mReply is left for issue to replace.
    mTimeoutTimer->stop();
}

void VHttp::setCommonHeaders(QNetworkRequest& request, const QString& url, bool jsonAccepts)
{
    // The default is stored, so later sends reuse it.
    if (mUserAgent.isEmpty())
        mUserAgent = VNetworkUtils::applicationUserAgent();
    request.setRawHeader("Host", singleLine(hostText(url)));
    if (jsonAccepts)
        request.setRawHeader("Accepts", "application/json");
    request.setRawHeader("User-Agent", singleLine(mUserAgent));
}

QNetworkReply* VHttp::issue(QNetworkRequest& request, const QByteArray& method, const QByteArray& body)
{
    // One manager per request, owned by this object as its parent. Its finished signal routes its
    // reply to onReplyFinished.
    auto* manager = new VNetworkAccessManager(this);
    connect(manager, &QNetworkAccessManager::finished, this, &VHttp::onReplyFinished);
    // For "GET" the body is not sent, so sendSinglePartJsonPost with useGet sends no body.
    if (method == "GET")
        mReply = manager->get(request);
    else
        mReply = manager->post(request, body);
    // Watched as soon as the reply exists, before control returns to the event loop where its data
    // arrives.
    VAnswerLimit::watch(mReply);
    return mReply;
}

void VHttp::startTimer(bool zeroAborts)
{
    // Example: 5000 fires after 5 s and -1 never arms. 0 arms only when zeroAborts is set (the
    // POSTs): it fires on the next event-loop pass and aborts the request, while a GET with 0
    // waits without limit.
    if (mTimeout > 0 || (zeroAborts && mTimeout == 0))
        mTimeoutTimer->start(mTimeout);
}

void VHttp::clearCollected(bool files)
{
    mFieldNames.clear();
    mFieldValues.clear();
    if (!files)
        return;
    mFileFieldNames.clear();
    mFileNames.clear();
    mFileContentTypes.clear();
    mFileData.clear();
}

bool VHttp::dumpEnabled() const
{
    // Both a dump path and the application's IsTestRun setting are needed.
    return !mDumpFilePath.isEmpty()
           && VAppSettings::applicationValue(QStringLiteral("IsTestRun"), false).toBool();
}

QNetworkReply* VHttp::sendGet(const QString& url)
{
    beginSend();
    // Values are percent-encoded, so blanks, "&", "=", "+" and "%" in them
    // reach the server as they were; plain values are unchanged.
    QUrl requestUrl(url);
    // Starts from the query already in url, so the URL's own items stay ahead of the added ones.
    // Example: the value "a b&c" is sent as a%20b%26c.
    QUrlQuery query(requestUrl);
    for (int i = 0; i < mFieldNames.size(); ++i)
        query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(mFieldNames.at(i))),
                           QString::fromLatin1(QUrl::toPercentEncoding(mFieldValues.at(i))));
    // With no fields the URL is left exactly as given.
    if (!mFieldNames.isEmpty())
        requestUrl.setQuery(query);
    clearCollected(false); // files stay for the next request

    QNetworkRequest request(requestUrl);
    setCommonHeaders(request, url, isJsonUrl(url));
    QNetworkReply* reply = issue(request, "GET", QByteArray());
    startTimer(false);
    return reply;
}

QNetworkReply* VHttp::sendPost(const QString& url)
{
    beginSend();

    // A fresh boundary for every request: 27 "-" and three random numbers.
    QRandomGenerator* random = QRandomGenerator::global();
    // The boundary is 27 dashes followed by three numbers, each below 0x7fffffff, so it is 30 to
    // 57 characters long.
    QByteArray boundary(27, '-');
    for (int i = 0; i < 3; ++i)
        boundary += QByteArray::number(random->bounded(0x7fffffff));
    const QByteArray delimiter = "--" + boundary + "\r\n";

    QByteArray body;
    bool first = true;
    // The CRLF before every delimiter but the first belongs to the delimiter, so no part's content
    // gains a trailing line break.
    auto beginPart = [&]() {
        if (!first)
            body += "\r\n";
        body += delimiter;
        first = false;
    };
    for (int i = 0; i < mFieldNames.size(); ++i) {
        beginPart();
        body += "Content-Disposition: form-data; name=" + quotedPartName(mFieldNames.at(i)) + "\r\n";
        body += "Content-Transfer-Encoding: 8bit\r\n\r\n";
        // Names go out as Latin-1 in quotes, values as UTF-8 bytes.
        body += mFieldValues.at(i).toUtf8();
    }
    for (int i = 0; i < mFileFieldNames.size(); ++i) {
        beginPart();
        body += "Content-Disposition: form-data; name=" + quotedPartName(mFileFieldNames.at(i))
                + "; filename=" + quotedPartName(mFileNames.at(i)) + "\r\n";
        body += "Content-Type: " + singleLine(mFileContentTypes.at(i)) + "\r\n\r\n";
        body += mFileData.at(i);
    }
    // With no fields and no files, the body is only this closing delimiter.
    body += "\r\n--" + boundary + "--\r\n";

    // Files are consumed here, unlike after a GET.
    clearCollected(true);

    QNetworkRequest request{QUrl(url)};
    setCommonHeaders(request, url, isJsonUrl(url));
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    // The length is taken from the finished body.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    QNetworkReply* reply = issue(request, "POST", body);
    startTimer(true);
    return reply;
}

QNetworkReply* VHttp::sendSinglePartJsonPost(const QString& url, bool ignoreSslErrors, bool useGet,
                                             const QString& userAgent, const QString& headerName,
                                             const QString& headerValue)
{
    Q_UNUSED(ignoreSslErrors); // certificate errors always fail the request
    beginSend();

    QByteArray body;
    // Field names are ignored. Example: the fields "{\"a\":" and "1}" give the body {"a":1}.
    for (const QString& value : qAsConst(mFieldValues))
        body += value.toUtf8();
    clearCollected(true);

    // The caller's agent only fills an empty one. It is stored, so it stays for later sends of
    // this object.
    if (mUserAgent.isEmpty() && !userAgent.isEmpty())
        mUserAgent = userAgent;

    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Content-Type", "application/json");
    request.setRawHeader("Host", singleLine(hostText(url)));
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Accepts", "application/json");
    if (mUserAgent.isEmpty())
        mUserAgent = VNetworkUtils::applicationUserAgent();
    request.setRawHeader("User-Agent", singleLine(mUserAgent));
    if (!headerName.isEmpty())
        request.setRawHeader(singleLine(headerName), singleLine(headerValue));

    // Written before the request is issued, with every header set above.
    if (dumpEnabled()) {
        VHttpDumpFile::HeaderList headers;
        for (const QByteArray& name : request.rawHeaderList())
            headers.append(qMakePair(name, request.rawHeader(name)));
        VHttpDumpFile::writeRequest(mDumpFilePath, url, body, headers);
    }

    QNetworkReply* reply = issue(request, useGet ? QByteArray("GET") : QByteArray("POST"), body);
    startTimer(true);
    return reply;
}

// Stores the outcome: the network error first, then the HTTP status, then success only when every
// check passes.
void VHttp::onReplyFinished(QNetworkReply* r)
{
    if (r != mReply) {
        // A reply of an earlier request of this object: its outcome must not
        // overwrite that of the request in progress.
        QLOG_TRACE() << "VHttp::onReplyFinished(): reply of an earlier request ignored.";
        return;
    }
    mTimeoutTimer->stop();

    // After a time-out the abort reports "operation canceled"; the time-out
    // is the cause, and stays recorded. So is an answer past the size bound.
    mAnswerTooLarge = VAnswerLimit::isTooLarge(r);
    // Order of causes: a too-large answer outranks a time-out, which outranks the reply's own
    // error.
    if (mAnswerTooLarge)
        mNetworkError = QNetworkReply::UnknownContentError;
    else if (!mTimedOut)
        mNetworkError = r->error();
    const QVariant statusAttribute = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool ok = false;
    mHttpStatusCode = statusAttribute.toInt(&ok);
    // A reply without an HTTP answer carries no status attribute, so toInt fails and the code
    // stays 0.
    if (!ok) {
        mHttpStatusCode = 0;
        QLOG_WARN() << "VHttp::onReplyFinished(): Failed to parse the HTTP status code:" << statusAttribute.toString();
    }
    QLOG_TRACE() << "VHttp::onReplyFinished(): response network status:"
                 << VNetworkUtils::networkErrorString(static_cast<QNetworkReply::NetworkError>(mNetworkError));

    // The body was drained into the watch as it arrived: it is read there.
    QByteArray body;
    const bool bodyRead = VAnswerLimit::read(r, body);
    // All four checks must hold. An HTTP error status such as 404 makes QNetworkReply report an
    // error, so that reply fails too.
    if (r->error() == QNetworkReply::NoError && !mTimedOut && !mAnswerTooLarge && bodyRead) {
        mStatus = StatusFinished;
        mResponseData = body;
    } else {
        mStatus = StatusFailed;
        // The failed reply's body goes to the dump only in test runs.
        if (dumpEnabled())
            VHttpDumpFile::appendFailedReply(mDumpFilePath, body);
    }
}

void VHttp::onTimedOut()
{
    QLOG_WARN() << "VHttp::onTimedOut() called.";
    // The flag and the error are set before the abort. If the abort ends the reply,
    // onReplyFinished then keeps the time-out as the cause.
    mStatus = StatusTimedOut;
    mNetworkError = QNetworkReply::TimeoutError;
    mTimedOut = true;
    VNetworkUtils::abortReply(mReply);
}
