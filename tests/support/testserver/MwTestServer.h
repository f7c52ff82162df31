#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QThread;

// A loopback HTTP/1.1 server for tests of web clients.
//
// It listens on 127.0.0.1 at a port the system picks, on a thread of its
// own, so a test may block its own thread (for example in a synchronous
// helper that spins a local event loop) while the server answers. Each
// request is answered by the route of its path (the default route, 404, when
// none matches) and recorded with its raw bytes. It stops by itself after its
// lifetime, and when it is destroyed.
//
//   MwTest::TestServer server;
//   QVERIFY(server.start());
//   server.setRoute("/ok", MwTest::HttpRoute::text(200, "fine"));
//   server.setRoute("/slow", MwTest::HttpRoute::silent());
//   server.setRoute("/echo", MwTest::HttpRoute::handledBy([](const MwTest::RecordedRequest& r) {
//       return MwTest::HttpRoute::text(200, r.body);
//   }));
//   ... client requests server.url("/ok") ...
//   QVERIFY(server.waitForRequests(1));
//   QCOMPARE(server.lastRequest().header("User-Agent"), QByteArray("Mirrowscape-1.0"));
namespace MwTest
{
using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct RecordedRequest;
struct HttpRoute;
struct RepeatedBody;

// The content codings a compressed answer may come in.
enum class Coding { Gzip, Deflate };

// The bytes compressed in the coding with zlib, as a server sends them
// ("deflate" is the zlib format).
QByteArray compressed(const QByteArray& bytes, Coding coding);
// The name of the coding in a Content-Encoding header.
QByteArray codingName(Coding coding);
// Answers one recorded request; runs on the server thread.
using RequestHandler = std::function<HttpRoute(const RecordedRequest&)>;

// How the server answers one request.
struct HttpRoute
{
    int status = 200;
    QByteArray reason;   // empty: the usual phrase of the status
    HeaderList headers;  // sent in order; Content-Length is added unless given (or chunked)
    QByteArray body;
    int delayMs = 0;     // wait this long before answering
    bool neverAnswer = false; // read the request, keep the connection open, say nothing
    int closeAfterBytes = -1; // >= 0: send only this many bytes of the answer, then close
    // What happens to a request body of known length (Content-Length; a
    // chunked body is always buffered). Buffer: kept whole, up to
    // kMaxRequestBytes. Discard: read and dropped as it arrives, of any size;
    // the recorded request holds the head and the body's size only.
    // StopReading: after stopReadingAfter body bytes the server reads no more
    // (the client's sending stalls; the server's own buffers for the
    // connection are kept small), records the request with those bytes and
    // answers only once TestServer::resumeReading() lets it read on.
    // Slow: read and dropped like Discard, slowReadBytes for every 2 ms
    // (kept by the clock: a step that comes late on a busy machine reads
    // for the steps it missed) with small buffers on this side, then
    // answered.
    enum class BodyMode { Buffer, Discard, StopReading, Slow };
    BodyMode bodyMode = BodyMode::Buffer;
    qint64 stopReadingAfter = 0;
    // StopReading: false counts the bytes read without keeping them (the
    // recorded body stays empty), for bodies of any size.
    bool keepBody = true;
    // The answer goes without "Connection: close" and the connection stays
    // open after it; a 204 or 304 answer then carries no Content-Length
    // unless given (none is needed: such an answer has no body).
    bool keepOpen = false;
    qint64 slowReadBytes = 0;
    // When set, the route it returns for the request answers instead of
    // this one (a handler of that returned route is not called).
    RequestHandler handler;
    // >= 0: the body is this many bytes made as the connection takes them,
    // never held whole (body is not sent); see generated().
    qint64 generatedBodyBytes = -1;
    bool generatedChunked = false;
    // When set, the generated body is these bytes (generatedBodyBytes is
    // their size) instead of filler.
    std::shared_ptr<const RepeatedBody> generatedPattern;
    // > 0: the answer goes out this many bytes at a time, one piece every
    // trickleIntervalMs; see trickled().
    int tricklePieceBytes = 0;
    int trickleIntervalMs = 0;
    bool trickleRepeats = false;

    // Status with a body; content type text/plain unless given.
    static HttpRoute text(int status, const QByteArray& body,
                          const QByteArray& contentType = QByteArrayLiteral("text/plain"));
    // A redirection to location (the client is expected not to follow it).
    static HttpRoute redirect(int status, const QByteArray& location);
    // A proxy's refusal of the client's proxy sign-in (407 with a Basic
    // challenge), as a proxy answers a request or a CONNECT.
    static HttpRoute proxyRefusal();
    static HttpRoute silent();
    // Closes the connection after sending the first bytes of a 200 answer
    // (none by default: the connection closes before any answer).
    static HttpRoute closeEarly(int bytes = 0);
    // Answers each request with what handler returns for it.
    static HttpRoute handledBy(RequestHandler handler);
    // This route with the body discarded as it arrives.
    static HttpRoute discardingBody(HttpRoute answer);
    // Reads bytes of the body, then stops reading and never answers.
    // keepBody false: the bytes read are counted, not kept.
    static HttpRoute stopReadingAfterBytes(qint64 bytes, bool keepBody = true);
    // This route with the body read slowly: bytes every 2 ms.
    static HttpRoute readingSlowly(HttpRoute answer, qint64 bytes);
    // This route's answer (head and body) sent pieceBytes at a time, one
    // piece every intervalMs. repeat: once sent it goes again, and again,
    // until the client closes the connection (with an empty body of status
    // 100: an endless run of interim answers).
    static HttpRoute trickled(HttpRoute answer, int pieceBytes, int intervalMs, bool repeat = false);
    // Status with a body of bytes made as they are sent, about a megabyte
    // ahead of what the connection took: a huge answer that the server never
    // holds. Its length is announced, or (chunked) it comes in chunks
    // without one.
    static HttpRoute generated(int status, qint64 bytes, bool chunked = false,
                               const QByteArray& contentType = QByteArrayLiteral("application/octet-stream"));
    // Status with a body of inflatedBytes (rounded up to whole MiB) of zero
    // bytes, compressed in the coding and marked so (Content-Encoding): the
    // stream is made with zlib when the route is, and is about a thousandth
    // of what it inflates to. It is sent as the connection takes it, never
    // held whole; its length is announced, or (chunked) it comes in chunks
    // without one.
    static HttpRoute inflating(int status, qint64 inflatedBytes, Coding coding, bool chunked = false,
                               const QByteArray& contentType = QByteArrayLiteral("text/plain"));
    // Status with the body compressed in the coding and marked so.
    static HttpRoute encoded(int status, const QByteArray& body, Coding coding,
                             const QByteArray& contentType = QByteArrayLiteral("text/plain"));
    // Status with a body sent in chunks of pieceBytes (Transfer-Encoding:
    // chunked): no length is announced before the body.
    static HttpRoute chunked(int status, const QByteArray& body, int pieceBytes = 1000,
                             const QByteArray& contentType = QByteArrayLiteral("text/plain"));
};

// A body made of a head, a piece repeated and a tail: what a generated
// answer sends, a piece at a time.
struct RepeatedBody
{
    QByteArray head;
    QByteArray piece;
    qint64 repeats = 0;
    QByteArray tail;

    qint64 size() const { return head.size() + piece.size() * repeats + tail.size(); }
    // At most maxBytes of the body from position on.
    QByteArray mid(qint64 position, qint64 maxBytes) const;
};

// One request as it arrived.
struct RecordedRequest
{
    QByteArray raw;     // request line, headers and body, byte for byte
    QByteArray method;
    QByteArray target;  // path and query as sent
    QByteArray path;    // target without the query
    QByteArray query;   // after "?", still encoded
    HeaderList headers; // in arrival order, names as sent
    QByteArray head;    // request line and headers, up to and including the empty line
    QByteArray body;    // the body (chunked transfer decoded); see HttpRoute::BodyMode
    qint64 bodySize = 0; // body bytes received, also when they were discarded

    // The first header of that name (letter case ignored); empty when none.
    QByteArray header(const QByteArray& name) const;
    int headerCount(const QByteArray& name) const;
};

// Makes a self-signed certificate for 127.0.0.1 (or for the host name given)
// and its RSA key (PEM) with the openssl program; false when the program is
// missing or fails.
bool makeSelfSignedCertificate(QByteArray* certificatePem, QByteArray* privateKeyPem,
                               const QString& hostName = QString());
// The same for several host names (the first is the common name).
bool makeSelfSignedCertificate(QByteArray* certificatePem, QByteArray* privateKeyPem,
                               const QStringList& hostNames);

// A loopback port nobody listens on: bound without listening for the rest of
// the run, so a connection to it is refused and no server of a test running
// beside this one is given it meanwhile. 0 when none can be bound.
quint16 closedLoopbackPort();

class TestServerWorker;

class TestServer : public QObject
{
    Q_OBJECT

public:
    static const int kDefaultLifetimeMs = 120000;
    // Requests larger than this are refused with 413 and the connection closed.
    static const int kMaxRequestBytes = 64 * 1024 * 1024;

    explicit TestServer(QObject* parent = nullptr);
    ~TestServer() override;

    // Listens on 127.0.0.1 (port 0: the system picks one); false when it
    // cannot. The server stops by itself after lifetimeMs.
    bool start(int lifetimeMs = kDefaultLifetimeMs, quint16 port = 0);
    // The same over TLS with the given PEM certificate and key (for tests
    // that a client refuses a certificate it cannot verify).
    bool startTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem,
                  int lifetimeMs = kDefaultLifetimeMs);
    // The same with a fresh self-signed certificate that this process
    // trusts from then on (a CA certificate of the default TLS
    // configuration), as clients trust a real service's: for tests of the
    // https road itself.
    bool startTrustedTls(int lifetimeMs = kDefaultLifetimeMs);
    QString httpsUrl(const QString& pathAndQuery) const; // "https://127.0.0.1:<port>" + path
    // Closes every connection and ends the server thread; waits at most 5 s.
    void stop();
    bool isListening() const;

    quint16 port() const { return mPort; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QString url(const QString& pathAndQuery) const;

    // Routes match the request path (without query) exactly; a route for one
    // method wins over one for any method. May be changed while running.
    void setRoute(const QString& path, const HttpRoute& route);
    void setRoute(const QByteArray& method, const QString& path, const HttpRoute& route);
    void setDefaultRoute(const HttpRoute& route);
    void clearRoutes();

    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;
    int requestCount() const;
    void clearRequests();

    // Body bytes read so far of requests whose body streams (Discard and
    // StopReading routes), all requests together: what the server has taken.
    qint64 streamedBodyBytes() const;
    // Every connection stopped by a StopReading route reads on, as the route
    // now set for its path says (a route that buffers discards instead): a
    // body that arrives whole is recorded once more, whole, and answered;
    // one stopped again at the byte where it was recorded is not recorded
    // again. The resume reaches the server thread later (queued).
    void resumeReading();
    // Connections open now (a request being read or answered).
    int connectionCount() const;

    // Runs this thread's event loop until count requests are recorded in
    // all, or timeoutMs have passed; true when they were.
    bool waitForRequests(int count, int timeoutMs = 5000);

signals:
    // Emitted on the thread of this object after a request was recorded.
    void requestReceived(int count);
    // Emitted when the server has stopped (lifetime over, or stop()).
    void stopped();

private:
    bool startServer(int lifetimeMs, quint16 port, const QByteArray& certificatePem,
                     const QByteArray& privateKeyPem);

    friend class TestServerWorker;
    struct State;
    std::shared_ptr<State> mState;
    QThread* mThread = nullptr;
    TestServerWorker* mWorker = nullptr;
    quint16 mPort = 0;
};
} // namespace MwTest

Q_DECLARE_METATYPE(MwTest::Coding)
