#include "VAnswerLimit.h"

#include "VAppSettings.h"
#include "VNetworkUtils.h"

#include <QsLog.h>

#include <QIODevice>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <limits>

const char* const VAnswerLimit::kMaxAnswerBytesKey = "MaxAnswerBytes";
const qint64 VAnswerLimit::kDefaultMaxAnswerBytes = 4 * 1024 * 1024;
const qint64 VAnswerLimit::kReadBufferBytes = 64 * 1024;

namespace
{
const char* const kTooLargeProperty = "mwAnswerTooLarge";
const char* const kEndedAtStatusProperty = "mwAnswerEndedAtStatus";
const char* const kBufferName = "mwAnswerBuffer";

// The body of a watched reply as it was drained: a child of the reply, so it
// goes with it.
class AnswerBuffer : public QObject
{
public:
    AnswerBuffer(QNetworkReply* reply, qint64 maxBytes) : QObject(reply), mMaxBytes(maxBytes)
    {
        setObjectName(QString::fromLatin1(kBufferName));
    }

    QByteArray data;
    qint64 received = 0;
    const qint64 mMaxBytes;
};

AnswerBuffer* bufferOf(QIODevice* device)
{
    return device ? dynamic_cast<AnswerBuffer*>(device->findChild<QObject*>(QString::fromLatin1(kBufferName),
                                                                           Qt::FindDirectChildrenOnly))
                  : nullptr;
}

void refuse(QNetworkReply* reply, qint64 bytes, qint64 maxBytes)
{
    if (reply->property(kTooLargeProperty).toBool())
        return;
    reply->setProperty(kTooLargeProperty, true);
    QLOG_WARN() << "VAnswerLimit: the answer of" << reply->url().host() << "is larger than" << maxBytes
                << "bytes (" << bytes << "); the request is ended.";
    // Inside the reply's own signals: an error it reported already ends it
    // on its own.
    if (reply->error() == QNetworkReply::NoError)
        reply->abort();
}

// Reads what arrived in pieces and drops it.
void dropAvailable(QIODevice* device)
{
    while (device->isOpen() && !device->read(VAnswerLimit::kReadBufferBytes).isEmpty()) {
    }
}

// Moves what the reply holds into its buffer; past the bound the buffer is
// emptied and the reply ended.
void drain(QNetworkReply* reply, AnswerBuffer* buffer)
{
    while (reply->isOpen()) {
        if (VAnswerLimit::isTooLarge(reply)) {
            dropAvailable(reply);
            return;
        }
        const qint64 room = buffer->mMaxBytes + 1 - buffer->data.size();
        const QByteArray piece = reply->read(qMin(VAnswerLimit::kReadBufferBytes, room));
        if (piece.isEmpty())
            return;
        buffer->received += piece.size();
        buffer->data.append(piece);
        if (buffer->data.size() > buffer->mMaxBytes) {
            buffer->data = QByteArray();
            refuse(reply, buffer->received, buffer->mMaxBytes);
        }
    }
}
} // namespace

qint64 VAnswerLimit::maxAnswerBytes()
{
    return VAppSettings::positiveIntValue(QString::fromLatin1(kMaxAnswerBytesKey), int(kDefaultMaxAnswerBytes),
                                          std::numeric_limits<int>::max() - 1);
}

void VAnswerLimit::boundReadBuffer(QNetworkReply* reply)
{
    if (!reply)
        return;
    // The network thread takes the bound from the running request and at
    // once asks the request's connection for more of the body.
    QPointer<QNetworkReply> guarded(reply);
    const auto handOver = [guarded]() {
        if (guarded && !guarded->isFinished())
            guarded->setReadBufferSize(kReadBufferBytes);
    };
    if (reply->url().scheme().toLower() == QLatin1String("https")) {
        // Over https the connection cannot take that call before the
        // answer's head came: the network thread hands it the request before
        // its encryption is set up (and before it asks this thread about the
        // proxy's credentials or the server's certificate), where the call
        // crashes the network thread. The head proves the connection carries
        // the answer, and the body comes after it. Through a proxy's tunnel
        // even the call at the head can leave the request waiting for good
        // (the tunnel holds read data the connection is no longer told of):
        // there the network layer gets no bound, and the reader counts the
        // body as it comes (watch() ends an answer past its bound).
        // The network layer takes the first proxy that can carry a tunnel,
        // or none.
        bool tunnelled = false;
        for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(reply->url()))) {
            if (proxy.type() == QNetworkProxy::NoProxy)
                break;
            if (proxy.capabilities() & QNetworkProxy::TunnelingCapability) {
                tunnelled = true;
                break;
            }
        }
        if (!tunnelled)
            QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, handOver);
        return;
    }
    // A plain connection takes the call at any time, so the network thread
    // reads no more than the bound ahead of a reader whose thread is busy:
    // a request without a body runs on the network thread already, and one
    // with a body starts at this thread's next turn (a bound set before that
    // start reaches nobody), before the queued call below.
    reply->setReadBufferSize(kReadBufferBytes);
    QMetaObject::invokeMethod(reply, handOver, Qt::QueuedConnection);
}

void VAnswerLimit::watch(QNetworkReply* reply, qint64 maxBytes)
{
    if (!reply || bufferOf(reply))
        return;
    maxBytes = qBound<qint64>(0, maxBytes, std::numeric_limits<int>::max() - 1);
    // The network layer stops reading the body while its bounded buffer is
    // full; every arrival is moved into the watch's own buffer at once, so
    // the transfer goes on and no more than the bound is ever held.
    boundReadBuffer(reply);
    auto* buffer = new AnswerBuffer(reply, maxBytes);
    QPointer<QNetworkReply> guarded(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded, maxBytes]() {
        if (!guarded)
            return;
        bool ok = false;
        const qint64 announced = guarded->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > maxBytes)
            refuse(guarded, announced, maxBytes);
    });
    QObject::connect(reply, &QNetworkReply::readyRead, buffer, [guarded, buffer]() {
        if (guarded)
            drain(guarded, buffer);
    });
}

bool VAnswerLimit::isTooLarge(const QObject* reply)
{
    return reply && reply->property(kTooLargeProperty).toBool();
}

bool VAnswerLimit::isIdentityEncoding(const QByteArray& contentEncoding)
{
    const QByteArray coding = contentEncoding.trimmed();
    return coding.isEmpty() || coding.compare("identity", Qt::CaseInsensitive) == 0;
}

void VAnswerLimit::refuseEncoded(QNetworkReply* reply)
{
    if (!reply)
        return;
    QPointer<QNetworkReply> guarded(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded]() {
        if (!guarded || guarded->isFinished() || isTooLarge(guarded))
            return;
        const QByteArray coding = guarded->rawHeader("Content-Encoding");
        if (isIdentityEncoding(coding))
            return;
        guarded->setProperty(kTooLargeProperty, true);
        QLOG_WARN() << "VAnswerLimit: the answer of" << guarded->url().host() << "is encoded ("
                    << coding.left(40).constData() << "), its size unknown; the request is ended.";
        if (guarded->error() == QNetworkReply::NoError)
            guarded->abort();
    });
}

void VAnswerLimit::endAtStatus(QNetworkReply* reply)
{
    if (!reply)
        return;
    boundReadBuffer(reply);
    QPointer<QNetworkReply> guarded(reply);
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [guarded]() {
        if (guarded)
            dropAvailable(guarded);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded]() {
        if (!guarded || !guarded->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        // Once the signal has returned: the network layer is still busy
        // with this reply while it reports the head.
        QTimer::singleShot(0, guarded, [guarded]() {
            // An error that came meanwhile ends the reply on its own.
            if (!guarded || guarded->isFinished() || guarded->error() != QNetworkReply::NoError)
                return;
            guarded->setProperty(kEndedAtStatusProperty, true);
            VNetworkUtils::abortReply(guarded);
        });
    });
}

bool VAnswerLimit::endedAtStatus(const QObject* reply)
{
    return reply && reply->property(kEndedAtStatusProperty).toBool();
}

bool VAnswerLimit::read(QIODevice* device, QByteArray& out, qint64 maxBytes)
{
    out.clear();
    if (!device)
        return false;
    if (AnswerBuffer* buffer = bufferOf(device)) {
        auto* reply = static_cast<QNetworkReply*>(device);
        drain(reply, buffer);
        QByteArray data;
        data.swap(buffer->data);
        if (isTooLarge(reply))
            return false;
        // A reply its owner closed (or aborted) holds no body any more, as
        // a device that is closed drops what it had buffered.
        if (!reply->isOpen())
            return true;
        if (data.size() > maxBytes) {
            QLOG_WARN() << "VAnswerLimit::read(): more than" << maxBytes << "bytes; nothing read.";
            return false;
        }
        out = data;
        return true;
    }
    if (device->bytesAvailable() > maxBytes) {
        QLOG_WARN() << "VAnswerLimit::read(): more than" << maxBytes << "bytes; nothing read.";
        return false;
    }
    // In pieces, so that a device that reports no size cannot make one large
    // allocation either.
    QByteArray data;
    for (;;) {
        const QByteArray piece = device->read(qMin<qint64>(64 * 1024, maxBytes + 1 - data.size()));
        if (piece.isEmpty())
            break;
        data.append(piece);
        if (data.size() > maxBytes) {
            QLOG_WARN() << "VAnswerLimit::read(): more than" << maxBytes << "bytes; nothing read.";
            return false;
        }
    }
    out = data;
    return true;
}
