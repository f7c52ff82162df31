#include "YouTubeAuthenticator.h"

#include "DirectSharingService.h"
#include "ReplyTimeout.h"
#include "YouTubeService.h"

#include <VAnswerLimit.h>
#include <VAppSettings.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QsLog.h>

namespace
{
const char kDefaultClientLoginUrl[] = "https://accounts.videosite.example/youtube/accounts/ClientLogin";
}

YouTubeAuthenticator::YouTubeAuthenticator(YouTubeService* service, const QString& user, const QString& password,
                                           int timeoutMs)
    : mService(service), mUser(user), mPassword(password), mTimeoutMs(timeoutMs),
      mNetwork(new QNetworkAccessManager(this))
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
    mService->setSignIn(false, QString());

    // A sign-in still out is replaced by this one and ends without signals.
    for (QNetworkReply* old : mNetwork->findChildren<QNetworkReply*>()) {
        disconnect(old, nullptr, this, nullptr);
        disconnect(old, nullptr, mService, nullptr);
        old->abort();
        old->deleteLater();
    }

    const QUrl url(VAppSettings::applicationValue(QString::fromLatin1(YouTubeSharingService::kClientLoginUrlKey),
                                                  QString::fromLatin1(kDefaultClientLoginUrl))
                       .toString());
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QNetworkReply* reply = mNetwork->post(request, mRequestBody);
    VAnswerLimit::watch(reply);
    connect(reply, &QNetworkReply::finished, this, &YouTubeAuthenticator::authFinished);
    connect(reply, &QNetworkReply::errorOccurred, mService,
            &YouTubeService::networkError);
    if (mTimeoutMs != 0)
        new ReplyTimeout(reply, mTimeoutMs);
}

void YouTubeAuthenticator::authFinished()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    // An answer past the size bound was ended and reads as empty.
    QByteArray body;
    VAnswerLimit::read(reply, body);
    disconnect(reply, nullptr, this, nullptr);
    disconnect(reply, nullptr, mService, nullptr);
    reply->close();
    reply->deleteLater();
    setAuthData(body);
}

bool YouTubeAuthenticator::setAuthData(const QByteArray& reply)
{
    const int zero = reply.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? reply : reply.left(zero));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char('='));
        const QString& key = parts.at(0);
        const QString value = parts.value(1);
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
