#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>

class ProxyTunnelCheck;
class QNetworkProxy;

// The network access manager of every HTTP request the program makes,
// through its own clients and through its web pages alike.
//
// Left to itself the network layer asks for gzip and deflate and inflates a
// body before its reader sees a byte: a small answer could then grow to
// gigabytes before any size bound counted it. Every request made here asks
// for the body as it is ("Accept-Encoding: identity"), which keeps the
// network layer from inflating anything, so each bound (VAnswerLimit, the
// download manager's) counts the bytes that are held. An answer that comes
// encoded all the same cannot be read and has no known size: it is refused
// as soon as its head arrives (VAnswerLimit::isTooLarge() then tells so).
//
// The network layer keeps the proxy credentials it used, and its open
// connections, per manager (keyed by the proxy's host and user name, not
// its password): a manager that lives long would go on with what it met
// first. Forgetting them (clearAccessCache) takes the connections away from
// the requests that use them, which then never end. So:
// - when the application's proxy changes (proxyChanged()), every manager
//   forgets its connections and credentials, and ends each request it had
//   under way with OperationCanceledError (endedByProxyChange() tells so):
//   those requests went to the proxy before; their callers retry or tell;
// - a request refused by the proxy (407, or over https the refused tunnel)
//   ends alone; its manager forgets the credentials once no other request
//   of its own is under way (until then, its next requests may be refused
//   on the connections that met the refusal). A request whose caller ended
//   it (abort, close) counts as under way until its reply is deleted: the
//   network thread may still carry it, or wait for the caller's thread to
//   answer it, and forgetting stops that thread and waits for it;
// - a request its caller ended before any answer came (a time-out, a
//   cancel) may leave its connection half made: the network layer's tunnel
//   through a proxy that closed the connection after refusing it stays
//   "connecting" with no end, and every later request to the same host
//   waits for that connection. Its manager forgets its connections (not the
//   credentials) once no request of its own is under way, as after a
//   refusal.
//
// The network layer reads the head of an HTTP proxy's answer (to the request
// for a tunnel, or to a proxy request) without a bound: a proxy whose answer
// head never ends would fill the memory. So the first request of the process
// through an HTTP proxy (and the first after each proxy change) starts a
// check of its own beside it (ProxyTunnelCheck::startHeadCheck()), which
// asks that proxy once for a tunnel and reads its answer's head to a bound,
// as the network layer reads a head (VHttpHeadReader: CRLF or LF line ends;
// the page after a refusal's head is no part of it): a proxy whose heads
// the network layer reads keeps serving. When the head passes the bound, every request through that proxy under
// way, of every manager, ends with UnknownProxyError and an error string
// that names the proxy (endedByProxyAnswer() tells so), and every later one
// fails so at once, until the proxy changes. A check that ends otherwise
// (a tunnel, a refusal) changes nothing; one that heard no whole answer
// head (the proxy not reached, the connection closed, the check's time
// out) leaves the proxy to be checked by the next request through it.
//
// Its proxies are the application's: the network layer answers the proxy's
// challenge in its scheme. Once the user's proxy asked this run for Basic,
// each is taken as VNetworkUtils::proxyForConnection gives it.
class VNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit VNetworkAccessManager(QObject* parent = nullptr);
    ~VNetworkAccessManager() override;

    // The request as this manager sends it: asking for the identity encoding.
    static void askForIdentity(QNetworkRequest& request);

    // The application's proxy changed: every manager of the process drops
    // its connections and the proxy credentials it remembered, and ends the
    // requests it had under way (on its own thread: at once for the calling
    // thread's managers; for the others' at the next turn of their event
    // loop, or before their next request, whichever comes first).
    static void proxyChanged();

    // Whether the reply was ended by a change of the application's proxy.
    static bool endedByProxyChange(const QObject* reply);

    // Whether the reply was ended, or refused, because its proxy's answer
    // head passed its bound (its error is UnknownProxyError then, and its
    // error string names the proxy).
    static bool endedByProxyAnswer(const QObject* reply);

    // How long a proxy's answer to the check may take at most.
    static const int kProxyAnswerCheckTimeoutMs = 20000;

    // The program ends: every request of the calling thread's managers that
    // has not ended is aborted (its reply ends with "operation canceled").
    // Returns how many were.
    static int abortPendingReplies();

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;

private:
    // Catches up with a proxy change since the last one this manager saw.
    void followProxyChange();
    // Forgets the connections and credentials after a proxy's refusal, and
    // the connections after a request its caller ended unanswered, once no
    // request is under way.
    void forgetRefusalIfIdle();
    void onReplyEnded(QNetworkReply* reply);
    // Starts the check of the proxy's answer head once per proxy and proxy
    // change; returns the text of the failure when an earlier check found
    // the proxy's answer without end (then no request goes to it).
    static QString checkProxyAnswer(const QUrl& url, const QNetworkProxy& proxy, const QString& proxyKey);
    static void onProxyAnswerChecked(ProxyTunnelCheck* check, const QString& proxyKey, int generation);
    // Ends the requests under way through the proxy whose answer passed its
    // bound.
    void endRequestsThrough(const QString& proxyKey, const QString& failure);
    // Delivers what the network threads posted to the replies (their ends,
    // their questions), before this thread ends them or stops a thread.
    static void deliverPosted(const QList<QPointer<QNetworkReply>>& replies);
    // Drops the requests that ended or are gone (a caller may delete a
    // reply, or cut it from this manager, before it ends).
    void pruneUnderWay();

    // The requests sent over the network's connections that the network has
    // not ended (those their callers ended, until their replies are gone).
    QList<QPointer<QNetworkReply>> mUnderWay;
    // The proxy change this manager followed last.
    int mProxyGeneration = 0;
    // A request of this manager was refused by the proxy.
    bool mRefusalPending = false;
    // A request its caller ended before its answer came: the connections
    // are forgotten once idle.
    bool mStaleConnectionPending = false;
    // The proxies are taken through VNetworkUtils::proxyForConnection.
    bool mConnectionProxies = false;
};
