/*
 * A loopback HTTP and HTTPS server for tests that runs on a thread of its own. On that thread a
 * TestServerWorker accepts connections, parses one request per connection, records it in the
 * shared State and answers it from the route table, falling back to the default route. HttpRoute
 * factories describe each answer: plain or chunked bodies, compressed bodies, generated bodies
 * written in pieces, trickled, delayed, silent or cut-short answers, and body modes that discard,
 * read slowly or stop reading the request body. TestServer starts the thread and blocks on a
 * promise until the worker reports the port it listens on, and stop queues shutdown on the worker
 * and then joins the thread. Tests on the owner thread read requests, routes and counters through
 * State under its mutex or atomics, and waitForRequests runs a local event loop driven by the
 * queued requestReceived signal.
 */
#include "MwTestServer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <future>

#include <zlib.h>

namespace MwTest
{
// Shared through a shared_ptr by TestServer on the owner thread and by the worker on the server
// thread. Routes, the default route, the recorded requests and the listening flag are read and
// written only under mutex, while the two counters are atomics that need no lock.
struct TestServer::State
{
    // Mutable so that const readers such as findRoute, isListening and requests can still lock it.
    mutable QMutex mutex;
    // setRoute with an empty method stores " path", so a route set for one method wins over a
    // route set for any method on the same path.
    QHash<QByteArray, HttpRoute> routes; // key: "METHOD path" or " path" for any method
    // The answer for any path that has no route; Services in the tests replaces it with a tile
    // picture.
    HttpRoute defaultRoute = HttpRoute::text(404, "not found");
    // Appended by the worker's record in arrival order and emptied only by clearRequests.
    QList<RecordedRequest> requests;
    bool listening = false;
    // Grows by every body byte that a streamed request body takes, whether the bytes are kept or
    // dropped, so a test can watch a large upload advance without storing it.
    QAtomicInteger<qint64> streamedBodyBytes = 0; // read by Discard, StopReading and Slow routes
    // Goes up by one for each accepted socket and down by one when that socket signals
    // disconnected.
    QAtomicInt connections = 0;

    // For a GET of /geo/search it tries "GET /geo/search", then " /geo/search", and otherwise
    // copies the default route. It returns true only when a set route matched, and the callers in
    // this file ignore that result.
    bool findRoute(const QByteArray& method, const QByteArray& path, HttpRoute* route) const
    {
        QMutexLocker lock(&mutex);
        auto it = routes.constFind(method + ' ' + path);
        if (it == routes.constEnd())
            it = routes.constFind(' ' + path);
        *route = it == routes.constEnd() ? defaultRoute : it.value();
        return it != routes.constEnd();
    }
};

namespace
{
// A status code that is not listed gets the placeholder phrase "Status", unless the route carries
// a reason of its own.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

// Builds the raw answer in this order: the status line, the route's headers, a Content-Length when
// none is given, a Connection: close when the route does not keep the connection open, the blank
// line and then the body.
QByteArray responseBytes(const HttpRoute& route, bool headRequest)
{
    // A non-empty route.reason replaces the table's phrase, which is how proxyRefusal names status
    // 407.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(route.status) + ' '
                     + (route.reason.isEmpty() ? reasonPhrase(route.status) : route.reason) + "\r\n";
    // An answer on a connection that stays open, of a status without a
    // body, needs no length.
    bool haveLength = route.keepOpen && (route.status == 204 || route.status == 304);
    // Route headers go out as given, in order, and duplicates are kept.
    for (const auto& header : route.headers) {
        out += header.first + ": " + header.second + "\r\n";
        // A chunked answer carries its own framing and no length.
        haveLength = haveLength || header.first.compare("Content-Length", Qt::CaseInsensitive) == 0
                     || header.first.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0;
    }
    // For example, a body "ok" with no length header gains "Content-Length: 2". generated routes
    // already carry Content-Length or Transfer-Encoding, so the header is not written twice.
    if (!haveLength)
        out += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    // Matches the disconnectFromHost that answer issues for routes that do not keep the connection
    // open.
    if (!route.keepOpen)
        out += "Connection: close\r\n";
    out += "\r\n";
    // A HEAD answer keeps every header, including the length of the body it leaves out.
    if (!headRequest)
        out += route.body;
    return out;
}

// Parses the request line and headers (head: up to and including the empty
// line); false when they are bad.
bool parseHead(const QByteArray& head, RecordedRequest* request)
{
    // Dropping the last four bytes removes the final blank line. Splitting on '\n' leaves a '\r'
    // at the end of each header line, which is chopped below.
    const QList<QByteArray> lines = head.left(head.size() - 4).split('\n');
    // The request line must have at least three space-separated parts (method, target, version).
    // Extra parts are accepted and ignored.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() < 3)
        return false;

    RecordedRequest& r = *request;
    r.head = head;
    r.method = requestLine.at(0);
    r.target = requestLine.at(1);
    // A target of "/geo/search?q=x" gives the path "/geo/search" and the query "q=x". A target
    // without '?' gives an empty query.
    const int q = r.target.indexOf('?');
    r.path = q < 0 ? r.target : r.target.left(q);
    r.query = q < 0 ? QByteArray() : r.target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        // A header line with no colon, or with an empty name, makes the whole head bad, and the
        // caller then refuses the request with 413. Names are kept as sent, and lookups compare
        // them without regard to case.
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        r.headers.append(qMakePair(line.left(colon), line.mid(colon + 1).trimmed()));
    }
    return true;
}

// The announced body length of a request that is not chunked; -1 when
// chunked or unreadable.
qint64 announcedLength(const RecordedRequest& r)
{
    // Chunked framing takes precedence: a request that also sends Content-Length is still treated
    // as chunked.
    if (r.header("Transfer-Encoding").toLower().contains("chunked"))
        return -1;
    const QByteArray lengthText = r.header("Content-Length");
    bool ok = true;
    // A missing Content-Length means an empty body. A non-numeric or negative value gives -1, so
    // startStreaming leaves the request to buffered parsing, which then refuses it.
    const qint64 length = lengthText.isEmpty() ? 0 : lengthText.trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// Parses one complete request at the start of buffer. Returns the number of
// bytes it takes, 0 when more bytes are needed, -1 when the request is bad.
qint64 parseRequest(const QByteArray& buffer, RecordedRequest* request)
{
    // Until the blank line arrives the caller keeps waiting, but a head that grows past 1 MiB
    // without ending is refused.
    const int headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return buffer.size() > 1024 * 1024 ? -1 : 0;
    const QByteArray head = buffer.left(headEnd + 4);
    RecordedRequest r;
    if (!parseHead(head, &r))
        return -1;

    // pos walks through the buffer and, at the end, counts the bytes this request takes.
    qint64 pos = head.size();
    if (r.header("Transfer-Encoding").toLower().contains("chunked")) {
        for (;;) {
            // Each chunk is a line holding a hex size, with anything after ';' ignored, then the
            // data, then CRLF. A missing line end means more bytes are needed.
            const int lineEnd = buffer.indexOf("\r\n", static_cast<int>(pos));
            if (lineEnd < 0)
                return 0;
            bool ok = false;
            // For example, the size line "1a;x=y" gives 26. A single chunk larger than
            // kMaxRequestBytes is refused, and the whole buffer is capped separately in
            // onReadyRead.
            const qint64 size = buffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0 || size > TestServer::kMaxRequestBytes)
                return -1;
            const qint64 dataStart = lineEnd + 2;
            // On the zero-size chunk, the first CRLF after its size line ends the request, so any
            // trailer line would be taken as the end.
            if (size == 0) {
                const int trailerEnd = buffer.indexOf("\r\n", static_cast<int>(dataStart));
                if (trailerEnd < 0)
                    return 0;
                pos = trailerEnd + 2; // no trailers are expected
                break;
            }
            // The data and its closing CRLF must both be present. The CRLF is skipped without
            // being checked.
            if (buffer.size() < dataStart + size + 2)
                return 0;
            r.body += buffer.mid(dataStart, size);
            pos = dataStart + size + 2;
        }
    } else {
        const QByteArray lengthText = r.header("Content-Length");
        bool ok = true;
        const qint64 length = lengthText.isEmpty() ? 0 : lengthText.trimmed().toLongLong(&ok);
        // The same limits as the chunked case apply: the announced length must parse, must not be
        // negative and must not exceed kMaxRequestBytes.
        if (!ok || length < 0 || length > TestServer::kMaxRequestBytes)
            return -1;
        if (buffer.size() < pos + length)
            return 0;
        r.body = buffer.mid(pos, length);
        pos += length;
    }
    // raw holds exactly this request's bytes. Anything after it is never parsed, because each
    // connection serves only one request.
    r.raw = buffer.left(pos);
    r.bodySize = r.body.size();
    *request = r;
    return pos;
}
} // namespace

namespace
{
// One mebibyte, the unit in which inflating builds its zero-filled body.
const qint64 kMiB = 1024 * 1024;

// Compresses input into the stream; empty when zlib fails.
QByteArray deflateStep(z_stream* stream, const QByteArray& input, int flush)
{
    // Feeds all of input to zlib and drains its output through a 64 KiB buffer. The loop continues
    // while a pass filled the whole buffer or input remains unconsumed.
    QByteArray out;
    stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    stream->avail_in = static_cast<uInt>(input.size());
    // thread_local, so the test thread and the server thread never share this buffer, and neither
    // allocates it on every call.
    static thread_local char buffer[64 * 1024];
    int result = Z_OK;
    do {
        stream->next_out = reinterpret_cast<Bytef*>(buffer);
        stream->avail_out = sizeof buffer;
        result = deflate(stream, flush);
        // Only Z_STREAM_ERROR counts as failure here; other results end the loop through the
        // buffer tests below.
        if (result == Z_STREAM_ERROR)
            return QByteArray();
        out.append(buffer, int(sizeof buffer - stream->avail_out));
    } while (stream->avail_out == 0 || stream->avail_in > 0);
    return out;
}

// Starts deflate at level 9. Gzip adds 16 to the window bits to get the gzip header and trailer,
// and any other Coding uses the zlib wrapper with its Adler-32 trailer.
bool beginDeflate(z_stream* stream, Coding coding)
{
    *stream = z_stream();
    return deflateInit2(stream, 9, Z_DEFLATED, coding == Coding::Gzip ? 16 + MAX_WBITS : MAX_WBITS, 8,
                        Z_DEFAULT_STRATEGY)
           == Z_OK;
}

// The gzip trailer stores CRC-32 and then the length modulo 2^32, both little-endian.
void appendLittleEndian32(QByteArray* out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out->append(char((value >> (8 * i)) & 0xff));
}

// The zlib trailer stores Adler-32 big-endian.
void appendBigEndian32(QByteArray* out, quint32 value)
{
    for (int i = 3; i >= 0; --i)
        out->append(char((value >> (8 * i)) & 0xff));
}
} // namespace

// One-shot compression of the whole input. It returns empty if zlib cannot start, and it ends the
// stream on every path after a successful start.
QByteArray compressed(const QByteArray& bytes, Coding coding)
{
    z_stream stream;
    if (!beginDeflate(&stream, coding))
        return QByteArray();
    const QByteArray out = deflateStep(&stream, bytes, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// Any coding other than Gzip is named "deflate", which matches the zlib wrapper that beginDeflate
// uses for it.
QByteArray codingName(Coding coding)
{
    return coding == Coding::Gzip ? QByteArrayLiteral("gzip") : QByteArrayLiteral("deflate");
}

// Reads from a virtual body made of head, then piece repeated repeats times, then tail, without
// building it in memory. Take head 10, piece 4, repeats 3 and tail 5: position 12 lies in the
// pieces at offset (12-10)%4 = 2, and position 23 lies in the tail at offset 23-10-12 = 1.
QByteArray RepeatedBody::mid(qint64 position, qint64 maxBytes) const
{
    QByteArray out;
    const qint64 pieces = piece.size() * repeats;
    while (maxBytes > 0 && position < size()) {
        const QByteArray* segment = &tail;
        qint64 offset = position - head.size() - pieces;
        if (position < head.size()) {
            segment = &head;
            offset = position;
        } else if (position < head.size() + pieces) {
            segment = &piece;
            offset = (position - head.size()) % piece.size();
        }
        // A single step never crosses a segment boundary, so one call may take several passes of
        // the loop.
        const qint64 take = qMin(maxBytes, segment->size() - offset);
        out.append(segment->constData() + offset, int(take));
        position += take;
        maxBytes -= take;
    }
    return out;
}

// Wraps the list form, treating an empty host name as no names at all.
bool makeSelfSignedCertificate(QByteArray* certificatePem, QByteArray* privateKeyPem, const QString& hostName)
{
    return makeSelfSignedCertificate(certificatePem, privateKeyPem,
                                     hostName.isEmpty() ? QStringList() : QStringList{hostName});
}

bool makeSelfSignedCertificate(QByteArray* certificatePem, QByteArray* privateKeyPem, const QStringList& hostNames)
{
    const QString hostName = hostNames.value(0);
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    QTemporaryDir dir;
    if (openssl.isEmpty() || !dir.isValid())
        return false;
    const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
    const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                          QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                          QStringLiteral("1"), QStringLiteral("-subj"),
                          QStringLiteral("/CN=") + (hostName.isEmpty() ? QStringLiteral("127.0.0.1") : hostName),
                          QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath};
    // Every name becomes a DNS subject alternative name; for example, {"a.test","b.test"} gives
    // "subjectAltName=DNS:a.test,DNS:b.test".
    if (!hostNames.isEmpty())
        arguments << QStringLiteral("-addext")
                  << QStringLiteral("subjectAltName=DNS:") + hostNames.join(QStringLiteral(",DNS:"));
    process.start(openssl, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    QFile cert(certPath);
    QFile key(keyPath);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return false;
    *certificatePem = cert.readAll();
    *privateKeyPem = key.readAll();
    return !certificatePem->isEmpty() && !privateKeyPem->isEmpty();
}

// Gives a loopback port on which nothing accepts. The socket is bound but never listens, and
// because it is held for the life of the process with DontShareAddress, no other socket can take
// that port. If the bind fails, localPort reports 0.
quint16 closedLoopbackPort()
{
    static QTcpSocket* const held = [] {
        auto* socket = new QTcpSocket;
        socket->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress);
        return socket;
    }();
    return held->localPort();
}

// Returns the first header whose name matches without regard to case. An absent header and an
// empty value both give an empty array.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// Counts repeated headers; for example, two Cookie lines give 2.
int RecordedRequest::headerCount(const QByteArray& name) const
{
    int count = 0;
    for (const auto& h : headers)
        count += h.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

// Sets only Content-Type; responseBytes adds Content-Length when the answer is sent.
HttpRoute HttpRoute::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    HttpRoute route;
    route.status = status;
    route.body = body;
    route.headers.append(qMakePair(QByteArrayLiteral("Content-Type"), contentType));
    return route;
}

// The body stays empty, so the answer carries "Content-Length: 0".
HttpRoute HttpRoute::redirect(int status, const QByteArray& location)
{
    HttpRoute route;
    route.status = status;
    route.headers.append(qMakePair(QByteArrayLiteral("Location"), location));
    return route;
}

// Sets its own reason because reasonPhrase has no entry for 407.
HttpRoute HttpRoute::proxyRefusal()
{
    HttpRoute route = text(407, "proxy sign-in");
    route.reason = "Proxy Authentication Required";
    route.headers.append(qMakePair(QByteArrayLiteral("Proxy-Authenticate"), QByteArrayLiteral("Basic realm=\"proxy\"")));
    return route;
}

// The handler runs after the request is recorded, and the route it returns replaces this one
// entirely, including its delay, trickle and close settings.
HttpRoute HttpRoute::handledBy(RequestHandler handler)
{
    HttpRoute route;
    route.handler = std::move(handler);
    return route;
}

// The request body is read into a scratch buffer and counted but never stored, so the recorded
// request has an empty body.
HttpRoute HttpRoute::discardingBody(HttpRoute answer)
{
    answer.bodyMode = BodyMode::Discard;
    return answer;
}

// bytes is the amount read per 2 ms step, at least 1. For example, 1000 gives about 500,000 bytes
// a second.
HttpRoute HttpRoute::readingSlowly(HttpRoute answer, qint64 bytes)
{
    answer.bodyMode = BodyMode::Slow;
    answer.slowReadBytes = qMax<qint64>(1, bytes);
    return answer;
}

// The request is recorded once the stop point is reached and is never answered. keepBody stores
// the bytes taken up to that point in the recorded body.
HttpRoute HttpRoute::stopReadingAfterBytes(qint64 bytes, bool keepBody)
{
    HttpRoute route;
    route.bodyMode = BodyMode::StopReading;
    route.stopReadingAfter = qMax<qint64>(0, bytes);
    route.keepBody = keepBody;
    route.neverAnswer = true;
    return route;
}

// Frames the body ahead of time. For example, "hello" with pieceBytes 2 gives
// "2\r\nhe\r\n2\r\nll\r\n1\r\no\r\n0\r\n\r\n". The Transfer-Encoding header keeps responseBytes
// from adding a length.
HttpRoute HttpRoute::chunked(int status, const QByteArray& body, int pieceBytes, const QByteArray& contentType)
{
    HttpRoute route = text(status, QByteArray(), contentType);
    route.headers.append({QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked")});
    pieceBytes = qMax(1, pieceBytes);
    for (int at = 0; at < body.size(); at += pieceBytes) {
        const QByteArray piece = body.mid(at, pieceBytes);
        route.body += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    route.body += "0\r\n\r\n";
    return route;
}

// The route's own body stays empty; after the head, GeneratedBody writes bytes of 'g', or of
// generatedPattern when one is set.
HttpRoute HttpRoute::generated(int status, qint64 bytes, bool chunked, const QByteArray& contentType)
{
    HttpRoute route = text(status, QByteArray(), contentType);
    route.generatedBodyBytes = qMax<qint64>(0, bytes);
    route.generatedChunked = chunked;
    route.headers.append(chunked ? qMakePair(QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked"))
                                 : qMakePair(QByteArrayLiteral("Content-Length"), QByteArray::number(bytes)));
    return route;
}

// The body is compressed once, here, and the same bytes are sent on every request.
HttpRoute HttpRoute::encoded(int status, const QByteArray& body, Coding coding, const QByteArray& contentType)
{
    HttpRoute route = text(status, compressed(body, coding), contentType);
    route.headers.append(qMakePair(QByteArrayLiteral("Content-Encoding"), codingName(coding)));
    return route;
}

// Builds a body that decompresses to whole MiB of zeros, at least one. For example, 5,000,000
// bytes rounds up to 5 MiB, which is 5,242,880 zeros. The compressed form is head (header plus the
// first MiB), then piece sent four more times, then tail.
HttpRoute HttpRoute::inflating(int status, qint64 inflatedBytes, Coding coding, bool chunked,
                               const QByteArray& contentType)
{
    const qint64 mebibytes = qMax<qint64>(1, (inflatedBytes + kMiB - 1) / kMiB);
    const QByteArray zeros(int(kMiB), '\0');
    auto body = std::make_shared<RepeatedBody>();
    z_stream stream;
    if (!beginDeflate(&stream, coding))
        qFatal("MwTest::HttpRoute::inflating: zlib cannot start");
    // head carries the gzip or zlib header together with the first MiB.
    body->head = deflateStep(&stream, zeros, Z_FULL_FLUSH);
    // A full flush starts the compressor over with nothing to refer back
    // to: every further MiB of zeros comes out as the same bytes.
    body->piece = deflateStep(&stream, zeros, Z_FULL_FLUSH);
    // A third MiB is compressed only to prove that the piece repeats byte for byte.
    const QByteArray again = deflateStep(&stream, zeros, Z_FULL_FLUSH);
    // The finishing step writes zlib's last block and a check that covers only the three MiB
    // given; that check is replaced below.
    const QByteArray finish = deflateStep(&stream, QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    // The route cannot be built unless the pieces repeat, so the test run stops here.
    if (body->piece.isEmpty() || again != body->piece)
        qFatal("MwTest::HttpRoute::inflating: the compressed pieces differ");
    // head already holds one MiB; the others come from piece.
    body->repeats = mebibytes - 1;

    // The stream's end: zlib's last block, then the check of all the
    // zeros, not only of the three MiB it was given.
    const uLong pieceCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(kMiB));
    const uLong pieceAdler = adler32(1L, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(kMiB));
    // Starts from the check of one MiB and combines one more MiB per pass, so for 5 MiB the loop
    // combines four times.
    uLong crc = pieceCrc;
    uLong adler = pieceAdler;
    for (qint64 i = 1; i < mebibytes; ++i) {
        crc = crc32_combine(crc, pieceCrc, z_off_t(kMiB));
        adler = adler32_combine(adler, pieceAdler, z_off_t(kMiB));
    }
    // The gzip trailer is 8 bytes (CRC-32 and length) and the zlib trailer 4 bytes (Adler-32), and
    // those bytes are cut from the end of finish.
    const int checkBytes = coding == Coding::Gzip ? 8 : 4;
    body->tail = finish.left(finish.size() - checkBytes);
    if (coding == Coding::Gzip) {
        appendLittleEndian32(&body->tail, quint32(crc));
        // ISIZE is the inflated length modulo 2^32; for 5 MiB it is 5,242,880.
        appendLittleEndian32(&body->tail, quint32((mebibytes * kMiB) & 0xffffffffu));
    } else {
        appendBigEndian32(&body->tail, quint32(adler));
    }

    // The announced length, or the chunk framing, covers the whole virtual body, and GeneratedBody
    // reads it through RepeatedBody::mid.
    HttpRoute route = generated(status, body->size(), chunked, contentType);
    route.headers.append(qMakePair(QByteArrayLiteral("Content-Encoding"), codingName(coding)));
    route.generatedPattern = body;
    return route;
}

// The request is still recorded, but nothing is written and the connection stays open until the
// client closes it or the server shuts down.
HttpRoute HttpRoute::silent()
{
    HttpRoute route;
    route.neverAnswer = true;
    return route;
}

// Writes pieceBytes of the whole answer, status line included, every intervalMs, each at least 1.
// With repeat the answer starts over without end.
HttpRoute HttpRoute::trickled(HttpRoute answer, int pieceBytes, int intervalMs, bool repeat)
{
    answer.tricklePieceBytes = qMax(1, pieceBytes);
    answer.trickleIntervalMs = qMax(1, intervalMs);
    answer.trickleRepeats = repeat;
    return answer;
}

// bytes counts from the start of the answer, status line and headers included, so 0 writes
// nothing. The connection is then aborted rather than closed in order.
HttpRoute HttpRoute::closeEarly(int bytes)
{
    HttpRoute route = text(200, "this answer is cut short");
    route.closeAfterBytes = qMax(0, bytes);
    return route;
}

// Writes a generated body to its connection piece by piece, keeping about
// a megabyte queued ahead of what the connection took (encrypted or not),
// then closes the connection.
class GeneratedBody : public QObject
{
public:
    // Parented to the socket, so it is destroyed together with the socket. For TLS,
    // encryptedBytesWritten also drives the pump, so a backlog in the encrypted layer still leads
    // to refills.
    GeneratedBody(QTcpSocket* socket, qint64 bytes, bool chunked, std::shared_ptr<const RepeatedBody> pattern)
        : QObject(socket), mSocket(socket), mLeft(bytes), mChunked(chunked), mPattern(std::move(pattern))
    {
        connect(socket, &QTcpSocket::bytesWritten, this, &GeneratedBody::pump);
        if (auto* tls = qobject_cast<QSslSocket*>(socket))
            connect(tls, &QSslSocket::encryptedBytesWritten, this, &GeneratedBody::pump);
        pump();
    }

private:
    // Writes in 64 KiB pieces and tops up whenever less than 1 MiB is queued.
    static constexpr qint64 kPieceBytes = 64 * 1024;
    static constexpr qint64 kAheadBytes = 1024 * 1024;

    // For TLS the backlog includes both the plain bytes not yet encrypted and the encrypted bytes
    // not yet sent.
    qint64 queued() const
    {
        const auto* tls = qobject_cast<const QSslSocket*>(mSocket.data());
        return mSocket->bytesToWrite() + (tls ? tls->encryptedBytesToWrite() : 0);
    }

    void pump()
    {
        // Without a pattern every byte is 'g'. fromRawData shares this one static piece instead of
        // copying it on every write.
        static const QByteArray piece(int(kPieceBytes), 'g');
        // Stops when the socket is gone, when every byte is written or when 1 MiB is queued; the
        // next written signal calls pump again.
        while (mSocket && mLeft > 0 && queued() < kAheadBytes) {
            // The pattern is read at mSent. If it ends before mLeft does, an empty read ends the
            // loop.
            const QByteArray bytes = mPattern ? mPattern->mid(mSent, qMin(kPieceBytes, mLeft))
                                              : QByteArray::fromRawData(piece.constData(), int(qMin(kPieceBytes, mLeft)));
            if (bytes.isEmpty())
                break;
            // In chunked mode each piece is framed with its hex size and a trailing CRLF.
            if (mChunked)
                mSocket->write(QByteArray::number(bytes.size(), 16) + "\r\n");
            mSocket->write(bytes);
            if (mChunked)
                mSocket->write("\r\n");
            mLeft -= bytes.size();
            mSent += bytes.size();
        }
        // pump keeps being called as writes drain, so mEnded makes the final chunk and the close
        // happen once, and only after every announced byte has gone out.
        if (mSocket && mLeft == 0 && !mEnded) {
            mEnded = true;
            if (mChunked)
                mSocket->write("0\r\n\r\n");
            // disconnectFromHost closes only once the queued bytes have been written.
            mSocket->disconnectFromHost();
        }
    }

    QPointer<QTcpSocket> mSocket;
    qint64 mLeft;
    qint64 mSent = 0;
    bool mChunked;
    std::shared_ptr<const RepeatedBody> mPattern;
    bool mEnded = false;
};

// Hands out server-side TLS sockets instead of plain ones.
class TlsTcpServer : public QTcpServer
{
public:
    TlsTcpServer(const QSslCertificate& certificate, const QSslKey& key, QObject* parent)
        : QTcpServer(parent), mCertificate(certificate), mKey(key)
    {
    }

protected:
    // Wraps each accepted descriptor in a QSslSocket and starts the server handshake before
    // queuing it, so the worker reads decrypted bytes through the same QTcpSocket interface.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new QSslSocket(this);
        // A descriptor that cannot be adopted is dropped without a trace.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(mCertificate);
        socket->setPrivateKey(mKey);
        socket->startServerEncryption();
        addPendingConnection(socket);
    }

private:
    QSslCertificate mCertificate;
    QSslKey mKey;
};

// Lives on the server thread: accepts connections, reads and records
// requests, answers them by route.
class TestServerWorker : public QObject
{
    Q_OBJECT

public:
    explicit TestServerWorker(std::shared_ptr<TestServer::State> state) : mState(std::move(state)) {}

    // Runs on the server thread and returns the port, or 0 when the PEM data does not parse as a
    // certificate and an RSA key, or when listening fails. A port of 0 lets the system choose. The
    // single-shot lifetime timer shuts the server down after lifetimeMs, at least 1 ms.
    Q_INVOKABLE quint16 listen(int lifetimeMs, quint16 port, const QByteArray& certificatePem,
                               const QByteArray& keyPem)
    {
        if (certificatePem.isEmpty()) {
            mServer = new QTcpServer(this);
        } else {
            const QSslCertificate certificate(certificatePem, QSsl::Pem);
            const QSslKey key(keyPem, QSsl::Rsa, QSsl::Pem);
            if (certificate.isNull() || key.isNull())
                return 0;
            mServer = new TlsTcpServer(certificate, key, this);
        }
        connect(mServer, &QTcpServer::newConnection, this, &TestServerWorker::onNewConnection);
        if (!mServer->listen(QHostAddress::LocalHost, port))
            return 0;
        {
            // Written under the lock because isListening reads it from the owner thread.
            QMutexLocker lock(&mState->mutex);
            mState->listening = true;
        }
        mLifetime = new QTimer(this);
        mLifetime->setSingleShot(true);
        connect(mLifetime, &QTimer::timeout, this, &TestServerWorker::shutdown);
        mLifetime->start(qMax(1, lifetimeMs));
        return mServer->serverPort();
    }

    // Frees everything made on this thread here, so the worker itself can
    // be deleted from the owner's thread once this thread has ended.
    // Connections stopped by a StopReading route read on, by the route now
    // set for their path.
    Q_INVOKABLE void resumeReading()
    {
        // First pass: every stopped connection takes the route now set for its path. A route that
        // is not StopReading becomes Discard, so the rest of the body is counted and dropped and
        // the request is then answered by that route. A StopReading route stops again at its own
        // limit.
        for (auto it = mConnections.begin(); it != mConnections.end(); ++it) {
            Connection& connection = it.value();
            if (!connection.stoppedReading)
                continue;
            HttpRoute route;
            mState->findRoute(connection.request.method, connection.request.path, &route);
            // For example, after setRoute puts a text route on the path, a stopped upload reads to
            // its announced length and then gets that text answer.
            if (route.bodyMode != HttpRoute::BodyMode::StopReading)
                route.bodyMode = HttpRoute::BodyMode::Discard;
            connection.route = route;
            connection.stoppedReading = false;
            it.key()->setReadBufferSize(kStopReadingBufferBytes);
        }
        // Iterates over a copy of the keys because takeBody may remove the connection when it
        // answers. The entry is looked up again after each step.
        for (QTcpSocket* socket : mConnections.keys()) {
            auto it = mConnections.find(socket);
            if (it == mConnections.end() || !it.value().streaming)
                continue;
            // Bytes that were read past the earlier stop point go in first, so the body keeps its
            // order.
            if (!it.value().held.isEmpty()) {
                const QByteArray held = it.value().held;
                it.value().held.clear();
                takeBody(socket, it.value(), held);
                it = mConnections.find(socket);
                if (it == mConnections.end())
                    continue;
            }
            // Then whatever is waiting in the socket.
            consumeBody(socket, it.value());
        }
    }

    // Reached through stop's queued call or the lifetime timer, so it runs on the server thread
    // that owns the sockets, server and timer it deletes. stopped is emitted only while listening,
    // so a second call emits nothing. Quitting the event loop lets stop's wait return.
    Q_INVOKABLE void shutdown()
    {
        delete mLifetime;
        mLifetime = nullptr;
        for (const QPointer<QTcpSocket>& socket : qAsConst(mSockets)) {
            if (socket) {
                // Cut first so that the disconnected handler does not run for a socket being
                // deleted here and alter the lists during the loop.
                disconnect(socket, nullptr, this, nullptr);
                socket->abort();
                delete socket.data();
            }
        }
        mSockets.clear();
        mConnections.clear();
        delete mServer;
        mServer = nullptr;
        bool wasListening = false;
        {
            QMutexLocker lock(&mState->mutex);
            wasListening = mState->listening;
            mState->listening = false;
        }
        if (wasListening)
            emit stopped();
        thread()->quit();
    }

signals:
    // Carries the total number recorded so far, read under the lock.
    void recorded(int count);
    void stopped();

private slots:
    // Each accepted socket gets a fresh Connection entry and is counted in State.connections.
    void onNewConnection()
    {
        while (QTcpSocket* socket = mServer->nextPendingConnection()) {
            mSockets.append(socket);
            mConnections.insert(socket, Connection());
            mState->connections.fetchAndAddOrdered(1);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
            // Entries already removed after an answer stay in mSockets until this handler runs, so
            // shutdown can still abort them.
            connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
                mState->connections.fetchAndAddOrdered(-1);
                mConnections.remove(socket);
                mSockets.removeAll(socket);
                socket->deleteLater();
            });
        }
    }

private:
    // 64 KiB of buffering for stopped readers, 16 KiB for slow readers, and a 200 ms limit on how
    // far a slow reader catches up.
    static const int kStopReadingBufferBytes = 64 * 1024;
    static const int kSlowReadingBufferBytes = 16 * 1024;
    static const int kSlowReadingCatchUpMs = 200;

    // What is known of the request on one connection.
    struct Connection
    {
        // Holds a buffered request's bytes until parseRequest finds it complete.
        QByteArray buffer;
        // Set once the head has been found, so startStreaming decides only once per connection.
        bool headSeen = false;
        // Once streaming is set, later reads go to consumeBody instead of the buffer.
        bool streaming = false; // the body goes by the route's body mode
        // Set when a StopReading route has reached its stop point; resumeReading clears it.
        bool stoppedReading = false;
        // Bytes read past the stop point (with the head): taken on resume.
        QByteArray held;
        // The body bytes taken when the request was last recorded at a stop
        // (-1: never): a resume that stops it again at the same byte, with
        // nothing read on (a stop route set again before the resume came),
        // records nothing new.
        qint64 recordedAtStop = -1;
        // The parsed head plus what is known of the body (size, and the kept bytes for keepBody).
        RecordedRequest request;
        // The route chosen when streaming began, which resumeReading may replace.
        HttpRoute route;
        qint64 expected = 0; // announced body length
    };

    // A connection already removed after its answer ignores further reads.
    void onReadyRead(QTcpSocket* socket)
    {
        auto it = mConnections.find(socket);
        if (it == mConnections.end())
            return;
        Connection& connection = it.value();
        if (connection.streaming) {
            consumeBody(socket, connection);
            return;
        }
        QByteArray& buffer = connection.buffer;
        buffer += socket->readAll();
        // The streaming choice is made once, as soon as the head is complete. Streamed requests
        // never reach the buffered path below.
        if (!connection.headSeen && startStreaming(socket, connection))
            return;
        // The whole buffer is capped at kMaxRequestBytes plus 1 MiB of room for the head.
        if (buffer.size() > TestServer::kMaxRequestBytes + 1024 * 1024) {
            refuse(socket);
            return;
        }
        RecordedRequest request;
        const qint64 used = parseRequest(buffer, &request);
        if (used < 0) {
            refuse(socket);
            return;
        }
        if (used == 0)
            return;
        // One request per connection: the answer closes it.
        mConnections.remove(socket);
        // Recorded before it is answered, so a handler or a waiting test already sees it counted.
        record(request);
        answer(socket, request, HttpRoute(), false);
    }

    // Once the head is in: a route with a body mode other than Buffer takes
    // the body from here on. True when it does.
    bool startStreaming(QTcpSocket* socket, Connection& connection)
    {
        // A head that is still incomplete leaves headSeen false, so the check is tried again on
        // the next read.
        const int headEnd = connection.buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        connection.headSeen = true;
        RecordedRequest head;
        // A bad head falls through to buffered parsing, which refuses it with 413.
        if (!parseHead(connection.buffer.left(headEnd + 4), &head))
            return false;
        HttpRoute route;
        mState->findRoute(head.method, head.path, &route);
        const qint64 length = announcedLength(head);
        // Buffer routes stay buffered, and so do chunked requests and unreadable lengths, because
        // announcedLength gives -1 for them.
        if (route.bodyMode == HttpRoute::BodyMode::Buffer || length < 0)
            return false;
        connection.streaming = true;
        connection.request = head;
        connection.route = route;
        connection.expected = length;
        if (route.bodyMode == HttpRoute::BodyMode::StopReading || route.bodyMode == HttpRoute::BodyMode::Slow) {
            // What this side takes ahead of the reading stays small: the
            // sender stalls close to the byte count, or follows the slow
            // reading, whatever the system would otherwise buffer. A slow
            // reader keeps less still: what the client sees acknowledged
            // is read soon after, so the answer follows the last
            // acknowledgement closely.
            const int bufferBytes = route.bodyMode == HttpRoute::BodyMode::Slow ? kSlowReadingBufferBytes
                                                                                : kStopReadingBufferBytes;
            // The read buffer limits what Qt takes from the kernel, and the socket option asks the
            // kernel for a small receive window to match.
            socket->setReadBufferSize(bufferBytes);
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, bufferBytes);
        }
        if (route.bodyMode == HttpRoute::BodyMode::Slow) {
            // The pace is kept by the clock, not by the count of steps: a
            // step that comes late (a busy machine) reads what the steps it
            // missed would have read, up to kSlowReadingCatchUpMs of them,
            // so the site reads at its pace however busy the machine is.
            struct Pace
            {
                QElapsedTimer clock;
                qint64 lastNs = 0;
                qint64 spareNs = 0; // of a step not yet whole
                qint64 owed = 0;    // bytes the steps so far allow, not yet read
            };
            // One step is 2 ms, the same as the timer's interval below.
            const qint64 stepNs = 2 * 1000 * 1000;
            auto pace = std::make_shared<Pace>();
            pace->clock.start();
            auto* step = new QTimer(socket);
            // For example, with bytesPerStep 1000 and a tick 7 ms after the last one, spareNs
            // holds 7,000,000, which is three whole steps: owed grows by 3000 and 1,000,000 ns
            // carries over. owed is capped at 100 steps, which is 100,000 bytes.
            connect(step, &QTimer::timeout, this, [this, socket, step, pace, stepNs]() {
                auto it = mConnections.find(socket);
                if (it == mConnections.end() || !it.value().streaming) {
                    step->stop();
                    return;
                }
                const qint64 bytesPerStep = it.value().route.slowReadBytes;
                const qint64 now = pace->clock.nsecsElapsed();
                // A gap is counted as 200 ms at most, so a long stall does not let a burst
                // through.
                pace->spareNs += qMin<qint64>(now - pace->lastNs, kSlowReadingCatchUpMs * qint64(1000 * 1000));
                pace->lastNs = now;
                pace->owed = qMin(pace->owed + pace->spareNs / stepNs * bytesPerStep,
                                  bytesPerStep * (kSlowReadingCatchUpMs * qint64(1000 * 1000) / stepNs));
                pace->spareNs %= stepNs;
                // Reads at most owed; when fewer bytes are available, the rest stays owed for
                // later ticks.
                const QByteArray bytes = socket->read(pace->owed);
                pace->owed -= bytes.size();
                if (!bytes.isEmpty())
                    takeBody(socket, it.value(), bytes);
            });
            step->start(2);
        }
        // Body bytes that arrived in the same reads as the head go in first.
        const QByteArray early = connection.buffer.mid(headEnd + 4);
        connection.buffer.clear();
        takeBody(socket, connection, early);
        return true;
    }

    void consumeBody(QTcpSocket* socket, Connection& connection)
    {
        if (connection.stoppedReading || connection.route.bodyMode == HttpRoute::BodyMode::Slow)
            return; // the socket's own buffer fills, then the sender stalls (or waits for the next step)
        if (connection.route.bodyMode == HttpRoute::BodyMode::Discard) {
            // Straight into a scratch buffer: any size, little memory.
            static thread_local char scratch[256 * 1024];
            // Reads no further than the announced length; bytes beyond it stay unread in the
            // socket.
            qint64 left = connection.expected - connection.request.bodySize;
            while (left > 0) {
                const qint64 n = socket->read(scratch, qMin<qint64>(left, sizeof scratch));
                if (n <= 0)
                    break;
                connection.request.bodySize += n;
                mState->streamedBodyBytes.fetchAndAddOrdered(n);
                left -= n;
            }
            // An empty take still completes and answers the request once bodySize reaches
            // expected.
            takeBody(socket, connection, QByteArray());
            return;
        }
        // Otherwise it reads only up to the stop point. For example, with a stop at 1000, 600
        // taken and 900 waiting, it reads 400.
        const qint64 wanted = qMin(connection.route.stopReadingAfter - connection.request.bodySize,
                                   socket->bytesAvailable());
        takeBody(socket, connection, socket->read(qMax<qint64>(0, wanted)));
    }

    void takeBody(QTcpSocket* socket, Connection& connection, QByteArray bytes)
    {
        RecordedRequest& request = connection.request;
        // Bytes beyond the announced length are dropped.
        const qint64 room = connection.expected - request.bodySize;
        if (bytes.size() > room)
            bytes.truncate(static_cast<int>(room));
        if (connection.route.bodyMode == HttpRoute::BodyMode::StopReading) {
            const qint64 left = connection.route.stopReadingAfter - request.bodySize;
            // Bytes past the stop point are kept in held for resumeReading instead of being lost.
            if (bytes.size() > left) {
                connection.held += bytes.mid(static_cast<int>(left));
                bytes.truncate(static_cast<int>(left));
            }
            if (connection.route.keepBody)
                request.body += bytes;
            request.bodySize += bytes.size();
            mState->streamedBodyBytes.fetchAndAddOrdered(bytes.size());
            // At the stop point reading slows to 4 KiB, and the request is recorded with raw set
            // to the head plus the kept body; it is never answered while stopped.
            if (request.bodySize >= connection.route.stopReadingAfter && !connection.stoppedReading) {
                connection.stoppedReading = true;
                socket->setReadBufferSize(4096);
                // A later resume that stops at the same byte without reading further records
                // nothing new.
                if (request.bodySize != connection.recordedAtStop) {
                    connection.recordedAtStop = request.bodySize;
                    request.raw = request.head + request.body;
                    record(request);
                }
            }
            return;
        }
        // Other modes only count the bytes, so the recorded body stays empty and raw below is the
        // head alone.
        request.bodySize += bytes.size();
        mState->streamedBodyBytes.fetchAndAddOrdered(bytes.size());
        if (request.bodySize < connection.expected)
            return;
        const RecordedRequest done = request;
        const HttpRoute route = connection.route;
        // Removed before the answer, because each connection serves one request.
        mConnections.remove(socket);
        RecordedRequest recorded = done;
        recorded.raw = recorded.head;
        record(recorded);
        answer(socket, recorded, route, true);
    }

    // The count is taken under the lock but emitted after it is released, so slots can call back
    // into the server.
    void record(const RecordedRequest& request)
    {
        int count = 0;
        {
            QMutexLocker lock(&mState->mutex);
            mState->requests.append(request);
            count = mState->requests.size();
        }
        emit recorded(count);
    }

    // Answers by the route of the request (or the given one).
    void answer(QTcpSocket* socket, const RecordedRequest& request, HttpRoute route, bool haveRoute)
    {
        // Buffered requests look up their route here; streamed ones pass the route they were read
        // with.
        if (!haveRoute)
            mState->findRoute(request.method, request.path, &route);
        // The handler's route replaces the whole route, and any handler that route carries is not
        // called.
        if (route.handler) {
            // Called without the lock, so the handler may use the server.
            const RequestHandler handler = route.handler;
            route = handler(request);
        }
        // Nothing is written, and the connection stays open.
        if (route.neverAnswer)
            return;
        const bool headRequest = request.method == "HEAD";
        const QByteArray answer = responseBytes(route, headRequest);
        // A delayed send may find the socket already gone; the QPointer turns that into a no-op.
        const QPointer<QTcpSocket> guarded(socket);
        auto send = [guarded, answer, route, headRequest]() {
            if (!guarded)
                return;
            // A non-negative closeAfterBytes writes that prefix of the answer, flushes it and
            // aborts the connection.
            if (route.closeAfterBytes >= 0) {
                guarded->write(answer.left(route.closeAfterBytes));
                guarded->flush();
                guarded->abort();
                return;
            }
            if (route.tricklePieceBytes > 0) {
                // A piece at each tick; the timer goes with the connection.
                auto* ticks = new QTimer(guarded.data());
                // Shared across ticks so that each tick continues where the last one ended.
                auto sent = std::make_shared<int>(0);
                QObject::connect(ticks, &QTimer::timeout, guarded.data(), [guarded, ticks, sent, answer, route] {
                    // With repeat the position wraps to the start; without it the timer stops and
                    // the connection closes unless the route keeps it open.
                    if (*sent >= answer.size() && route.trickleRepeats)
                        *sent = 0;
                    if (*sent >= answer.size()) {
                        ticks->stop();
                        if (!route.keepOpen)
                            guarded->disconnectFromHost();
                        return;
                    }
                    // The last piece may be short, because mid returns what remains.
                    guarded->write(answer.mid(*sent, route.tricklePieceBytes));
                    *sent += route.tricklePieceBytes;
                });
                ticks->start(route.trickleIntervalMs);
                return;
            }
            guarded->write(answer);
            // The generated body follows the head. A HEAD request skips it and closes as the route
            // says.
            if (route.generatedBodyBytes >= 0 && !headRequest) {
                new GeneratedBody(guarded, route.generatedBodyBytes, route.generatedChunked, route.generatedPattern);
                return;
            }
            if (!route.keepOpen)
                guarded->disconnectFromHost();
        };
        // The timer's context is the socket, so a socket deleted during the delay cancels the
        // send.
        if (route.delayMs > 0)
            QTimer::singleShot(route.delayMs, socket, send);
        else
            send();
    }

    // Used for heads that cannot be parsed and requests over the limits; a refused request is
    // never recorded.
    void refuse(QTcpSocket* socket)
    {
        mConnections.remove(socket);
        socket->write(responseBytes(HttpRoute::text(413, "request refused"), false));
        socket->disconnectFromHost();
    }

    std::shared_ptr<TestServer::State> mState;
    QTcpServer* mServer = nullptr;
    QTimer* mLifetime = nullptr;
    // Guarded pointers for every live socket, which shutdown aborts and deletes.
    QList<QPointer<QTcpSocket>> mSockets;
    // Keyed by socket pointer; an entry exists only while a request is being read.
    QHash<QTcpSocket*, Connection> mConnections;
};

TestServer::TestServer(QObject* parent) : QObject(parent), mState(std::make_shared<State>())
{
}

// Stopping in the destructor joins the thread before State and the worker go away.
TestServer::~TestServer()
{
    stop();
}

bool TestServer::start(int lifetimeMs, quint16 port)
{
    return startServer(lifetimeMs, port, QByteArray(), QByteArray());
}

// Empty PEM data fails before any thread is started.
bool TestServer::startTls(const QByteArray& certificatePem, const QByteArray& privateKeyPem, int lifetimeMs)
{
    if (certificatePem.isEmpty() || privateKeyPem.isEmpty())
        return false;
    return startServer(lifetimeMs, 0, certificatePem, privateKeyPem);
}

// Adds the certificate to the process-wide default SSL configuration, so sockets made afterwards
// in this process accept it. It remains there after the server stops.
bool TestServer::startTrustedTls(int lifetimeMs)
{
    QByteArray certificate;
    QByteArray key;
    if (!makeSelfSignedCertificate(&certificate, &key) || !startTls(certificate, key, lifetimeMs))
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(QSslCertificate(certificate, QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

bool TestServer::startServer(int lifetimeMs, quint16 port, const QByteArray& certificatePem,
                             const QByteArray& privateKeyPem)
{
    // A second start does not restart anything; it only reports whether the server is still
    // listening.
    if (mThread)
        return isListening();
    mThread = new QThread;
    mThread->setObjectName(QStringLiteral("MwTestServer"));
    mWorker = new TestServerWorker(mState);
    mWorker->moveToThread(mThread);
    // Queued, so both signals arrive on the owner thread's event loop.
    connect(mWorker, &TestServerWorker::recorded, this, &TestServer::requestReceived, Qt::QueuedConnection);
    connect(mWorker, &TestServerWorker::stopped, this, &TestServer::stopped, Qt::QueuedConnection);
    // The thread takes what it listens with when it starts and answers
    // through a promise: a thread start and standard locks, which a thread
    // checker sees (a blocking queued call hands the arguments over through
    // Qt's own locks, which it cannot see).
    auto listening = std::make_shared<std::promise<quint16>>();
    std::future<quint16> listeningPort = listening->get_future();
    TestServerWorker* const worker = mWorker;
    // A direct connection runs listen on the new thread itself, as part of its start.
    connect(
        mThread, &QThread::started, mWorker,
        [worker, listening, lifetimeMs, port, certificatePem, privateKeyPem] {
            listening->set_value(worker->listen(lifetimeMs, port, certificatePem, privateKeyPem));
        },
        Qt::DirectConnection);
    mThread->start();
    // Blocks until listen has returned, with no event loop needed on this thread.
    mPort = listeningPort.get();
    // A failed listen still leaves a running thread, which stop shuts down and joins.
    if (mPort == 0) {
        stop();
        return false;
    }
    return true;
}

// Safe to call repeatedly: without a thread it returns at once.
void TestServer::stop()
{
    if (!mThread)
        return;
    // A thread already ended by the lifetime timer needs no shutdown call; the wait returns at
    // once.
    if (mThread->isRunning())
        QMetaObject::invokeMethod(mWorker, "shutdown", Qt::QueuedConnection);
    // A thread that does not end within 5 s is terminated, so the test run can go on.
    if (!mThread->wait(5000)) {
        qWarning("MwTest::TestServer: the server thread did not end within 5 s");
        mThread->terminate();
        mThread->wait(1000);
    }
    delete mWorker; // it freed its sockets, server and timer on its thread
    delete mThread;
    mThread = nullptr;
    mWorker = nullptr;
    // Cleared here as well, since a terminated thread may never have cleared it.
    QMutexLocker lock(&mState->mutex);
    mState->listening = false;
}

bool TestServer::isListening() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->listening;
}

QString TestServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(mPort);
}

QString TestServer::url(const QString& pathAndQuery) const
{
    return baseUrl() + pathAndQuery;
}

// The same port as the plain URL; it answers only after startTls or startTrustedTls.
QString TestServer::httpsUrl(const QString& pathAndQuery) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(mPort) + pathAndQuery;
}

// Matches any method, unless a route for the specific method is also set on the path.
void TestServer::setRoute(const QString& path, const HttpRoute& route)
{
    setRoute(QByteArray(), path, route);
}

// Replaces a route with the same key. Requests whose route is looked up afterwards, including
// connections resumed later, see the new one.
void TestServer::setRoute(const QByteArray& method, const QString& path, const HttpRoute& route)
{
    QMutexLocker lock(&mState->mutex);
    mState->routes.insert(method + ' ' + path.toUtf8(), route);
}

void TestServer::setDefaultRoute(const HttpRoute& route)
{
    QMutexLocker lock(&mState->mutex);
    mState->defaultRoute = route;
}

// The default route is kept.
void TestServer::clearRoutes()
{
    QMutexLocker lock(&mState->mutex);
    mState->routes.clear();
}

// A copy, taken under the lock.
QList<RecordedRequest> TestServer::requests() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->requests;
}

// An empty RecordedRequest when nothing has been recorded.
RecordedRequest TestServer::lastRequest() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->requests.isEmpty() ? RecordedRequest() : mState->requests.last();
}

int TestServer::requestCount() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->requests.size();
}

int TestServer::connectionCount() const
{
    return mState->connections.loadAcquire();
}

qint64 TestServer::streamedBodyBytes() const
{
    return mState->streamedBodyBytes.loadAcquire();
}

// Queued to the worker's thread; it does nothing before start.
void TestServer::resumeReading()
{
    if (mWorker)
        QMetaObject::invokeMethod(mWorker, "resumeReading", Qt::QueuedConnection);
}

// Requests still being read are recorded later as usual.
void TestServer::clearRequests()
{
    QMutexLocker lock(&mState->mutex);
    mState->requests.clear();
}

bool TestServer::waitForRequests(int count, int timeoutMs)
{
    // Returns at once when the count is already reached, without running a loop.
    if (requestCount() >= count)
        return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The signal may lag the count; look at the count itself.
    connect(this, &TestServer::requestReceived, &loop, [this, &loop, count]() {
        if (requestCount() >= count)
            loop.quit();
    });
    deadline.start(qMax(0, timeoutMs));
    // The loop runs only while the count is short; queued signals from the server thread arrive
    // during exec.
    if (requestCount() < count)
        loop.exec();
    // The result comes from the count itself, so a count reached just as the deadline fires still
    // counts as success.
    return requestCount() >= count;
}
} // namespace MwTest

#include "MwTestServer.moc"
