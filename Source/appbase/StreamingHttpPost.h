#pragma once

#include <VHttpHeadReader.h>

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslError>
#include <QUrl>

#include <memory>

class QIODevice;
class TransferGauge;
class QSslSocket;
class QTcpSocket;
class QTimer;

// One HTTP/1.1 POST (or another method with a body, setMethod()) whose body
// streams from a random-access device, over its own TCP or TLS connection,
// on the thread that owns it.
//
// It exists for large uploads: the network access manager hands an upload
// body from the owning thread to its HTTP thread 16 KiB at a time, two
// thread hand-overs per piece, which caps a streamed upload far below what
// the connection carries. Here the body goes straight from the device to the
// socket in large pieces, with at most a few MiB queued in the process, TLS
// records included.
//
// uploadProgress() counts the body bytes the server has acknowledged: what
// was handed to the socket, less what still waits in the process (plain or
// encrypted) and what the system holds unacknowledged (SIOCOUTQ). An
// encrypted byte still queued is counted as one body byte not yet delivered
// (a TLS record is longer than the data it carries), so over TLS the figure
// is at most the record overhead of the queued bytes behind, never ahead.
// The system's queue of bytes not yet sent is bounded (TCP_NOTSENT_LOWAT,
// kUnsentBytes) while the bytes in flight are not: the connection runs at
// its speed. A report equal to the total means the server acknowledged every
// body byte. A request that ends early (abort(), a failure, deletion)
// resets the connection: body bytes still waiting in the system are dropped,
// never delivered after the request has ended.
//
// It reports like a network reply: uploadProgress() as the server takes the
// body (0 as the body starts, the first bytes taken at once, then at most
// every 50 ms, and at its end),
// errorOccurred() with the code the network layer would give (connection,
// TLS and proxy failures; HTTP error statuses), then finished() once. An
// answer that has no body by the HTTP rules (to HEAD, 1xx, 204, 304) ends at
// its head. Interim answers (1xx) count against the bound of the answer's
// head, all of them together, so that a server cannot keep the request
// waiting with them for ever; how long the final answer may take is the
// caller's bound (downloadProgress() reports every byte of the answer,
// interim answers included: it is no sign that the answer comes). TLS
// certificate errors are reported by sslErrors() and never ignored: the
// request then fails with SslHandshakeFailedError.
//
// Header names and values go out on one line each: a CR, LF or NUL in them
// (text from a server or a settings file) is sent as a space.
//
// The proxy is chosen as the network access manager chooses it, from the
// application's proxy settings for the URL. Through an HTTP proxy an
// https:// address goes through a tunnel (CONNECT) that the socket's own
// proxy support asks for: it answers the proxy's challenge in the scheme
// the proxy asks for (Basic, Digest, NTLM), and the connection to the proxy
// is then the socket's, so the bounds above hold there too; what the proxy
// sends before the tunnel is made is bounded from outside the socket
// (kMaxTunnelAnswerBytes), as the head of a proxy request's answer is
// (kMaxHeadBytes): beyond it the request ends with UnknownProxyError
// (isProxyAnswerTooLarge()). A proxy with
// credentials that closes the tunnel's connection before making it ends
// the request as its refusal (ProxyAuthenticationRequiredError), unless
// it takes Basic (checkTunnelProxy()). An http://
// address goes as a proxy request (the absolute address in the request
// line), which this class answers itself: the proxy's Basic credentials go
// out only once the proxy asked this run for Basic
// (VNetworkUtils::proxyAsksForBasic()); until then the body waits for the
// proxy's first answer (at most kProxyAnswerWaitMs; not at all once the
// proxy carried a request of this run without asking for credentials,
// VNetworkUtils::proxyCarriedUnasked()), and a refusal that
// asks for Basic is answered on a new connection, before any of the body
// went out. A refusal in a scheme this class does not speak on that road
// ends the request with ProxyAuthenticationRequiredError, as every other
// refusal of the proxy. A SOCKS proxy carries any address through the
// socket's own tunnel. Through an
// HTTP proxy the acknowledgements behind uploadProgress() are the proxy's,
// not the site's; through a SOCKS proxy it counts what left the program
// (acknowledgedBySite(), acknowledgedByPeer()).
//
// setGauge() gives it a TransferGauge, kept current as the body leaves the
// program and readable on other threads: once the request is deleted while
// it runs, the gauge holds what had left the program and what the far end
// had acknowledged at that moment.
//
// The request touches no descriptor but its own: it takes a duplicate of the
// connection's descriptor as soon as the connection is made, and every
// socket option it sets, the reset at its end included, goes to that
// duplicate. A connection that ends before it was made is only closed.
class StreamingHttpPost : public QObject
{
    Q_OBJECT

public:
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    explicit StreamingHttpPost(QObject* parent = nullptr);
    ~StreamingHttpPost() override;

    // The gauge the request keeps (see above); set before start().
    void setGauge(std::shared_ptr<TransferGauge> gauge) { mGauge = std::move(gauge); }
    // The request's method; "POST" unless set before start().
    void setMethod(const QByteArray& method) { mMethod = method; }
    // Starts the request: the method, the URL's path and query, "Host" (from
    // the URL unless the headers hold one), then the headers in their
    // order, then the body's size() bytes read from body (open, positioned
    // at 0; not owned; it must outlive the request).
    void start(const QUrl& url, const HeaderList& headers, QIODevice* body);
    // Ends a running request with OperationCanceledError, then finished().
    void abort();

    bool isRunning() const { return mState == State::Running; }
    // Whether the request goes to the user's HTTP proxy as a proxy request
    // (an http:// address): the answer's head is then the proxy's, whatever
    // it passes on of the site's. Known once the request has connected.
    bool isProxyRequest() const { return mProxyRequest; }
    int statusCode() const { return mStatus; }
    QNetworkReply::NetworkError error() const { return mError; }
    // The answer's body, once finished.
    QByteArray readAll();
    // Whether the request ended because the answer passed the bound
    // (VAnswerLimit::maxAnswerBytes(), read when the request starts).
    bool isAnswerTooLarge() const { return mAnswerTooLarge; }
    // Whether the request ended because the answer of the user's proxy
    // passed its bound: the head of a proxy request's answer
    // (kMaxHeadBytes), or what the proxy sent before it made a tunnel
    // (kMaxTunnelAnswerBytes). The error is UnknownProxyError.
    bool isProxyAnswerTooLarge() const { return mProxyAnswerTooLarge; }
    // Whether the request ended because its body could not be read to the
    // size it announced (a file cut or unreadable under the upload).
    bool isBodyUnreadable() const { return mBodyUnreadable; }
    // Whether the far end of the connection is the site itself, with no
    // proxy between: only then does uploadProgress() count what the site
    // acknowledged. False until the connection is made.
    bool acknowledgedBySite() const { return mDirect && acknowledgedByPeer(); }
    // Whether uploadProgress() counts what the far end of this side's
    // connection acknowledged: the site, or the HTTP proxy this side speaks
    // to. Only then does a report of the whole body mean that all of it has
    // left this computer; through a SOCKS proxy it counts what left the
    // program, which may still wait to be sent. False until the connection
    // is made, and once the request has ended.
    bool acknowledgedByPeer() const { return mOwnDescriptor >= 0; }

    // The longest answer head (interim answers included), and the longest
    // chunk-size line, accepted.
    static const int kMaxHeadBytes = VHttpHeadReader::kMaxHeadBytes;
    static const int kMaxChunkLineBytes = 1024;
    // The most a proxy may send before the tunnel is made: the heads of its
    // answers to CONNECT, and the bodies of its refusals.
    static const int kMaxTunnelAnswerBytes = 4 * kMaxHeadBytes;
    // The most the system holds of the request not yet sent (the bytes in
    // flight, sent and not yet acknowledged, are not bounded here).
    static const int kUnsentBytes = 256 * 1024;
    // How long the body of a proxy request waits for the first answer of a
    // proxy whose scheme is not known yet.
    static const int kProxyAnswerWaitMs = 1000;
    // The bound of the question to a proxy that closed a tunnel's
    // connection before the tunnel was made (checkTunnelProxy()).
    static const int kProxyCheckTimeoutMs = 4000;

    // The error code the network layer gives an HTTP status (NoError below 400).
    static QNetworkReply::NetworkError statusError(int status);

signals:
    void uploadProgress(qint64 bytesSent, qint64 bytesTotal);
    void downloadProgress(qint64 bytesReceived, qint64 bytesTotal);
    void sslErrors(const QList<QSslError>& errors);
    void errorOccurred(QNetworkReply::NetworkError code);
    void finished();

private:
    enum class State { Idle, Running, Finished };

    // Makes the socket (TLS or plain) with its connections.
    void makeSocket(bool tls);
    // Connects the socket to the host or to the proxy for the URL; false
    // when no proxy of the application's settings can carry it.
    bool connectSocket();
    // The proxy of a proxy request answered its head, or did not within
    // the bound: the body goes.
    void proceedAfterProxy();
    // A proxy request the proxy refused asking for Basic, before any of the
    // body went out and without credentials: asked again on a new
    // connection with them. False when this does not hold.
    bool retryWithBasic();
    // The socket's tunnel failed with its connection closed before it was
    // made, through a proxy with credentials: a proxy that refuses without
    // saying it closes, and then closes. When its scheme is not known this
    // run, the proxy is asked on a connection of its own
    // (ProxyTunnelCheck); if it takes Basic the tunnel is asked for again,
    // once, with Basic in its first request, otherwise the request ends as
    // the proxy's refusal. False when the scheme is known (Basic went in
    // the first request) or the proxy was asked already.
    bool checkTunnelProxy();
    // Bounds what the proxy sends before the tunnel the socket asked for
    // is made (kMaxTunnelAnswerBytes); called as the tunnel is asked for.
    void watchTunnelAnswer();
    // The bytes the system received on a TCP connection; -1 when it cannot
    // tell.
    static qint64 bytesReceivedOn(qintptr descriptor);
    // Takes the connection's descriptor of this side's own, once the
    // connection is made and before anything else may close Qt's.
    void takeOwnDescriptor();
    void onConnected();
    void onBytesWritten();
    // Body bytes the server has acknowledged (see above), read now.
    qint64 bodyBytesDelivered() const;
    // Body bytes handed to the system (acknowledged or not), read now.
    qint64 bodyBytesLeft() const;
    // Bytes of the request written and still in the process: in the
    // socket's queue, over TLS the encrypted ones not yet handed on, and
    // through Qt's own proxy support what its connection to the proxy holds.
    qint64 bytesHeldInProcess() const;
    // Finds the connection to the proxy that Qt's proxy support makes
    // beneath the socket (an HTTP proxy's tunnel, a SOCKS proxy), once the
    // socket is connected.
    void findProxyLink();
    // Reports the delivered body bytes when they changed: from the poll
    // every 50 ms, and from a write (written) only the first bytes taken and
    // the last.
    void reportProgress(bool written);
    // Bytes of the request the system holds unacknowledged; -1 when it
    // cannot tell (not connected yet, or the request has ended).
    qint64 unacknowledgedBytes() const;
    void onReadyRead();
    void onSocketError();
    void onDisconnected();
    void sendBody();
    void readAnswer();
    // NotHttp: the answer is no HTTP answer (the network layer ends its
    // request at once on such bytes too).
    enum class Parse { Incomplete, Complete, TooLarge, Cut, NotHttp };
    // Parses what has arrived since the last call, once: the head, then the
    // body into mAnswerBody, consuming mAnswer.
    Parse parseAnswer(bool connectionClosed);
    Parse parseChunks(bool connectionClosed);
    // False when the body would pass the bound.
    bool appendBody(const char* data, qint64 size);
    void failTooLarge();
    void failNotHttp();
    void fail(QNetworkReply::NetworkError code);
    void finish();
    // Drops the connection at once, with a reset.
    void resetConnection();

    State mState = State::Idle;
    QByteArray mMethod = "POST";
    QUrl mUrl;
    HeaderList mHeaders;
    QIODevice* mBody = nullptr;
    QTcpSocket* mSocket = nullptr;
    // A descriptor of the connection's socket of this side's own, taken when
    // the connection is made: the socket options and the reset go to it, and
    // the system's count of unacknowledged bytes stays readable when the
    // server closes, until the request ends. -1 before the connection is
    // made, and once the request has ended.
    int mOwnDescriptor = -1;
    QSslSocket* mTlsSocket = nullptr; // mSocket, when the connection is TLS
    // Through Qt's own proxy support (an HTTP proxy's tunnel, a SOCKS
    // proxy), its connection to the proxy: it takes whatever is written to
    // the socket at once and holds what the system has not taken yet.
    QPointer<QTcpSocket> mProxyLink;
    QNetworkProxy mProxy;        // the HTTP proxy of a proxy request or a tunnel
    bool mProxyRequest = false;  // to an HTTP proxy, the absolute address in the request line
    bool mViaProxy = false;      // connected to a proxy (a request or a tunnel)
    bool mTunnel = false;        // through the socket's tunnel of an HTTP proxy
    bool mAwaitingProxy = false; // the body waits for the proxy's first answer
    bool mProxyCredentialsSent = false;
    bool mTunnelChecked = false; // the proxy of the tunnel was asked once
    bool mTunnelMade = false;    // the socket's tunnel is made: the proxy's answer is over
    bool mProxyAnswerTooLarge = false;
    int mAttempt = 0;            // connections made for this request, less one
    bool mDirect = false;        // connected to the site itself, no proxy between
    qint64 mBodySize = 0;
    qint64 mHeadBytes = 0;       // bytes of the request head
    qint64 mBodyQueued = 0;      // body bytes handed to the socket
    qint64 mReportedSent = -1;
    QTimer* mProgressPoll = nullptr; // follows the acknowledgements between writes
    QByteArray mPiece;           // the body piece being handed over
    QByteArray mAnswer;          // received, not yet parsed
    qint64 mReceived = 0;        // answer bytes received
    // Where the head of the answer being read ends, within what is left of
    // kMaxHeadBytes after the interim heads.
    VHttpHeadReader mHeadReader{kMaxHeadBytes};
    qint64 mAnswerHeadBytes = 0; // bytes of the answer's heads so far, interim ones included
    bool mHeadDone = false;
    int mStatus = 0;
    qint64 mContentLength = -1;
    bool mChunked = false;
    enum class ChunkState { SizeLine, Data, DataEnd };
    ChunkState mChunkState = ChunkState::SizeLine;
    qint64 mChunkLeft = 0;       // bytes of the current chunk still to come
    QByteArray mAnswerBody;
    qint64 mMaxAnswerBytes = 0;
    bool mAnswerTooLarge = false;
    bool mBodyUnreadable = false;
    QNetworkReply::NetworkError mError = QNetworkReply::NoError;
    std::shared_ptr<TransferGauge> mGauge;
};
