/*
 * Runs one request of the JSON web API from start to finish. call() asks getCallUrlAndParams() for
 * the address and the ids' signed text, sets headers according to the HTTP method, and has
 * buildBody() (or multipartBody() for a PUT with files) write the body. It then sends through
 * sendRequest() and blocks in a local QEventLoop until the reply finishes or onRequestTimeout()
 * quits the loop. processServerResponse() maps the reply's error, status and body to a
 * JsonConnectResult_t and, for reads and token requests, swaps mJsonObject for a new reply record.
 * call() shares mEventLoop and mTimedOut with the time-out slot, and mStarted makes a second
 * call() return the first result.
 */
#include "JsonCall.h"

#include "JsonObjectRecords.h"
#include "VAnswerLimit.h"
#include "VFileUtils.h"
#include "VHttpDumpFile.h"
#include "VJson.h"
#include "VNetworkAccessManager.h"
#include "VNetworkUtils.h"
#include "VStringUtils.h"
#include "VUser.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>
#include <QsLog.h>

namespace
{
// Multipart framing needs CRLF line ends, not a bare newline.
const QByteArray kCrlf = QByteArrayLiteral("\r\n");

// A path segment: every byte but the unreserved ones percent-encoded.
QString segment(const QString& text)
{
    // QUrl::toPercentEncoding leaves only letters, digits and "-._~" as they are, so "a/b" becomes
    // "a%2Fb" and stays one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// A file name in a part header, by the HTML form rule.
QByteArray headerFileName(const QString& name)
{
    QByteArray bytes = name.toUtf8();
    // Only the quote, CR and LF are escaped, so a name such as a"b.jpg becomes a%22b.jpg and
    // cannot close the quoted header value or begin a new header line.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

// With a duplicate field name, the later value replaces the earlier one, because QMap::insert
// overwrites.
QVariantMap fieldMap(const JsonObject& object)
{
    QVariantMap map;
    for (const auto& field : object.fields())
        map.insert(field.first, field.second);
    return map;
}

// Used only for the trace log in sendRequest(); any value other than POST, PUT or DELETE prints as
// GET, matching sendRequest()'s default.
const char* methodName(HttpMethod_t method)
{
    switch (method) {
    case kHttpMethod_Post:
        return "POST";
    case kHttpMethod_Put:
        return "PUT";
    case kHttpMethod_Delete:
        return "DELETE";
    default:
        return "GET";
    }
}
} // namespace

// Wraps the single id in a one-element list and delegates to the list constructor.
JsonCall::JsonCall(WebConnectOperation_t operation, JsonObjectType_t type, const QString& id, JsonObject* object,
                   const WebConnectConfig_t& config, bool asynchronous, QObject* parent)
    : JsonCall(operation, type, QStringList{id}, object, config, asynchronous, parent)
{
}

// The asynchronous flag is unnamed and ignored. mJsonObject starts as the caller's request record
// and may later be replaced by a reply record.
JsonCall::JsonCall(WebConnectOperation_t operation, JsonObjectType_t type, const QStringList& ids,
                   JsonObject* object, const WebConnectConfig_t& config, bool, QObject* parent)
    : QObject(parent), mUid(QUuid::createUuid()), mOperation(operation), mType(type), mIds(ids),
      mJsonObject(object), mConfig(config)
{
}

// Three groups of operations choose PUT, DELETE and POST; every other operation, GetObject
// included, is sent as GET.
HttpMethod_t JsonCall::method() const
{
    switch (mOperation) {
    case kWebConnectOperation_UpdateStory:
    case kWebConnectOperation_SetAssetThumbnail:
    case kWebConnectOperation_SetAutoShareFlags:
    case kWebConnectOperation_SetAutoShareFlagsAndHideLocation:
        return kHttpMethod_Put;
    case kWebConnectOperation_RemoveLinkedAccount:
        return kHttpMethod_Delete;
    case kWebConnectOperation_RequestAuthToken:
        return kHttpMethod_Post;
    default:
        return kHttpMethod_Get;
    }
}

JsonCall::UrlAndText JsonCall::getCallUrlAndParams() const
{
    // Ids come from the server or from session files: each goes in as one
    // encoded path segment, so "../", "?" or "#" cannot change the path.
    const QString first = mIds.value(0);
    UrlAndText result;
    result.usable = true;
    // The signed text defaults to the first id; a missing id gives an empty string through
    // QStringList::value.
    result.signedText = first;
    // Removing a linked account needs both ids: with ids "u1" and "fb", the URL is usersUrl +
    // "/u1/third_party/fb" and the signed text is "u1fb".
    if (mOperation == kWebConnectOperation_RemoveLinkedAccount && mType == kJsonObjectType_Service) {
        const QString second = mIds.value(1);
        result.url = QStringLiteral("%1/%2/third_party/%3").arg(mConfig.usersUrl, segment(first), segment(second));
        result.signedText = first + second;
        return result;
    }
    switch (mType) {
    case kJsonObjectType_Asset:
        result.url = mConfig.assetsUrl + QLatin1Char('/') + segment(first) + QStringLiteral(".json");
        break;
    case kJsonObjectType_Story:
        result.url = mConfig.storiesUrl + QLatin1Char('/') + segment(first) + QStringLiteral(".json");
        break;
    case kJsonObjectType_User:
        result.url = mConfig.usersUrl + QLatin1Char('/') + segment(first) + QStringLiteral(".json");
        break;
    case kJsonObjectType_Service:
    case kJsonObjectType_Services:
        // servicesUrl is a template: its "{user_id}" placeholder is replaced by the encoded first
        // id on a copy, so mConfig is left unchanged.
        result.url = QString(mConfig.servicesUrl).replace(QStringLiteral("{user_id}"), segment(first));
        break;
    case kJsonObjectType_Session:
        if (mOperation == kWebConnectOperation_RequestAuthToken) {
            // The token request uses a fixed path under sessionsUrl with no id in it.
            result.url = mConfig.sessionsUrl + QStringLiteral("/api_auth_token");
            result.signedText.clear();
        } else {
            result.url = QString(mConfig.sessionsUrl).replace(QStringLiteral("{user_id}"), segment(first));
        }
        break;
    default:
        // Any other type, kJsonObjectType_Unknown included, makes the target unusable, and call()
        // then fails with RequestFailed.
        result.usable = false;
        break;
    }
    return result;
}

JsonConnectResult_t JsonCall::call()
{
    // A call runs only once: a repeat returns the stored result without sending anything.
    if (mStarted)
        return mResult;
    mStarted = true;
    mResult = kJsonConnectResult_Undetermined;

    const UrlAndText target = getCallUrlAndParams();
    if (!target.usable) {
        QLOG_ERROR() << "JsonConnectResult_t JsonCall::call(): return value from urlAndParams() not usable.";
        mResult = kJsonConnectResult_RequestFailed;
        return mResult;
    }
    const HttpMethod_t httpMethod = method();
    QNetworkRequest request{QUrl(target.url)};
    // Only GET and DELETE get these headers and the signature over the ids here; POST and PUT get
    // theirs from buildBody(), so their signature covers the body's contents instead.
    if (httpMethod == kHttpMethod_Get || httpMethod == kHttpMethod_Delete) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));
        request.setRawHeader("Accept", "*/*");
        request.setRawHeader("Accepts", "application/json");
        addAuthorizationHeader(request, target.signedText, true);
    }
    if (!mConfig.userAgent.isEmpty())
        request.setRawHeader("User-Agent", VNetworkUtils::headerText(mConfig.userAgent.toLatin1()));

    QByteArray body;
    // buildBody() sets mResult before it returns false, so returning mResult here reports the
    // reason for the failure.
    if ((httpMethod == kHttpMethod_Post || httpMethod == kHttpMethod_Put) && !buildBody(request, &body))
        return mResult;
    // GET, DELETE, and a POST or PUT with neither fields nor an original variant, send no
    // Content-Length.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    // The manager is local to call(); the reply is deleted at the end of call(), before the
    // manager goes out of scope.
    VNetworkAccessManager manager;
    connect(&manager, &QNetworkAccessManager::sslErrors, this, &JsonCall::onSslErrors);
    QNetworkReply* reply = sendRequest(&manager, &request, &body);
    // The records of the API are small: a far larger answer is refused as
    // it arrives.
    VAnswerLimit::watch(reply);
    // The loop is a member so that onRequestTimeout() can quit it; it is null outside the wait, so
    // a late time-out finds nothing to quit.
    mEventLoop = new QEventLoop(this);
    connect(reply, &QNetworkReply::finished, mEventLoop, &QEventLoop::quit);
    // The call is the timer's context: a call deleted before the time-out
    // is never reached by it.
    QTimer::singleShot(mConfig.timeoutMs, Qt::PreciseTimer, this, &JsonCall::onRequestTimeout);
    mTimedOut = false;
    // exec() runs only while the reply is still unfinished; otherwise the loop could wait out the
    // whole time-out for a signal that has already been sent.
    if (!reply->isFinished())
        mEventLoop->exec();
    delete mEventLoop;
    mEventLoop = nullptr;
    // The time-out is checked first: the reply is aborted and its data is ignored. Otherwise an
    // answer over the size limit is refused before processServerResponse() reads anything.
    if (mTimedOut) {
        mResult = kJsonConnectResult_TimedOut;
        VNetworkUtils::abortReply(reply);
    } else if (VAnswerLimit::isTooLarge(reply)) {
        QLOG_ERROR() << "JsonCall::processServerResponse(): the answer is larger than" << VAnswerLimit::maxAnswerBytes()
                     << "bytes; it is not read.";
        mResult = kJsonConnectResult_BadResponse;
    } else if (mResult == kJsonConnectResult_Undetermined) {
        processServerResponse(reply);
    }
    // The reply is freed here on every path that reaches the wait.
    delete reply;
    return mResult;
}

bool JsonCall::buildBody(QNetworkRequest& request, QByteArray* body)
{
    // POST and PUT need a request record; without one the call fails before anything is sent.
    if (!mJsonObject) {
        QLOG_ERROR() << "JsonCall::call(): mJsonObject is NULL.";
        mResult = kJsonConnectResult_RequestFailed;
        return false;
    }
    // A PUT with files is sent as multipart/form-data. The boundary is 27 dashes followed by the
    // decimal form of a random 32-bit number, so it is unlikely to appear inside file bytes.
    if (method() == kHttpMethod_Put && !mJsonObject->files.isEmpty()) {
        const QByteArray boundary =
            QByteArray(27, '-') + QByteArray::number(QRandomGenerator::global()->generate());
        request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
        QString signedText;
        *body = multipartBody(boundary, &signedText);
        // The signature covers only the form fields' values, joined in order, and not the file
        // contents.
        addAuthorizationHeader(request, signedText, true);
        return true;
    }
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setRawHeader("Accept", "*/*");
    request.setRawHeader("Accepts", "application/json");
    // Form fields win over the original variant: if any field was added, only the fields are
    // written and signed.
    if (mJsonObject->fieldCount() > 0) {
        const QVariantMap map = fieldMap(*mJsonObject);
        *body = VJson::write(map, VJson::kPasswords_Include);
        QLOG_TRACE() << QStringLiteral("JSON request data: %1")
                            .arg(QString::fromUtf8(VJson::write(map, VJson::kPasswords_Omit)));
        QString signedText;
        // The signed text is the field values joined with no separator: fields a=1 and b=2 sign
        // "12", and addAuthorizationHeader() then removes spaces.
        for (const auto& field : mJsonObject->fields())
            signedText += field.second;
        addAuthorizationHeader(request, signedText, true);
    } else if (!mJsonObject->originalVariant().isNull()) {
        const QVariantMap map = mJsonObject->originalVariant().toMap();
        // A variant that is not a map, or is an empty map, converts to an empty QVariantMap and
        // fails the call.
        if (map.isEmpty()) {
            QLOG_ERROR() << "JsonCall::call(): JSON object wrong type.";
            mResult = kJsonConnectResult_RequestFailed;
            return false;
        }
        *body = VJson::write(map, VJson::kPasswords_Include);
        QLOG_TRACE() << QStringLiteral("JSON request data: %1")
                            .arg(QString::fromUtf8(VJson::write(map, VJson::kPasswords_Omit)));
        // Here the signed text is the whole JSON body, read as Latin-1.
        addAuthorizationHeader(request, QString::fromLatin1(*body), true);
    }
    // With neither fields nor a variant, the body stays empty and the request is still sent.
    return true;
}

QByteArray JsonCall::multipartBody(const QByteArray& boundary, QString* signedText) const
{
    QByteArray body;
    // Fields come first, as plain parts, each opened by a boundary line; their values are also
    // appended to the signed text in order.
    for (const auto& field : mJsonObject->fields()) {
        body += "--" + boundary + kCrlf + "Content-Disposition: form-data; name=\"" + field.first.toLatin1() + "\""
                + kCrlf + kCrlf + field.second.toLatin1() + kCrlf;
        *signedText += field.second;
    }
    for (const MultiPartFile_t& file : mJsonObject->files) {
        QString fileName = file.fileName;
        QString mimeType = file.mimeType;
        // If either the name or the type is missing, both are taken from the path: /tmp/cover.PNG
        // gives cover.PNG and the type looked up for the suffix PNG, overriding any value that was
        // given.
        if (fileName.isEmpty() || mimeType.isEmpty()) {
            const QFileInfo info(file.path);
            fileName = info.fileName();
            mimeType = VFileUtils::mimeTypeFromFileExtension(info.suffix());
        }
        // A file that is missing or gives no bytes gets no part at all: an
        // empty one would replace what the service holds.
        QFile input(file.path);
        if (!input.exists()) {
            QLOG_ERROR() << "JsonCall::call(): Did not find file:" << file.path;
            continue;
        }
        // A file that exists but cannot be opened reads as empty and is skipped with the same
        // message.
        const QByteArray content = input.open(QIODevice::ReadOnly) ? input.readAll() : QByteArray();
        if (content.isEmpty()) {
            QLOG_ERROR() << "JsonCall::call(): Unable to load content of file:" << file.path;
            continue;
        }
        // Each file part begins with a CRLF before its boundary line, following the previous
        // part's closing CRLF.
        body += kCrlf + "--" + boundary + kCrlf + "Content-Disposition: form-data; name=\""
                + file.fieldName.toLatin1() + "\"; filename=\"" + headerFileName(fileName) + "\"" + kCrlf
                + "Content-Type: " + mimeType.toLatin1() + kCrlf + "Content-Transfer-Encoding: binary" + kCrlf
                + kCrlf + content + kCrlf;
    }
    // The closing delimiter adds two dashes after the boundary.
    body += kCrlf + "--" + boundary + "--" + kCrlf;
    return body;
}

// Sets a single Authorization header of up to three space-separated items, "signature: S",
// "auth_token: T" and "username: U", each present only when its value is non-empty; if all are
// absent, no header is set.
void JsonCall::addAuthorizationHeader(QNetworkRequest& request, QString text, bool simplify)
{
    QStringList parts;
    if (!text.isEmpty()) {
        // The signing key is looked up once per call and cached, even when it is empty, so every
        // later header reuses it.
        if (!mHaveSigningKey) {
            mSigningKey = mUser ? mUser->jsonSignatureSecret() : QString();
            mHaveSigningKey = true;
        }
        if (!mSigningKey.isEmpty()) {
            // simplified() trims the text and collapses whitespace runs into single spaces, and
            // then every space is removed, so " a  b\n" is signed as "ab".
            if (simplify)
                text = text.simplified();
            text.remove(QLatin1Char(' '));
            // An HMAC-SHA1 of the normalized text under the user's secret; an empty result adds no
            // signature item.
            const QString signature = VStringUtils::encryptStringUsingHmacSha1(text, mSigningKey);
            if (!signature.isEmpty())
                parts << QStringLiteral("signature: ") + signature;
        }
    }
    if (mUser) {
        const QString token = mUser->authToken(QString());
        if (!token.isEmpty())
            parts << QStringLiteral("auth_token: ") + token;
        if (!mUser->id().isEmpty())
            parts << QStringLiteral("username: ") + mUser->id();
    }
    // The token and the id come from the service's answers: on one line.
    if (!parts.isEmpty())
        request.setRawHeader("Authorization", VNetworkUtils::headerText(parts.join(QLatin1Char(' ')).toLatin1()));
}

// Chooses the QNetworkAccessManager verb from method(); the body is sent only with POST and PUT.
QNetworkReply* JsonCall::sendRequest(QNetworkAccessManager* manager, QNetworkRequest* request, QByteArray* body)
{
    const HttpMethod_t httpMethod = method();
    QLOG_TRACE() << QStringLiteral("Sending %1 request to:").arg(QLatin1String(methodName(httpMethod)))
                 << request->url().toString();
    switch (httpMethod) {
    case kHttpMethod_Post:
        return manager->post(*request, *body);
    case kHttpMethod_Put:
        return manager->put(*request, *body);
    case kHttpMethod_Delete:
        return manager->deleteResource(*request);
    default:
        return manager->get(*request);
    }
}

void JsonCall::onSslErrors(QNetworkReply*, const QList<QSslError>& errors)
{
    // Nothing is ignored: the call carries passwords, tokens and signatures,
    // so a TLS error fails it.
    for (const QSslError& error : errors)
        QLOG_INFO() << QStringLiteral("SSL error: %1").arg(error.errorString());
}

void JsonCall::onRequestTimeout()
{
    // A time-out that fires after the wait has ended finds no loop and does nothing.
    if (!mEventLoop)
        return;
    QLOG_WARN() << "JsonCall::onRequestTimeout(): request timed out.";
    // mTimedOut is set before quitting, so call() sees it as soon as exec() returns.
    mTimedOut = true;
    mEventLoop->quit();
}

void JsonCall::processServerResponse(QNetworkReply* reply)
{
    // Any reply error, including those Qt raises for 4xx and 5xx statuses, ends as RequestFailed
    // before the body is read.
    if (reply->error() != QNetworkReply::NoError) {
        // The reply's own error text holds the address, and with it the
        // user id: the kind of error and the status say enough.
        QLOG_ERROR() << "JsonCall::processServerResponse():"
                     << VNetworkUtils::networkErrorString(reply->error())
                     << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        mResult = kJsonConnectResult_RequestFailed;
        return;
    }
    bool statusRead = false;
    // statusRead is false when the reply carried no HTTP status.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&statusRead);
    QByteArray body;
    // VAnswerLimit::read refuses a body over the limit, which gives BadResponse instead of a
    // partial parse.
    if (!VAnswerLimit::read(reply, body)) {
        QLOG_ERROR() << "JsonCall::processServerResponse(): the answer is larger than" << VAnswerLimit::maxAnswerBytes()
                     << "bytes; it is not read.";
        mResult = kJsonConnectResult_BadResponse;
        return;
    }
    // Only status 200 with a non-empty body counts as an answer; a 201, a 204 or an empty 200 all
    // give HttpError.
    if (!statusRead || status != 200 || body.isEmpty()) {
        QLOG_WARN() << "JsonCall::connect(): REST JSON API responded with HTTP code:" << status;
        // The token reply is the token; user replies carry password hashes
        // and tokens: only redacted JSON, or the length, reaches the log.
        QString content;
        if (mOperation == kWebConnectOperation_RequestAuthToken)
            content = QStringLiteral("<%1 bytes, not shown>").arg(body.size());
        else
            content = VHttpDumpFile::bodyForLog(body);
        QLOG_WARN() << "JsonCall::connect(): REST JSON API response content:" << content;
        mResult = kJsonConnectResult_HttpError;
        return;
    }
    // The text stops at the first NUL byte, so a body of "{...}" followed by NUL and more bytes is
    // read only up to the closing brace.
    const int end = body.indexOf('\0');
    const QByteArray text = end < 0 ? body : body.left(end);
    switch (mOperation) {
    case kWebConnectOperation_GetObject:
    case kWebConnectOperation_UpdateStory:
    case kWebConnectOperation_SetAssetThumbnail:
    case kWebConnectOperation_SetAutoShareFlags:
    case kWebConnectOperation_SetAutoShareFlagsAndHideLocation: {
        // The answer must parse as JSON and be an object; an array or a scalar gives BadResponse.
        const VJson::ReadResult parsed = VJson::read(text);
        if (!parsed.ok()) {
            QLOG_ERROR() << "JsonCall::processServerResponse(): error parsing response:" << parsed.error;
            mResult = kJsonConnectResult_BadResponse;
            return;
        }
        if (parsed.value.type() != QVariant::Map) {
            QLOG_ERROR() << "JsonCall::processServerResponse(): response data wrong data type.";
            mResult = kJsonConnectResult_BadResponse;
            return;
        }
        // A change the service took and answered for.
        if (mOperation != kWebConnectOperation_GetObject) {
            mResult = kJsonConnectResult_Success;
            return;
        }
        // A read gets a fresh record of the call's type with no parent, and it replaces
        // mJsonObject; from then on the call no longer refers to the request record.
        JsonObject* reply = JsonObject::instantiate(mType, nullptr);
        if (!reply) {
            mResult = kJsonConnectResult_BadResponse;
            return;
        }
        mJsonObject = reply;
        // The result depends on the type's parseVariant(); the base version returns false.
        mResult = reply->parseVariant(parsed.value) ? kJsonConnectResult_Success : kJsonConnectResult_BadResponse;
        return;
    }
    case kWebConnectOperation_RequestAuthToken: {
        // The token answer is the raw body text, not JSON, and it is stored in a new session
        // record; if the type does not produce a JsonObjectSession, the result stays Undetermined.
        auto* session = qobject_cast<JsonObjectSession*>(JsonObject::instantiate(mType, nullptr));
        if (!session)
            return;
        session->authToken = QString::fromUtf8(text);
        mJsonObject = session;
        mResult = kJsonConnectResult_Success;
        return;
    }
    default:
        // The service answered 200 with a body.
        mResult = kJsonConnectResult_Success;
        return;
    }
}
