#include "ProxyTunnelCheck.h"

#include <VNetworkUtils.h>

#include <QsLog.h>

#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QTimer>

const int ProxyTunnelCheck::kMaxHeadBytes;

ProxyTunnelCheck::ProxyTunnelCheck(QObject* parent) : QObject(parent) {}

ProxyTunnelCheck::~ProxyTunnelCheck()
{
    dropSocket();
}

QNetworkProxy ProxyTunnelCheck::tunnelProxyFor(const QUrl& url)
{
    // Only an https request goes through a tunnel.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        if (proxy.type() == QNetworkProxy::NoProxy)
            break;
        if (!(proxy.capabilities() & QNetworkProxy::TunnelingCapability))
            continue;
        if (proxy.type() == QNetworkProxy::HttpProxy)
            return proxy;
        break;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QNetworkProxy ProxyTunnelCheck::proxyFor(const QUrl& url)
{
    const QNetworkProxy proxy = tunnelProxyFor(url);
    return proxy.user().isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxy;
}

bool ProxyTunnelCheck::start(const QUrl& url, int timeoutMs)
{
    return begin(url, proxyFor(url), timeoutMs);
}

bool ProxyTunnelCheck::startHeadCheck(const QUrl& url, const QNetworkProxy& proxy, int timeoutMs)
{
    mHeadOnly = true;
    return begin(url, proxy, timeoutMs);
}

bool ProxyTunnelCheck::begin(const QUrl& url, const QNetworkProxy& proxy, int timeoutMs)
{
    if (mStarted)
        return false;
    mProxy = proxy;
    if (mProxy.type() != QNetworkProxy::HttpProxy || url.host().isEmpty())
        return false;
    mStarted = true;
    mAuthority = QUrl::toAce(url.host()) + ':' + QByteArray::number(url.port(443));
    mBound = new QTimer(this);
    mBound->setSingleShot(true);
    connect(mBound, &QTimer::timeout, this, [this] { end(Unknown); });
    mBound->start(timeoutMs);
    // Credentials at once only to a proxy that asked for Basic this run.
    ask(!mProxy.user().isEmpty() && VNetworkUtils::proxyAsksForBasic(mProxy));
    return true;
}

void ProxyTunnelCheck::ask(bool withCredentials)
{
    dropSocket();
    mAnswer.clear();
    mHead.restart();
    mHeardAnswer = false;
    mCredentialsSent = withCredentials;
    QByteArray request = "CONNECT " + mAuthority + " HTTP/1.1\r\nHost: " + mAuthority + "\r\n";
    if (withCredentials)
        request += "Proxy-Authorization: " + VNetworkUtils::proxyBasicAuthorization(mProxy) + "\r\n";
    request += "\r\n";
    mSocket = new QTcpSocket(this);
    mSocket->setProxy(QNetworkProxy::NoProxy);
    mSocket->setReadBufferSize(kMaxHeadBytes);
    connect(mSocket, &QTcpSocket::connected, this, [this, request] { mSocket->write(request); });
    connect(mSocket, &QTcpSocket::readyRead, this, &ProxyTunnelCheck::onReadyRead);
    // A connection that fails or ends before the head has come tells
    // nothing.
    connect(mSocket, &QTcpSocket::errorOccurred, this, [this] { end(Unknown); });
    connect(mSocket, &QTcpSocket::disconnected, this, [this] { end(Unknown); });
    mSocket->connectToHost(mProxy.hostName(), mProxy.port());
}

void ProxyTunnelCheck::onReadyRead()
{
    if (mEnded || !mSocket)
        return;
    mAnswer += mSocket->read(kMaxHeadBytes - mAnswer.size());
    // The head ends where the network layer ends it; the page of a refusal
    // after it is not read.
    const VHttpHeadReader::State_t state = mHead.read(mAnswer);
    if (state == VHttpHeadReader::Incomplete)
        return;
    mHeardAnswer = true;
    if (state == VHttpHeadReader::TooLarge) {
        QLOG_WARN() << "ProxyTunnelCheck: the answer of the proxy" << mProxy.hostName() << mProxy.port()
                    << "to a request for a tunnel passes" << kMaxHeadBytes << "bytes without an end of its head.";
        this->end(TooLarge);
        return;
    }
    if (state == VHttpHeadReader::NotHttp) {
        // The network layer ends its request at once on such an answer.
        QLOG_INFO() << "ProxyTunnelCheck: the proxy" << mProxy.hostName() << mProxy.port()
                    << "answered a request for a tunnel with no HTTP answer.";
        this->end(Unknown);
        return;
    }
    const QByteArray head = mAnswer.left(mHead.length());
    const int status = mHead.statusCode();
    if (status >= 200 && status < 300) {
        this->end(Accepted);
        return;
    }
    if (status != 407) {
        this->end(Unknown);
        return;
    }
    if (mHeadOnly) {
        // The network layer signs in to a proxy that asks for Basic alone,
        // and then reads the answer to its signed-in request: that answer's
        // head is the one to judge. Any other scheme is not answered here.
        if (!mCredentialsSent && !mProxy.user().isEmpty()
            && VNetworkUtils::isBasicAlone(VNetworkUtils::proxyChallengeSchemes(head))) {
            ask(true);
            return;
        }
        this->end(Unknown);
        return;
    }
    // Every refusal's challenge is noted: a proxy that asked for Basic
    // before and now asks for another scheme is no longer given Basic
    // unasked.
    VNetworkUtils::noteProxyChallenge(mProxy, VNetworkUtils::proxyChallengeSchemes(head));
    if (!VNetworkUtils::proxyAsksForBasic(mProxy)) {
        // A scheme answered by the network layer alone: not judged here.
        QLOG_DEBUG() << "ProxyTunnelCheck: the proxy asks for a scheme other than Basic; not judged.";
        this->end(Unknown);
        return;
    }
    if (mCredentialsSent) {
        // Basic given, and Basic alone asked for again: refused.
        this->end(Refused);
        return;
    }
    bool saysClose = mHead.statusLine().startsWith("HTTP/1.0");
    for (const QByteArray& line : head.split('\n')) {
        const int colon = line.indexOf(':');
        const QByteArray name = colon > 0 ? line.left(colon).trimmed().toLower() : QByteArray();
        if ((name == "connection" || name == "proxy-connection")
            && line.mid(colon + 1).trimmed().toLower() == "close")
            saysClose = true;
    }
    mBasicAskedOnOpenConnection = !saysClose;
    // Basic, on a new connection: the proxy may close this one after its
    // refusal, whether or not it says so.
    ask(true);
}

void ProxyTunnelCheck::dropSocket()
{
    if (!mSocket)
        return;
    disconnect(mSocket, nullptr, this, nullptr);
    mSocket->abort();
    mSocket->deleteLater();
    mSocket = nullptr;
}

void ProxyTunnelCheck::end(Result_t result)
{
    if (mEnded)
        return;
    mEnded = true;
    mResult = result;
    if (mBound)
        mBound->stop();
    // Nothing goes through the tunnel: it is closed as soon as it is known.
    dropSocket();
    if (result == Refused) {
        QLOG_INFO() << "ProxyTunnelCheck: the proxy refused its credentials.";
    }
    emit finished();
}
