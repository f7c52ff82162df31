#include "StreamingHttpPost.h"

#include "ProxyTunnelCheck.h"
#include "TransferGauge.h"

#include <VAnswerLimit.h>
#include <VHttpHeadReader.h>
#include <VNetworkUtils.h>

#include <QsLog.h>

#include <QIODevice>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <cstddef>

#include <fcntl.h>
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
// The kernel's own TCP header: its tcp_info counts the bytes received.
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// Body bytes read at once, and the most queued in the process: few large
// writes keep the cost per byte low over plain TCP. Over TLS each piece is
// copied three times more inside the TLS socket, into buffers as large as
// what waits there: small pieces and a short queue keep those buffers
// small, and are faster too.
const qint64 kPieceBytes = 1024 * 1024;
const qint64 kQueuedBytes = 4 * 1024 * 1024;
const qint64 kTlsPieceBytes = 64 * 1024;
const qint64 kTlsQueuedBytes = 256 * 1024;
// Progress is looked at, and reported when it moved, this often while the
// body goes out.
const int kProgressIntervalMs = 50;
// The answer is read from the socket in pieces of at most this size.
const qint64 kAnswerPieceBytes = 64 * 1024;
} // namespace

const int StreamingHttpPost::kMaxTunnelAnswerBytes;
const int StreamingHttpPost::kUnsentBytes;
const int StreamingHttpPost::kProxyAnswerWaitMs;
const int StreamingHttpPost::kProxyCheckTimeoutMs;

StreamingHttpPost::StreamingHttpPost(QObject* parent) : QObject(parent) {}

StreamingHttpPost::~StreamingHttpPost()
{
    // Dropped while it runs (its caller ended the upload): what had left
    // the program by now, and what the far end had acknowledged, is the
    // last word on it, read before the reset loses it.
    if (mGauge && mState == State::Running) {
        mGauge->setLeft(bodyBytesLeft());
        mGauge->setAcknowledged(mOwnDescriptor >= 0 ? bodyBytesDelivered() : -1);
        mGauge->end(TransferGauge::Dropped);
    }
    resetConnection();
}

void StreamingHttpPost::resetConnection()
{
    if (!mSocket)
        return;
    disconnect(mSocket, nullptr, this, nullptr);
    // Closed with a reset: what the system still holds of the body is
    // dropped, so a request that ends before its body has gone out never
    // reaches the server whole. Only this side's own descriptor is touched:
    // the number of the socket's may already be closed by Qt (a connection
    // that ended in the TLS handshake, or before the proxy's answer) and
    // given to another connection of the program.
    if (mOwnDescriptor >= 0) {
        const linger reset{1, 0};
        ::setsockopt(mOwnDescriptor, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    mSocket->abort();
    // The last descriptor of the connection: closing it ends it.
    if (mOwnDescriptor >= 0) {
        ::close(mOwnDescriptor);
        mOwnDescriptor = -1;
    }
}

void StreamingHttpPost::takeOwnDescriptor()
{
    // Emitted as the connection is made (to the site, or to the proxy),
    // before any handshake on it: Qt's descriptor is open here.
    if (mOwnDescriptor >= 0 || !mSocket)
        return;
    // Through a SOCKS proxy Qt's socket has no system descriptor: the number
    // it reports is a counter of its own, which may be any descriptor of the
    // program. Only a socket that speaks to its peer itself has one.
    const QNetworkProxy::ProxyType proxyType = mSocket->proxy().type();
    if (proxyType != QNetworkProxy::NoProxy && proxyType != QNetworkProxy::HttpProxy) {
        QLOG_DEBUG() << "StreamingHttpPost: the connection to" << mUrl.host()
                     << "goes through a SOCKS proxy; its progress counts what left the program.";
        return;
    }
    const qintptr descriptor = mSocket->socketDescriptor();
    if (descriptor >= 0)
        mOwnDescriptor = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
    // Through an HTTP proxy's tunnel the socket reports the descriptor of
    // its connection to the proxy: taken only when it is that one.
    if (mOwnDescriptor >= 0 && proxyType == QNetworkProxy::HttpProxy) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        quint16 port = 0;
        if (::getpeername(mOwnDescriptor, reinterpret_cast<sockaddr*>(&peer), &size) == 0) {
            if (peer.ss_family == AF_INET)
                port = ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port);
            else if (peer.ss_family == AF_INET6)
                port = ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port);
        }
        if (port == 0 || port != mSocket->proxy().port()) {
            ::close(mOwnDescriptor);
            mOwnDescriptor = -1;
        }
    }
    if (mOwnDescriptor < 0) {
        QLOG_WARN() << "StreamingHttpPost: no descriptor of its own for the connection to" << mUrl.host()
                    << "; progress and the reset at the end are not available.";
    }
}

QNetworkReply::NetworkError StreamingHttpPost::statusError(int status)
{
    switch (status) {
    case 401: return QNetworkReply::AuthenticationRequiredError;
    case 403: return QNetworkReply::ContentAccessDenied;
    case 404: return QNetworkReply::ContentNotFoundError;
    case 405: return QNetworkReply::ContentOperationNotPermittedError;
    case 407: return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409: return QNetworkReply::ContentConflictError;
    case 410: return QNetworkReply::ContentGoneError;
    case 418: return QNetworkReply::ProtocolInvalidOperationError;
    case 500: return QNetworkReply::InternalServerError;
    case 501: return QNetworkReply::OperationNotImplementedError;
    case 503: return QNetworkReply::ServiceUnavailableError;
    default:
        if (status >= 400 && status < 500)
            return QNetworkReply::UnknownContentError;
        if (status >= 500)
            return QNetworkReply::UnknownServerError;
        return QNetworkReply::NoError;
    }
}

void StreamingHttpPost::makeSocket(bool tls)
{
    mProxyLink = nullptr;
    if (tls) {
        mTlsSocket = new QSslSocket(this);
        mSocket = mTlsSocket;
        connect(mTlsSocket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
                &StreamingHttpPost::sslErrors);
        connect(mTlsSocket, &QSslSocket::encrypted, this, &StreamingHttpPost::onConnected);
        // What leaves the process is encrypted: it is the encrypted queue
        // that drains.
        connect(mTlsSocket, &QSslSocket::encryptedBytesWritten, this, &StreamingHttpPost::onBytesWritten);
    } else {
        mSocket = new QTcpSocket(this);
        connect(mSocket, &QTcpSocket::bytesWritten, this, &StreamingHttpPost::onBytesWritten);
    }
    // What the socket holds unread stays small; the answer is taken from it
    // piece by piece.
    mSocket->setReadBufferSize(4 * kAnswerPieceBytes);
    // First of all the slots of the connection's start.
    connect(mSocket, &QTcpSocket::connected, this, &StreamingHttpPost::takeOwnDescriptor);
    connect(mSocket, &QTcpSocket::readyRead, this, &StreamingHttpPost::onReadyRead);
    connect(mSocket, &QTcpSocket::errorOccurred, this, &StreamingHttpPost::onSocketError);
    connect(mSocket, &QTcpSocket::disconnected, this, &StreamingHttpPost::onDisconnected);
}

void StreamingHttpPost::start(const QUrl& url, const HeaderList& headers, QIODevice* body)
{
    if (mState != State::Idle)
        return;
    mState = State::Running;
    mUrl = url;
    mHeaders = headers;
    mBody = body;
    mBodySize = body ? body->size() : 0;
    if (mGauge)
        mGauge->begin(mBodySize);
    mMaxAnswerBytes = VAnswerLimit::maxAnswerBytes();
    mProgressPoll = new QTimer(this);
    mProgressPoll->setInterval(kProgressIntervalMs);
    connect(mProgressPoll, &QTimer::timeout, this, [this] { reportProgress(false); });

    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!tls && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        // Reported once the caller has connected to the signals.
        QMetaObject::invokeMethod(this, [this] { fail(QNetworkReply::ProtocolUnknownError); }, Qt::QueuedConnection);
        return;
    }
    makeSocket(tls);
    // Connected from the event loop once start() has returned: whatever the
    // connection reports reaches the caller's slots after start(), never
    // from inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mState == State::Running && !connectSocket()) {
                QLOG_WARN() << "StreamingHttpPost: no proxy of the settings can carry a request to" << mUrl.host();
                fail(QNetworkReply::ProxyNotFoundError);
            }
        },
        Qt::QueuedConnection);
}

bool StreamingHttpPost::connectSocket()
{
    const bool tls = mTlsSocket != nullptr;
    const quint16 port = static_cast<quint16>(mUrl.port(tls ? 443 : 80));
    // The first proxy that can carry the request, as the network access
    // manager takes it: for http an HTTP proxy that takes proxy requests,
    // otherwise one that tunnels (no proxy tunnels too).
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(mUrl));
    for (const QNetworkProxy& proxy : proxies) {
        const bool httpProxy = proxy.type() == QNetworkProxy::HttpProxy
                               || proxy.type() == QNetworkProxy::HttpCachingProxy;
        const bool proxyRequest = !tls && httpProxy && (proxy.capabilities() & QNetworkProxy::CachingCapability);
        const bool tunnel = proxy.capabilities() & QNetworkProxy::TunnelingCapability;
        if (!proxyRequest && !tunnel)
            continue;
        if (httpProxy && proxyRequest) {
            // This side speaks to the proxy itself, with the absolute
            // address in the request line.
            mViaProxy = true;
            mProxyRequest = true;
            mProxy = proxy;
            mSocket->setProxy(QNetworkProxy::NoProxy);
            connect(mSocket, &QTcpSocket::connected, this, &StreamingHttpPost::onConnected);
            mSocket->connectToHost(proxy.hostName(), proxy.port());
            return true;
        }
        if (httpProxy) {
            // A tunnel, asked for by the socket's own proxy support, which
            // answers the proxy's challenge in the scheme it asks for
            // (Basic, Digest, NTLM); the connection to the proxy is then
            // the socket's, with the bounds of this class.
            mViaProxy = true;
            mTunnel = true;
            mProxy = proxy;
            mSocket->setProxy(VNetworkUtils::proxyForConnection(proxy));
            // The certificate must name the site, not the proxy.
            mTlsSocket->connectToHostEncrypted(mUrl.host(), port);
            watchTunnelAnswer();
            return true;
        }
        mSocket->setProxy(proxy);
        mDirect = proxy.type() == QNetworkProxy::NoProxy;
        if (mGauge)
            mGauge->setDirect(mDirect);
        if (tls) {
            mTlsSocket->connectToHostEncrypted(mUrl.host(), port);
        } else {
            connect(mSocket, &QTcpSocket::connected, this, &StreamingHttpPost::onConnected);
            mSocket->connectToHost(mUrl.host(), port);
        }
        return true;
    }
    return false;
}

void StreamingHttpPost::onConnected()
{
    if (mState != State::Running)
        return;
    findProxyLink();
    const bool tls = mTlsSocket != nullptr;
    const int defaultPort = tls ? 443 : 80;
    QByteArray host = QUrl::toAce(mUrl.host());
    if (mUrl.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(mUrl.port());
    QByteArray target = mUrl.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (mUrl.hasQuery())
        target += '?' + mUrl.query(QUrl::FullyEncoded).toLatin1();
    if (mProxyRequest)
        target = mUrl.scheme().toLower().toLatin1() + "://" + host + target;

    bool ownHost = false;
    for (const auto& header : qAsConst(mHeaders))
        ownHost = ownHost || header.first.compare("Host", Qt::CaseInsensitive) == 0;
    QByteArray head = mMethod + ' ' + target + " HTTP/1.1\r\n";
    if (!ownHost)
        head += "Host: " + host + "\r\n";
    for (const auto& header : qAsConst(mHeaders))
        head += VNetworkUtils::headerText(header.first) + ": " + VNetworkUtils::headerText(header.second) + "\r\n";
    head += "Accept-Encoding: identity\r\n"; // the answer is read as it comes, never decoded
    // The proxy's credentials only once it asked for Basic this run. Until
    // its scheme is known, the body waits for its first answer (a refusal
    // comes at once), within a bound: a refusal is read before the body
    // would meet a closed connection, and Basic is then given on a new one,
    // where the body waits again for the proxy's word on the credentials.
    mAwaitingProxy = false;
    if (mProxyRequest && !mProxy.user().isEmpty()) {
        if (VNetworkUtils::proxyAsksForBasic(mProxy)) {
            mProxyCredentialsSent = true;
            head += "Proxy-Authorization: " + VNetworkUtils::proxyBasicAuthorization(mProxy) + "\r\n";
            mAwaitingProxy = mAttempt > 0;
        } else {
            // A proxy that carried a request of this run without asking
            // for credentials is not waited for.
            mAwaitingProxy = !VNetworkUtils::proxyCarriedUnasked(mProxy);
        }
    }
    head += "\r\n";
    mHeadBytes = head.size();
    // The system keeps few bytes that it has not sent yet, so an abort
    // leaves little behind; what is in flight is bounded by the connection
    // only, so the upload runs at its speed. Set on this side's own
    // descriptor, which also keeps the acknowledgements readable once the
    // socket has closed its own (the server closed the connection).
    if (mOwnDescriptor >= 0) {
        const int unsent = kUnsentBytes;
        ::setsockopt(mOwnDescriptor, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &unsent, sizeof unsent);
    }
    mSocket->write(head);
    if (mAwaitingProxy) {
        QTimer::singleShot(kProxyAnswerWaitMs, this, [this, attempt = mAttempt] {
            if (attempt == mAttempt)
                proceedAfterProxy();
        });
        return;
    }
    sendBody();
    // The transfer has begun: reported at once, then as the server takes it.
    reportProgress(false);
    mProgressPoll->start();
}

void StreamingHttpPost::proceedAfterProxy()
{
    if (mState != State::Running || !mAwaitingProxy)
        return;
    mAwaitingProxy = false;
    sendBody();
    reportProgress(false);
    mProgressPoll->start();
}

bool StreamingHttpPost::retryWithBasic()
{
    // Only before any of the body went out, and once.
    if (mStatus != 407 || !mProxyRequest || mProxyCredentialsSent || mBodyQueued > 0)
        return false;
    if (!VNetworkUtils::proxyAsksForBasic(mProxy))
        return false;
    QLOG_INFO() << "StreamingHttpPost: the proxy asks for Basic; the request goes again with its credentials.";
    ++mAttempt;
    resetConnection();
    mSocket->deleteLater();
    mSocket = nullptr;
    mProxyLink = nullptr;
    mAnswer.clear();
    mReceived = 0;
    mHeadReader = VHttpHeadReader(kMaxHeadBytes);
    mAnswerHeadBytes = 0;
    mHeadDone = false;
    mStatus = 0;
    mContentLength = -1;
    mChunked = false;
    mAnswerBody.clear();
    mHeadBytes = 0;
    makeSocket(false);
    mSocket->setProxy(QNetworkProxy::NoProxy);
    connect(mSocket, &QTcpSocket::connected, this, &StreamingHttpPost::onConnected);
    mSocket->connectToHost(mProxy.hostName(), mProxy.port());
    return true;
}

bool StreamingHttpPost::checkTunnelProxy()
{
    // Only through a proxy whose scheme this run has not learned, and once.
    if (mTunnelChecked || VNetworkUtils::proxyAsksForBasic(mProxy))
        return false;
    mTunnelChecked = true;
    auto* check = new ProxyTunnelCheck(this);
    if (!check->start(mUrl, kProxyCheckTimeoutMs)) {
        delete check;
        return false;
    }
    QLOG_INFO() << "StreamingHttpPost: the proxy closed the connection while the tunnel was asked for; "
                   "the proxy is asked what it takes.";
    // The socket that failed is dropped; a new one follows if the proxy
    // takes the credentials.
    resetConnection();
    mSocket->deleteLater();
    mSocket = nullptr;
    mTlsSocket = nullptr;
    mProxyLink = nullptr;
    connect(check, &ProxyTunnelCheck::finished, this, [this, check] {
        check->deleteLater();
        if (mState != State::Running)
            return;
        if (check->result() == ProxyTunnelCheck::Accepted && VNetworkUtils::proxyAsksForBasic(mProxy)) {
            // The proxy takes Basic, which now goes in the first request
            // for the tunnel.
            QLOG_INFO() << "StreamingHttpPost: the proxy takes Basic; the tunnel is asked for again.";
            ++mAttempt;
            makeSocket(true);
            mSocket->setProxy(VNetworkUtils::proxyForConnection(mProxy));
            mTlsSocket->connectToHostEncrypted(mUrl.host(), static_cast<quint16>(mUrl.port(443)));
            watchTunnelAnswer();
            return;
        }
        // The proxy closed the connection of its tunnel to the
        // credentials: its refusal.
        fail(QNetworkReply::ProxyAuthenticationRequiredError);
    });
    return true;
}

void StreamingHttpPost::watchTunnelAnswer()
{
    // The socket's own proxy support reads the proxy's answer to its
    // CONNECT without a bound of its own: a head that never ends takes
    // memory as fast as the proxy sends it. Its connection to the proxy is
    // a plain socket of its own, made as the tunnel is asked for; what the
    // system received on it before the tunnel is made is the proxy's answer
    // (its heads, and the bodies of its refusals, which the socket reads and
    // drops), and the request ends once that passes the bound.
    mTunnelMade = false;
    QTcpSocket* toProxy = nullptr;
    for (QTcpSocket* socket : mTlsSocket->findChildren<QTcpSocket*>()) {
        if (socket->proxy().type() == QNetworkProxy::NoProxy)
            toProxy = socket;
    }
    if (!toProxy) {
        QLOG_WARN() << "StreamingHttpPost: the connection of the tunnel to the proxy cannot be watched; the proxy's"
                    << "answer has no bound of this side's.";
        return;
    }
    const QPointer<QTcpSocket> watched(toProxy);
    const QMetaObject::Connection watch = connect(toProxy, &QTcpSocket::readyRead, this, [this, watched] {
        if (mTunnelMade || mState != State::Running || !watched || mProxyAnswerTooLarge)
            return;
        const qint64 received = bytesReceivedOn(watched->socketDescriptor());
        if (received <= kMaxTunnelAnswerBytes)
            return;
        mProxyAnswerTooLarge = true;
        QLOG_WARN() << "StreamingHttpPost: the proxy's answer to the tunnel to" << mUrl.host() << "passes"
                    << kMaxTunnelAnswerBytes << "bytes; the request is ended.";
        // Not from inside the signal of a socket that the end deletes.
        const int attempt = mAttempt;
        QMetaObject::invokeMethod(
            this,
            [this, attempt] {
                if (attempt == mAttempt)
                    fail(QNetworkReply::UnknownProxyError);
            },
            Qt::QueuedConnection);
    });
    // Once the tunnel is made, what comes is the site's.
    connect(mTlsSocket, &QTcpSocket::connected, this, [this, watch] {
        mTunnelMade = true;
        disconnect(watch);
    });
}

qint64 StreamingHttpPost::bytesReceivedOn(qintptr descriptor)
{
    tcp_info info{};
    socklen_t size = sizeof info;
    if (descriptor < 0
        || ::getsockopt(static_cast<int>(descriptor), IPPROTO_TCP, TCP_INFO, &info, &size) != 0
        || size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
        return -1;
    return static_cast<qint64>(info.tcpi_bytes_received);
}

void StreamingHttpPost::sendBody()
{
    const qint64 pieceBytes = mTlsSocket ? kTlsPieceBytes : kPieceBytes;
    const qint64 queuedBytes = mTlsSocket ? kTlsQueuedBytes : kQueuedBytes;
    if (mPiece.size() != pieceBytes)
        mPiece.resize(static_cast<int>(pieceBytes));
    // What waits in the process counts whole: over TLS the plain bytes not
    // yet encrypted, the encrypted ones not yet handed to the system, and
    // what the connection to a proxy beneath the socket holds.
    while (mState == State::Running && mBodyQueued < mBodySize && bytesHeldInProcess() < queuedBytes) {
        const qint64 read = mBody->read(mPiece.data(), qMin(pieceBytes, mBodySize - mBodyQueued));
        if (read <= 0) {
            // The body ended early or failed to read: never send less than
            // announced.
            QLOG_WARN() << "StreamingHttpPost: the body could not be read after" << mBodyQueued << "of" << mBodySize
                        << "bytes; the request is ended.";
            mBodyUnreadable = true;
            fail(QNetworkReply::UnknownNetworkError);
            return;
        }
        mBodyQueued += read;
        mSocket->write(mPiece.constData(), read);
    }
}

void StreamingHttpPost::onBytesWritten()
{
    // Over TLS the handshake writes too: the body follows the head only,
    // and the proxy's first answer where it is awaited.
    if (mState != State::Running || mHeadBytes == 0 || mAwaitingProxy)
        return;
    sendBody();
    if (mGauge && mState == State::Running)
        mGauge->setLeft(bodyBytesLeft());
    reportProgress(true);
}

qint64 StreamingHttpPost::bytesHeldInProcess() const
{
    if (!mSocket)
        return 0;
    qint64 held = mSocket->bytesToWrite();
    if (mTlsSocket)
        held += mTlsSocket->encryptedBytesToWrite();
    if (mProxyLink)
        held += mProxyLink->bytesToWrite();
    return held;
}

void StreamingHttpPost::findProxyLink()
{
    if (mProxyLink || !mSocket)
        return;
    // Qt's proxy support makes a socket engine of the socket (or of the
    // plain socket beneath TLS), which speaks to the proxy through a socket
    // of its own: that one is the engine's child. The plain socket beneath
    // TLS is the TLS socket's own child, counted by encryptedBytesToWrite().
    for (QTcpSocket* socket : mSocket->findChildren<QTcpSocket*>()) {
        if (socket->parent() && socket->parent()->inherits("QAbstractSocketEngine")) {
            mProxyLink = socket;
            break;
        }
    }
    if (!mProxyLink)
        return;
    // The body goes on as this connection drains: what is written to the
    // socket above it is taken at once, so the socket's own signal of bytes
    // written says nothing of what reached the system. Queued: the slot may
    // end the request (a body that fails to read, a caller that aborts from
    // its progress slot), which deletes this connection, and Qt goes on
    // using it after its signal returns.
    connect(mProxyLink.data(), &QTcpSocket::bytesWritten, this, &StreamingHttpPost::onBytesWritten,
            Qt::QueuedConnection);
}

qint64 StreamingHttpPost::bodyBytesLeft() const
{
    if (mState != State::Running || !mSocket)
        return 0;
    // What waits in the process has not left it: over TLS the plain bytes
    // not yet encrypted and the encrypted ones not yet handed over (an
    // encrypted byte counts as one body byte, so the count is never ahead),
    // and what the connection to a proxy beneath the socket holds.
    return qBound<qint64>(0, mBodyQueued - bytesHeldInProcess(), mBodySize);
}

qint64 StreamingHttpPost::unacknowledgedBytes() const
{
    int bytes = 0;
    if (mOwnDescriptor < 0 || ::ioctl(mOwnDescriptor, SIOCOUTQ, &bytes) != 0)
        return -1;
    return qMax(0, bytes);
}

qint64 StreamingHttpPost::bodyBytesDelivered() const
{
    if (mState != State::Running || !mSocket)
        return qMax<qint64>(0, mReportedSent);
    qint64 pending = bytesHeldInProcess();
    // Without a descriptor of its own (a SOCKS proxy's connection) what has
    // left the program is all that can be counted.
    if (mOwnDescriptor < 0)
        return qBound<qint64>(0, mBodyQueued - pending, mBodySize);
    // A connection already closed tells nothing more: what was last seen
    // stands.
    const qint64 unacknowledged = unacknowledgedBytes();
    if (unacknowledged < 0)
        return qMax<qint64>(0, mReportedSent);
    // The bytes not yet acknowledged are the last ones handed over: body
    // bytes unless fewer than they remain. An encrypted byte stands for at
    // most one byte of the request.
    pending += unacknowledged;
    return qBound<qint64>(0, mBodyQueued - pending, mBodySize);
}

void StreamingHttpPost::reportProgress(bool written)
{
    if (mState != State::Running || mHeadBytes == 0)
        return;
    const qint64 delivered = bodyBytesDelivered();
    if (delivered == mBodySize)
        mProgressPoll->stop(); // nothing more to follow
    // Over TLS the bytes pending include the records' overhead, so the
    // count may dip for a moment after a write: the progress never goes
    // back.
    if (delivered <= mReportedSent)
        return;
    // A write reports the first bytes taken, and the last, at once; what
    // comes between waits for the poll.
    if (written && mReportedSent > 0 && delivered != mBodySize)
        return;
    mReportedSent = delivered;
    if (mGauge && mOwnDescriptor >= 0)
        mGauge->setAcknowledged(delivered);
    emit uploadProgress(delivered, mBodySize);
}

void StreamingHttpPost::onReadyRead()
{
    readAnswer();
}

void StreamingHttpPost::readAnswer()
{
    // In pieces, each parsed once as it arrives: the unparsed rest stays
    // small and the body never passes the bound.
    while (mState == State::Running && mSocket->bytesAvailable() > 0) {
        const QByteArray piece = mSocket->read(kAnswerPieceBytes);
        if (piece.isEmpty())
            break;
        mReceived += piece.size();
        mAnswer += piece;
        emit downloadProgress(mReceived, -1);
        if (mState != State::Running)
            return;
        const Parse parse = parseAnswer(false);
        if (parse == Parse::Complete) {
            if (!retryWithBasic())
                finish();
            return;
        }
        if (parse == Parse::TooLarge) {
            failTooLarge();
            return;
        }
        if (parse == Parse::NotHttp) {
            failNotHttp();
            return;
        }
    }
}

StreamingHttpPost::Parse StreamingHttpPost::parseAnswer(bool connectionClosed)
{
    for (;;) {
        if (!mHeadDone) {
            // Every head counts, the interim ones too: however many of them
            // come, the answer's head stays within its bound.
            const VHttpHeadReader::State_t head = mHeadReader.read(mAnswer);
            if (head == VHttpHeadReader::Incomplete)
                return Parse::Incomplete;
            if (head == VHttpHeadReader::TooLarge)
                return Parse::TooLarge;
            if (head == VHttpHeadReader::NotHttp)
                return Parse::NotHttp;
            const int end = mHeadReader.length();
            mAnswerHeadBytes += end;
            mStatus = mHeadReader.statusCode();
            // The head's lines, whatever their ends (CRLF or LF): the status
            // line first.
            const QByteArray answerHead = mAnswer.left(end);
            const QList<QByteArray> lines = answerHead.trimmed().split('\n');
            mAnswer.remove(0, end);
            mHeadReader = VHttpHeadReader(kMaxHeadBytes - static_cast<int>(mAnswerHeadBytes));
            mContentLength = -1;
            mChunked = false;
            for (int i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines.at(i).trimmed();
                const int colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                bool ok = false;
                if (name == "content-length") {
                    const qint64 length = value.toLongLong(&ok);
                    if (ok && length >= 0)
                        mContentLength = length;
                } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                    mChunked = true;
                }
            }
            if (mStatus == 407 && mProxyRequest) {
                const QList<QByteArray> schemes = VNetworkUtils::proxyChallengeSchemes(answerHead);
                VNetworkUtils::noteProxyChallenge(mProxy, schemes);
                QLOG_WARN() << "StreamingHttpPost: the proxy refused the request; it asks for"
                            << (schemes.isEmpty() ? QByteArray("no scheme") : schemes.join(", "));
            }
            // The proxy passed on a request without credentials.
            if (mStatus != 407 && mProxyRequest && !mProxyCredentialsSent)
                VNetworkUtils::noteProxyCarriedUnasked(mProxy);
            if (mStatus >= 100 && mStatus < 200) {
                // The proxy passed the head on: the body follows.
                if (mAwaitingProxy)
                    QMetaObject::invokeMethod(this, [this] { proceedAfterProxy(); }, Qt::QueuedConnection);
                continue; // an interim answer: the real one follows
            }
            mHeadDone = true;
            mChunkState = ChunkState::SizeLine;
            // No body follows these, whatever the head announces: the answer
            // ends here, also on a connection that stays open.
            if (mMethod == "HEAD" || mStatus == 204 || mStatus == 304)
                return Parse::Complete;
            // A body announced beyond the bound is refused before it comes.
            if (!mChunked && mContentLength > mMaxAnswerBytes)
                return Parse::TooLarge;
        }
        if (mChunked)
            return parseChunks(connectionClosed);
        if (mContentLength >= 0) {
            const qint64 take = qMin<qint64>(mContentLength - mAnswerBody.size(), mAnswer.size());
            mAnswerBody.append(mAnswer.constData(), static_cast<int>(take));
            mAnswer.clear(); // bytes past the body are not part of the answer
            if (mAnswerBody.size() >= mContentLength)
                return Parse::Complete;
            return connectionClosed ? Parse::Complete : Parse::Incomplete;
        }
        // Delimited by the end of the connection.
        if (!appendBody(mAnswer.constData(), mAnswer.size()))
            return Parse::TooLarge;
        mAnswer.clear();
        return connectionClosed ? Parse::Complete : Parse::Incomplete;
    }
}

StreamingHttpPost::Parse StreamingHttpPost::parseChunks(bool connectionClosed)
{
    int pos = 0;
    Parse result = Parse::Incomplete;
    while (result == Parse::Incomplete) {
        if (mChunkState == ChunkState::SizeLine) {
            const int lineEnd = mAnswer.indexOf("\r\n", pos);
            if (lineEnd < 0) {
                if (mAnswer.size() - pos > kMaxChunkLineBytes)
                    result = Parse::TooLarge;
                break;
            }
            const QByteArray digits = mAnswer.mid(pos, lineEnd - pos).split(';').first().trimmed();
            pos = lineEnd + 2;
            // Hex digits, added up with a stop before any overflow.
            qint64 size = digits.isEmpty() ? -1 : 0;
            for (const char c : digits) {
                const int digit = c >= '0' && c <= '9' ? c - '0'
                                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                         : -1;
                if (digit < 0) {
                    size = -1;
                    break;
                }
                size = size * 16 + digit;
                if (size > mMaxAnswerBytes)
                    break;
            }
            if (size < 0 || size == 0) {
                // The last chunk, or a size line that is none: the answer
                // ends here with what has come.
                result = Parse::Complete;
            } else if (size > mMaxAnswerBytes - mAnswerBody.size()) {
                result = Parse::TooLarge;
            } else {
                mChunkLeft = size;
                mChunkState = ChunkState::Data;
            }
        } else if (mChunkState == ChunkState::Data) {
            const qint64 take = qMin<qint64>(mChunkLeft, mAnswer.size() - pos);
            if (take <= 0)
                break;
            mAnswerBody.append(mAnswer.constData() + pos, static_cast<int>(take));
            pos += static_cast<int>(take);
            mChunkLeft -= take;
            if (mChunkLeft == 0)
                mChunkState = ChunkState::DataEnd;
        } else { // the line end after a chunk's data
            if (mAnswer.size() - pos < 2)
                break;
            pos += 2;
            mChunkState = ChunkState::SizeLine;
        }
    }
    mAnswer.remove(0, pos);
    if (result == Parse::Incomplete && connectionClosed)
        return Parse::Cut;
    return result;
}

bool StreamingHttpPost::appendBody(const char* data, qint64 size)
{
    if (size > mMaxAnswerBytes - mAnswerBody.size())
        return false;
    mAnswerBody.append(data, static_cast<int>(size));
    return true;
}

void StreamingHttpPost::failTooLarge()
{
    if (mProxyRequest && !mHeadDone) {
        // The head of a proxy request's answer is the proxy's, whatever it
        // passes on of the site's.
        mProxyAnswerTooLarge = true;
        QLOG_WARN() << "StreamingHttpPost: the proxy's answer head for" << mUrl.host() << "passes" << kMaxHeadBytes
                    << "bytes; the request is ended.";
        fail(QNetworkReply::UnknownProxyError);
        return;
    }
    mAnswerTooLarge = true;
    QLOG_WARN() << "StreamingHttpPost: the answer of" << mUrl.host() << "passes" << mMaxAnswerBytes
                << "bytes; the request is ended.";
    fail(QNetworkReply::UnknownContentError);
}

void StreamingHttpPost::failNotHttp()
{
    QLOG_WARN() << "StreamingHttpPost: the answer of" << (mProxyRequest ? "the proxy for" : "") << mUrl.host()
                << "is no HTTP answer; the request is ended.";
    fail(QNetworkReply::ProtocolFailure);
}

void StreamingHttpPost::onDisconnected()
{
    // What the server took before it closed, while the connection can
    // still tell: a server that closes right after the whole body has it.
    reportProgress(false);
    if (mState != State::Running)
        return;
    const int attempt = mAttempt;
    readAnswer();
    // Ended, or asked again on a new connection.
    if (mState != State::Running || attempt != mAttempt)
        return;
    const Parse parse = parseAnswer(true);
    if (parse == Parse::TooLarge) {
        failTooLarge();
    } else if (parse == Parse::NotHttp) {
        failNotHttp();
    } else if (parse == Parse::Complete && mHeadDone
               && (mChunked || mContentLength < 0 || mAnswerBody.size() >= mContentLength)) {
        // A whole answer, or one that ends with the connection.
        if (!retryWithBasic())
            finish();
    } else {
        fail(QNetworkReply::RemoteHostClosedError); // no answer, or a cut one
    }
}

void StreamingHttpPost::onSocketError()
{
    reportProgress(false);
    if (mState != State::Running)
        return;
    const QAbstractSocket::SocketError socketError = mSocket->error();
    if (mTunnel && mHeadBytes == 0 && !mProxy.user().isEmpty()
        && socketError == QAbstractSocket::ProxyConnectionClosedError) {
        // The proxy closed the connection of the tunnel before making it
        // (once made, a close is the site's), its credentials at hand:
        // asked what it takes when its scheme is not known, otherwise
        // (Basic went in the first request) its refusal.
        if (!checkTunnelProxy())
            fail(QNetworkReply::ProxyAuthenticationRequiredError);
        return;
    }
    switch (socketError) {
    case QAbstractSocket::RemoteHostClosedError:
        // Many servers close right after their answer.
        onDisconnected();
        return;
    // Through a proxy this side speaks to, these are the proxy's.
    case QAbstractSocket::ConnectionRefusedError:
        fail(mViaProxy ? QNetworkReply::ProxyConnectionRefusedError : QNetworkReply::ConnectionRefusedError);
        return;
    case QAbstractSocket::HostNotFoundError:
        // Through the socket's tunnel: the proxy's answer to it (the proxy
        // itself not found is ProxyNotFoundError there).
        fail(mTunnel ? QNetworkReply::ProxyConnectionRefusedError
                     : mViaProxy ? QNetworkReply::ProxyNotFoundError : QNetworkReply::HostNotFoundError);
        return;
    // The proxy refused the tunnel (403, 405) or answered it with nothing
    // the socket understood.
    case QAbstractSocket::SocketAccessError:
        fail(mTunnel ? QNetworkReply::ProxyConnectionRefusedError : QNetworkReply::UnknownNetworkError);
        return;
    case QAbstractSocket::ProxyProtocolError: fail(QNetworkReply::UnknownProxyError); return;
    case QAbstractSocket::SocketTimeoutError: fail(QNetworkReply::TimeoutError); return;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: fail(QNetworkReply::SslHandshakeFailedError); return;
    case QAbstractSocket::ProxyConnectionRefusedError: fail(QNetworkReply::ProxyConnectionRefusedError); return;
    case QAbstractSocket::ProxyConnectionClosedError: fail(QNetworkReply::ProxyConnectionClosedError); return;
    case QAbstractSocket::ProxyNotFoundError: fail(QNetworkReply::ProxyNotFoundError); return;
    case QAbstractSocket::ProxyConnectionTimeoutError: fail(QNetworkReply::ProxyTimeoutError); return;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        fail(QNetworkReply::ProxyAuthenticationRequiredError);
        return;
    default: fail(QNetworkReply::UnknownNetworkError); return;
    }
}

void StreamingHttpPost::abort()
{
    if (mState == State::Running)
        fail(QNetworkReply::OperationCanceledError);
}

void StreamingHttpPost::fail(QNetworkReply::NetworkError code)
{
    if (mState != State::Running)
        return;
    mError = code;
    mAnswerBody.clear();
    if (mGauge)
        mGauge->end(TransferGauge::Ended);
    mState = State::Finished;
    mProgressPoll->stop();
    resetConnection();
    emit errorOccurred(code);
    emit finished();
}

void StreamingHttpPost::finish()
{
    // What the server acknowledged by the time it answered: the whole body,
    // unless it answered before taking it.
    reportProgress(false);
    if (mState != State::Running)
        return;
    if (mGauge)
        mGauge->end(TransferGauge::Ended);
    mState = State::Finished;
    mProgressPoll->stop();
    resetConnection();
    const QNetworkReply::NetworkError code = statusError(mStatus);
    if (code != QNetworkReply::NoError) {
        mError = code;
        emit errorOccurred(code);
    }
    emit finished();
}

QByteArray StreamingHttpPost::readAll()
{
    QByteArray out;
    out.swap(mAnswerBody);
    return out;
}
