/*
 * Fakes a Hessian 1.0 upload service, and optionally its object storage, on a test server, so that
 * tests can script replies and inspect what the client sent. Every engine call is decoded by
 * CallReader, passed to the optional hook and recorded. It is then answered by the first of: a
 * per-method scripted route, a general scripted route, a signed storage address, or the method's
 * default reply. The engine routes share one State through a shared_ptr, and one mutex guards all
 * of it, so a route can outlive the FakeUploadEngine object. Replies are encoded by writeValue;
 * the static helpers build routes for the common answer shapes.
 */
#include "FakeUploadEngine.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>
#include <QUrlQuery>
#include <QQueue>
#include <QtEndian>

#include <cstring>
#include <stdexcept>

namespace UploadTest
{
// Shared by the FakeUploadEngine and the lambdas it installs on the server, which run on the
// server's thread; every field is read or written only under mutex, except that hookCallEnded is
// waited on with it.
struct FakeUploadEngine::State
{
    mutable QMutex mutex;
    QQueue<MwTest::HttpRoute> scripted;
    // Per-method queues are checked before scripted, so a reply for one method is never consumed
    // by a call of another.
    QMap<QByteArray, QQueue<MwTest::HttpRoute>> scriptedFor;
    QQueue<MwTest::HttpRoute> scriptedStorage;
    // Keyed by chunk offset only, not by node, so one entry answers the next PUT at that offset
    // for whichever node comes first.
    QMap<qlonglong, QQueue<MwTest::HttpRoute>> scriptedStorageAt;
    QList<EngineCall> calls;
    // Node ids handed out by the default createNode answer, counting up from here and never
    // reused.
    int nextNode = 1001;
    MwTest::TestServer* server = nullptr;
    QString storageBase; // empty: the server's http address
    bool storage = false;
    bool discard = false;
    // node: offset: chunk bytes (or, discarding, a buffer of the length)
    QMap<int, QMap<qlonglong, QByteArray>> stored;
    // Kept beside stored because a discarded body leaves no bytes to measure; storedBytes sums
    // these and getChunkUploadUrl uses them to tell a chunk is already stored.
    QMap<int, QMap<qlonglong, qlonglong>> storedSizes;
    // node, offset: the digest the address was asked for
    QMap<QPair<int, qlonglong>, QByteArray> expectedMd5;
    FakeUploadEngine::CallHook hook;
    // Calls of a hook under way (on the server's thread), and their end.
    int hookCalls = 0;
    QWaitCondition hookCallEnded;
};

const char* const FakeUploadEngine::kStoragePath = "/bucket";

namespace
{
// A reader of call bodies, independent of the client's own.
class CallReader
{
public:
    explicit CallReader(const QByteArray& data) : mData(data) {}

    int byte()
    {
        // Every read is bounds-checked and throws, and decodeCall turns the throw into
        // EngineCall::error; so a truncated body never reads past the end.
        if (mPos >= mData.size())
            throw std::runtime_error("body ends early");
        return static_cast<unsigned char>(mData.at(mPos++));
    }
    QByteArray take(int n)
    {
        if (n < 0 || mPos + n > mData.size())
            throw std::runtime_error("body ends early");
        const QByteArray out = mData.mid(mPos, n);
        mPos += n;
        return out;
    }
    // Big-endian; a 4-byte number is sign-extended through qint32, so FF FF FF FE gives -2 and not
    // 4294967294, while 2- and 8-byte numbers are returned as read.
    qint64 number(int bytes)
    {
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | quint64(byte());
        if (bytes == 4)
            return qint32(quint32(v));
        return qint64(v);
    }
    // As a Hessian 1.0 service reads text: the count is of 16-bit
    // characters, each in one to three UTF-8 bytes (a character beyond
    // U+FFFF comes as its surrogate pair).
    QString text()
    {
        // The 2-byte count is of characters, not bytes, so the loop decodes exactly count
        // characters whatever their encoded widths.
        const int count = int(number(2));
        QString out;
        for (int i = 0; i < count; ++i) {
            const int c = byte();
            int unit = 0;
            if (c < 0x80) {
                unit = c;
            } else if ((c & 0xE0) == 0xC0) {
                unit = ((c & 0x1F) << 6) | (byte() & 0x3F);
            } else if ((c & 0xF0) == 0xE0) {
                const int d = byte();
                unit = ((c & 0x0F) << 12) | ((d & 0x3F) << 6) | (byte() & 0x3F);
            } else {
                throw std::runtime_error("bad utf-8 encoding");
            }
            out += QChar(static_cast<ushort>(unit));
        }
        return out;
    }
    QVariant value(int tag, int depth = 0)
    {
        // Bounds recursion through nested lists and maps so a hostile or broken body throws
        // instead of exhausting the stack.
        if (depth > 100)
            throw std::runtime_error("nested too deeply");
        switch (tag) {
        case 'N': return QVariant();
        case 'T': return true;
        case 'F': return false;
        case 'I': return int(number(4));
        case 'L':
        // A date ('d') is kept as its raw 8-byte millisecond count, the same type as a long.
        case 'd': return qlonglong(number(8));
        case 'D': {
            const qint64 bits = number(8);
            double d;
            // Reinterprets the 8 bits as an IEEE double; memcpy avoids the aliasing that a pointer
            // cast would need.
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case 'S':
        case 'X': return text();
        case 'b':
        case 'B': {
            QByteArray bytes;
            for (;;) {
                bytes += take(int(number(2)));
                // Lowercase 'b' marks a non-final chunk and 'B' the last one; the chunks are
                // joined, so 'b' 2 bytes then 'B' 3 bytes yields one 5-byte array.
                if (tag == 'B')
                    return bytes;
                tag = byte();
                if (tag != 'b' && tag != 'B')
                    throw std::runtime_error("binary chunks broken");
            }
        }
        case 'V': {
            QVariantList list;
            for (int t = byte(); t != 'z'; t = byte())
                list << value(t, depth + 1);
            return list;
        }
        case 'M': {
            MapEntries entries;
            for (int t = byte(); t != 'z'; t = byte()) {
                // Only string keys are accepted, which lets the key be read as text directly and
                // keeps MapEntries keyed by QString.
                if (t != 'S')
                    throw std::runtime_error("map key is not a string");
                const QString key = text();
                entries << qMakePair(key, value(byte(), depth + 1));
            }
            return QVariant::fromValue(entries);
        }
        default:
            throw std::runtime_error("unknown tag " + std::string(1, char(tag)));
        }
    }
    bool atEnd() const { return mPos >= mData.size(); }

private:
    QByteArray mData;
    int mPos = 0;
};

void writeLength(QByteArray& out, int n)
{
    // Two bytes, big-endian: 300 becomes 0x01 0x2C; lengths above 65535 lose their high bits.
    out += char((n >> 8) & 0xFF);
    out += char(n & 0xFF);
}

void writeValue(QByteArray& out, const QVariant& v)
{
    if (!v.isValid()) {
        out += 'N';
    } else if (v.userType() == qMetaTypeId<MapEntries>()) {
        out += 'M';
        for (const auto& entry : v.value<MapEntries>()) {
            writeValue(out, entry.first);
            writeValue(out, entry.second);
        }
        out += 'z';
    } else if (v.type() == QVariant::Bool) {
        out += v.toBool() ? 'T' : 'F';
    } else if (v.type() == QVariant::Int) {
        out += 'I';
        const quint32 n = quint32(v.toInt());
        for (int s = 24; s >= 0; s -= 8)
            out += char((n >> s) & 0xFF);
    } else if (v.type() == QVariant::LongLong) {
        out += 'L';
        const quint64 n = quint64(v.toLongLong());
        for (int s = 56; s >= 0; s -= 8)
            out += char((n >> s) & 0xFF);
    } else if (v.type() == QVariant::ByteArray) {
        out += 'B';
        writeLength(out, v.toByteArray().size());
        out += v.toByteArray();
    } else if (v.type() == QVariant::List) {
        out += 'V';
        for (const QVariant& element : v.toList())
            writeValue(out, element);
        out += 'z';
    } else if (v.type() == QVariant::Map) {
        MapEntries entries;
        const QVariantMap map = v.toMap();
        // QVariantMap iterates in sorted key order, so a map is written with its keys sorted
        // before reusing the MapEntries path.
        for (auto it = map.begin(); it != map.end(); ++it)
            entries << qMakePair(it.key(), it.value());
        writeValue(out, QVariant::fromValue(entries));
    } else {
        const QString text = v.toString();
        out += 'S';
        // The length written is in UTF-16 units while the bytes are UTF-8, matching how
        // CallReader::text counts; this is not a byte count.
        writeLength(out, text.size());
        out += text.toUtf8();
    }
}

QVariantMap storageReply(const QString& base, int node, qlonglong offset)
{
    // For node 1001 and offset 0 the uri is the base followed by /bucket?node=1001&offset=0, which
    // the PUT handler reads back from the query.
    return {{QStringLiteral("uri"), QStringLiteral("%1%2?node=%3&offset=%4")
                                        .arg(base, QLatin1String(FakeUploadEngine::kStoragePath))
                                        .arg(node)
                                        .arg(offset)},
            {QStringLiteral("authorization"), QString::fromLatin1(FakeUploadEngine::chunkAuthorization(offset))},
            {QStringLiteral("contentType"), QStringLiteral("application/octet-stream")},
            {QStringLiteral("timestamp"), QStringLiteral("Sat, 12 Dec 2026 18:00:00 GMT")}};
}

QVariantMap chunkReply(qlonglong offset)
{
    // The default address when storage is off; it names no route of the server, so tests only
    // inspect it and never PUT to it.
    return {{QStringLiteral("uri"), QStringLiteral("http://127.0.0.1/bucket/chunk-%1").arg(offset)},
            {QStringLiteral("authorization"), QString::fromLatin1(FakeUploadEngine::chunkAuthorization(offset))},
            {QStringLiteral("contentType"), QStringLiteral("application/octet-stream")},
            {QStringLiteral("timestamp"), QStringLiteral("Sat, 12 Dec 2026 18:00:00 GMT")}};
}
} // namespace

FakeUploadEngine::FakeUploadEngine(MwTest::TestServer* server, const QString& path)
    : mState(std::make_shared<State>())
{
    const std::shared_ptr<State> state = mState;
    state->server = server;
    server->setRoute(QByteArrayLiteral("POST"), path,
                     MwTest::HttpRoute::handledBy([state](const MwTest::RecordedRequest& request) {
                         // Decoded outside the mutex; a body that fails to decode still yields an
                         // EngineCall with an empty method and the error.
                         EngineCall call = decodeCall(request.body);
                         FakeUploadEngine::CallHook hook;
                         {
                             QMutexLocker lock(&state->mutex);
                             hook = state->hook;
                             // The count is raised under the same lock that copied the hook, so
                             // setCallHook cannot miss a run that already holds the old hook.
                             if (hook)
                                 ++state->hookCalls;
                         }
                         if (hook) {
                             // Runs without the mutex so the hook may block, for example until the
                             // test releases it, without stalling other users of the state.
                             hook(call.method);
                             // Drops this copy, and what its captures hold, before the count
                             // falls, so a caller of setCallHook that sees zero may free what the
                             // old hook used.
                             hook = FakeUploadEngine::CallHook();
                             QMutexLocker lock(&state->mutex);
                             --state->hookCalls;
                             state->hookCallEnded.wakeAll();
                         }
                         QMutexLocker lock(&state->mutex);
                         // Recorded before any reply is chosen, so calls() includes calls answered
                         // by scripted routes, faults and undecodable bodies alike.
                         state->calls << call;
                         auto forMethod = state->scriptedFor.find(call.method);
                         if (forMethod != state->scriptedFor.end() && !forMethod->isEmpty())
                             return forMethod->dequeue();
                         if (!state->scripted.isEmpty())
                             return state->scripted.dequeue();
                         // Arguments 2, 3 and 4 are taken as node, offset and the chunk's digest;
                         // a call with any other count falls through to the default answers.
                         if (state->storage && call.method == "getChunkUploadUrl" && call.arguments.size() == 5) {
                             const int node = call.arguments.at(2).toInt();
                             const qlonglong offset = call.arguments.at(3).toLongLong();
                             // A chunk already stored gets an empty map, so a resumed upload sees
                             // no address for it and no expected digest is replaced.
                             if (state->storedSizes.value(node).contains(offset))
                                 return hessianReply(QVariantMap());
                             state->expectedMd5.insert(qMakePair(node, offset), call.arguments.at(4).toByteArray());
                             const QString base =
                                 state->storageBase.isEmpty() ? state->server->baseUrl() : state->storageBase;
                             return hessianReply(storageReply(base, node, offset));
                         }
                         if (call.method == "createNode") {
                             const int node = state->nextNode++;
                             return hessianReply(QVariantMap{{QStringLiteral("nid"), node},
                                                             {QStringLiteral("asset_id"),
                                                              QStringLiteral("asset-%1").arg(node)}});
                         }
                         if (call.method == "updateNode" || call.method == "completeChunkUpload")
                             return hessianReply(QVariantMap());
                         if (call.method == "getChunkUploadUrl" && call.arguments.size() == 5)
                             return hessianReply(chunkReply(call.arguments.at(3).toLongLong()));
                         // An undecodable body reports its decode error as the fault message, so
                         // tests can tell it from an unknown method name.
                         return fault("NoSuchMethodException",
                                      call.method.isEmpty() ? call.error.toUtf8() : "no method " + call.method);
                     }));
}

void FakeUploadEngine::setCallHook(const CallHook& hook)
{
    QMutexLocker lock(&mState->mutex);
    mState->hook = hook;
    // The hook replaced may still run on the server's thread, on what its
    // caller is about to drop: it is waited for (bounded by the waits of the
    // hooks themselves).
    QDeadlineTimer deadline(kHookEndWaitMs);
    while (mState->hookCalls > 0)
        if (!mState->hookCallEnded.wait(&mState->mutex, deadline))
            qFatal("FakeUploadEngine: a call hook did not end");
}

void FakeUploadEngine::enqueueFor(const QByteArray& method, const MwTest::HttpRoute& reply)
{
    QMutexLocker lock(&mState->mutex);
    mState->scriptedFor[method].enqueue(reply);
}

void FakeUploadEngine::enableStorage(bool discard)
{
    const std::shared_ptr<State> state = mState;
    {
        QMutexLocker lock(&state->mutex);
        state->storage = true;
        state->discard = discard;
        // Offset-specific scripts are reset on each enable, while scriptedStorage keeps its queued
        // routes.
        state->scriptedStorageAt.clear();
    }
    const MwTest::HttpRoute handler = MwTest::HttpRoute::handledBy([state](const MwTest::RecordedRequest& request) {
        QMutexLocker lock(&state->mutex);
        // Precedence: general storage scripts, then per-offset scripts, then the real checks;
        // scripted answers store nothing.
        if (!state->scriptedStorage.isEmpty())
            return state->scriptedStorage.dequeue();
        const QUrlQuery query(QString::fromLatin1(request.query));
        const int node = query.queryItemValue(QStringLiteral("node")).toInt();
        const qlonglong offset = query.queryItemValue(QStringLiteral("offset")).toLongLong();
        auto atOffset = state->scriptedStorageAt.find(offset);
        if (atOffset != state->scriptedStorageAt.end() && !atOffset->isEmpty())
            return atOffset->dequeue();
        // The header must equal the byte count the server saw, so a client that declares one
        // length and sends another gets 400.
        if (request.header("Content-Length") != QByteArray::number(request.bodySize))
            return MwTest::HttpRoute::text(400, "Content-Length does not match the body");
        const QByteArray md5 = QByteArray::fromBase64(request.header("Content-MD5"));
        if (md5 != state->expectedMd5.value(qMakePair(node, offset)))
            return MwTest::HttpRoute::text(400, "Content-MD5 differs from the signed one");
        // In discard mode the body is not kept, so only the signed digest and the length are
        // checked, not the content.
        if (!state->discard && QCryptographicHash::hash(request.body, QCryptographicHash::Md5) != md5)
            return MwTest::HttpRoute::text(400, "Content-MD5 does not match the body");
        // insert replaces an earlier chunk at the same offset, so a retried PUT leaves one chunk
        // and one size there.
        state->stored[node].insert(offset, state->discard ? QByteArray() : request.body);
        state->storedSizes[node].insert(offset, request.bodySize);
        return MwTest::HttpRoute::text(200, QByteArray());
    });
    state->server->setRoute(QByteArrayLiteral("PUT"), QString::fromLatin1(kStoragePath),
                            discard ? MwTest::HttpRoute::discardingBody(handler) : handler);
}

void FakeUploadEngine::setStorageOverTls()
{
    QMutexLocker lock(&mState->mutex);
    // Only changes the base of addresses handed out later; addresses already given keep the old
    // scheme.
    mState->storageBase = mState->server->httpsUrl(QString());
}

void FakeUploadEngine::enqueueStorage(const MwTest::HttpRoute& reply)
{
    QMutexLocker lock(&mState->mutex);
    mState->scriptedStorage.enqueue(reply);
}

void FakeUploadEngine::enqueueStorageAt(qlonglong offset, const MwTest::HttpRoute& reply)
{
    QMutexLocker lock(&mState->mutex);
    mState->scriptedStorageAt[offset].enqueue(reply);
}

void FakeUploadEngine::setStorageStopsReadingAfter(qint64 bytes)
{
    // Replaces the PUT route outright, so nothing is stored and no scripted storage reply is used
    // until enableStorage installs the handler again.
    mState->server->setRoute(QByteArrayLiteral("PUT"), QString::fromLatin1(kStoragePath),
                             MwTest::HttpRoute::stopReadingAfterBytes(bytes));
}

QByteArray FakeUploadEngine::storedFile(int node) const
{
    QMutexLocker lock(&mState->mutex);
    QByteArray file;
    // QMap iterates offsets in ascending order; chunks at 0 (4 bytes) and 4 (3 bytes) join into 7
    // bytes, while chunks at 0 (4 bytes) and 5 leave a gap and give an empty array.
    const QMap<qlonglong, QByteArray> chunks = mState->stored.value(node);
    for (auto it = chunks.begin(); it != chunks.end(); ++it) {
        if (it.key() != file.size())
            return QByteArray();
        file += it.value();
    }
    return file;
}

qint64 FakeUploadEngine::storedBytes(int node) const
{
    QMutexLocker lock(&mState->mutex);
    qint64 total = 0;
    for (qlonglong size : mState->storedSizes.value(node))
        total += size;
    return total;
}

QList<MwTest::RecordedRequest> FakeUploadEngine::storageRequests() const
{
    QList<MwTest::RecordedRequest> found;
    // Read from the server's own request log, not from State, so it needs no lock and includes
    // PUTs answered by scripted routes.
    for (const MwTest::RecordedRequest& request : mState->server->requests()) {
        if (request.method == "PUT" && request.path == kStoragePath)
            found << request;
    }
    return found;
}

QList<EngineCall> FakeUploadEngine::callsOf(const QByteArray& method) const
{
    QList<EngineCall> found;
    // Works on the copy calls() returns, so the filter runs without holding the mutex.
    for (const EngineCall& call : calls()) {
        if (call.method == method)
            found << call;
    }
    return found;
}

void FakeUploadEngine::enqueue(const MwTest::HttpRoute& reply)
{
    QMutexLocker lock(&mState->mutex);
    mState->scripted.enqueue(reply);
}

QList<EngineCall> FakeUploadEngine::calls() const
{
    QMutexLocker lock(&mState->mutex);
    return mState->calls;
}

void FakeUploadEngine::clearCalls()
{
    QMutexLocker lock(&mState->mutex);
    mState->calls.clear();
}

QByteArray FakeUploadEngine::chunkAuthorization(qlonglong offset)
{
    return "AWS FAKEKEY:sig" + QByteArray::number(offset) + "Zq9";
}

QByteArray FakeUploadEngine::replyBody(const QVariant& value)
{
    // The Hessian 1.0 reply header, major 1 and minor 0, mirroring the 'c' 1 0 header decodeCall
    // requires of calls.
    QByteArray out("r\x01\x00", 3);
    writeValue(out, value);
    return out + 'z';
}

QByteArray FakeUploadEngine::faultBody(const QByteArray& code, const QByteArray& message)
{
    // A fault is the reply header, 'f', then code, message and detail as string key/value pairs,
    // with detail null.
    QByteArray out("r\x01\x00" "f", 4);
    for (const QByteArray& s : {QByteArray("code"), code, QByteArray("message"), message, QByteArray("detail")})
        writeValue(out, QString::fromUtf8(s));
    out += 'N';
    return out + 'z';
}

MwTest::HttpRoute FakeUploadEngine::hessianReply(const QVariant& value)
{
    return rawReply(replyBody(value));
}

MwTest::HttpRoute FakeUploadEngine::rawReply(const QByteArray& body, int status)
{
    return MwTest::HttpRoute::text(status, body, QByteArrayLiteral("application/x-hessian"));
}

MwTest::HttpRoute FakeUploadEngine::fault(const QByteArray& code, const QByteArray& message)
{
    return rawReply(faultBody(code, message));
}

MwTest::HttpRoute FakeUploadEngine::html()
{
    return MwTest::HttpRoute::text(200, "<html><body>Service temporarily unavailable</body></html>",
                                   "text/html");
}

MwTest::HttpRoute FakeUploadEngine::status(int status, const QByteArray& body)
{
    return rawReply(body, status);
}

MwTest::HttpRoute FakeUploadEngine::empty()
{
    return rawReply(QByteArray());
}

MwTest::HttpRoute FakeUploadEngine::silence()
{
    return MwTest::HttpRoute::silent();
}

EngineCall FakeUploadEngine::decodeCall(const QByteArray& body)
{
    EngineCall call;
    call.body = body;
    try {
        CallReader reader(body);
        // The || chain reads only until the first byte that differs; a body shorter than four
        // bytes throws from byte() instead.
        if (reader.byte() != 'c' || reader.byte() != 1 || reader.byte() != 0 || reader.byte() != 'm')
            throw std::runtime_error("not a Hessian 1.0 call");
        // The method name is read as raw bytes with a 2-byte byte count, unlike text arguments
        // whose count is in characters.
        const QByteArray method = reader.take(int(reader.number(2)));
        QVariantList arguments;
        for (int tag = reader.byte(); tag != 'z'; tag = reader.byte())
            arguments << reader.value(tag);
        // Anything after the closing 'z' makes the whole call undecodable, so the method stays
        // empty and the call is answered with a fault.
        if (!reader.atEnd())
            throw std::runtime_error("bytes after the call");
        // Method and arguments are set only after the whole body decoded, so a failed call never
        // carries partial arguments.
        call.method = method;
        call.arguments = arguments;
    } catch (const std::exception& e) {
        call.error = QString::fromLatin1(e.what());
    }
    return call;
}
} // namespace UploadTest
