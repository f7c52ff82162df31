#pragma once

#include <QNetworkAccessManager>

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
// first. Each manager therefore forgets them once a request of its own was
// refused by the proxy (407, or over https the refused tunnel), and every
// manager forgets them when the application's proxy changes
// (proxyChanged()), so that the next request uses the proxy and the
// credentials of the settings as they are then.
class VNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit VNetworkAccessManager(QObject* parent = nullptr);
    ~VNetworkAccessManager() override;

    // The request as this manager sends it: asking for the identity encoding.
    static void askForIdentity(QNetworkRequest& request);

    // Every manager of the process drops its connections and the proxy
    // credentials it remembered (on its own thread: at once for the
    // calling thread's managers, at the next turn of their event loop for
    // the others').
    static void proxyChanged();

    // The program ends: every request of the calling thread's managers that
    // has not ended is aborted (its reply ends with "operation canceled").
    // Returns how many were.
    static int abortPendingReplies();

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* outgoingData) override;
};
