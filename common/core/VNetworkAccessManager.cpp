#include "VNetworkAccessManager.h"

#include "VAnswerLimit.h"

#include <QMutex>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QThread>

namespace
{
// The managers alive, of every thread.
QMutex sManagersMutex;
QSet<VNetworkAccessManager*>& managers()
{
    static QSet<VNetworkAccessManager*> all;
    return all;
}

bool isProxyRefusal(QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::ProxyAuthenticationRequiredError
           || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 407;
}
} // namespace

VNetworkAccessManager::VNetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent)
{
    QMutexLocker lock(&sManagersMutex);
    managers().insert(this);
}

VNetworkAccessManager::~VNetworkAccessManager()
{
    QMutexLocker lock(&sManagersMutex);
    managers().remove(this);
}

void VNetworkAccessManager::proxyChanged()
{
    QMutexLocker lock(&sManagersMutex);
    for (VNetworkAccessManager* manager : qAsConst(managers())) {
        // Posted to a manager of another thread while it is alive: its
        // destruction waits for the lock and drops what was posted.
        QMetaObject::invokeMethod(
            manager, [manager]() { manager->clearAccessCache(); },
            manager->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::QueuedConnection);
    }
}

int VNetworkAccessManager::abortPendingReplies()
{
    QList<QPointer<QNetworkReply>> pending;
    {
        QMutexLocker lock(&sManagersMutex);
        for (VNetworkAccessManager* manager : qAsConst(managers())) {
            if (manager->thread() != QThread::currentThread())
                continue;
            for (QNetworkReply* reply : manager->findChildren<QNetworkReply*>())
                pending.append(reply);
        }
    }
    // Outside the lock: an abort runs the reply's finished() handlers, which
    // may make or delete managers and replies.
    int aborted = 0;
    for (const QPointer<QNetworkReply>& reply : qAsConst(pending)) {
        if (reply && !reply->isFinished()) {
            reply->abort();
            ++aborted;
        }
    }
    return aborted;
}

void VNetworkAccessManager::askForIdentity(QNetworkRequest& request)
{
    // The network layer inflates only what it asked for itself: with the
    // header set here it asks for nothing and hands the body over as it
    // arrives.
    request.setRawHeader("Accept-Encoding", "identity");
}

QNetworkReply* VNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request,
                                                    QIODevice* outgoingData)
{
    QNetworkRequest asked(request);
    askForIdentity(asked);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, asked, outgoingData);
    VAnswerLimit::refuseEncoded(reply);
    // A proxy's refusal is not remembered past the request that met it.
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        if (isProxyRefusal(reply))
            QMetaObject::invokeMethod(this, [this]() { clearAccessCache(); }, Qt::QueuedConnection);
    });
    return reply;
}
