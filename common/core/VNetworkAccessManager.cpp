#include "VNetworkAccessManager.h"

#include "ProxyTunnelCheck.h"
#include "VAnswerLimit.h"
#include "VNetworkUtils.h"

#include <QsLog.h>

#include <QAtomicInt>
#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <functional>

namespace
{
// The managers alive, of every thread.
QMutex sManagersMutex;
QSet<VNetworkAccessManager*>& managers()
{
    static QSet<VNetworkAccessManager*> all;
    return all;
}

// Has every manager alive do `act`: the managers of this thread at once,
// outside the lock (what they do runs the callers' handlers, which may make
// or delete managers); each of another thread on its own thread, posted
// while it is alive (its destruction waits for the lock and drops what was
// posted).
void reachEveryManager(const std::function<void(VNetworkAccessManager*)>& act)
{
    QList<QPointer<VNetworkAccessManager>> here;
    {
        QMutexLocker lock(&sManagersMutex);
        for (VNetworkAccessManager* manager : qAsConst(managers())) {
            if (manager->thread() == QThread::currentThread())
                here << manager;
            else
                QMetaObject::invokeMethod(
                    manager, [manager, act]() { act(manager); }, Qt::QueuedConnection);
        }
    }
    for (const QPointer<VNetworkAccessManager>& manager : qAsConst(here)) {
        if (manager)
            act(manager);
    }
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
// The failure text of a request ended because its proxy's answer head
// passed its bound.
const char* const kEndedByProxyAnswerProperty = "mwEndedByProxyAnswer";
// The proxy ("host:port") a request goes through.
const char* const kProxyKeyProperty = "mwProxyKey";

// The proxies whose answer was checked, or is being checked, and those whose
// answer head passed its bound: by the proxy change they belong to.
QMutex sProxyAnswersMutex;
QHash<QString, int> sCheckedProxies;
QHash<QString, int> sEndlessProxies;

// The HTTP proxy a request to url goes through, as the network layer takes
// it: for https the first proxy that carries a tunnel, for http the first
// that takes proxy requests.
QNetworkProxy httpProxyOf(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return ProxyTunnelCheck::tunnelProxyFor(url);
    if (scheme != QLatin1String("http"))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    for (const QNetworkProxy& proxy : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url))) {
        if (proxy.type() == QNetworkProxy::HttpProxy && (proxy.capabilities() & QNetworkProxy::CachingCapability))
            return proxy;
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.isTransparentProxy())
            break;
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

QString proxyKeyOf(const QNetworkProxy& proxy)
{
    if (proxy.type() != QNetworkProxy::HttpProxy)
        return QString();
    return proxy.hostName().toLower() + QLatin1Char(':') + QString::number(proxy.port());
}

// The proxy is checked again by the next request through it.
void forgetProxyCheck(const QString& proxyKey, int generation)
{
    QMutexLocker lock(&sProxyAnswersMutex);
    if (sCheckedProxies.value(proxyKey, -1) == generation)
        sCheckedProxies.remove(proxyKey);
}

QString endlessAnswerText(const QString& proxyKey)
{
    return QStringLiteral("The proxy server %1 sent an answer whose head passes %2 bytes")
        .arg(proxyKey)
        .arg(ProxyTunnelCheck::kMaxHeadBytes);
}

// Gives a reply the error it ends with (QNetworkReply keeps setError for
// its own classes).
struct ReplyError : QNetworkReply
{
    static void set(QNetworkReply* reply, NetworkError code, const QString& text)
    {
        (reply->*(&ReplyError::setError))(code, text);
    }
};

// A request refused before it goes out: its proxy's answer head passed its
// bound. It ends as soon as its caller's thread turns, as the network
// layer's replies do.
class EndlessProxyReply : public QNetworkReply
{
public:
    EndlessProxyReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, const QString& failure,
                      QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setProperty(kEndedByProxyAnswerProperty, failure);
        setError(UnknownProxyError, failure);
        QMetaObject::invokeMethod(this, [this] { end(); }, Qt::QueuedConnection);
    }

    void abort() override { end(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    void end()
    {
        if (isFinished())
            return;
        setFinished(true);
        emit errorOccurred(error());
        emit finished();
    }
};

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
    return reply->error() == QNetworkReply::OperationCanceledError
           || reply->property(kEndedByProxyAnswerProperty).isValid();
}

// A request ended because its proxy's answer passed its bound tells so
// from its first signal on.
void tellEndlessAnswer(QNetworkReply* reply)
{
    const QVariant failure = reply->property(kEndedByProxyAnswerProperty);
    if (failure.isValid() && reply->error() != QNetworkReply::UnknownProxyError)
        ReplyError::set(reply, QNetworkReply::UnknownProxyError, failure.toString());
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
    reachEveryManager([](VNetworkAccessManager* manager) { manager->followProxyChange(); });
}

bool VNetworkAccessManager::endedByProxyChange(const QObject* reply)
{
    return reply && reply->property(kEndedByProxyChangeProperty).toBool();
}

bool VNetworkAccessManager::endedByProxyAnswer(const QObject* reply)
{
    return reply && reply->property(kEndedByProxyAnswerProperty).isValid();
}

QString VNetworkAccessManager::checkProxyAnswer(const QUrl& url, const QNetworkProxy& proxy, const QString& proxyKey)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return QString();
    const int generation = sProxyGeneration.loadAcquire();
    {
        QMutexLocker lock(&sProxyAnswersMutex);
        if (sEndlessProxies.value(proxyKey, -1) == generation)
            return endlessAnswerText(proxyKey);
        if (sCheckedProxies.value(proxyKey, -1) == generation)
            return QString();
        sCheckedProxies.insert(proxyKey, generation);
    }
    // Asked for a tunnel to the request's host: the proxy of a proxy
    // request over http (which may carry no https at all) reads its answer
    // heads as it reads those of its tunnels.
    QUrl asked(url);
    if (asked.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0) {
        asked.setScheme(QStringLiteral("https"));
        asked.setPort(-1);
    }
    // On the application's thread, which outlives the managers of the
    // workers' threads: one check per proxy serves them all.
    auto* check = new ProxyTunnelCheck;
    check->moveToThread(application->thread());
    QMetaObject::invokeMethod(check, [check, application, asked, proxy, proxyKey, generation] {
        check->setParent(application);
        connect(check, &ProxyTunnelCheck::finished, check,
                [check, proxyKey, generation] { onProxyAnswerChecked(check, proxyKey, generation); });
        if (check->startHeadCheck(asked, proxy, kProxyAnswerCheckTimeoutMs))
            return;
        delete check;
        forgetProxyCheck(proxyKey, generation);
    });
    return QString();
}

void VNetworkAccessManager::onProxyAnswerChecked(ProxyTunnelCheck* check, const QString& proxyKey, int generation)
{
    check->deleteLater();
    // A proxy that was not reached, or that sent no whole head within the
    // check's time, has told nothing of its answers: the next request
    // through it checks it again.
    if (check->result() != ProxyTunnelCheck::TooLarge && !check->heardAnswer())
        forgetProxyCheck(proxyKey, generation);
    if (check->result() != ProxyTunnelCheck::TooLarge)
        return;
    {
        QMutexLocker lock(&sProxyAnswersMutex);
        // A proxy change since the check began: the next request checks anew.
        if (sProxyGeneration.loadAcquire() != generation)
            return;
        sEndlessProxies.insert(proxyKey, generation);
    }
    const QString failure = endlessAnswerText(proxyKey);
    QLOG_WARN() << "VNetworkAccessManager:" << failure << "; the requests through it end.";
    reachEveryManager([proxyKey, failure](VNetworkAccessManager* manager) {
        manager->endRequestsThrough(proxyKey, failure);
    });
}

void VNetworkAccessManager::endRequestsThrough(const QString& proxyKey, const QString& failure)
{
    pruneUnderWay();
    QList<QPointer<QNetworkReply>> through;
    for (const QPointer<QNetworkReply>& reply : qAsConst(mUnderWay)) {
        if (reply && reply->property(kProxyKeyProperty).toString() == proxyKey)
            through << reply;
    }
    // An end already on its way is heard first, as after a proxy change.
    const QPointer<VNetworkAccessManager> self(this);
    deliverPosted(through);
    if (!self)
        return;
    for (const QPointer<QNetworkReply>& reply : qAsConst(through)) {
        if (!reply || reply->isFinished() || reply->error() != QNetworkReply::NoError)
            continue;
        QLOG_INFO() << "VNetworkAccessManager: a request to" << reply->url().host() << "through the proxy" << proxyKey
                    << "ends.";
        reply->setProperty(kEndedByProxyAnswerProperty, failure);
        VNetworkUtils::abortReply(reply);
    }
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
    // The proxy is checked beside the first request through it.
    const QNetworkProxy proxy = httpProxyOf(asked.url());
    const QString proxyKey = proxyKeyOf(proxy);
    if (!proxyKey.isEmpty()) {
        const QString failure = checkProxyAnswer(asked.url(), proxy, proxyKey);
        if (!failure.isEmpty()) {
            QLOG_WARN() << "VNetworkAccessManager: a request to" << asked.url().host() << "fails:" << failure;
            return new EndlessProxyReply(op, asked, failure, this);
        }
    }
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, asked, outgoingData);
    // Connected first: the callers' handlers read the error it tells.
    connect(reply, &QNetworkReply::errorOccurred, this, [reply] { tellEndlessAnswer(reply); });
    VAnswerLimit::refuseEncoded(reply);
    pruneUnderWay();
    if (!proxyKey.isEmpty())
        reply->setProperty(kProxyKeyProperty, proxyKey);
    if (!reply->isFinished() && usesKeptConnections(asked.url()))
        mUnderWay << reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() {
        tellEndlessAnswer(reply);
        onReplyEnded(reply);
    });
    // A reply its caller ended counts until it is gone: then a refusal met
    // meanwhile may be forgotten.
    connect(reply, &QObject::destroyed, this, [this]() {
        if (mRefusalPending || mStaleConnectionPending)
            QMetaObject::invokeMethod(this, [this]() { forgetRefusalIfIdle(); }, Qt::QueuedConnection);
    });
    return reply;
}
