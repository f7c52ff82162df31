#include "StreamingHttpPost.h"

#include <VAnswerLimit.h>

#include <QsLog.h>

#include <QIODevice>
#include <QSslSocket>
#include <QTcpSocket>

#include <sys/socket.h>

namespace
{
// Body bytes read at once, and the most queued on the socket: few large
// writes keep the cost per byte low.
const qint64 kPieceBytes = 1024 * 1024;
const qint64 kQueuedBytes = 4 * 1024 * 1024;
// Progress is reported at most this often while the body goes out.
const qint64 kProgressIntervalMs = 50;
// The answer is read from the socket in pieces of at most this size.
const qint64 kAnswerPieceBytes = 64 * 1024;
} // namespace

const int StreamingHttpPost::kSendBufferBytes;

StreamingHttpPost::StreamingHttpPost(QObject* parent) : QObject(parent) {}

StreamingHttpPost::~StreamingHttpPost()
{
    resetConnection();
}

void StreamingHttpPost::resetConnection()
{
    if (!mSocket)
        return;
    disconnect(mSocket, nullptr, this, nullptr);
    // Closed with a reset: what the system still holds of the body is
    // dropped, so a request that ends before its body has gone out never
    // reaches the server whole.
    const qintptr descriptor = mSocket->socketDescriptor();
    if (descriptor >= 0) {
        const linger reset{1, 0};
        ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    mSocket->abort();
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
    mMaxAnswerBytes = VAnswerLimit::maxAnswerBytes();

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
    // What the socket holds unread stays small; the answer is taken from it
    // piece by piece.
    mSocket->setReadBufferSize(4 * kAnswerPieceBytes);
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

    bool ownHost = false;
    for (const auto& header : qAsConst(mHeaders))
        ownHost = ownHost || header.first.compare("Host", Qt::CaseInsensitive) == 0;
    QByteArray head = mMethod + ' ' + target + " HTTP/1.1\r\n";
    if (!ownHost)
        head += "Host: " + host + "\r\n";
    for (const auto& header : qAsConst(mHeaders))
        head += header.first + ": " + header.second + "\r\n";
    head += "\r\n";
    mHeadBytes = head.size();
    // The bytes the system takes ahead of the server stay few: progress
    // follows what the server has received, and an abort leaves little
    // behind.
    mSocket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, kSendBufferBytes);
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
            finish();
            return;
        }
        if (parse == Parse::TooLarge) {
            failTooLarge();
            return;
        }
    }
}

StreamingHttpPost::Parse StreamingHttpPost::parseAnswer(bool connectionClosed)
{
    for (;;) {
        if (!mHeadDone) {
            const int end = mAnswer.indexOf("\r\n\r\n", qMax(0, mHeadScanned - 3));
            if (end < 0) {
                mHeadScanned = mAnswer.size();
                if (mAnswer.size() > kMaxHeadBytes)
                    return Parse::TooLarge;
                return Parse::Incomplete;
            }
            const QList<QByteArray> lines = mAnswer.left(end).split('\n');
            mAnswer.remove(0, end + 4);
            mHeadScanned = 0;
            mStatus = lines.first().split(' ').value(1).toInt();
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
            if (mStatus >= 100 && mStatus < 200)
                continue; // an interim answer: the real one follows
            mHeadDone = true;
            mChunkState = ChunkState::SizeLine;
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
    mAnswerTooLarge = true;
    QLOG_WARN() << "StreamingHttpPost: the answer of" << mUrl.host() << "passes" << mMaxAnswerBytes
                << "bytes; the request is ended.";
    fail(QNetworkReply::UnknownContentError);
}

void StreamingHttpPost::onDisconnected()
{
    if (mState != State::Running)
        return;
    readAnswer();
    if (mState != State::Running)
        return;
    const Parse parse = parseAnswer(true);
    if (parse == Parse::TooLarge) {
        failTooLarge();
    } else if (parse == Parse::Complete && mHeadDone
               && (mChunked || mContentLength < 0 || mAnswerBody.size() >= mContentLength)) {
        finish(); // a whole answer, or one that ends with the connection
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
    resetConnection();
    emit errorOccurred(code);
    emit finished();
}

void StreamingHttpPost::finish()
{
    mState = State::Finished;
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
