#include "PutObject.h"

#include "QFacebook.h"
#include "QFacebookReply.h"
#include "SignInVerdict.h"
#include "VSecretMask.h"

#include <QsLog.h>

#include <QJsonDocument>
#include <QUrl>
#include <QVariantMap>

PutObject::PutObject(QObject* parent) : QObject(parent) {}

void PutObject::setToken(const QString& token)
{
    if (token == mToken)
        return;
    if (mClient)
        mClient->deleteLater();
    mClient = new QFacebook(token, this);
    mToken = token;
}

int PutObject::push(const QString& message)
{
    if (!mClient || message.isEmpty())
        return 1;
    // Form-encoded UTF-8: "&", "=", "+", line breaks and any script arrive
    // whole, and no text of the message can add a parameter.
    const QByteArray body = "message=" + QUrl::toPercentEncoding(message);
    QFacebookReply* reply = mClient->putObject(QStringLiteral("me"), QStringLiteral("feed"), body);
    mReply = reply;
    mOutcome = NotEnded;
    mHttpStatus = 0;
    connect(reply, &QFacebookReply::finished, this, &PutObject::onDataReady);
    return 0;
}

void PutObject::onDataReady()
{
    auto* reply = qobject_cast<QFacebookReply*>(sender());
    if (!reply)
        return;
    mHttpStatus = reply->httpStatus();
    const QNetworkReply::NetworkError error = reply->error();
    if (SignInVerdict::isProxyRefusal(mHttpStatus, error)) {
        // The request never reached Facebook.
        mOutcome = ProxyRefused;
    } else if (mHttpStatus > 0 && (mHttpStatus < 200 || mHttpStatus >= 300)) {
        mOutcome = Refused;
    } else if (SignInVerdict::isCertificateRefusal(error)) {
        mOutcome = CertificateRefused;
    } else if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError
               || error == QNetworkReply::RemoteHostClosedError) {
        mOutcome = NoAnswer;
    } else if (error != QNetworkReply::NoError) {
        mOutcome = mHttpStatus > 0 ? Refused : NoConnection;
    } else {
        // Only the new post's id shows that the post was made.
        const QVariantMap answer = reply->data().toMap();
        mOutcome = answer.value(QStringLiteral("id")).toString().isEmpty() ? Unconfirmed : Posted;
    }
    if (error != QNetworkReply::NoError) {
        QLOG_DEBUG() << "Simple get fail!";
        reply->deleteLater();
        if (mReply == reply)
            mReply = nullptr;
    } else {
        // The answer may echo the token, or hold another: shown masked and
        // cut, as every logged answer is.
        const QVariant data = reply->data();
        const QJsonDocument json = QJsonDocument::fromVariant(data);
        if (json.isObject() || json.isArray())
            QLOG_DEBUG() << "######### Parsed data:" << VSecretMask::maskedExcerpt(json.toJson(QJsonDocument::Compact));
        else
            QLOG_DEBUG() << "######### Parsed data:" << data;
    }
    emit finished();
}
