#include "VNetworkAccessManager.h"

#include "VAnswerLimit.h"
#include "VNetworkUtils.h"

#include <QsLog.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace
{
// The managers alive, of every thread.
QMutex sManagersMutex;
QSet<VNetworkAccessManager*>& managers()
{
    static QSet<VNetworkAccessManager*> all;
    return all;
}

// The application's proxies, as a connection of this process uses them
// (VNetworkUtils::proxyForConnection): a proxy that asked this run for
// Basic alone gets its credentials in the first request of a connection.
class ConnectionProxyFactory : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override
    {
        QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(query);
        for (QNetworkProxy& proxy : proxies)
            proxy = VNetworkUtils::proxyForConnection(proxy);
        return proxies;
    }
};

// Counts the changes of the application's proxy.
QAtomicInt sProxyGeneration;

const char* const kEndedByProxyChangeProperty = "mwEndedByProxyChange";

bool isProxyRefusal(QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::ProxyAuthenticationRequiredError
           || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 407;
}

// A reply whose caller ended it (abort(), close()) before the network did:
// its request may still run on the manager's network thread until that
// thread hears of the end, and that thread may meanwhile wait for the
// reply's own thread to answer it (the proxy's credentials, a certificate).
bool endedByCaller(const QNetworkReply* reply)
{
    return reply->error() == QNetworkReply::OperationCanceledError;
}

// Requests that go over the connections a manager keeps: those that
// forgetting them would leave without an end.
bool usesKeptConnections(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp");
}
} // namespace

VNetworkAccessManager::VNetworkAccessManager(QObject* parent)
    : QNetworkAccessManager(parent), mProxyGeneration(sProxyGeneration.loadAcquire())
{
    QMutexLocker lock(&sManagersMutex);
    managers().insert(this);
}

VNetworkAccessManager::~VNetworkAccessManager()
{
    {
        QMutexLocker lock(&sManagersMutex);
        managers().remove(this);
    }
    // The base class deletes the replies it parents after the members here
    // are gone: none of them reaches this object any more.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(reply, nullptr, this, nullptr);
    for (const QPointer<QNetworkReply>& reply : qAsConst(mUnderWay)) {
        if (reply)
            disconnect(reply, nullptr, this, nullptr);
    }
}

void VNetworkAccessManager::proxyChanged()
{
    sProxyGeneration.ref();
    // The managers of this thread follow at once, outside the lock: ending
    // their requests runs the callers' handlers, which may make or delete
    // managers.
    QList<QPointer<VNetworkAccessManager>> here;
    {
        QMutexLocker lock(&sManagersMutex);
        for (VNetworkAccessManager* manager : qAsConst(managers())) {
            if (manager->thread() == QThread::currentThread()) {
                here << manager;
                continue;
            }
            // Posted to a manager of another thread while it is alive: its
            // destruction waits for the lock and drops what was posted.
            QMetaObject::invokeMethod(
                manager, [manager]() { manager->followProxyChange(); }, Qt::QueuedConnection);
        }
    }
    for (const QPointer<VNetworkAccessManager>& manager : qAsConst(here)) {
        if (manager)
            manager->followProxyChange();
    }
}

bool VNetworkAccessManager::endedByProxyChange(const QObject* reply)
{
    return reply && reply->property(kEndedByProxyChangeProperty).toBool();
}

void VNetworkAccessManager::followProxyChange()
{
    const int generation = sProxyGeneration.loadAcquire();
    if (mProxyGeneration == generation)
        return;
    mProxyGeneration = generation;
    mRefusalPending = false;
    mStaleConnectionPending = false;
    pruneUnderWay();
    const QList<QPointer<QNetworkReply>> underWay = mUnderWay;
    // What the network thread reported or asked for these requests is
    // heard first: an end already on its way is not met by an abort of
    // this side (the network layer would report a second error), and no
    // question of that thread waits for this one while it is stopped.
    // Their handlers may delete this manager.
    const QPointer<VNetworkAccessManager> self(this);
    deliverPosted(underWay);
    if (!self)
        return;
    // Forgotten first: a request that a caller makes anew while the ones
    // under way end goes over a new connection, through the new proxy.
    clearAccessCache();
    // The forgotten connections carried these requests, which would wait
    // for ever: they end now (each handler may end or delete others).
    for (const QPointer<QNetworkReply>& reply : qAsConst(underWay)) {
        // One whose error came already ends on its own, as the network
        // told it.
        if (!reply || reply->isFinished() || reply->error() != QNetworkReply::NoError)
            continue;
        QLOG_INFO() << "VNetworkAccessManager: the network proxy changed; a request to" << reply->url().host()
                    << "under way ends.";
        reply->setProperty(kEndedByProxyChangeProperty, true);
        VNetworkUtils::abortReply(reply);
    }
}

void VNetworkAccessManager::deliverPosted(const QList<QPointer<QNetworkReply>>& replies)
{
    for (const QPointer<QNetworkReply>& reply : replies) {
        if (reply)
            QCoreApplication::sendPostedEvents(reply, QEvent::MetaCall);
    }
}

void VNetworkAccessManager::forgetRefusalIfIdle()
{
    if (!mRefusalPending && !mStaleConnectionPending)
        return;
    pruneUnderWay();
    if (!mUnderWay.isEmpty())
        return;
    const bool refusal = mRefusalPending;
    mRefusalPending = false;
    mStaleConnectionPending = false;
    // No request of this manager is under way, nor one its caller ended
    // whose reply is still there: the network thread carries nothing and
    // waits for nothing of this thread, so stopping it ends at once.
    if (refusal) {
        clearAccessCache();
    } else {
        QLOG_DEBUG() << "VNetworkAccessManager: a request ended unanswered by its caller; the connections are"
                     << "forgotten.";
        clearConnectionCache();
    }
}

void VNetworkAccessManager::pruneUnderWay()
{
    // A request counts until the network ended it, or, when its caller
    // ended it first, until its reply is gone: forgetting the connections
    // stops the network thread and waits for it, which must never happen
    // while that thread may still carry the request, or wait for this
    // thread to answer it.
    mUnderWay.erase(std::remove_if(mUnderWay.begin(), mUnderWay.end(),
                                   [](const QPointer<QNetworkReply>& reply) {
                                       return !reply || (reply->isFinished() && !endedByCaller(reply));
                                   }),
                    mUnderWay.end());
}

void VNetworkAccessManager::onReplyEnded(QNetworkReply* reply)
{
    if (!endedByCaller(reply))
        mUnderWay.removeAll(reply);
    // A proxy's refusal is not remembered past the request that met it; the
    // other requests under way keep their connections until they end.
    if (isProxyRefusal(reply))
        mRefusalPending = true;
    // Ended here before any answer: what its connection is left in is not
    // known, and the next request to its host would go over it.
    if (endedByCaller(reply) && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()
        && usesKeptConnections(reply->url()))
        mStaleConnectionPending = true;
    // Once the signal has returned (the network layer is still busy with
    // the reply while it reports its end).
    if (mRefusalPending || mStaleConnectionPending)
        QMetaObject::invokeMethod(this, [this]() { forgetRefusalIfIdle(); }, Qt::QueuedConnection);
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
    // An end already on its way is heard, not met by an abort.
    deliverPosted(pending);
    int aborted = 0;
    for (const QPointer<QNetworkReply>& reply : qAsConst(pending)) {
        if (reply && VNetworkUtils::abortReply(reply))
            ++aborted;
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
    // No request goes over what an earlier proxy left.
    followProxyChange();
    forgetRefusalIfIdle();
    // Once the user's proxy asked for Basic this run, its credentials go in
    // the first request of each connection; until then the application's
    // proxies serve as they are.
    if (!mConnectionProxies && !QNetworkProxyFactory::usesSystemConfiguration()
        && VNetworkUtils::proxyAsksForBasic(QNetworkProxy::applicationProxy())) {
        setProxyFactory(new ConnectionProxyFactory);
        mConnectionProxies = true;
    }
    QNetworkRequest asked(request);
    askForIdentity(asked);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, asked, outgoingData);
    VAnswerLimit::refuseEncoded(reply);
    pruneUnderWay();
    if (!reply->isFinished() && usesKeptConnections(asked.url()))
        mUnderWay << reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { onReplyEnded(reply); });
    // A reply its caller ended counts until it is gone: then a refusal met
    // meanwhile may be forgotten.
    connect(reply, &QObject::destroyed, this, [this]() {
        if (mRefusalPending || mStaleConnectionPending)
            QMetaObject::invokeMethod(this, [this]() { forgetRefusalIfIdle(); }, Qt::QueuedConnection);
    });
    return reply;
}
