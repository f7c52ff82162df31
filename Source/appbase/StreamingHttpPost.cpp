#include "StreamingHttpPost.h"

#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>

namespace
{
// Body bytes read at once, and the most queued on the socket: few large
// writes keep the cost per byte low.
const qint64 kPieceBytes = 1024 * 1024;
const qint64 kQueuedBytes = 4 * 1024 * 1024;
// Progress is reported at most this often while the body goes out.
const qint64 kProgressIntervalMs = 50;
} // namespace

StreamingHttpPost::StreamingHttpPost(QObject* parent) : QObject(parent) {}

StreamingHttpPost::~StreamingHttpPost()
{
    if (mSocket) {
        disconnect(mSocket, nullptr, this, nullptr);
        mSocket->abort();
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

void StreamingHttpPost::start(const QUrl& url, const HeaderList& headers, QIODevice* body)
{
    if (mState != State::Idle)
        return;
    mState = State::Running;
    mUrl = url;
    mHeaders = headers;
    mBody = body;
    mBodySize = body ? body->size() : 0;

    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!tls && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        // Reported once the caller has connected to the signals.
        QMetaObject::invokeMethod(this, [this] { fail(QNetworkReply::ProtocolUnknownError); }, Qt::QueuedConnection);
        return;
    }
    if (tls) {
        auto* socket = new QSslSocket(this);
        mSocket = socket;
        connect(socket, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), this,
                &StreamingHttpPost::sslErrors);
        connect(socket, &QSslSocket::encrypted, this, &StreamingHttpPost::onConnected);
        socket->connectToHostEncrypted(url.host(), static_cast<quint16>(url.port(443)));
    } else {
        mSocket = new QTcpSocket(this);
        connect(mSocket, &QTcpSocket::connected, this, &StreamingHttpPost::onConnected);
        mSocket->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    }
    connect(mSocket, &QTcpSocket::bytesWritten, this, &StreamingHttpPost::onBytesWritten);
    connect(mSocket, &QTcpSocket::readyRead, this, &StreamingHttpPost::onReadyRead);
    connect(mSocket, &QTcpSocket::errorOccurred, this, &StreamingHttpPost::onSocketError);
    connect(mSocket, &QTcpSocket::disconnected, this, &StreamingHttpPost::onDisconnected);
}

void StreamingHttpPost::onConnected()
{
    if (mState != State::Running)
        return;
    const bool tls = qobject_cast<QSslSocket*>(mSocket) != nullptr;
    const int defaultPort = tls ? 443 : 80;
    QByteArray host = QUrl::toAce(mUrl.host());
    if (mUrl.port(defaultPort) != defaultPort)
        host += ':' + QByteArray::number(mUrl.port());
    QByteArray target = mUrl.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (mUrl.hasQuery())
        target += '?' + mUrl.query(QUrl::FullyEncoded).toLatin1();

    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& header : qAsConst(mHeaders))
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    mHeadBytes = head.size();
    mSocket->write(head);
    sendBody();
}

void StreamingHttpPost::sendBody()
{
    if (mPiece.size() != kPieceBytes)
        mPiece.resize(kPieceBytes);
    while (mState == State::Running && mBodyQueued < mBodySize && mSocket->bytesToWrite() < kQueuedBytes) {
        const qint64 read = mBody->read(mPiece.data(), qMin(kPieceBytes, mBodySize - mBodyQueued));
        if (read <= 0) {
            // The body ended early or failed to read: never send less than
            // announced.
            fail(QNetworkReply::UnknownNetworkError);
            return;
        }
        mBodyQueued += read;
        mSocket->write(mPiece.constData(), read);
    }
}

void StreamingHttpPost::onBytesWritten(qint64 bytes)
{
    if (mState != State::Running)
        return;
    mWritten += bytes;
    const qint64 sent = qBound<qint64>(0, mWritten - mHeadBytes, mBodySize);
    if (sent != mReportedSent
        && (sent == mBodySize || !mProgressClock.isValid() || mProgressClock.elapsed() >= kProgressIntervalMs)) {
        mReportedSent = sent;
        mProgressClock.start();
        emit uploadProgress(sent, mBodySize);
    }
    sendBody();
}

void StreamingHttpPost::onReadyRead()
{
    if (mState != State::Running)
        return;
    mAnswer += mSocket->readAll();
    emit downloadProgress(mAnswer.size(), -1);
    if (mState == State::Running && answerComplete(false))
        finish();
}

bool StreamingHttpPost::answerComplete(bool connectionClosed)
{
    if (mAnswerHeadEnd < 0) {
        const int end = mAnswer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        mAnswerHeadEnd = end + 4;
        const QList<QByteArray> lines = mAnswer.left(end).split('\n');
        mStatus = lines.first().split(' ').value(1).toInt();
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                mContentLength = value.toLongLong();
            else if (name == "transfer-encoding" && value.toLower().contains("chunked"))
                mChunked = true;
        }
        if (mStatus >= 100 && mStatus < 200) {
            // An interim answer: the real one follows.
            mAnswer.remove(0, mAnswerHeadEnd);
            mAnswerHeadEnd = -1;
            mContentLength = -1;
            mChunked = false;
            return answerComplete(connectionClosed);
        }
    }
    const QByteArray rest = mAnswer.mid(mAnswerHeadEnd);
    if (mChunked) {
        QByteArray body;
        int pos = 0;
        for (;;) {
            const int lineEnd = rest.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return connectionClosed;
            bool ok = false;
            const int size = rest.mid(pos, lineEnd - pos).split(';').first().trimmed().toInt(&ok, 16);
            if (!ok || size < 0)
                return true;
            if (size == 0) {
                mAnswerBody = body;
                return true;
            }
            if (rest.size() < lineEnd + 2 + size + 2)
                return connectionClosed;
            body += rest.mid(lineEnd + 2, size);
            pos = lineEnd + 2 + size + 2;
        }
    }
    if (mContentLength >= 0) {
        if (rest.size() < mContentLength)
            return connectionClosed;
        mAnswerBody = rest.left(static_cast<int>(mContentLength));
        return true;
    }
    mAnswerBody = rest; // delimited by the end of the connection
    return connectionClosed;
}

void StreamingHttpPost::onDisconnected()
{
    if (mState != State::Running)
        return;
    mAnswer += mSocket->readAll();
    if (answerComplete(false)) {
        finish();
    } else if (mAnswerHeadEnd >= 0 && !mChunked && mContentLength < 0) {
        answerComplete(true); // an answer that ends with the connection
        finish();
    } else {
        fail(QNetworkReply::RemoteHostClosedError); // no answer, or a cut one
    }
}

void StreamingHttpPost::onSocketError()
{
    if (mState != State::Running)
        return;
    switch (mSocket->error()) {
    case QAbstractSocket::RemoteHostClosedError:
        // Many servers close right after their answer.
        onDisconnected();
        return;
    case QAbstractSocket::ConnectionRefusedError: fail(QNetworkReply::ConnectionRefusedError); return;
    case QAbstractSocket::HostNotFoundError: fail(QNetworkReply::HostNotFoundError); return;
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
    mState = State::Finished;
    if (mSocket) {
        disconnect(mSocket, nullptr, this, nullptr);
        mSocket->abort();
    }
    emit errorOccurred(code);
    emit finished();
}

void StreamingHttpPost::finish()
{
    mState = State::Finished;
    if (mSocket) {
        disconnect(mSocket, nullptr, this, nullptr);
        mSocket->abort();
    }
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
