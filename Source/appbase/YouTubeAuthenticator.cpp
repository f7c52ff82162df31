#include "YouTubeAuthenticator.h"

#include "DirectSharingService.h"
#include "ProxyTunnelCheck.h"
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
#include <QScopedValueRollback>
#include <QTimer>
#include <QUrl>
#include <QsLog.h>

namespace
{
const char kDefaultClientLoginUrl[] = "https://accounts.videosite.example/youtube/accounts/ClientLogin";
}

YouTubeAuthenticator::YouTubeAuthenticator(YouTubeService* service, const QString& user, const QString& password,
                                           int timeoutMs)
    : mService(service), mUser(user), mPassword(password), mTimeoutMs(timeoutMs),
      mNetwork(new VNetworkAccessManager(this)), mProxyCheckDelay(new QTimer(this))
{
    connect(mNetwork, &QNetworkAccessManager::sslErrors, mService, &YouTubeService::sslErrors);
    mProxyCheckDelay->setSingleShot(true);
    connect(mProxyCheckDelay, &QTimer::timeout, this, &YouTubeAuthenticator::startProxyCheck);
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
    mRetriedForProxy = false;
    startRequest();
}

void YouTubeAuthenticator::startRequest()
{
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
    if (ProxyTunnelCheck::proxyFor(url).type() == QNetworkProxy::HttpProxy)
        mProxyCheckDelay->start(kProxyCheckDelayMs);
}

void YouTubeAuthenticator::startProxyCheck()
{
    QNetworkReply* reply = nullptr;
    for (QNetworkReply* pending : mNetwork->findChildren<QNetworkReply*>()) {
        if (!pending->isFinished())
            reply = pending;
    }
    if (!reply || mProxyCheck)
        return;
    auto* check = new ProxyTunnelCheck(this);
    connect(check, &ProxyTunnelCheck::finished, this, &YouTubeAuthenticator::onProxyCheckFinished);
    if (!check->start(reply->url(), kProxyCheckTimeoutMs)) {
        delete check;
        return;
    }
    mProxyCheck = check;
}

void YouTubeAuthenticator::onProxyCheckFinished()
{
    ProxyTunnelCheck* check = mProxyCheck;
    if (!check || sender() != check)
        return;
    mProxyCheck = nullptr;
    check->deleteLater();
    bool underWay = false;
    for (QNetworkReply* pending : mNetwork->findChildren<QNetworkReply*>())
        underWay = underWay || !pending->isFinished();
    if (!underWay)
        return;
    if (check->result() == ProxyTunnelCheck::Accepted && check->basicAskedOnOpenConnection() && !mRetriedForProxy) {
        // The proxy takes the credentials in Basic, which it asked for in a
        // refusal that left its connection open: the request went without
        // them and may wait on that connection for ever. It goes again,
        // once, with them in its first request for a tunnel.
        QLOG_INFO() << "YouTubeAuthenticator: the proxy asks for Basic; the sign-in goes again with its credentials.";
        mRetriedForProxy = true;
        startRequest();
        return;
    }
    if (check->result() != ProxyTunnelCheck::Refused)
        return;
    // The network layer may never tell: the sign-in ends as refused by the
    // proxy, as when it tells (its error comes without an HTTP status).
    QLOG_WARN() << "YouTubeAuthenticator: the proxy refused its credentials; the sign-in ends.";
    dropPendingReplies();
    mService->reportNetworkError(QNetworkReply::ProxyAuthenticationRequiredError);
    mHttpStatus = 0;
    setAuthData(QByteArray());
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
    mProxyCheckDelay->stop();
    if (mProxyCheck) {
        mProxyCheck->disconnect(this);
        mProxyCheck->deleteLater();
        mProxyCheck = nullptr;
    }
    for (QNetworkReply* old : mNetwork->findChildren<QNetworkReply*>()) {
        disconnect(old, nullptr, this, nullptr);
        disconnect(old, nullptr, mService, nullptr);
        VNetworkUtils::abortReply(old);
        // Gone before the next request is made: the manager then keeps
        // nothing of it (VNetworkAccessManager) that the next one would
        // wait behind. Inside a reply's own signal it goes once that has
        // returned.
        if (mInReplySignal > 0)
            old->deleteLater();
        else
            delete old;
    }
}

void YouTubeAuthenticator::replyError(QNetworkReply::NetworkError code)
{
    const QScopedValueRollback<int> inSignal(mInReplySignal, mInReplySignal + 1);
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
    // A request that the network access ended for its proxy's answer tells
    // its cause in its error, not in the signal's code.
    mService->reportNetworkError(reply && VNetworkAccessManager::endedByProxyAnswer(reply) ? reply->error() : code);
}

void YouTubeAuthenticator::authFinished()
{
    const QScopedValueRollback<int> inSignal(mInReplySignal, mInReplySignal + 1);
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply)
        return;
    mProxyCheckDelay->stop();
    if (mProxyCheck) {
        mProxyCheck->disconnect(this);
        mProxyCheck->deleteLater();
        mProxyCheck = nullptr;
    }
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
