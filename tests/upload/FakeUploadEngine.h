#pragma once

#include <MwTestServer.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVariant>

#include <functional>
#include <memory>

namespace UploadTest
{
// One call as the fake engine decoded it. Values: QVariant() for null, bool,
// int (32-bit), qlonglong (long and date), double, QString (text), QByteArray
// (binary), QVariantList, and for maps a list of (key, value) pairs in wire
// order (MapEntries), so duplicate or unsorted keys stay visible.
using MapEntries = QList<QPair<QString, QVariant>>;

struct EngineCall
{
    QByteArray body;     // the request body as received
    QByteArray method;   // empty when the body could not be decoded
    QVariantList arguments;
    QString error;       // why the body could not be decoded
};

// The upload engine service, faked on a test server: a Hessian route that
// decodes each call with its own small reader, answers scripted replies in
// order (then the default answer of the method) and records every call.
//
// Default answers: createNode {"asset_id": "asset-<n>", "nid": n} with n
// counting from 1001; updateNode and completeChunkUpload {}; getChunkUploadUrl
// {"authorization", "contentType", "timestamp", "uri"}; any other method, or
// a body that cannot be decoded, a fault.
class FakeUploadEngine
{
public:
    explicit FakeUploadEngine(MwTest::TestServer* server, const QString& path = QStringLiteral("/v3"));

    // The next call is answered with this route instead of the default one.
    void enqueue(const MwTest::HttpRoute& reply);
    // The next call of that method is answered with this route (before the
    // routes of enqueue()).
    void enqueueFor(const QByteArray& method, const MwTest::HttpRoute& reply);

    // Runs on the server's thread as each call arrives, with the call's
    // method, before the call is answered: it may wait (the server answers
    // nothing meanwhile). An empty function removes it. Returns once no call
    // of the hook replaced runs any more (at most kHookEndWaitMs), so that a
    // hook may use what its caller drops afterwards.
    using CallHook = std::function<void(const QByteArray& method)>;
    void setCallHook(const CallHook& hook);
    static const int kHookEndWaitMs = 60000;

    // The object storage of the own service, on the same server at
    // kStoragePath. Once enabled, getChunkUploadUrl answers a signed address
    // there for the node and offset, or an empty map when that chunk is
    // already stored. Each PUT must carry a Content-Length equal to its body
    // and a Content-MD5 equal to the body's digest and to the one the
    // address was asked for (else 400); it is then stored. Discarding: the
    // body is read and dropped (any size), only its length is checked.
    // May be called from any thread (a task's own, too).
    static const char* const kStoragePath; // "/bucket"
    void enableStorage(bool discard = false);
    // The signed addresses name the storage over https (for a server started
    // with TLS).
    void setStorageOverTls();
    // The next PUT is answered with this route (nothing is stored).
    void enqueueStorage(const MwTest::HttpRoute& reply);
    // The next PUT of the chunk at that offset is answered with this route
    // (nothing is stored); after the routes of enqueueStorage(). Cleared by
    // enableStorage().
    void enqueueStorageAt(qlonglong offset, const MwTest::HttpRoute& reply);
    // Every PUT stops being read after that many body bytes, until
    // enableStorage() again.
    void setStorageStopsReadingAfter(qint64 bytes);
    // The stored chunks of the node joined in offset order; empty when they
    // do not join without a gap.
    QByteArray storedFile(int node) const;
    qint64 storedBytes(int node) const;
    // The PUT requests as they arrived (bodies included unless discarded).
    QList<MwTest::RecordedRequest> storageRequests() const;
    // Calls of that method.
    QList<EngineCall> callsOf(const QByteArray& method) const;
    QList<EngineCall> calls() const;
    void clearCalls();

    // What getChunkUploadUrl answers by default for that offset.
    static QByteArray chunkAuthorization(qlonglong offset);

    // Reply bodies, written by the engine's own small writer.
    static QByteArray replyBody(const QVariant& value);
    static QByteArray faultBody(const QByteArray& code, const QByteArray& message);
    // Answers: a Hessian body under 200, a fault, an HTML page, a bare
    // status, an empty 200, silence.
    static MwTest::HttpRoute hessianReply(const QVariant& value);
    static MwTest::HttpRoute rawReply(const QByteArray& body, int status = 200);
    static MwTest::HttpRoute fault(const QByteArray& code, const QByteArray& message);
    static MwTest::HttpRoute html();
    static MwTest::HttpRoute status(int status, const QByteArray& body = QByteArray());
    static MwTest::HttpRoute empty();
    static MwTest::HttpRoute silence();

    // Decodes one call body; exposed for tests of the decoder itself.
    static EngineCall decodeCall(const QByteArray& body);

private:
    struct State;
    std::shared_ptr<State> mState;
};
} // namespace UploadTest

Q_DECLARE_METATYPE(UploadTest::MapEntries)
