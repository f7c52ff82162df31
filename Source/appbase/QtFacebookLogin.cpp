#include "QtFacebookLogin.h"

#include <QsLog.h>
#include <VAppSettings.h>
#include <VHttp.h>
#include <VStringUtils.h>

#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSettings>
#include <QTimer>
#include <QUrl>
#include <QUuid>

namespace
{
const char* const kLoginIdKey = "FaceBookUserUuid";
const qint64 kFreshSeconds = 29;

// The process's session: the token and when it was fetched (UTC).
struct Session
{
    QString token;
    QDateTime fetched;
};

Session& session()
{
    static Session current;
    return current;
}

bool sessionIsFresh()
{
    const Session& current = session();
    if (current.token.isEmpty() || !current.fetched.isValid())
        return false;
    // A clock set back counts as fresh.
    return current.fetched.secsTo(QDateTime::currentDateTimeUtc()) <= kFreshSeconds;
}

int serverTimeoutMs()
{
    const int seconds = VAppSettings::applicationValue(QStringLiteral("ServerResponseTimeout"), 30).toInt();
    return qMax(1, seconds) * 1000;
}
} // namespace

QtFacebookLogin::QtFacebookLogin(const QString& loginId, const QString& hmacKey, const QString& userAgent,
                                 QSettings*, QObject* parent)
    : QObject(parent), mLoginId(loginId), mHmacKey(hmacKey), mUserAgent(userAgent)
{
}

QtFacebookLogin::~QtFacebookLogin()
{
    delete mRequest.data();
}

QString QtFacebookLogin::getFacebookLoginUuid(QSettings* settings)
{
    if (!settings)
        return QString();
    QString id = settings->value(QLatin1String(kLoginIdKey)).toString();
    if (id.isEmpty()) {
        id = VStringUtils::stripBracketsFromUuid(QUuid::createUuid().toString());
        settings->setValue(QLatin1String(kLoginIdKey), id);
        settings->sync();
    }
    return id;
}

QString QtFacebookLogin::authorization(const QString& hmacKey, const QString& loginId, const QDateTime& utc)
{
    const QString timestamp = utc.toUTC().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QByteArray signature =
        QCryptographicHash::hash((hmacKey + loginId + timestamp).toLatin1(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("consumer=MW36,signature=%1,timestamp=%2,signature-method=HMAC-SHA-1")
        .arg(QString::fromLatin1(signature), timestamp);
}

void QtFacebookLogin::clearSession()
{
    session() = Session();
}

QString QtFacebookLogin::serviceUrl()
{
    return VAppSettings::applicationValue(QStringLiteral("FacebookServiceUrl")).toString();
}

void QtFacebookLogin::sendSigned(const QString& path, bool get)
{
    delete mRequest.data();
    auto* request = new VHttp();
    request->setParent(this);
    request->setTimeout(serverTimeoutMs());
    mRequest = request;
    QString base = serviceUrl();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString url = base + path + QString::fromLatin1(QUrl::toPercentEncoding(mLoginId));
    QNetworkReply* reply = request->sendSinglePartJsonPost(
        url, false, get, mUserAgent, QStringLiteral("X-TNL-Authorization"),
        authorization(mHmacKey, mLoginId, QDateTime::currentDateTimeUtc()));
    connect(reply, &QNetworkReply::finished, this,
            get ? &QtFacebookLogin::onExchangeFinished : &QtFacebookLogin::onLogoutFinished);
}

void QtFacebookLogin::checkLoggedIn()
{
    // Without a login id or a service to ask, nobody is signed in.
    if (mLoginId.isEmpty() || serviceUrl().isEmpty() || sessionIsFresh()) {
        const bool fresh = !mLoginId.isEmpty() && sessionIsFresh();
        QTimer::singleShot(0, this, [this, fresh]() { emit loggedInChecked(fresh); });
        return;
    }
    sendSigned(QStringLiteral("access_token/"), true);
}

void QtFacebookLogin::onExchangeFinished()
{
    const QByteArray body = mRequest ? mRequest->responseData() : QByteArray();
    if (mRequest)
        mRequest->deleteLater();
    const QJsonObject answer = QJsonDocument::fromJson(body).object();
    const bool ok = answer.value(QStringLiteral("result")).toString() == QLatin1String("OK");
    Session& current = session();
    if (ok) {
        current.token = answer.value(QStringLiteral("access_token")).toString();
        current.fetched = QDateTime::currentDateTimeUtc();
    } else {
        current.token.clear();
    }
    QLOG_DEBUG() << "Facebook token exchange answered:" << (ok ? "OK" : "no token");
    emit loggedInChecked(ok);
}

void QtFacebookLogin::logoutFromFacebook()
{
    if (mLoginId.isEmpty() || serviceUrl().isEmpty()) {
        session() = Session();
        return;
    }
    sendSigned(QStringLiteral("log_out/"), false);
    waitForRequest();
}

void QtFacebookLogin::onLogoutFinished()
{
    if (mRequest)
        mRequest->deleteLater();
    // Whatever the service said, the token is gone here.
    session() = Session();
    emit loggedOut();
}

bool QtFacebookLogin::isLoggedIn()
{
    bool answer = false;
    bool answered = false;
    QEventLoop loop;
    const QMetaObject::Connection connection =
        connect(this, &QtFacebookLogin::loggedInChecked, &loop, [&](bool loggedIn) {
            answer = loggedIn;
            answered = true;
            loop.quit();
        });
    checkLoggedIn();
    if (!answered)
        loop.exec();
    disconnect(connection);
    return answer;
}

void QtFacebookLogin::waitForRequest()
{
    // The request's own time-out bounds the wait.
    QPointer<VHttp> request = mRequest;
    if (!request || request->status() != VHttp::StatusSending)
        return;
    QEventLoop loop;
    connect(this, &QtFacebookLogin::loggedOut, &loop, &QEventLoop::quit);
    connect(request.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}
