/*
 * Runs one probe of the user's HTTP proxy: start() picks the proxy with proxyFor(), builds a
 * CONNECT request with Basic credentials and opens a direct socket to the proxy. onConnected()
 * sends the request and onReadyRead() gathers the answer head. Every path ends in end(): the
 * socket's error, its disconnect and the bound timer report Unknown, and a full head reports the
 * status. end() records the result, aborts the socket and emits finished() only on its first call.
 */
#include "ProxyTunnelCheck.h"

#include <QsLog.h>

#include <QNetworkProxyFactory>
#include <QTcpSocket>
#include <QTimer>

// Out-of-class definition of the in-class constant, so that any use that binds it to a reference
// still links.
const int ProxyTunnelCheck::kMaxHeadBytes;

ProxyTunnelCheck::ProxyTunnelCheck(QObject* parent) : QObject(parent) {}

ProxyTunnelCheck::~ProxyTunnelCheck()
{
    // Disconnected first so that the abort cannot call end() on an object being destroyed.
    if (mSocket) {
        disconnect(mSocket, nullptr, this, nullptr);
        mSocket->abort();
    }
}

QNetworkProxy ProxyTunnelCheck::proxyFor(const QUrl& url)
{
    // Only an https request goes through a tunnel.
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        if (proxy.type() == QNetworkProxy::NoProxy)
            break;
        // A proxy that cannot tunnel is passed over, as the network layer passes it over for
        // https.
        if (!(proxy.capabilities() & QNetworkProxy::TunnelingCapability))
            continue;
        if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.user().isEmpty())
            return proxy;
        // The first tunnelling proxy decides: without a user name, or of another type, there is
        // nothing to check.
        break;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

bool ProxyTunnelCheck::start(const QUrl& url, int timeoutMs)
{
    if (mSocket)
        return false;
    const QNetworkProxy proxy = proxyFor(url);
    if (proxy.type() != QNetworkProxy::HttpProxy || url.host().isEmpty())
        return false;
    const QByteArray authority = QUrl::toAce(url.host()) + ':' + QByteArray::number(url.port(443));
    mRequest = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\nProxy-Authorization: Basic "
               + (proxy.user() + QLatin1Char(':') + proxy.password()).toUtf8().toBase64() + "\r\n\r\n";
    mSocket = new QTcpSocket(this);
    // The probe socket reaches the proxy itself, so it must not be routed through a proxy again.
    mSocket->setProxy(QNetworkProxy::NoProxy);
    // The socket buffers no more than one head can hold.
    mSocket->setReadBufferSize(kMaxHeadBytes);
    connect(mSocket, &QTcpSocket::connected, this, &ProxyTunnelCheck::onConnected);
    connect(mSocket, &QTcpSocket::readyRead, this, &ProxyTunnelCheck::onReadyRead);
    // A connection that fails or ends before the head has come tells
    // nothing.
    connect(mSocket, &QTcpSocket::errorOccurred, this, [this] { end(Unknown); });
    connect(mSocket, &QTcpSocket::disconnected, this, [this] { end(Unknown); });
    // One bound covers connecting, sending and reading, so finished() comes within timeoutMs.
    mBound = new QTimer(this);
    mBound->setSingleShot(true);
    connect(mBound, &QTimer::timeout, this, [this] { end(Unknown); });
    mBound->start(timeoutMs);
    mSocket->connectToHost(proxy.hostName(), proxy.port());
    return true;
}

void ProxyTunnelCheck::onConnected()
{
    mSocket->write(mRequest);
}

void ProxyTunnelCheck::onReadyRead()
{
    if (mEnded)
        return;
    // Reads only what fits, so mAnswer never grows past kMaxHeadBytes.
    mAnswer += mSocket->read(kMaxHeadBytes - mAnswer.size());
    const int end = mAnswer.indexOf("\r\n\r\n");
    if (end < 0) {
        // A full buffer with no blank line cannot hold a whole head: Unknown.
        if (mAnswer.size() >= kMaxHeadBytes)
            this->end(Unknown);
        return;
    }
    // The second word of the status line, e.g. "HTTP/1.1 407 Proxy Authentication Required" gives
    // 407; a missing word gives 0 and so Unknown.
    const int status = mAnswer.left(mAnswer.indexOf("\r\n")).split(' ').value(1).toInt();
    this->end(status == 407 ? Refused : status >= 200 && status < 300 ? Accepted : Unknown);
}

void ProxyTunnelCheck::end(Result_t result)
{
    // The socket's signals and the timer may all race here; only the first call counts.
    if (mEnded)
        return;
    mEnded = true;
    mResult = result;
    mBound->stop();
    // Nothing goes through the tunnel: it is closed as soon as it is known.
    disconnect(mSocket, nullptr, this, nullptr);
    mSocket->abort();
    if (result == Refused)
        QLOG_INFO() << "ProxyTunnelCheck: the proxy refused its credentials.";
    emit finished();
}
