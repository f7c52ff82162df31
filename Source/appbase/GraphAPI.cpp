#include "GraphAPI.h"

#include "QFacebookReply.h"
#include "TravlenApplication.h"
#include "VSecretMask.h"

#include <VAnswerLimit.h>
#include <VAppSettings.h>
#include <VNetworkAccessManager.h>

#include <QNetworkRequest>
#include <QUrl>

GraphAPI::GraphAPI(const QString& token, QObject* parent)
    : QObject(parent), mToken(token), mManager(new VNetworkAccessManager(this))
{
    // Whichever caller gave it, the token shows in no log line.
    VSecretMask::addSecretValue(mToken);
}

QFacebookReply* GraphAPI::putObject(const QString& id, const QString& connection, const QByteArray& body)
{
    return request(POST, id + QLatin1Char('/') + connection, body);
}

QFacebookReply* GraphAPI::request(HttpMethod method, const QString& path, const QByteArray& body)
{
    QString base = VAppSettings::applicationValue(QStringLiteral("FacebookGraphUrl")).toString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest request(QUrl(base + QLatin1Char('/') + path));
    // The form type a POST goes with anyway, named so that no default applies.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(TravlenApplication::travlenComResponseTimeoutMs());
    const QByteArray form = body + "&access_token=" + QUrl::toPercentEncoding(mToken);
    QNetworkReply* reply = nullptr;
    switch (method) {
    case GET:
        reply = mManager->get(request);
        break;
    case POST:
        reply = mManager->post(request, form);
        break;
    case DELETE:
        reply = mManager->deleteResource(request);
        break;
    }
    // The answer is read through the size bound of answers as it arrives.
    VAnswerLimit::watch(reply);
    return new QFacebookReply(reply, this);
}
