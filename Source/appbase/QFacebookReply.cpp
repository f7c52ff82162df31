/*
 * Wraps one QNetworkReply: its signals are relayed to this object's slots, and onParseData() turns
 * the reply's end into one finished(). The JSON body is parsed into data() only when no network
 * error came, so callers read error(), httpStatus() and data() after finished().
 */
#include "QFacebookReply.h"

#include "VSecretMask.h"

#include <VAnswerLimit.h>

#include <QsLog.h>

#include <QJsonDocument>

QFacebookReply::QFacebookReply(QNetworkReply* reply, QObject* parent) : QObject(parent), mReply(reply)
{
    // Without a reply nothing is connected, so finished() is never emitted.
    if (!reply)
        return;
    connect(reply, &QNetworkReply::uploadProgress, this, &QFacebookReply::uploadProgress);
    connect(reply, &QNetworkReply::errorOccurred, this, &QFacebookReply::onError);
    connect(reply, &QNetworkReply::sslErrors, this, &QFacebookReply::onSslErrors);
    connect(reply, &QNetworkReply::finished, this, &QFacebookReply::onParseData);
}

QNetworkReply::NetworkError QFacebookReply::error() const
{
    return mReply ? mReply->error() : QNetworkReply::NoError;
}

int QFacebookReply::httpStatus() const
{
    // No status attribute (no answer came) gives 0.
    return mReply ? mReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

void QFacebookReply::onError(QNetworkReply::NetworkError code)
{
    QLOG_DEBUG() << "Error: " << static_cast<int>(code);
}

void QFacebookReply::onSslErrors(const QList<QSslError>& errors)
{
    QLOG_DEBUG() << "Ssl errors:";
    for (const QSslError& error : errors)
        QLOG_DEBUG() << ("\"" + error.errorString() + "\"");
    // Not ignored: the post fails.
    QLOG_DEBUG() << "Refusing the certificate.";
}

void QFacebookReply::onParseData()
{
    // finished() is emitted once, even if the reply reports its end again.
    if (mFinished || !mReply)
        return;
    mFinished = true;
    if (mReply->error() != QNetworkReply::NoError) {
        QLOG_DEBUG() << "Request fail " << ("\"" + VSecretMask::maskedText(mReply->errorString()) + "\"");
    } else {
        QLOG_DEBUG() << "Request success.";
        doParse();
    }
    emit finished();
}

void QFacebookReply::doParse()
{
    if (!mReply)
        return;
    QByteArray body;
    // A body past the bound leaves mData invalid, as a body that is not JSON does.
    if (!VAnswerLimit::read(mReply, body)) {
        QLOG_DEBUG() << "Error while parsing network reply: the answer passes the size bound.";
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        QLOG_DEBUG() << "Error while parsing network reply: " << ("\"" + VSecretMask::maskedExcerpt(body) + "\"");
        return;
    }
    mData = document.toVariant();
}
