#include "VAnswerLimit.h"

#include "VAppSettings.h"

#include <QsLog.h>

#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <limits>

const char* const VAnswerLimit::kMaxAnswerBytesKey = "MaxAnswerBytes";
const qint64 VAnswerLimit::kDefaultMaxAnswerBytes = 4 * 1024 * 1024;

namespace
{
const char* const kTooLargeProperty = "mwAnswerTooLarge";

void refuse(QNetworkReply* reply, qint64 bytes, qint64 maxBytes)
{
    if (reply->property(kTooLargeProperty).toBool())
        return;
    reply->setProperty(kTooLargeProperty, true);
    QLOG_WARN() << "VAnswerLimit: the answer of" << reply->url().host() << "is larger than" << maxBytes
                << "bytes (" << bytes << "); the request is ended.";
    reply->abort();
}
} // namespace

qint64 VAnswerLimit::maxAnswerBytes()
{
    return VAppSettings::positiveIntValue(QString::fromLatin1(kMaxAnswerBytesKey), int(kDefaultMaxAnswerBytes),
                                          std::numeric_limits<int>::max() - 1);
}

void VAnswerLimit::watch(QNetworkReply* reply, qint64 maxBytes)
{
    if (!reply)
        return;
    // No bounded read buffer: a full one stops the delivery short of the
    // bound while the transport goes on reading a body without announced
    // length (chunked) into memory of its own, and the reply then waits for
    // its time-out. Every arrival is checked instead; what is held passes
    // the bound by one arrival at most before the abort below.
    QPointer<QNetworkReply> guarded(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [guarded, maxBytes]() {
        if (!guarded)
            return;
        bool ok = false;
        const qint64 announced = guarded->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && announced > maxBytes)
            refuse(guarded, announced, maxBytes);
    });
    // Progress is reported at most every so often: the buffer itself is
    // checked at every arrival too.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [guarded, maxBytes]() {
        if (guarded && guarded->bytesAvailable() > maxBytes)
            refuse(guarded, guarded->bytesAvailable(), maxBytes);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [guarded, maxBytes](qint64 received, qint64 total) {
                         if (!guarded)
                             return;
                         if (received > maxBytes || total > maxBytes)
                             refuse(guarded, qMax(received, total), maxBytes);
                     });
}

bool VAnswerLimit::isTooLarge(const QObject* reply)
{
    return reply && reply->property(kTooLargeProperty).toBool();
}

bool VAnswerLimit::read(QIODevice* device, QByteArray& out, qint64 maxBytes)
{
    out.clear();
    if (!device)
        return false;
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
