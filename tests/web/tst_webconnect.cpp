// The web-API client against the fake of the maker's web service: every
// request of the API in its wire form (checked byte for byte by the fake,
// signed with the test's key), the results of the reply evaluation, the
// time-out, TLS and the requests that are never sent.
#include <QCoreApplication>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "JsonObjectAsset.h"
#include "JsonObjectRecords.h"
#include "MwPeakGrowth.h"
#include "MwTestSupport.h"
#include "TravlenApplication.h"
#include "WebTestFixture.h"

using WebTest::Fixture;

namespace
{
// Selects the API request that requestsOnTheWire issues for each data row.
enum RequestKind
{
    GetUser,
    GetUserOddId,
    GetAsset,
    GetStory,
    GetServices,
    GetServicesOddId,
    UpdateStory,
    SetAutoShare,
    SetThumbnail,
    AuthToken,
    Unlink
};
} // namespace
// Registers RequestKind as a metatype so that QTest::addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(RequestKind)

class TestWebConnect : public QObject
{
    Q_OBJECT

    Fixture mWeb;
    // Holds the files attached to multipart uploads; they are removed together with the test
    // object.
    QTemporaryDir mFiles;

    // Issues a GetObject call with no request object; the tests read the returned call's result
    // directly after it returns.
    JsonCall* get(JsonObjectType_t type, const QString& id)
    {
        return mWeb.module->call(kWebConnectOperation_GetObject, type, id, nullptr, false);
    }

private slots:
    // Seeds the fake with asset A1, linked to story 17, and story S1, which the GET and PUT rows
    // address.
    void initTestCase()
    {
        QVERIFY(mWeb.start());
        QVERIFY(mFiles.isValid());
        mWeb.fake.addAsset(QStringLiteral("A1"), {{QStringLiteral("id"), 7}, {QStringLiteral("story_id"), 17}});
        mWeb.fake.addStory(QStringLiteral("S1"), {{QStringLiteral("id"), QStringLiteral("S1")}});
    }

    // Fails with the list of any secrets the fixture found leaked, then stops the fake service.
    void cleanupTestCase()
    {
        const QStringList leaked = mWeb.leakedSecrets();
        QVERIFY2(leaked.isEmpty(), qPrintable(leaked.join(QLatin1Char(' '))));
        mWeb.stop();
    }

    // Each test starts with no faults, no recorded wire violations, an empty request log and the
    // user signed in again, because earlier tests change the faults, the signer and the module's
    // user.
    void init()
    {
        mWeb.fake.clearFaults();
        mWeb.fake.clearWireViolations();
        mWeb.server().clearRequests();
        mWeb.signInUser();
        mWeb.expectSigner(QString());
    }

    void settingsAreRead()
    {
        const WebConnectConfig_t& config = mWeb.module->config();
        // The services URL keeps its {user_id} placeholder; it is filled in per call, as the
        // services rows show with /users/U1/services.json.
        QCOMPARE(config.usersUrl, mWeb.url(QStringLiteral("/users")));
        QCOMPARE(config.servicesUrl, mWeb.url(QStringLiteral("/users/{user_id}/services.json")));
        QCOMPARE(config.timeoutMs, 2000);
        QVERIFY(!config.userAgent.isEmpty());
        QVERIFY(config.basicAuthUser.isEmpty() && config.basicAuthPassword.isEmpty());
        QCOMPARE(mWeb.module->canShutdown(), 0);
    }

    // Each request of the API, as the fake expects it byte for byte.
    void requestsOnTheWire_data()
    {
        // Each row names the request to send and the method and path the server must record.
        QTest::addColumn<RequestKind>("kind");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("get user") << GetUser << QByteArray("GET") << QByteArray("/users/U1.json");
        // Worked example: the id "a b@c" becomes a%20b%40c, so the space and the @ are
        // percent-encoded inside one path segment.
        QTest::newRow("get user, id with space and @")
            << GetUserOddId << QByteArray("GET") << QByteArray("/users/a%20b%40c.json");
        QTest::newRow("get asset") << GetAsset << QByteArray("GET") << QByteArray("/assets/A1.json");
        QTest::newRow("get story") << GetStory << QByteArray("GET") << QByteArray("/stories/S1.json");
        // In the next row the id ../x?y#z w becomes ..%2Fx%3Fy%23z%20w, so its slash, ? and #
        // cannot open a new segment, a query or a fragment.
        QTest::newRow("get services") << GetServices << QByteArray("GET") << QByteArray("/users/U1/services.json");
        // An id from the server cannot change the path.
        QTest::newRow("get services, odd id")
            << GetServicesOddId << QByteArray("GET") << QByteArray("/users/..%2Fx%3Fy%23z%20w/services.json");
        QTest::newRow("update story") << UpdateStory << QByteArray("PUT") << QByteArray("/stories/S1.json");
        QTest::newRow("set auto-share flags") << SetAutoShare << QByteArray("PUT") << QByteArray("/stories/S1.json");
        QTest::newRow("set thumbnail") << SetThumbnail << QByteArray("PUT") << QByteArray("/assets/A1.json");
        QTest::newRow("auth token") << AuthToken << QByteArray("POST") << QByteArray("/sessions/api_auth_token");
        // The service name "You Tube/../?x" becomes You%20Tube%2F..%2F%3Fx, a single segment after
        // third_party.
        QTest::newRow("unlink, odd name")
            << Unlink << QByteArray("DELETE") << QByteArray("/users/U1/third_party/You%20Tube%2F..%2F%3Fx");
    }
    // Sends one request per row and checks the method, the path and the fake's byte-for-byte check
    // of the whole request.
    void requestsOnTheWire()
    {
        QFETCH(RequestKind, kind);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        JsonObjectAsset asset;
        JsonObjectStory story;
        JsonObjectSession session;
        QVariantMap flags{{QStringLiteral("facebook_autoshare"), QStringLiteral("true")},
                          {QStringLiteral("title"), QStringLiteral("Fahrt über den Paß 峠")}};
        switch (kind) {
        case GetUser: get(kJsonObjectType_User, QStringLiteral("U1")); break;
        case GetUserOddId: get(kJsonObjectType_User, QStringLiteral("a b@c")); break;
        case GetAsset: get(kJsonObjectType_Asset, QStringLiteral("A1")); break;
        case GetStory: get(kJsonObjectType_Story, QStringLiteral("S1")); break;
        case GetServices: get(kJsonObjectType_Services, QStringLiteral("U1")); break;
        case GetServicesOddId: get(kJsonObjectType_Services, QStringLiteral("../x?y#z w")); break;
        case UpdateStory:
        case SetAutoShare:
            // Both PUT operations send the same map, wrapped under the "story" key.
            story.setOriginalVariant(QVariantMap{{QStringLiteral("story"), flags}});
            mWeb.module->call(kind == UpdateStory ? kWebConnectOperation_UpdateStory
                                                  : kWebConnectOperation_SetAutoShareFlags,
                              kJsonObjectType_Story, QStringLiteral("S1"), &story, false);
            break;
        case SetThumbnail: {
            const QString picture = mFiles.filePath(QStringLiteral("shot.jpg"));
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The content includes CR LF and a line that starts with two dashes, so the upload
            // must send it as opaque bytes and not as multipart structure.
            file.write(QByteArray("\xff\xd8jpeg-bytes\r\n--not-a-boundary\xff\xd9", 33));
            file.close();
            asset.addField(QStringLiteral("asset[story_ids]"), QStringLiteral("17"));
            // The entries are path, file name, content type and form field; empty name and type
            // are taken from the path.
            asset.files.append({picture, QString(), QString(), QStringLiteral("asset[screenshot]")});
            mWeb.module->call(kWebConnectOperation_SetAssetThumbnail, kJsonObjectType_Asset, QStringLiteral("A1"),
                              &asset, false);
            break;
        }
        case AuthToken:
            session.addField(QStringLiteral("email"), QString::fromLatin1(WebTest::kEmail));
            session.addField(QStringLiteral("password"), QString::fromLatin1(WebTest::kPassword));
            mWeb.module->call(kWebConnectOperation_RequestAuthToken, kJsonObjectType_Session, QString(), &session,
                              false);
            break;
        case Unlink:
            // RemoveLinkedAccount takes a list of the user id and the service name instead of a
            // single id.
            mWeb.module->call(kWebConnectOperation_RemoveLinkedAccount, kJsonObjectType_Service,
                              QStringList{QStringLiteral("U1"), QStringLiteral("You Tube/../?x")}, nullptr, false);
            break;
        }
        // Exactly one request must reach the server, so nothing is retried or sent twice.
        QCOMPARE(mWeb.server().requests().size(), 1);
        const MwTest::RecordedRequest request = mWeb.server().lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        WEB_VERIFY_WIRE(mWeb);
        if (kind == UpdateStory) // ASCII JSON with escapes, whatever the text
            QVERIFY(request.body.contains("\\u00fc") && request.body.contains("\\u5ce0"));
    }

    // Only an auth token: the header is that part alone; nothing at all:
    // no header.
    void authorizationParts()
    {
        // A token for the account, then an account with the token only.
        QVERIFY(!mWeb.user.loadAuthToken(true, false).isEmpty());
        // The token is read before the account loses its id, so it can be compared after
        // loadFromJsonUser.
        const QString token = mWeb.user.authToken(QString());
        JsonObjectUser withoutId;
        withoutId.email = QString::fromLatin1(WebTest::kEmail);
        // Loading a record without an id clears the account's id but, as checked next, keeps the
        // auth token.
        mWeb.user.loadFromJsonUser(withoutId, false);
        QVERIFY(mWeb.user.id().isEmpty());
        QCOMPARE(mWeb.user.authToken(QString()), token);
        // With no signing key the fake expects only the token, so the header must be "auth_token:
        // " followed by the token.
        mWeb.setSigningKey(QString());
        mWeb.fake.setSigner({QByteArray(), token, QString()});
        mWeb.server().clearRequests();
        get(kJsonObjectType_Asset, QStringLiteral("A1"));
        QCOMPARE(mWeb.server().lastRequest().header("Authorization"), QByteArray("auth_token: ") + token.toLatin1());
        WEB_VERIFY_WIRE(mWeb);

        // A fresh VUser has neither id nor token, so the request must carry no Authorization
        // header at all.
        VUser nobody;
        mWeb.module->setUser(&nobody);
        mWeb.fake.setSigner({});
        mWeb.server().clearRequests();
        get(kJsonObjectType_Asset, QStringLiteral("A1"));
        // The fixture's user and signing key are restored before the check, because a failing
        // QCOMPARE returns at once and would leave later tests unsigned.
        mWeb.module->setUser(&mWeb.user);
        mWeb.setSigningKey(QString::fromLatin1(WebTest::kSigningKey));
        QCOMPARE(mWeb.server().lastRequest().headerCount("Authorization"), 0);
        WEB_VERIFY_WIRE(mWeb);
    }

    void multipartFileNames()
    {
        // A path only: the name and type come from it; a quote, CR and LF
        // cannot break the part header.
        const QString picture = mFiles.filePath(QStringLiteral("a\"b\r\nc.png"));
        // The file name holds a quote, a CR and an LF, which must be escaped inside the part
        // header.
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();
        JsonObjectAsset asset;
        asset.addField(QStringLiteral("asset[story_ids]"), QStringLiteral("17"));
        asset.files.append({picture, QString(), QString(), QStringLiteral("asset[screenshot]")});
        // This file does not exist, so its explicit name and type must not reach the body.
        asset.files.append({mFiles.filePath(QStringLiteral("missing.jpg")), QStringLiteral("m.jpg"),
                            QStringLiteral("image/jpeg"), QStringLiteral("asset[other]")});
        // A zero-byte file is created to show that an empty file is skipped instead of being sent
        // as an empty part.
        QFile empty(mFiles.filePath(QStringLiteral("empty.jpg")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        asset.files.append({empty.fileName(), QString(), QString(), QStringLiteral("asset[empty]")});
        mWeb.module->call(kWebConnectOperation_SetAssetThumbnail, kJsonObjectType_Asset, QStringLiteral("A1"), &asset,
                          false);
        const QByteArray body = mWeb.server().lastRequest().body;
        // Worked example: a"b\r\nc.png becomes a%22b%0D%0Ac.png, and image/png comes from the .png
        // suffix.
        QVERIFY(body.contains("filename=\"a%22b%0D%0Ac.png\"\r\nContent-Type: image/png\r\n"));
        // The missing and the empty file get no part: an empty one would
        // replace the picture.
        QVERIFY(!body.contains("asset[other]"));
        QVERIFY(!body.contains("m.jpg"));
        QVERIFY(!body.contains("asset[empty]"));
        // The missing file is reported in the log rather than failing the call.
        QVERIFY(mWeb.capture.contains(QStringLiteral("JsonCall::call(): Did not find file:")));
        WEB_VERIFY_WIRE(mWeb);
    }

    // Two multipart requests in one second carry different boundaries.
    void boundariesDiffer()
    {
        JsonObjectAsset asset;
        asset.addField(QStringLiteral("asset[story_ids]"), QStringLiteral("17"));
        // none.jpg does not exist, so each body holds only the field part, but the request is
        // still multipart and its Content-Type names a boundary.
        asset.files.append({mFiles.filePath(QStringLiteral("none.jpg")), QStringLiteral("n.jpg"),
                            QStringLiteral("image/jpeg"), QStringLiteral("asset[screenshot]")});
        for (int i = 0; i < 2; ++i)
            mWeb.module->call(kWebConnectOperation_SetAssetThumbnail, kJsonObjectType_Asset, QStringLiteral("A1"),
                              &asset, false);
        const QList<MwTest::RecordedRequest> requests = mWeb.server().requests();
        QCOMPARE(requests.size(), 2);
        // The boundary sits in the Content-Type header, so different headers show that different
        // boundaries were used.
        QVERIFY(requests.at(0).header("Content-Type") != requests.at(1).header("Content-Type"));
    }

    void results_data()
    {
        // An empty path sets no fault, asJsonArray swaps in the fake's array reply, result is the
        // call's result code and haveRecord says whether a parsed record comes back.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("asJsonArray");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("haveRecord");
        // No fault: the fake's own user reply gives result 0 and a record.
        QTest::newRow("user") << QString() << 0 << QByteArray() << false << 0 << true;
        QTest::newRow("201 with a body") << "/users/U1.json" << 201
                                         << QByteArray("{\"user\":{\"salt\":\"Salt-7733-xyz\"}}") << false << 4
                                         << false;
        QTest::newRow("200 empty") << "/users/U1.json" << 200 << QByteArray() << false << 4 << false;
        QTest::newRow("JSON array") << "/users/U1.json" << 0 << QByteArray() << true << 5 << false;
        // Valid JSON under the wrong key gives result 5, yet a record object is still returned.
        QTest::newRow("rejected record") << "/users/U1.json" << 200 << QByteArray("{\"person\":{\"id\":\"U1\"}}")
                                         << false << 5 << true;
        QTest::newRow("not JSON") << "/users/U1.json" << 200 << QByteArray("<html>Crypt-5150-hash</html>") << false
                                  << 5 << false;
        // A reply the network layer calls an error: the request failed.
        QTest::newRow("404") << "/users/U1.json" << 404 << QByteArray("{\"error\":\"no\"}") << false << 6 << false;
    }
    void results()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, asJsonArray);
        QFETCH(int, result);
        QFETCH(bool, haveRecord);
        if (asJsonArray)
            mWeb.fake.setFault(path, MwTest::FakeMakerService::jsonArray());
        else if (!path.isEmpty())
            mWeb.fake.setFault(path, MwTest::HttpRoute::text(status, body, "application/json"));
        mWeb.capture.clear();
        JsonCall* call = get(kJsonObjectType_User, QStringLiteral("U1"));
        QCOMPARE(int(call->result()), result);
        // The caller owns the record: it is deleted here after deleteCall.
        auto* user = qobject_cast<JsonObjectUser*>(call->jsonObject());
        QCOMPARE(user != nullptr, haveRecord);
        // Only the success row checks the fields, since the other rows have no record or an empty
        // one.
        if (result == 0) {
            QCOMPARE(user->id, QStringLiteral("U1"));
            // UTF-8, not Latin-1.
            QCOMPARE(user->display_name, QStringLiteral("Rider Zoë"));
        }
        // Every log line of the reply processing is checked, because the error text of a 404 would
        // otherwise show the user's address.
        if (status == 404) {
            const QStringList lines = mWeb.capture.lines().filter(QStringLiteral("JsonCall::processServerResponse():"));
            QVERIFY(!lines.isEmpty());
            // The reply's error text holds the address, and with it the user id.
            for (const QString& line : lines)
                QVERIFY2(!line.contains(QStringLiteral("/users/U1")), qPrintable(line));
        }
        // The 201 body holds a salt, so the log must show it masked as <redacted>.
        if (status == 201)
            QVERIFY(mWeb.capture.contains(QStringLiteral("<redacted>")));
        mWeb.module->deleteCall(call->uid());
        delete user;
        WEB_VERIFY_WIRE(mWeb);
    }

    // The account's short id (the fake's "U1") and its e-mail show in no
    // line that the account's calls log, captured at the most verbose level
    // or in the log file: the id is hidden where it stands in the request
    // addresses, and an answer shown cut is cut after its secrets are
    // hidden, so an e-mail that spans the cut leaves no part of it.
    void accountStaysOutOfTheLog()
    {
        // Copies the captured log into a file, so that what reaches the log file is checked as
        // well as the capture.
        MwTest::LogFileCopy file(&mWeb.capture, mFiles.filePath(QStringLiteral("webconnect_log.txt")));
        QVERIFY(file.isOpen());
        const MwTest::FakeUser before = mWeb.fake.user(QStringLiteral("U1"));
        // The guard puts the fake's user back on every exit, including a failed check, so later
        // tests see the original services.
        const auto restore = qScopeGuard([this, before] { mWeb.fake.addUser(before); });
        MwTest::FakeUser linked = before;
        // A linked YouTube service gives removeLinkedAccount something to remove, which puts the
        // third_party address into the log.
        linked.services.insert(QStringLiteral("YouTube"), {{QStringLiteral("username"), QStringLiteral("yt")}});
        mWeb.fake.addUser(linked);
        mWeb.capture.clear();
        QVERIFY(mWeb.user.removeLinkedAccount(QStringLiteral("YouTube")));
        QVERIFY(mWeb.user.loadFromWebsite(true, false, false));
        mWeb.user.loadSharingServices(true, false);
        // The pad of 1009 bytes and a '|' puts the e-mail over a thousand bytes into the answer,
        // so the log must show the mask after '|' and no part of the e-mail.
        const QByteArray pad = QByteArray(1009, 'p') + '|';
        mWeb.fake.setFault(QStringLiteral("/users/U1.json"),
                           MwTest::HttpRoute::text(201, "{\"note\":\"" + pad + WebTest::kEmail + " more\"}",
                                                   "application/json"));
        // The services' reload read the stored account, which is empty here.
        mWeb.signInUser();
        // The 201 fault makes this load fail, which logs the answer with the pad.
        QVERIFY(!mWeb.user.loadFromWebsite(true, false, false));
        const QString log = mWeb.capture.lines().join(QLatin1Char('\n'));
        // The id U1 is masked as six X in every address form, so the mask does not give away the
        // id's length.
        for (const char* shown : {"/users/XXXXXX.json", "/users/XXXXXX/services.json",
                                  "/users/XXXXXX/third_party/YouTube", "|XXXXX"})
            QVERIFY2(log.contains(QLatin1String(shown)), shown);
        // Both the capture and the file copy are searched without regard to case.
        for (const QString& text : {log, file.text()}) {
            QVERIFY(text.contains(QStringLiteral("/users/XXXXXX.json")));
            for (const char* hidden : {"/U1", "|r", WebTest::kEmail})
                QVERIFY2(!text.contains(QLatin1String(hidden), Qt::CaseInsensitive), hidden);
        }
    }

    void putReplyKeepsTheRequest()
    {
        JsonObjectStory story;
        story.setOriginalVariant(
            QVariantMap{{QStringLiteral("story"), QVariantMap{{QStringLiteral("hide_location"), QStringLiteral("true")}}}});
        JsonCall* call =
            mWeb.module->call(kWebConnectOperation_UpdateStory, kJsonObjectType_Story, QStringLiteral("S1"), &story, false);
        // The service took the change: a success, told apart from a failure.
        QCOMPARE(int(call->result()), 0);
        // A PUT keeps the request's own story object as the call's object instead of replacing it
        // with a parsed reply.
        QCOMPARE(call->jsonObject(), &story);
        // The fake stored the change, so the success matches what the server holds.
        QCOMPARE(mWeb.fake.story(QStringLiteral("S1")).value(QStringLiteral("hide_location")).toString(),
                 QStringLiteral("true"));
    }

    void requestsNeverSent_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariant>("variant");
        QTest::addColumn<bool>("withObject");
        QTest::addColumn<QString>("log");
        // An unknown object type gives no usable URL, so the call stops before sending.
        QTest::newRow("unknown type") << int(kWebConnectOperation_GetObject) << int(kJsonObjectType_Unknown)
                                      << QVariant() << false
                                      << "JsonConnectResult_t JsonCall::call(): return value from urlAndParams() not usable.";
        // A PUT needs a request object; without one the call fails with the NULL message.
        QTest::newRow("PUT without object") << int(kWebConnectOperation_UpdateStory) << int(kJsonObjectType_Story)
                                            << QVariant() << false << "JsonCall::call(): mJsonObject is NULL.";
        // A string list and an empty map are both refused as the wrong type of JSON object.
        QTest::newRow("variant not a map") << int(kWebConnectOperation_UpdateStory) << int(kJsonObjectType_Story)
                                           << QVariant(QStringList{"x"}) << true
                                           << "JsonCall::call(): JSON object wrong type.";
        QTest::newRow("empty map") << int(kWebConnectOperation_SetAutoShareFlags) << int(kJsonObjectType_Story)
                                   << QVariant(QVariantMap()) << true << "JsonCall::call(): JSON object wrong type.";
    }
    void requestsNeverSent()
    {
        QFETCH(int, operation);
        QFETCH(int, type);
        QFETCH(QVariant, variant);
        QFETCH(bool, withObject);
        QFETCH(QString, log);
        JsonObjectStory story;
        story.setOriginalVariant(variant);
        mWeb.capture.clear();
        JsonCall* call = mWeb.module->call(static_cast<WebConnectOperation_t>(operation),
                                           static_cast<JsonObjectType_t>(type), QStringLiteral("S1"),
                                           withObject ? &story : nullptr, false);
        // Each row ends with result 6 and its log line, and the server records no request.
        QCOMPARE(int(call->result()), 6);
        QVERIFY(mWeb.capture.contains(log));
        QCOMPARE(mWeb.server().requests().size(), 0);
    }

    // The time-out ends the wait; the timer of an earlier call, deleted
    // before its time-out, fires into nothing meanwhile.
    void silentServerTimesOut()
    {
        // A first call succeeds; its record is deleted here, since the caller owns it.
        JsonCall* early = get(kJsonObjectType_User, QStringLiteral("U1"));
        QCOMPARE(int(early->result()), 0);
        delete early->jsonObject();
        const int before = mWeb.module->callCount();
        // deleteCall removes exactly one call from the module's count.
        mWeb.module->deleteCall(early->uid());
        QCOMPARE(mWeb.module->callCount(), before - 1);
        // Flushes deferred deletions so the removed call is really destroyed before the silent
        // request, and its timer has nothing left to fire into.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mWeb.module->deleteCall(QUuid::createUuid()); // unknown: nothing

        mWeb.fake.setFault(QStringLiteral("/users/U1.json"), MwTest::HttpRoute::silent());
        mWeb.capture.clear();
        JsonCall* call = get(kJsonObjectType_User, QStringLiteral("U1"));
        // The silent route ends the call with result 2 and no record, and the time-out is logged
        // exactly once.
        QCOMPARE(int(call->result()), 2);
        QVERIFY(!call->jsonObject());
        QCOMPARE(mWeb.capture.count(QStringLiteral("JsonCall::onRequestTimeout(): request timed out.")), 1);
    }

    // One reading of "TravlenComResponseTimeout" for every wait: values
    // that are not a positive whole number of seconds give the default,
    // large ones are held to a day.
    void responseTimeoutSetting_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("milliseconds");
        // Worked example: 7 seconds gives 7000 ms; 0, -1, 2.5, text, empty and a value past 64
        // bits all fall back to 150000.
        QTest::newRow("7") << QByteArray("7") << 7000;
        QTest::newRow("0") << QByteArray("0") << 150000;
        QTest::newRow("abc") << QByteArray("abc") << 150000;
        QTest::newRow("2.5") << QByteArray("2.5") << 150000;
        QTest::newRow("-1") << QByteArray("-1") << 150000;
        QTest::newRow("empty") << QByteArray() << 150000;
        // 3000000 seconds exceed the 86400 seconds of a day, so the value is held to 86400000 ms.
        QTest::newRow("3000000") << QByteArray("3000000") << 86400000;
        QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999999") << 150000;
    }
    void responseTimeoutSetting()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, milliseconds);
        QVERIFY(mWeb.writeSettings("TravlenComResponseTimeout=" + value));
        // The application's accessor and a module built afterwards must read the same value.
        const int own = TravlenApplication::travlenComResponseTimeoutMs();
        const WebConnectModule module(nullptr, nullptr);
        const int calls = module.config().timeoutMs;
        // The default settings are written back before the comparisons, so a failure does not
        // leave the value set for later tests.
        QVERIFY(mWeb.writeSettings());
        QCOMPARE(own, milliseconds);
        QCOMPARE(calls, milliseconds);
    }

    // An answer past the size bound ("MaxAnswerBytes", 4 MiB by default)
    // ends the call with a bad-response result as it arrives: the body is
    // never held whole, and nothing throws.
    void oversizedAnswerFailsTheCall_data()
    {
        QTest::addColumn<QByteArray>("limit"); // empty: the default
        QTest::addColumn<qint64>("announced"); // 0: the body's own length; -1: none (chunked)
        QTest::addColumn<int>("bodyBytes");
        // 300 MB is announced but only 1024 bytes are sent, so the call must be refused on the
        // announced length alone.
        QTest::newRow("300 MB announced") << QByteArray() << qint64(300) * 1000 * 1000 << 1024;
        // 5 MiB exceeds the 4 MiB default, both with its length and without one.
        QTest::newRow("5 MiB sent") << QByteArray() << qint64(0) << 5 * 1024 * 1024;
        QTest::newRow("5 MiB sent without a length") << QByteArray() << qint64(-1) << 5 * 1024 * 1024;
        // A bound of 1000 bytes against a body of over 4000 bytes shows that the setting is read.
        QTest::newRow("over a bound of 1000 bytes") << QByteArray("1000") << qint64(0) << 4000;
        QTest::newRow("over a bound of 1000 bytes, without a length") << QByteArray("1000") << qint64(-1) << 4000;
    }
    void oversizedAnswerFailsTheCall()
    {
        QFETCH(QByteArray, limit);
        QFETCH(qint64, announced);
        QFETCH(int, bodyBytes);
        if (!limit.isEmpty())
            QVERIFY(mWeb.writeSettings("MaxAnswerBytes=" + limit));
        QByteArray body = "{\"user\":{\"id\":\"U1\",\"display_name\":\"";
        body += QByteArray(bodyBytes, 'x') + "\"}}";
        MwTest::HttpRoute route = MwTest::HttpRoute::text(200, body, "application/json");
        if (announced > 0) {
            route.headers.append({QByteArrayLiteral("Content-Length"), QByteArray::number(announced)});
        } else if (announced < 0) {
            // One chunk: no length is announced before the body.
            route.headers.append({QByteArrayLiteral("Transfer-Encoding"), QByteArrayLiteral("chunked")});
            // One chunk: its size in hex, CR LF, the body, CR LF, then the zero-size chunk that
            // ends the body.
            route.body = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
        }
        mWeb.fake.setFault(QStringLiteral("/users/U1.json"), route);
        mWeb.capture.clear();
        JsonCall* call = get(kJsonObjectType_User, QStringLiteral("U1"));
        // The bound is restored before the checks so a failure cannot leave it in place.
        if (!limit.isEmpty())
            QVERIFY(mWeb.writeSettings());
        QCOMPARE(int(call->result()), 5);
        QVERIFY(!call->jsonObject());
        QVERIFY(mWeb.capture.contains(QStringLiteral("JsonCall::processServerResponse(): the answer is larger than")));
        // Answers within the bound still read.
        mWeb.fake.clearFaults();
        JsonCall* next = get(kJsonObjectType_User, QStringLiteral("U1"));
        QCOMPARE(int(next->result()), 0);
        delete next->jsonObject();
    }

    // A couple of MB that inflate to 2 GiB, sent compressed although the
    // call asks for the answer as it is: the call ends with a bad-response
    // result, told as too large, and the process grows by a few tens of MB
    // at most.
    void encodedAnswerFailsTheCall_data()
    {
        QTest::addColumn<MwTest::Coding>("coding");
        QTest::addColumn<bool>("chunked");
        QTest::newRow("gzip with its length") << MwTest::Coding::Gzip << false;
        QTest::newRow("deflate in chunks") << MwTest::Coding::Deflate << true;
    }
    void encodedAnswerFailsTheCall()
    {
        QFETCH(MwTest::Coding, coding);
        QFETCH(bool, chunked);
        // The route sends a small compressed body that inflates to 2 GiB.
        mWeb.fake.setFault(QStringLiteral("/users/U1.json"),
                           MwTest::HttpRoute::inflating(200, 2048LL * 1024 * 1024, coding, chunked, "application/json"));
        mWeb.capture.clear();
        mWeb.server().clearRequests();
        // Measures the process's peak growth across the call to show that the body is never
        // inflated whole.
        const MwTest::PeakGrowth growth;
        JsonCall* call = get(kJsonObjectType_User, QStringLiteral("U1"));
        mWeb.fake.clearFaults();
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
        QCOMPARE(int(call->result()), 5);
        QVERIFY(!call->jsonObject());
        QVERIFY(mWeb.capture.contains(QStringLiteral("JsonCall::processServerResponse(): the answer is larger than")));
        // The request asked for the answer uncompressed, so the compressed reply is refused as too
        // large.
        QCOMPARE(mWeb.server().lastRequest().header("Accept-Encoding"), QByteArray("identity"));
    }

    // An answer within the bound arrives whole, also over many of the
    // network layer's read buffers and without a length.
    void answerWithinTheBoundArrivesWhole_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with its length") << false;
        QTest::newRow("chunked") << true;
    }
    void answerWithinTheBoundArrivesWhole()
    {
        QFETCH(bool, chunked);
        // 1.5 million characters, with a different letter at every 997th position, so a lost or
        // reordered piece changes the comparison.
        QString name(1500 * 1000, QLatin1Char('n'));
        for (int i = 0; i < name.size(); i += 997)
            name[i] = QLatin1Char(char('a' + i % 23)); // a lost or misplaced piece shows
        // All characters are ASCII, so Latin-1 gives the same bytes as UTF-8.
        const QByteArray body = "{\"user\":{\"id\":\"U1\",\"display_name\":\"" + name.toLatin1() + "\"}}";
        mWeb.fake.setFault(QStringLiteral("/users/U1.json"),
                           chunked ? MwTest::HttpRoute::chunked(200, body, 1000, "application/json")
                                   : MwTest::HttpRoute::text(200, body, "application/json"));
        JsonCall* call = get(kJsonObjectType_User, QStringLiteral("U1"));
        mWeb.fake.clearFaults();
        QCOMPARE(int(call->result()), 0);
        auto* user = qobject_cast<JsonObjectUser*>(call->jsonObject());
        QVERIFY(user);
        QCOMPARE(user->display_name, name);
        delete user;
    }

    // A certificate that is not trusted fails the call: nothing goes out
    // over the connection.
    void untrustedCertificateFailsTheCall()
    {
        QByteArray certificate;
        QByteArray key;
        // The test is skipped rather than failed when no certificate can be made.
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is missing");
        MwTest::TestServer tls;
        MwTest::FakeMakerService fake(&tls);
        QVERIFY(tls.startTls(certificate, key));
        const QString path = tls.httpsUrl(QStringLiteral("/users"));
        QSettings* settings = VAppSettings::applicationSettings();
        // The users URL is set only while the module is built, since the module takes its
        // configuration at construction; the old value is restored at once.
        const QVariant before = settings->value(QStringLiteral("WebConnectUsersUrl"));
        settings->setValue(QStringLiteral("WebConnectUsersUrl"), path);
        WebConnectModule module(nullptr, nullptr);
        settings->setValue(QStringLiteral("WebConnectUsersUrl"), before);
        module.setUser(&mWeb.user);
        QCOMPARE(module.config().usersUrl, path);
        mWeb.capture.clear();
        JsonCall* call = module.call(kWebConnectOperation_GetObject, kJsonObjectType_User, QStringLiteral("U1"),
                                     nullptr, false);
        // The handshake fails with result 6, an "SSL error:" log line and no request on the TLS
        // server.
        QCOMPARE(int(call->result()), 6);
        QVERIFY(!call->jsonObject());
        QVERIFY(mWeb.capture.contains(QStringLiteral("SSL error:")));
        QCOMPARE(tls.requests().size(), 0);
    }
};

MW_TEST_MAIN(TestWebConnect)
#include "tst_webconnect.moc"
