/*
 * Makes one blocking HTTP request for a JSON web record. baseUrl and the id give the URL, and the
 * operation picks a GET, a JSON PUT or a multipart PUT. A local event loop then waits for the
 * reply or the timeout, and only a successful GET is parsed into a JsonObject of the asked type.
 */
#include "VWebConnectStandIn.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QsLog.h>

#include "VAppSettings.h"
#include "VJson.h"

namespace
{
// An object type with no URL setting gives an empty string, which call treats as a failure before
// any request is made.
QString baseUrl(JsonObjectType_t type)
{
    switch (type) {
    case kJsonObjectType_Asset:
        return VAppSettings::applicationValue(QStringLiteral("WebConnectAssetsUrl")).toString();
    case kJsonObjectType_Story:
        return VAppSettings::applicationValue(QStringLiteral("WebConnectStoriesUrl")).toString();
    default:
        return QString();
    }
}

QByteArray jsonBody(const QVariant& variant)
{
    return VJson::write(variant.toMap(), VJson::kPasswords_Include);
}

// The parts and the opened files hang under parent (call's local manager), so all of them are
// freed when call returns.
QHttpMultiPart* multipartBody(const JsonObject& request, QObject* parent)
{
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType, parent);
    for (const auto& field : request.fields()) {
        QHttpPart part;
        QString name = field.first;
        // A double quote in a name becomes %22, so it cannot end the quoted value in the
        // Content-Disposition header.
        name.replace(QLatin1Char('"'), QStringLiteral("%22"));
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(name));
        part.setBody(field.second.toUtf8());
        body->append(part);
    }
    for (const MultiPartFile_t& file : request.files) {
        auto* device = new QFile(file.path, body);
        if (!device->open(QIODevice::ReadOnly)) {
            QLOG_ERROR() << "VWebConnectStandIn::call(): cannot read the file to send:" << file.path;
            // A file that cannot be opened is logged and left out, and the request is still sent
            // with the other parts.
            continue;
        }
        QString fieldName = file.fieldName;
        fieldName.replace(QLatin1Char('"'), QStringLiteral("%22"));
        QString fileName = file.fileName;
        fileName.replace(QLatin1Char('"'), QStringLiteral("%22"));
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(fieldName, fileName));
        part.setHeader(QNetworkRequest::ContentTypeHeader, file.mimeType);
        part.setBodyDevice(device);
        body->append(part);
    }
    return body;
}
} // namespace

JsonObject* VWebConnectStandIn::call(WebConnectOperation_t operation, JsonObjectType_t type, const QString& id,
                                     const JsonObject* request, bool)
{
    const QString base = baseUrl(type);
    if (base.isEmpty() || id.isEmpty()) {
        QLOG_ERROR() << "VWebConnectStandIn::call(): no URL for operation" << operation << "and type" << type;
        return nullptr;
    }
    QString path = base;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    // The id is percent-encoded and a slash is added when the base lacks one: base ".../assets"
    // with id "a b" gives ".../assets/a%20b.json".
    const QUrl url(path + QString::fromLatin1(QUrl::toPercentEncoding(id)) + QStringLiteral(".json"));

    QNetworkAccessManager manager;
    QNetworkRequest httpRequest(url);
    // Redirects are not followed, so a 3xx status stays outside 200–299 and the call fails.
    httpRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply;
    switch (operation) {
    case kWebConnectOperation_GetObject:
        reply = manager.get(httpRequest);
        break;
    case kWebConnectOperation_UpdateStory:
    case kWebConnectOperation_SetAutoShareFlags:
        httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // A null request sends the JSON of an empty map.
        reply = manager.put(httpRequest, jsonBody(request ? request->originalVariant() : QVariant()));
        break;
    case kWebConnectOperation_SetAssetThumbnail: {
        if (!request)
            return nullptr;
        QHttpMultiPart* body = multipartBody(*request, &manager);
        reply = manager.put(httpRequest, body);
        break;
    }
    default:
        return nullptr;
    }

    const int timeoutSeconds = VAppSettings::applicationValue(QStringLiteral("TravlenComResponseTimeout"), 150).toInt();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply.data(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A timeout setting of 0 or less still waits 1 second; the default 150 waits 150000 ms.
    timer.start(qMax(1, timeoutSeconds) * 1000);
    // The loop runs only while the reply is unfinished; the finished signal or the timer ends it,
    // whichever comes first.
    if (!reply->isFinished())
        loop.exec();
    if (!reply || !reply->isFinished()) {
        QLOG_ERROR() << "VWebConnectStandIn::call(): no reply within" << timeoutSeconds << "seconds from" << url.toString();
        if (reply)
            reply->abort();
        return nullptr;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->readAll();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        QLOG_ERROR() << "VWebConnectStandIn::call(): request failed with status" << status << reply->errorString();
        return nullptr;
    }
    // Every operation other than GetObject returns null here, even when the request succeeded.
    if (operation != kWebConnectOperation_GetObject)
        return nullptr;
    const VJson::ReadResult parsed = VJson::read(bytes);
    if (!parsed.ok()) {
        QLOG_ERROR() << "VWebConnectStandIn::call(): the reply is not JSON:" << parsed.error;
        return nullptr;
    }
    JsonObject* record = JsonObject::instantiate(type);
    // A reply that does not parse into the instantiated record frees that record and returns null.
    if (!record || !record->parseVariant(parsed.value)) {
        delete record;
        return nullptr;
    }
    return record;
}
