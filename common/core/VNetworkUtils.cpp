#include "VNetworkUtils.h"

#include "VAnswerLimit.h"
#include "VAppSettings.h"
#include "VNetworkAccessManager.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutex>
#include <QSet>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

const char* const VNetworkUtils::kNetworkConnectedOverrideKey = "NetworkConnectedOverride";

VNetworkUtils::VNetworkUtils(QObject* parent) : QObject(parent)
{
}

VNetworkUtils::~VNetworkUtils() = default;

bool VNetworkUtils::abortReply(QNetworkReply* reply)
{
    if (!reply || reply->isFinished())
        return false;
    const QPointer<QNetworkReply> guarded(reply);
    QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    if (!guarded || guarded->isFinished() || guarded->error() != QNetworkReply::NoError)
        return false;
    guarded->abort();
    return true;
}

QString VNetworkUtils::networkErrorString(QNetworkReply::NetworkError error)
{
    switch (static_cast<int>(error)) {
    case 0: return QStringLiteral("OK");
    case 1: return QStringLiteral("connection refused");
    case 2: return QStringLiteral("connection closed prematurely");
    case 3: return QStringLiteral("hostname not found, or invalid");
    case 4: return QStringLiteral("connection timed out");
    case 5: return QStringLiteral("operation canceled");
    case 6: return QStringLiteral("SSL error");
    case 7: return QStringLiteral("network disconnect");
    case 99: return QStringLiteral("unknown network error");
    case 101: return QStringLiteral("proxy refused connection");
    case 102: return QStringLiteral("proxy closed connection");
    case 103: return QStringLiteral("proxy not found");
    case 104: return QStringLiteral("proxy timed out");
    case 105: return QStringLiteral("proxy requires authentication");
    case 199: return QStringLiteral("unknown proxy error");
    case 201: return QStringLiteral("access denied");
    case 202: return QStringLiteral("operation not permitted");
    case 203: return QStringLiteral("content not found");
    case 204: return QStringLiteral("authentication required");
    case 205: return QStringLiteral("content resend failed");
    case 299: return QStringLiteral("unknown content error");
    case 301: return QStringLiteral("unknown protocol");
    case 302: return QStringLiteral("requested operation invalid");
    case 399: return QStringLiteral("protocol error");
    default: return QString();
    }
}

QString VNetworkUtils::applicationUserAgent()
{
    return QCoreApplication::applicationName() + QLatin1Char('-') + QCoreApplication::applicationVersion();
}

QByteArray VNetworkUtils::headerText(QByteArray text)
{
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }
    return text;
}

bool VNetworkUtils::isOkReply(QByteArray body)
{
    const int nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    return QString::fromLatin1(body).trimmed().compare(QLatin1String("ok"), Qt::CaseInsensitive) == 0;
}

int VNetworkUtils::serverResponseTimeoutMs()
{
    // One rule for every reader: a value that is not a positive whole number
    // of seconds gives the default; an hour at most.
    return VAppSettings::positiveIntValue(QStringLiteral("ServerResponseTimeout"), 30, 3600) * 1000;
}

int VNetworkUtils::statisticsResponseTimeoutMs()
{
    return VAppSettings::positiveIntValue(QStringLiteral("TravlenComCheckResponseTimeout"), 20, 3600) * 1000;
}

namespace
{
// Whether the application's proxy is already this one: the same type,
// host and port, user name and password (the system's configuration is
// none of them).
bool isApplicationProxy(const QNetworkProxy& proxy)
{
    if (QNetworkProxyFactory::usesSystemConfiguration())
        return false;
    const QNetworkProxy current = QNetworkProxy::applicationProxy();
    return current.type() == proxy.type() && current.hostName() == proxy.hostName()
           && current.port() == proxy.port() && current.user() == proxy.user()
           && current.password() == proxy.password();
}
} // namespace

bool VNetworkUtils::applyProxySettings(QNetworkProxy* proxy)
{
    const QString on = VAppSettings::applicationValue(QStringLiteral("proxy_on")).toString();
    const QString host = VAppSettings::applicationValue(QStringLiteral("proxy_host")).toString();
    if ((on.compare(QLatin1String("yes"), Qt::CaseInsensitive) != 0
         && on.compare(QLatin1String("true"), Qt::CaseInsensitive) != 0)
        || host.isEmpty()) {
        // Without a proxy of the user's, the system's proxy configuration
        // serves every connection. Applied again, it changes nothing, and
        // the requests under way go on.
        if (!QNetworkProxyFactory::usesSystemConfiguration()) {
            QNetworkProxyFactory::setUseSystemConfiguration(true);
            VNetworkAccessManager::proxyChanged();
        }
        return false;
    }
    // No port (0) when the value is not a port number.
    const int port = VAppSettings::positiveIntValue(QStringLiteral("proxy_port"), 0, 65535);
    const QNetworkProxy set =
        setApplicationProxy(host, port, VAppSettings::applicationValue(QStringLiteral("proxy_username")).toString(),
                            VAppSettings::applicationValue(QStringLiteral("proxy_password")).toString());
    if (proxy)
        *proxy = set;
    return true;
}

QNetworkProxy VNetworkUtils::setApplicationProxy(const QString& host, int port, const QString& user,
                                                 const QString& password)
{
    QNetworkProxy proxy;
    proxy.setType(QNetworkProxy::HttpProxy);
    proxy.setHostName(host);
    if (port > 0)
        proxy.setPort(static_cast<quint16>(port));
    // Only the credentials: the network layer answers the proxy's challenge
    // in the scheme the proxy asks for.
    if (!user.isEmpty()) {
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    // The same proxy again changes nothing: the requests under way go on.
    if (isApplicationProxy(proxy))
        return proxy;
    // Also ends the use of the system's configuration.
    QNetworkProxy::setApplicationProxy(proxy);
    // No connection or credentials of the proxy before go on.
    VNetworkAccessManager::proxyChanged();
    // The password stays out of the log.
    QLOG_INFO() << "Network proxy" << host << "port" << port
                << (user.isEmpty() ? "without credentials" : "with credentials");
    return proxy;
}

namespace
{
QMutex sBasicProxiesMutex;
// The proxies (host, port, user name) that asked this run for Basic alone.
QSet<QString>& basicProxies()
{
    static QSet<QString> proxies;
    return proxies;
}

// The proxies (host, port, user name) that carried a request this run
// without asking for credentials.
QSet<QString>& unaskingProxies()
{
    static QSet<QString> proxies;
    return proxies;
}

QString proxyKey(const QNetworkProxy& proxy)
{
    return proxy.hostName().toLower() + QLatin1Char(':') + QString::number(proxy.port()) + QLatin1Char(':')
           + proxy.user();
}
} // namespace

QList<QByteArray> VNetworkUtils::proxyChallengeSchemes(const QByteArray& head)
{
    QList<QByteArray> schemes;
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon <= 0 || line.left(colon).trimmed().toLower() != "proxy-authenticate")
            continue;
        // One challenge a line, as proxies send them: the scheme is its
        // first word.
        const QByteArray value = line.mid(colon + 1).trimmed();
        const int blank = value.indexOf(' ');
        const QByteArray scheme = (blank < 0 ? value : value.left(blank)).toLower();
        if (!scheme.isEmpty() && !schemes.contains(scheme))
            schemes << scheme;
    }
    return schemes;
}

bool VNetworkUtils::isBasicAlone(const QList<QByteArray>& schemes)
{
    // The network layer answers the strongest scheme it knows: Basic is
    // its answer only when the proxy offers no Digest and no NTLM (nor
    // Negotiate).
    bool stronger = false;
    for (const QByteArray& scheme : schemes)
        stronger = stronger || scheme == "digest" || scheme == "ntlm" || scheme == "negotiate";
    return schemes.contains("basic") && !stronger;
}

void VNetworkUtils::noteProxyChallenge(const QNetworkProxy& proxy, const QList<QByteArray>& schemes)
{
    if (proxy.user().isEmpty() || schemes.isEmpty())
        return;
    const bool basic = isBasicAlone(schemes);
    QMutexLocker lock(&sBasicProxiesMutex);
    unaskingProxies().remove(proxyKey(proxy));
    if (basic && !basicProxies().contains(proxyKey(proxy))) {
        basicProxies().insert(proxyKey(proxy));
        QLOG_INFO() << "Network proxy" << proxy.hostName() << "port" << proxy.port()
                    << "asks for Basic: its credentials go in the first request of each connection.";
    } else if (!basic) {
        basicProxies().remove(proxyKey(proxy));
    }
}

bool VNetworkUtils::proxyAsksForBasic(const QNetworkProxy& proxy)
{
    if (proxy.user().isEmpty())
        return false;
    QMutexLocker lock(&sBasicProxiesMutex);
    return basicProxies().contains(proxyKey(proxy));
}

void VNetworkUtils::noteProxyCarriedUnasked(const QNetworkProxy& proxy)
{
    if (proxy.user().isEmpty())
        return;
    QMutexLocker lock(&sBasicProxiesMutex);
    unaskingProxies().insert(proxyKey(proxy));
}

bool VNetworkUtils::proxyCarriedUnasked(const QNetworkProxy& proxy)
{
    if (proxy.user().isEmpty())
        return false;
    QMutexLocker lock(&sBasicProxiesMutex);
    return unaskingProxies().contains(proxyKey(proxy));
}

QByteArray VNetworkUtils::proxyBasicAuthorization(const QNetworkProxy& proxy)
{
    // As the network layer's own Basic answer: Latin-1.
    return "Basic " + (proxy.user() + QLatin1Char(':') + proxy.password()).toLatin1().toBase64();
}

QNetworkProxy VNetworkUtils::proxyForConnection(const QNetworkProxy& proxy)
{
    if (proxy.type() != QNetworkProxy::HttpProxy || !proxyAsksForBasic(proxy))
        return proxy;
    QNetworkProxy primed = proxy;
    primed.setRawHeader("Proxy-Authorization", proxyBasicAuthorization(proxy));
    return primed;
}

bool VNetworkUtils::downloadFile(const QString& url, QByteArray& data)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("User-Agent", applicationUserAgent().toLatin1());

    VNetworkAccessManager manager;
    connect(&manager, &QNetworkAccessManager::sslErrors, this, &VNetworkUtils::onSslErrors);
    QNetworkReply* reply = manager.get(request);
    VAnswerLimit::watch(reply);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, [&loop]() { loop.exit(1); });
    connect(reply, &QNetworkReply::finished, &loop, [&loop]() { loop.exit(0); });
    timer.start(serverResponseTimeoutMs());
    const int waitResult = reply->isFinished() ? 0 : loop.exec();
    timer.stop();

    if (waitResult != 0) {
        QLOG_WARN() << "VNetworkUtils::downloadFile(): server response timeout.";
        return false; // the unfinished reply goes with the manager
    }
    if (VAnswerLimit::isTooLarge(reply))
        return false;
    if (reply->error() != QNetworkReply::NoError) {
        QLOG_WARN() << "VNetworkUtils::downloadFile(): network error:" << networkErrorString(reply->error());
        return false;
    }
    bool ok = false;
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&ok);
    if (!ok) {
        QLOG_WARN() << "VNetworkUtils::downloadFile(): Failed to parse the HTTP status code:" << httpStatus;
    }
    QByteArray body;
    if (!VAnswerLimit::read(reply, body))
        return false;
    data = body;
    return true;
}

bool VNetworkUtils::isConnectedToNetwork()
{
    // Tests on hosts without any interface but loopback set this to run the
    // network paths against a loopback server.
    const QVariant forced = VAppSettings::applicationValue(QString::fromLatin1(kNetworkConnectedOverrideKey));
    if (forced.isValid() && !forced.toString().trimmed().isEmpty())
        return forced.toBool();

    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        if ((flags & QNetworkInterface::IsUp) && !(flags & QNetworkInterface::IsLoopBack)
            && !iface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

int VNetworkUtils::checkUrlAvailability(const QString& url, int timeout)
{
    QLOG_TRACE() << QStringLiteral("VNetworkUtils::urlAvailable(%1): called").arg(url);

    if (!isConnectedToNetwork()) {
        QLOG_INFO() << "VNetworkUtils::urlAvailable(): not connected to any network.";
        return UrlNoNetwork;
    }
    if (url.isEmpty()) {
        QLOG_ERROR() << "VNetworkUtils::urlAvailable(): no URL was given.";
        return UrlInvalid;
    }
    const QUrl parsed(url);
    if (parsed.isEmpty() || !parsed.isValid()) {
        QLOG_ERROR() << "VNetworkUtils::urlAvailable(): invalid URL was given.";
        return UrlInvalid;
    }
    const QString scheme = parsed.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("ftp")
        && scheme != QLatin1String("sftp")) {
        QLOG_ERROR() << "VNetworkUtils::urlAvailable(): URL uses protocol other then (S)HTTP, or (s)FTP.";
        return UrlInvalid;
    }

    QNetworkRequest request(parsed);
    request.setRawHeader("User-Agent", applicationUserAgent().toUtf8());
    // No handler for SSL errors: a certificate failure ends as a network error.
    VNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(request);
    // Only the status counts: the reply ends once it is known.
    VAnswerLimit::endAtStatus(reply);

    QEventLoop loop;
    mEventLoop = &loop;
    connect(reply, &QNetworkReply::finished, &loop, [&loop]() { loop.exit(0); });
    // The timer lives for this check only, so no earlier check's time-out can
    // end this one.
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &VNetworkUtils::onTimeout);
    timer.start(timeout >= 1 ? timeout : serverResponseTimeoutMs());
    const int result = reply->isFinished() ? 0 : loop.exec();
    timer.stop();
    mEventLoop = nullptr;
    QLOG_TRACE() << "VNetworkUtils::urlAvailable(): request finished with result=" << result;

    if (result != 0)
        return UrlTimedOut;
    bool ok = false;
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(&ok);
    // An answer ended at its status fails as the network layer fails a whole
    // one: with a status of 400 or above. So does one refused for an
    // encoded body: its status was known when it was refused.
    const bool endedAtStatus = VAnswerLimit::endedAtStatus(reply) || VAnswerLimit::isTooLarge(reply);
    if ((reply->error() != QNetworkReply::NoError && !endedAtStatus) || (endedAtStatus && httpStatus >= 400)) {
        QLOG_TRACE() << "VNetworkUtils::urlAvailable(): Network error occurred:" << reply->errorString();
        return UrlNetworkError;
    }
    if (!ok || httpStatus < 100 || httpStatus > 600)
        return UrlNoHttpStatus;
    if (httpStatus < 200 || (httpStatus >= 500 && httpStatus <= 599))
        return UrlInformationalOrServerError;
    if (httpStatus >= 400 && httpStatus <= 499)
        return UrlClientError;
    return UrlAvailable;
}

bool VNetworkUtils::isUrlAvailable(const QString& url, int timeout)
{
    VNetworkUtils utils(nullptr);
    return utils.checkUrlAvailability(url, timeout) == UrlAvailable;
}

void VNetworkUtils::onTimeout()
{
    if (!mEventLoop)
        return;
    mEventLoop->exit(1);
    QLOG_INFO() << "VNetworkUtils::onTimeout(): connection timed out.";
}

void VNetworkUtils::onSslErrors(QNetworkReply* reply, QList<QSslError> errors)
{
    Q_UNUSED(reply);
    // Certificate problems are logged and fail the request: they are never
    // ignored.
    for (const QSslError& error : errors)
        QLOG_INFO() << QStringLiteral("SSL error: %1").arg(error.errorString());
}
