/*
 * Tests the Hessian client behind PexaruApiV2 against a local TestServer on which a
 * FakeUploadEngine decodes each call and answers it. init gives every test a fresh server and
 * engine, and cleanup destroys them again. Tests call operations through Arguments::run, which
 * returns the reply map or null. They then check what the engine decoded, what the server
 * recorded, what was logged and whether lastExchangeCompleted holds. A reply queued with enqueue
 * serves the next call; tests that queue nothing rely on the engine's normal answers, such as nid
 * 1001 for createNode.
 */
#include "FakeUploadEngine.h"
#include <VWorkerThreads.h>
#include "HessianTestUtils.h"

#include <HessianExceptions.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <PexaruApiV2.h>

#include <QsLog.h>

#include <functional>
#include <memory>

using namespace hessian::Wrappers;
using HessianTest::LogCapture;
using UploadTest::EngineCall;
using UploadTest::FakeUploadEngine;
using UploadTest::MapEntries;

namespace
{
// The credentials every operation sends; traceHidesUserPasswordAndAuthorization checks that
// neither text reaches the log.
const char kUser[] = "pilot@example.org";
const char kPassword[] = "s3cret-Pa55";

// The four remote operations that run can call; it is also a QTest data column, hence the
// Q_DECLARE_METATYPE further down.
enum class Operation { CreateNode, UpdateNode, GetChunkUploadUrl, CompleteChunkUpload };

// The arguments the upload task passes, and one call of each operation.
struct Arguments
{
    String user{kUser};
    String password{kPassword};
    // The tests expect it back decoded as QVariant(1001) in updateNode and both chunk calls.
    Integer node{1001};
    // 5 MiB (5 × 1024 × 1024); the chunk calls must carry it as a qlonglong, and it appears in the
    // signed chunk uri that the trace test expects.
    Long offset{5242880};
    // Sixteen bytes of 0xAB, compared against QByteArray(16, char(0xAB)) in the decoded arguments.
    Binary md5{std::vector<unsigned char>(16, 0xAB)};
    // The title is written as UTF-8 bytes; createNodeSendsTheCallAndReturnsTheNode expects it
    // decoded to a QString with U+00E9.
    Map metadata{Map::Entries{{"title", new String("Ride \xC3\xA9t\xC3\xA9")}, {"duration", new Integer(61)}}};

    // Wraps the raw Map pointer the API returns in a unique_ptr, so null stands for a failed call.
    // The two node calls take pointers, and the two chunk calls take the same fields by reference.
    std::unique_ptr<Map> run(pexaru::PexaruApiV2& api, Operation op)
    {
        switch (op) {
        case Operation::CreateNode: return std::unique_ptr<Map>(api.createNode(&user, &password, &metadata));
        case Operation::UpdateNode: return std::unique_ptr<Map>(api.updateNode(&user, &password, &node, &metadata));
        case Operation::GetChunkUploadUrl:
            return std::unique_ptr<Map>(api.getChunkUploadUrl(user, password, node, offset, md5));
        case Operation::CompleteChunkUpload:
            return std::unique_ptr<Map>(api.completeChunkUpload(user, password, node, offset, md5));
        }
        // Reached only with a value outside the enum; it then looks like a failed call.
        return nullptr;
    }
};

// The route is taken by value, so adding the header leaves the caller's route unchanged
// (failedReplies_data shares internalError across rows).
MwTest::HttpRoute withHeader(MwTest::HttpRoute route, const QByteArray& name, const QByteArray& value)
{
    route.headers.append(qMakePair(name, value));
    return route;
}
} // namespace

// Lets QTest::addColumn and QFETCH carry these types.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(MwTest::HttpRoute)

class TestPexaruApi : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test, so request counts and recorded engine calls start from zero in every
    // test.
    void init();
    // The engine goes first because it was built on the server's pointer.
    void cleanup();
    void proxyCarriesOneCallAtATime();
    void createNodeSendsTheCallAndReturnsTheNode();
    void everyOperationWritesItsArguments();
    void failedReplies_data();
    void failedReplies();
    void serviceErrorsAndEmptyMapsAreReturned();
    void silenceTimesOutAndTheNextCallWorks();
    void overlongTextIsRefusedBeforeSending();
    void secureTransportChecksCertificates();
    void traceHidesUserPasswordAndAuthorization();

private:
    // Each client targets the current mServer's port and path /v3; the defaults are a 20000 ms
    // timeout and plain http.
    std::unique_ptr<pexaru::PexaruApiV2> api(int timeoutMs = 20000, bool useSSL = false)
    {
        return std::unique_ptr<pexaru::PexaruApiV2>(
            new pexaru::PexaruApiV2("127.0.0.1", short(mServer->port()), "/v3", useSSL, timeoutMs));
    }

    std::unique_ptr<MwTest::TestServer> mServer;
    std::unique_ptr<FakeUploadEngine> mEngine;
};

void TestPexaruApi::init()
{
    mServer.reset(new MwTest::TestServer);
    QVERIFY(mServer->start());
    mEngine.reset(new FakeUploadEngine(mServer.get()));
}

void TestPexaruApi::cleanup()
{
    mEngine.reset();
    mServer.reset();
}

// Drives HessianProxy directly: call returns false in both uses here, the exchange runs on the
// worker started by VWorkerThreads::start, and wait blocks until it ends.
void TestPexaruApi::proxyCarriesOneCallAtATime()
{
    LogCapture log;
    hessian::HessianProxy proxy("127.0.0.1", short(mServer->port()), "/v3", false);
    String text("abc");
    Integer number(5);
    Map::Entries entries{{"k", new Long(2)}};
    Map map(entries);
    QVERIFY(!proxy.call("echo", false, 3, &text, &number, &map));
    VWorkerThreads::start(&proxy, QThread::InheritPriority);
    QVERIFY(proxy.wait(20000));
    // The fake engine answers an unknown method with a fault.
    QVERIFY(proxy.succeeded());
    // Out parameter for the reply's size; after the failed exchange below it must stay 0.
    long long size = 0;
    std::unique_ptr<Object> result(proxy.getReplyData(&size));
    QVERIFY(size > 0);
    QVERIFY(dynamic_cast<Fault*>(result.get()));
    QVERIFY(log.contains(QStringLiteral("HessianProxy::call(echo,abc,5,{ k => 2}\n).")));

    const EngineCall call = mEngine->calls().value(0);
    QCOMPARE(call.method, QByteArray("echo"));
    QCOMPARE(call.arguments.size(), 3);
    QCOMPARE(call.arguments.at(0), QVariant(QStringLiteral("abc")));

    // Hidden arguments, and the next call on the same proxy.
    log.clear();
    // A bare 500 makes succeeded false and getReplyData return null.
    mEngine->enqueue(FakeUploadEngine::status(500));
    // Passing true hides the arguments: the trace shows XXXXXX and never the text abc.
    QVERIFY(!proxy.call("echo", true, 1, &text));
    VWorkerThreads::start(&proxy, QThread::InheritPriority);
    QVERIFY(proxy.wait(20000));
    QVERIFY(!proxy.succeeded());
    QVERIFY(!proxy.getReplyData(&size));
    QCOMPARE(size, 0LL);
    QVERIFY(log.contains(QStringLiteral("HessianProxy::call(echo,XXXXXX).")));
    QVERIFY(!log.contains(QStringLiteral("abc")));
}

void TestPexaruApi::createNodeSendsTheCallAndReturnsTheNode()
{
    Arguments args;
    auto client = api();
    // The scheme, host and path appear, but not the port, followed by a newline.
    QCOMPARE(client->toString(), std::string("http://127.0.0.1/v3\n"));
    const std::unique_ptr<Map> reply = args.run(*client, Operation::CreateNode);
    QVERIFY(reply);
    QVERIFY(client->lastExchangeCompleted());
    QVERIFY(dynamic_cast<Integer*>(reply->value().at("nid")));
    QCOMPARE(extractMapIntegerValue(reply.get(), QStringLiteral("nid"), -1), 1001);
    QCOMPARE(extractMapQStringValue(reply.get(), QStringLiteral("asset_id")), QStringLiteral("asset-1001"));

    const QList<EngineCall> calls = mEngine->calls();
    QCOMPARE(calls.size(), 1);
    QVERIFY2(calls.at(0).error.isEmpty(), qPrintable(calls.at(0).error));
    // The explicit length 16 keeps the embedded zero bytes; without it the literal would end at
    // the first \x00.
    QVERIFY(calls.at(0).body.startsWith(QByteArray("c\x01\x00m\x00\x0A" "createNode", 16)));
    QCOMPARE(calls.at(0).method, QByteArray("createNode"));
    const QVariantList& a = calls.at(0).arguments;
    QCOMPARE(a.size(), 3);
    QCOMPARE(a.at(0), QVariant(QString::fromLatin1(kUser)));
    QCOMPARE(a.at(1), QVariant(QString::fromLatin1(kPassword)));
    // The test expects duration first, the reverse of the order in which Arguments writes the two
    // entries.
    const MapEntries metadata = a.at(2).value<MapEntries>();
    QCOMPARE(metadata.size(), 2);
    QCOMPARE(metadata.at(0).first, QStringLiteral("duration"));
    QCOMPARE(metadata.at(0).second, QVariant(61));
    QCOMPARE(metadata.at(1).second, QVariant(QStringLiteral("Ride \u00E9t\u00E9")));

    const MwTest::RecordedRequest request = mServer->lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/v3"));
    // The credentials travel only as call arguments, never as Authorization or Cookie headers.
    QCOMPARE(request.headerCount("Authorization"), 0);
    QCOMPARE(request.headerCount("Cookie"), 0);
}

void TestPexaruApi::everyOperationWritesItsArguments()
{
    Arguments args;
    auto client = api();
    // createNode is left out; each of the three runs must still return a map.
    for (Operation op : {Operation::UpdateNode, Operation::GetChunkUploadUrl, Operation::CompleteChunkUpload})
        QVERIFY(args.run(*client, op));
    const QList<EngineCall> calls = mEngine->calls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).method, QByteArray("updateNode"));
    QCOMPARE(calls.at(0).arguments.size(), 4);
    QCOMPARE(calls.at(0).arguments.at(2), QVariant(1001));
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(calls.at(i).method, i == 1 ? QByteArray("getChunkUploadUrl") : QByteArray("completeChunkUpload"));
        const QVariantList& a = calls.at(i).arguments;
        QCOMPARE(a.size(), 5);
        QCOMPARE(a.at(0), QVariant(QString::fromLatin1(kUser)));
        QCOMPARE(a.at(2), QVariant(1001));
        QCOMPARE(a.at(3), QVariant(qlonglong(5242880)));
        QCOMPARE(a.at(4), QVariant(QByteArray(16, char(0xAB))));
    }
}

// completed says whether the HTTP exchange ended, even when no map came back. For example, an
// empty 200 completes, while a 500 or an oversized answer does not.
void TestPexaruApi::failedReplies_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<MwTest::HttpRoute>("reply");
    QTest::addColumn<QString>("warning"); // empty: no warning expected
    QTest::addColumn<bool>("completed");

    // One 500 with a fault body, shared by three rows.
    const MwTest::HttpRoute internalError = FakeUploadEngine::rawReply(FakeUploadEngine::faultBody("E", "x"), 500);
    QTest::newRow("empty 200") << Operation::CreateNode << FakeUploadEngine::empty()
                               << "PexaruApiV2::createNode() returned a zero sized response." << true;
    QTest::newRow("500 with a fault body") << Operation::CreateNode << internalError
                                           << "PexaruApiV2::createNode(): HessianProxy failed." << false;
    // For this operation the row expects the zero-sized message rather than "HessianProxy failed".
    QTest::newRow("500 to completeChunkUpload")
        << Operation::CompleteChunkUpload << internalError
        << "PexaruApiV2::completeChunkUpload() returned a zero sized response." << false;
    // A header saying OK does not turn a 500 into a success.
    QTest::newRow("500 with OK in its header fields")
        << Operation::GetChunkUploadUrl << withHeader(internalError, "X-Result", "OK")
        << "PexaruApiV2::getChunkUploadUrl(): HessianProxy failed." << false;
    // A reason phrase of OK on a 404 does not count as a success either.
    QTest::newRow("404") << Operation::UpdateNode << FakeUploadEngine::status(404, "OK")
                         << "PexaruApiV2::updateNode(): HessianProxy failed." << false;
    QTest::newRow("HTML under 200")
        << Operation::CreateNode << FakeUploadEngine::html()
        << "HessianProxy threw an exception: expected hessian reply at <" << true;
    QTest::newRow("truncated reply")
        << Operation::GetChunkUploadUrl
        << FakeUploadEngine::rawReply(FakeUploadEngine::replyBody(QVariantMap{{"uri", "u"}}).chopped(1))
        << "HessianProxy threw an exception: StringInputStream::read(): read past end of stream" << true;
    // A fault, and a reply that is not a map, both make run return null without logging any WARN
    // line.
    QTest::newRow("fault") << Operation::CreateNode << FakeUploadEngine::fault("ServiceException", "[E42]locked")
                           << QString() << true;
    QTest::newRow("not a map") << Operation::CreateNode << FakeUploadEngine::hessianReply(7) << QString() << true;
    // Beyond the answer bound (4 MiB): the exchange ends before the body is
    // held.
    const QByteArray bigString = "r\x01" + QByteArray(1, '\0') + "M" + QByteArray("S\x00\x01k", 4) + "B\x80\x00";
    // 5 MiB of filler after the prefix, past the 4 MiB bound.
    MwTest::HttpRoute oversized = FakeUploadEngine::rawReply(bigString + QByteArray(5 * 1024 * 1024, 'x'));
    QTest::newRow("answer beyond the bound") << Operation::GetChunkUploadUrl << oversized
                                             << "HessianProxy::httpOutput(): the answer passes" << false;
    QTest::newRow("answer beyond the bound, chunked")
        << Operation::GetChunkUploadUrl << MwTest::HttpRoute::chunked(200, bigString + QByteArray(5 * 1024 * 1024, 'x'))
        << "HessianProxy::httpOutput(): the answer passes" << false;
    // Compressed although asked for as it is: a couple of MB that inflate
    // to 2 GiB are refused before anything is inflated.
    QTest::newRow("gzip answer")
        << Operation::GetChunkUploadUrl
        << MwTest::HttpRoute::inflating(200, 2048LL * 1024 * 1024, MwTest::Coding::Gzip, false, "application/x-hessian")
        << "HessianProxy::httpOutput(): the answer passes" << false;
    QTest::newRow("deflate answer, chunked")
        << Operation::GetChunkUploadUrl
        << MwTest::HttpRoute::inflating(200, 2048LL * 1024 * 1024, MwTest::Coding::Deflate, true, "application/x-hessian")
        << "HessianProxy::httpOutput(): the answer passes" << false;
    // Within the bound, but one value per byte: the values would take
    // far more memory than the bytes.
    QByteArray nulls = "r\x01" + QByteArray(1, '\0') + "V";
    // 1024 × 1024 = 1,048,576 one-byte values: about 1 MiB of bytes, within the byte bound.
    nulls += QByteArray(1024 * 1024, 'N');
    nulls += "zz";
    QTest::newRow("list of a million nulls")
        << Operation::CreateNode << FakeUploadEngine::rawReply(nulls)
        << "HessianProxy threw an exception: HessianInput: the reply's values take more than" << true;
    // The same over many read buffers without a length: it arrives whole
    // (a cut reply would read past its end instead).
    QTest::newRow("list of a million nulls, chunked")
        << Operation::CreateNode << MwTest::HttpRoute::chunked(200, nulls, 4096)
        << "HessianProxy threw an exception: HessianInput: the reply's values take more than" << true;
}

// Queues exactly one reply, so the later UpdateNode gets the engine's normal answer, which shows
// the client recovers after each failure.
void TestPexaruApi::failedReplies()
{
    QFETCH(Operation, operation);
    QFETCH(MwTest::HttpRoute, reply);
    QFETCH(QString, warning);
    QFETCH(bool, completed);

    LogCapture log;
    Arguments args;
    auto client = api();
    mEngine->enqueue(reply);
    QVERIFY(!args.run(*client, operation));
    QCOMPARE(client->lastExchangeCompleted(), completed);
    // An empty warning means no logged line may contain WARN at all.
    if (warning.isEmpty()) {
        QVERIFY(!log.contains(QStringLiteral("WARN")));
    } else {
        QVERIFY2(log.contains(warning), qPrintable(log.lines().join(QLatin1Char('\n'))));
    }
    // The object stays usable.
    QVERIFY(args.run(*client, Operation::UpdateNode));
}

// A map holding .error is returned as a reply, not as a failure; extractError reads _reason and
// detailMessage from it. An empty map is also returned non-null.
void TestPexaruApi::serviceErrorsAndEmptyMapsAreReturned()
{
    Arguments args;
    auto client = api();
    mEngine->enqueue(FakeUploadEngine::hessianReply(QVariantMap{
        {".error", QVariantMap{{"_reason", "unauthorized"}, {"cause", "login"}, {"detailMessage", "bad password"}}}}));
    std::unique_ptr<Map> reply = args.run(*client, Operation::CreateNode);
    QVERIFY(reply);
    QVERIFY(mapContainsKey(reply.get(), QStringLiteral(".error")));
    const EngineError_t error = extractError(reply.get());
    QCOMPARE(error.reason, QStringLiteral("unauthorized"));
    QCOMPARE(error.detailMessage, QStringLiteral("bad password"));

    mEngine->enqueue(FakeUploadEngine::hessianReply(QVariantMap()));
    reply = args.run(*client, Operation::GetChunkUploadUrl);
    QVERIFY(reply);
    QVERIFY(reply->value().empty());
}

// The client's timeout is 1500 ms, and the log reports it as "1 seconds", in whole seconds with
// the fraction dropped.
void TestPexaruApi::silenceTimesOutAndTheNextCallWorks()
{
    LogCapture log;
    Arguments args;
    auto client = api(1500);
    mEngine->enqueue(FakeUploadEngine::silence());
    QVERIFY(!args.run(*client, Operation::CreateNode));
    QVERIFY(!client->lastExchangeCompleted());
    QVERIFY(log.contains(QStringLiteral("PexaruApiV2::createNode() timed out after 1 seconds.")));

    mEngine->enqueue(FakeUploadEngine::silence());
    QVERIFY(!args.run(*client, Operation::CompleteChunkUpload));
    QVERIFY(log.contains(QStringLiteral("PexaruApiV2::completeChunkUpload() timed out after 1 seconds.")));

    const std::unique_ptr<Map> reply = args.run(*client, Operation::CreateNode);
    QVERIFY(reply);
    QVERIFY(client->lastExchangeCompleted());
    QCOMPARE(extractMapIntegerValue(reply.get(), QStringLiteral("nid"), -1), 1001);
    // Three calls: the two timed-out ones reached the engine as well.
    QCOMPARE(mEngine->calls().size(), 3);

    // Destroying the object while nothing runs, and right after a time-out.
    mEngine->enqueue(FakeUploadEngine::silence());
    QVERIFY(!args.run(*client, Operation::UpdateNode));
    // Destroying the client right after a timed-out call must not hang or crash the test.
    client.reset();
}

// A 65536-character user and a Map value of plain Object both throw io_exception before anything
// is sent. requestCount of 1 shows that only the final, valid call reached the server.
void TestPexaruApi::overlongTextIsRefusedBeforeSending()
{
    Arguments args;
    auto client = api();
    String longUser(std::string(65536, 'u'));
    QVERIFY_EXCEPTION_THROWN(client->createNode(&longUser, &args.password, &args.metadata),
                             hessian::exceptions::io_exception);
    QVERIFY_EXCEPTION_THROWN(client->getChunkUploadUrl(longUser, args.password, args.node, args.offset, args.md5),
                             hessian::exceptions::io_exception);
    Map odd(Map::Entries{{"x", new Object}});
    QVERIFY_EXCEPTION_THROWN(client->updateNode(&args.user, &args.password, &args.node, &odd),
                             hessian::exceptions::io_exception);
    QVERIFY(args.run(*client, Operation::CreateNode));
    QCOMPARE(mServer->requestCount(), 1);
}

// The self-signed certificate is not trusted by this client, so the handshake fails before any
// call. The test is skipped when no certificate can be made.
void TestPexaruApi::secureTransportChecksCertificates()
{
    QByteArray certificate;
    QByteArray key;
    if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
        QSKIP("the openssl program is not available");
    MwTest::TestServer tlsServer;
    QVERIFY(tlsServer.startTls(certificate, key));
    FakeUploadEngine engine(&tlsServer);
    Arguments args;
    LogCapture log;
    pexaru::PexaruApiV2 client("127.0.0.1", short(tlsServer.port()), "/v3", true, 20000);
    QCOMPARE(client.toString(), std::string("https://127.0.0.1/v3\n"));
    QVERIFY(!args.run(client, Operation::CreateNode));
    QVERIFY(!client.lastExchangeCompleted());
    QVERIFY(client.lastCertificateRefused());
    QVERIFY(!client.lastProxyRefused());
    QVERIFY(log.contains(QStringLiteral("PexaruApiV2::createNode(): HessianProxy failed.")));
    // The engine saw nothing, because no request passed the failed handshake.
    QVERIFY(engine.calls().isEmpty());
}

// Each reply is also logged through hessianMapToString, so its masking of authorization is checked
// along with the proxy's own trace.
void TestPexaruApi::traceHidesUserPasswordAndAuthorization()
{
    LogCapture log;
    Arguments args;
    auto client = api();
    for (Operation op : {Operation::CreateNode, Operation::UpdateNode, Operation::GetChunkUploadUrl,
                         Operation::CompleteChunkUpload}) {
        const std::unique_ptr<Map> reply = args.run(*client, op);
        QVERIFY(reply);
        QLOG_TRACE() << "reply:" << hessianMapToString(reply.get());
    }
    const QString all = log.lines().join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral("HessianProxy::call(createNode,XXXXXX,XXXXXX,XXXXXX).")));
    QVERIFY(all.contains(QStringLiteral("HessianProxy::getReplyData(): received:")));
    QVERIFY(all.contains(QStringLiteral("authorization => XXXXXX")));
    QVERIFY(all.contains(QStringLiteral("uri => http://127.0.0.1/bucket/chunk-5242880")));
    // The secrets include the chunk authorization the engine hands out and its signature, not just
    // the user's credentials.
    for (const QString& secret : {QString::fromLatin1(kUser), QString::fromLatin1(kPassword),
                                  QString::fromLatin1(FakeUploadEngine::chunkAuthorization(5242880)),
                                  QStringLiteral("sig5242880")})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
}

// Provides main for the test class; the moc include below is needed because Q_OBJECT is declared
// in this .cpp.
MW_TEST_MAIN(TestPexaruApi)
#include "tst_pexaruapi.moc"
