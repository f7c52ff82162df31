#include "YouTubeAuthenticator.h"

#include "DirectSharingService.h"
#include "ReplyTimeout.h"
#include "YouTubeService.h"

#include <VAnswerLimit.h>
#include <VAppSettings.h>
#include <VNetworkAccessManager.h>
#include <VNetworkUtils.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>
#include <QsLog.h>

namespace
{
const char kDefaultClientLoginUrl[] = "https://accounts.videosite.example/youtube/accounts/ClientLogin";
}

YouTubeAuthenticator::YouTubeAuthenticator(YouTubeService* service, const QString& user, const QString& password,
                                           int timeoutMs)
    : mService(service), mUser(user), mPassword(password), mTimeoutMs(timeoutMs),
      mNetwork(new VNetworkAccessManager(this))
{
    connect(mNetwork, &QNetworkAccessManager::sslErrors, mService, &YouTubeService::sslErrors);
    mRequestBody = requestBody(mUser, mPassword);
}

void YouTubeAuthenticator::setCredentials(const QString& user, const QString& password)
{
    mUser = user;
    mPassword = password;
    mRequestBody = requestBody(mUser, mPassword);
}

QByteArray YouTubeAuthenticator::requestBody(const QString& user, const QString& password)
{
    return "accountType=HOSTED_OR_GOOGLE&Email=" + QUrl::toPercentEncoding(user) + "&Passwd="
           + QUrl::toPercentEncoding(password) + "&service=youtube&source=TravlenMirrowscape";
}

void YouTubeAuthenticator::authenticate()
{
    mAuthString.clear();
    mErrorString.clear();
    mAuthenticated = false;
    mHttpStatus = 0;
    mService->setSignIn(false, QString());

    // A sign-in still out is replaced by this one and ends without signals.
    dropPendingReplies();

    const QUrl url(VAppSettings::applicationValue(QString::fromLatin1(YouTubeSharingService::kClientLoginUrlKey),
                                                  QString::fromLatin1(kDefaultClientLoginUrl))
                       .toString());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = mNetwork->post(request, mRequestBody);
    VAnswerLimit::watch(reply);
    connect(reply, &QNetworkReply::finished, this, &YouTubeAuthenticator::authFinished);
    connect(reply, &QNetworkReply::errorOccurred, this, &YouTubeAuthenticator::replyError);
    if (mTimeoutMs != 0)
        new ReplyTimeout(reply, mTimeoutMs);
}

void YouTubeAuthenticator::cancel()
{
    if (mNetwork->findChildren<QNetworkReply*>().isEmpty())
        return;
    QLOG_INFO() << "YouTubeAuthenticator: the sign-in under way was cancelled.";
    dropPendingReplies();
    mService->setSignIn(false, QString());
}

void YouTubeAuthenticator::dropPendingReplies()
{
    mHeldError = QNetworkReply::NoError;
    for (QNetworkReply* old : mNetwork->findChildren<QNetworkReply*>()) {
        disconnect(old, nullptr, this, nullptr);
        disconnect(old, nullptr, mService, nullptr);
        VNetworkUtils::abortReply(old);
        old->deleteLater();
    }
}

void YouTubeAuthenticator::replyError(QNetworkReply::NetworkError code)
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (reply && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        // The site answered: its body tells why, so the reply is read to its
        // end and the message goes out with the rest of the answer.
        mHeldError = code;
        return;
    }
    // Reported at once; the network layer ends the reply after this signal
    // (the time-out's abort at the latest), and its end reaches
    // authFinished(), which ends the sign-in. Nothing here closes or aborts
    // it: inside this signal, or after it while its end is on its way, the
    // network layer would report a second error on the same reply, and a
    // closed reply's request would run on in the network thread.
    mService->reportNetworkError(code);
}

void YouTubeAuthenticator::authFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // An answer past the size bound was ended and reads as empty.
    QByteArray body;
    VAnswerLimit::read(reply, body);
    bool statusRead = false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&statusRead);
    // An aborted request (the time-out) counts as no answer.
    mHttpStatus = statusRead && reply->error() != QNetworkReply::OperationCanceledError ? status : 0;
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, nullptr, mService, nullptr);
    // Deleted once its signal has returned.
    reply->deleteLater();
    const QNetworkReply::NetworkError held = mHeldError;
    mHeldError = QNetworkReply::NoError;
    if (held != QNetworkReply::NoError)
        mService->reportNetworkError(held);
    setAuthData(body);
}

bool YouTubeAuthenticator::setAuthData(const QByteArray& reply)
{
    const int zero = reply.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? reply : reply.left(zero));
    // Lines end in LF, CR LF or CR alike; each is trimmed, so that no line
    // end or blank of the answer stays in a value (the token goes into a
    // request header).
    static const QRegularExpression kLineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(kLineEnd, Qt::SkipEmptyParts);
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList parts = line.split(QLatin1Char('='));
        const QString key = parts.at(0).trimmed();
        const QString value = parts.value(1).trimmed();
        if (key == QLatin1String("Error")) {
            mErrorString = value;
            QLOG_WARN() << "[YouTube AUTH ERROR]: " << value;
            emit authError(value);
        } else if (key == QLatin1String("Auth")) {
            mAuthString = value;
        }
    }
    mAuthenticated = !mAuthString.isEmpty() && mErrorString.isEmpty();
    mService->setSignIn(mAuthenticated, mAuthenticated ? mAuthString : QString());
    emit authOver();
    return mAuthenticated;
}
