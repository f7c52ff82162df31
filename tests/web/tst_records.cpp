/*
 * Tests the JsonObject record family against reply fixtures. parseType maps a type name to a
 * number, and instantiate builds the matching record under a parent. The static map helpers coerce
 * loosely typed reply values. Each record's parseVariant fills its fields from a reply, logging
 * one line and keeping its old state on failure, while toJson and toVariant build request forms
 * from an asset. A final round feeds thousands of randomly mutated replies through the reader and
 * every record type.
 */
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

#include "JsonObjectAsset.h"
#include "JsonObjectRecords.h"
#include "MwLogCapture.h"
#include "VJson.h"

namespace
{
// Parses a fixture with VJson; a malformed fixture aborts the whole run with qFatal rather than
// failing one test, so rows that want a non-JSON value pass a plain QVariant instead.
QVariant json(const char* text)
{
    const VJson::ReadResult result = VJson::read(QByteArray(text));
    if (!result.ok())
        qFatal("bad fixture: %s", text);
    return result.value;
}

// An asset reply with mixed types: needs_transcoding is the number 2, likes_count is text, s3_url
// is null, and story_id and story.id are numbers that the record reads as text.
const char kAssetReply[] = "{\"asset\":{\"duration\":12,\"created_at\":\"2026-01-02\",\"story_id\":17,"
    "\"needs_transcoding\":2,\"original_file_size\":1048576,\"original_file_name\":\"ride.mp4\","
    "\"asset_transcodes\":{\"hd\":{\"url\":\"u\"}},\"story\":{\"id\":17,\"title\":\"Ride\","
    "\"likes_count\":\"12\",\"facebook_autoshare\":true},\"width\":1280,\"height\":720,"
    "\"s3_url\":null,\"state\":\"ready\"}}";

// A user reply whose numeric id and ranking the record turns into text, and whose latitude is
// already text.
const char kUserReply[] = "{\"user\":{\"id\":42,\"email\":\"a@b.example\",\"display_name\":\"Ann\",\"latitude\":\"47.5\","
    "\"crypted_password\":\"c0ffee\",\"ranking\":3}}";

// Two services keyed by name; youtube's auth_url carries percent escapes in both path and query,
// and facebook lacks most fields.
const char kServicesReply[] = "{\"youtube\":{\"service_name\":\"YouTube\",\"username\":\"ann\",\"icon\":\"http://i/y.png\","
    "\"auth_url\":\"http://s.example/link%5Fto%20you%C3%BCtube?next=%2Fhome\",\"status\":1,"
    "\"status_text\":\"linked\"},\"facebook\":{\"service_name\":\"Facebook\","
    "\"status_text\":\"not linked\"}}";
} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void parseType_data();
    void parseType();
    void instantiate_data();
    void instantiate();
    void mapHelpers_data();
    void mapHelpers();
    void requestData();
    void copyKeepsParent();
    void baseToJson();

    void assetFromFixture();
    void assetFailures_data();
    void assetFailures();
    void assetSecondParse();
    void assetToJson_data();
    void assetToJson();
    void assetToVariant();

    void userFromFixture();
    void userFailures_data();
    void userFailures();
    void storyAndSession();
    void services();

    void randomBytesRunClean();
};

void TestRecords::parseType_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    // Names match in any case, and both singular and plural forms give 0 for assets and 1 for
    // stories.
    QTest::newRow("ASSETS") << "ASSETS" << 0;
    QTest::newRow("asset") << "asset" << 0;
    QTest::newRow("Stories") << "Stories" << 1;
    QTest::newRow("story") << "story" << 1;
    QTest::newRow("users") << "users" << 2;
    // Service and services differ: the singular gives 3 and the plural gives 4.
    QTest::newRow("SeRvIcE") << "SeRvIcE" << 3;
    QTest::newRow("SERVICES") << "SERVICES" << 4;
    QTest::newRow("sessions") << "sessions" << 5;
    // Anything else, whether a trailing space, empty text or an extra letter, gives 6.
    QTest::newRow("asset space") << "asset " << 6;
    QTest::newRow("empty") << "" << 6;
    QTest::newRow("servicess") << "servicess" << 6;
}

void TestRecords::parseType()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    MwTest::LogCapture log;
    QCOMPARE(int(JsonObject::parseType(name)), type);
    const QString line = QStringLiteral("Unknown JSON object type \"%1\"").arg(name);
    // Only an unknown name logs, exactly once, and the line quotes the name as given.
    QCOMPARE(log.count(line), type == 6 ? 1 : 0);
}

void TestRecords::instantiate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("0") << 0 << "JsonObjectAsset";
    QTest::newRow("1") << 1 << "JsonObjectStory";
    QTest::newRow("2") << 2 << "JsonObjectUser";
    QTest::newRow("3") << 3 << "JsonObjectService";
    QTest::newRow("4") << 4 << "JsonObjectServices";
    QTest::newRow("5") << 5 << "JsonObjectSession";
    // Type 6 and an out-of-range 99 both give null without leaving a child under the parent.
    QTest::newRow("6") << 6 << "";
    QTest::newRow("99") << 99 << "";
}

void TestRecords::instantiate()
{
    QFETCH(int, type);
    QFETCH(QString, className);
    QObject parent;
    JsonObject* object = JsonObject::instantiate(static_cast<JsonObjectType_t>(type), &parent);
    if (className.isEmpty()) {
        QVERIFY(!object);
        QVERIFY(parent.children().isEmpty());
        return;
    }
    QVERIFY(object);
    QCOMPARE(QString::fromLatin1(object->metaObject()->className()), className);
    QCOMPARE(int(object->type()), type);
    QCOMPARE(object->parent(), &parent);
    // A new record starts with no id, no fields and an invalid originalVariant.
    QVERIFY(object->objectId.isEmpty() && object->fieldCount() == 0 && !object->originalVariant().isValid());
}

void TestRecords::mapHelpers_data()
{
    QTest::addColumn<QString>("value"); // JSON text of the value under "k"; empty: no key
    QTest::addColumn<bool>("asBool");   // with default true
    QTest::addColumn<int>("asInt");     // with default -1
    QTest::addColumn<QString>("asString");
    // A missing key and a null value both give the defaults true, -1 and an empty string.
    QTest::newRow("missing") << "" << true << -1 << "";
    QTest::newRow("null") << "null" << true << -1 << "";
    QTest::newRow("digits text") << "\"12\"" << true << 12 << "12";
    // The whole text must be a number: 12ab falls back to -1, while its string stays as written.
    QTest::newRow("digits then letters") << "\"12ab\"" << true << -1 << "12ab";
    // False text in any case, "0" and empty text all read as false; other text such as no gives
    // true, the same as the default.
    QTest::newRow("false text any case") << "\"FaLsE\"" << false << -1 << "FaLsE";
    QTest::newRow("zero text") << "\"0\"" << false << 0 << "0";
    QTest::newRow("other text") << "\"no\"" << true << -1 << "no";
    QTest::newRow("empty text") << "\"\"" << false << -1 << "";
    QTest::newRow("number") << "42" << true << 42 << "42";
    QTest::newRow("zero") << "0" << false << 0 << "0";
    QTest::newRow("large number") << "1048576" << true << 1048576 << "1048576";
    // 2.5 becomes 3, so the int helper rounds rather than truncating.
    QTest::newRow("fraction") << "2.5" << true << 3 << "2.5";
    // Booleans convert to 1 and 0 and to the strings true and false.
    QTest::newRow("true") << "true" << true << 1 << "true";
    QTest::newRow("false") << "false" << false << 0 << "false";
}

void TestRecords::mapHelpers()
{
    QFETCH(QString, value);
    QFETCH(bool, asBool);
    QFETCH(int, asInt);
    QFETCH(QString, asString);
    // An empty row builds a map without "k"; otherwise the row's JSON text is spliced in as the
    // value of "k".
    const QVariantMap map = value.isEmpty() ? json("{\"other\":1}").toMap()
                                            : json(QStringLiteral("{\"k\":%1}").arg(value).toUtf8().constData()).toMap();
    const QString key = QStringLiteral("k");
    QCOMPARE(JsonObject::mapValueBool(map, key, true), asBool);
    QCOMPARE(JsonObject::mapValueInt(map, key, -1), asInt);
    QCOMPARE(JsonObject::mapValueString(map, key), asString);
    QCOMPARE(JsonObject::mapValueString(map, QStringLiteral("K")), QString()); // exact key
}

void TestRecords::requestData()
{
    JsonObjectSession session;
    session.objectId = QStringLiteral("42");
    session.addField(QStringLiteral("email"), QStringLiteral("a"));
    // A repeated name is kept as a second entry in insertion order, not replaced.
    session.addField(QStringLiteral("email"), QStringLiteral("b"));
    const QList<QPair<QString, QString>> expected{{"email", "a"}, {"email", "b"}};
    QCOMPARE(session.fields(), expected);
    session.files.append(MultiPartFile_t{"/p", "f", "image/png", "field"});
    session.setOriginalVariant(QVariantMap{{"x", 1}});
    // clear empties fields, files and originalVariant but leaves objectId.
    session.clear();
    QCOMPARE(session.fieldCount(), 0);
    QVERIFY(session.files.isEmpty());
    QVERIFY(session.originalVariant().isNull());
    QCOMPARE(session.objectId, QStringLiteral("42"));
}

void TestRecords::copyKeepsParent()
{
    QPointer<JsonObjectAsset> copy;
    {
        QObject parent;
        auto* source = new JsonObjectAsset(&parent);
        source->objectId = QStringLiteral("7");
        source->addField(QStringLiteral("f"), QStringLiteral("v"));
        source->files.append(MultiPartFile_t{"/p", "a.jpg", "image/jpeg", "field"});
        QVERIFY(source->parseVariant(json(kAssetReply)));
        // The copy takes the source's parent, id, fields, files and parsed values, while its
        // embedded story is left without a parent.
        copy = new JsonObjectAsset(*source);
        QCOMPARE(copy->parent(), &parent);
        QCOMPARE(copy->objectId, QStringLiteral("7"));
        QCOMPARE(copy->fields(), source->fields());
        QCOMPARE(copy->files.size(), 1);
        QCOMPARE(copy->story_id, QStringLiteral("17"));
        QCOMPARE(copy->story.title, QStringLiteral("Ride"));
        QVERIFY(!copy->story.parent());
        QCOMPARE(copy->asset_transcodes, source->asset_transcodes);
    }
    // Destroying the parent at the end of the block deletes the copy too, which the QPointer shows
    // by going null.
    QVERIFY(copy.isNull()); // destroyed with the source's parent

    JsonObjectService service;
    service.name = QStringLiteral("youtube");
    service.status = 3;
    const JsonObjectService serviceCopy(service);
    QCOMPARE(serviceCopy.name, QStringLiteral("youtube"));
    QCOMPARE(serviceCopy.status, 3);
}

void TestRecords::baseToJson()
{
    JsonObjectStory story; // keeps the base toJson; its variant is null
    // GET and DELETE give an empty body, while PUT and POST give the null variant written as "{}".
    QCOMPARE(story.toJson(kHttpMethod_Get, kWebConnectOperation_GetObject), QString());
    QCOMPARE(story.toJson(kHttpMethod_Delete, kWebConnectOperation_GetObject), QString());
    QCOMPARE(story.toJson(kHttpMethod_Put, kWebConnectOperation_UpdateStory), QStringLiteral("{}"));
    QCOMPARE(story.toJson(kHttpMethod_Post, kWebConnectOperation_UpdateStory), QStringLiteral("{}"));
}

void TestRecords::assetFromFixture()
{
    JsonObjectAsset asset;
    QVERIFY(asset.parseVariant(json(kAssetReply)));
    QCOMPARE(asset.duration, 12);
    QCOMPARE(asset.created_at, QStringLiteral("2026-01-02"));
    QCOMPARE(asset.story_id, QStringLiteral("17"));
    // The number 2 reads as true, and the numeric size reads as the text "1048576".
    QCOMPARE(asset.needs_transcoding, true);
    QCOMPARE(asset.original_file_size, QStringLiteral("1048576"));
    QCOMPARE(asset.original_file_name, QStringLiteral("ride.mp4"));
    QCOMPARE(asset.asset_transcodes.value(QStringLiteral("hd")).toMap().value(QStringLiteral("url")).toString(),
             QStringLiteral("u"));
    QCOMPARE(asset.width, 1280);
    QCOMPARE(asset.height, 720);
    // A null s3_url becomes an empty string.
    QCOMPARE(asset.s3_url, QString());
    QCOMPARE(asset.state, QStringLiteral("ready"));
    QCOMPARE(asset.story.id, QStringLiteral("17"));
    // likes_count came as the text "12" and is read as the number 12.
    QCOMPARE(asset.story.likes_count, 12);
    QCOMPARE(asset.story.facebook_autoshare, true);
    QVERIFY(asset.objectId.isEmpty()); // the asset reply carries no id the record reads

    JsonObjectAsset odd;
    // Wrong types inside an accepted wrapper do not fail the parse; each field just falls back.
    QVERIFY(odd.parseVariant(json(
        "{\"asset\":{\"needs_transcoding\":\"yes\",\"asset_transcodes\":[1,2],\"story\":\"text\",\"duration\":\"x\"}}")));
    // "yes" is not taken as true, a list is not taken as the transcodes map, text is not taken as
    // a story, and "x" gives 0.
    QCOMPARE(odd.needs_transcoding, false);
    QVERIFY(odd.asset_transcodes.isEmpty());
    QVERIFY(odd.story.id.isEmpty() && odd.story.title.isEmpty());
    QCOMPARE(odd.duration, 0);
}

void TestRecords::assetFailures_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("logText");
    // The checks run in order: the reply must be a map, must be non-empty, must hold "asset" as a
    // map, and that map must be non-empty; each failure logs its own line.
    QTest::newRow("list") << "[1]" << "JsonObjectAsset::parseVariant(): response data wrong data type.";
    // An empty reply column means a plain string QVariant is fed, since json() would abort on
    // non-JSON text.
    QTest::newRow("plain") << "" << "JsonObjectAsset::parseVariant(): response data wrong data type.";
    QTest::newRow("empty object") << "{}" << "JsonObjectAsset::parseVariant(): parsed map is empty.";
    QTest::newRow("no wrapper") << "{\"story_id\":1}" << "JsonObjectAsset::parseVariant(): assetRoot has wrong data type.";
    QTest::newRow("list wrapper") << "{\"asset\":[1]}"
                                  << "JsonObjectAsset::parseVariant(): assetRoot has wrong data type.";
    QTest::newRow("empty wrapper") << "{\"asset\":{}}" << "JsonObjectAsset::parseVariant(): assetMap is empty.";
}

void TestRecords::assetFailures()
{
    QFETCH(QString, reply);
    QFETCH(QString, logText);
    JsonObjectAsset asset;
    // A good parse comes first, so the checks after the failure can show that the earlier values
    // survive.
    QVERIFY(asset.parseVariant(json(kAssetReply)));
    MwTest::LogCapture log;
    const QVariant value = reply.isEmpty() ? QVariant(QStringLiteral("plain")) : json(reply.toUtf8().constData());
    QVERIFY(!asset.parseVariant(value));
    QCOMPARE(log.count(logText), 1);
    QCOMPARE(asset.duration, 12);
    QCOMPARE(asset.story_id, QStringLiteral("17"));
    QCOMPARE(asset.story.title, QStringLiteral("Ride"));
}

void TestRecords::assetSecondParse()
{
    JsonObjectAsset asset;
    QVERIFY(asset.parseVariant(json(kAssetReply)));
    // A second successful parse resets every field the reply leaves out, so only width keeps a
    // value.
    QVERIFY(asset.parseVariant(json("{\"asset\":{\"width\":640}}")));
    QCOMPARE(asset.width, 640);
    QCOMPARE(asset.duration, 0);
    QCOMPARE(asset.height, 0);
    QCOMPARE(asset.needs_transcoding, false);
    QVERIFY(asset.story_id.isEmpty() && asset.original_file_size.isEmpty() && asset.asset_transcodes.isEmpty());
    QCOMPARE(asset.story.title, QStringLiteral("Ride")); // no "story": the embedded story stays
}

void TestRecords::assetToJson_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("storyId");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("s3");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expected");
    // In this row, for operation 3, story.id gives story_ids, then comes the content type, then
    // each file name as an indexed screenshot; every entry except the screenshots ends with a
    // comma, and screenshots are joined with commas.
    QTest::newRow("example") << 3 << "17" << "video/mp4" << "" << QStringList{"a.jpg"}
                             << "asset[story_ids]=17,asset[original_content_type]=video/mp4,"
                                "asset[asset_screenshots_attributes][0][screenshot]=a.jpg";
    // With nothing set, the result is empty text.
    QTest::newRow("empty") << 3 << "" << "" << "" << QStringList() << "";
    // s3_location alone keeps its trailing comma.
    QTest::newRow("only s3") << 3 << "" << "" << "s3://b/k" << QStringList() << "asset[s3_location]=s3://b/k,";
    QTest::newRow("two files") << 3 << "" << "" << "" << QStringList{"a.jpg", "b.png"}
                               << "asset[asset_screenshots_attributes][0][screenshot]=a.jpg,"
                                  "asset[asset_screenshots_attributes][1][screenshot]=b.png";
    // Operation 4 leaves out the content type and the s3 location, keeping only story_ids and the
    // screenshots.
    QTest::newRow("auto-share") << 4 << "17" << "video/mp4" << "s3://b/k" << QStringList{"a.jpg"}
                                << "asset[story_ids]=17,asset[asset_screenshots_attributes][0][screenshot]=a.jpg";
    // Operations 0, 1 and 5 give empty text whatever is set.
    QTest::newRow("get object") << 0 << "17" << "video/mp4" << "s3" << QStringList{"a.jpg"} << "";
    QTest::newRow("update story") << 1 << "17" << "video/mp4" << "s3" << QStringList{"a.jpg"} << "";
    QTest::newRow("hide location") << 5 << "17" << "video/mp4" << "s3" << QStringList{"a.jpg"} << "";
}

void TestRecords::assetToJson()
{
    QFETCH(int, operation);
    QFETCH(QString, storyId);
    QFETCH(QString, contentType);
    QFETCH(QString, s3);
    QFETCH(QStringList, files);
    QFETCH(QString, expected);
    JsonObjectAsset asset;
    asset.story.id = storyId;
    asset.original_content_type = contentType;
    asset.s3_location = s3;
    for (const QString& name : files)
        asset.files.append(MultiPartFile_t{"/tmp/" + name, name, "image/jpeg", "field"});
    // The method does not change the result: GET and PUT must give the same text.
    for (HttpMethod_t method : {kHttpMethod_Get, kHttpMethod_Put})
        QCOMPARE(asset.toJson(method, static_cast<WebConnectOperation_t>(operation)), expected);
}

void TestRecords::assetToVariant()
{
    JsonObjectAsset asset;
    // Written through VJson so the keys come out sorted and the expected text is stable; a bare
    // asset still has an empty screenshot map and an empty story_id.
    QCOMPARE(VJson::write(asset.toVariant().toMap()),
             QByteArrayLiteral("{\"asset\":{\"asset_screenshots_attributes\":{},\"story_id\":\"\"}}"));
    asset.story_id = QStringLiteral("17");
    asset.files.append(MultiPartFile_t{"/p/a.jpg", "a.jpg", "image/jpeg", "f"});
    asset.files.append(MultiPartFile_t{"/p/b.jpg", "b.jpg", "image/jpeg", "f"});
    // Each file becomes a screenshot entry keyed by its index as text, "0" then "1", holding only
    // its file name.
    QCOMPARE(VJson::write(asset.toVariant().toMap()),
             QByteArrayLiteral("{\"asset\":{\"asset_screenshots_attributes\":{\"0\":{\"screenshot\":\"a.jpg\"},"
                               "\"1\":{\"screenshot\":\"b.jpg\"}},\"story_id\":\"17\"}}"));
}

void TestRecords::userFromFixture()
{
    JsonObjectUser user;
    QVERIFY(user.parseVariant(json(kUserReply)));
    // The numeric id 42 fills both objectId and id as "42"; ranking 3 likewise becomes "3".
    QCOMPARE(user.objectId, QStringLiteral("42"));
    QCOMPARE(user.id, QStringLiteral("42"));
    QCOMPARE(user.email, QStringLiteral("a@b.example"));
    QCOMPARE(user.display_name, QStringLiteral("Ann"));
    QCOMPARE(user.latitude, QStringLiteral("47.5"));
    QCOMPARE(user.crypted_password, QStringLiteral("c0ffee"));
    QCOMPARE(user.ranking, QStringLiteral("3"));
    // Fields absent from the reply stay empty.
    QVERIFY(user.salt.isEmpty() && user.remember_token.isEmpty());

    JsonObjectUser other;
    // Unknown keys are ignored and the parse still succeeds, leaving id, objectId and email empty.
    QVERIFY(other.parseVariant(json("{\"user\":{\"unknown\":1}}")));
    QVERIFY(other.id.isEmpty() && other.objectId.isEmpty() && other.email.isEmpty());
}

void TestRecords::userFailures_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("logText");
    QTest::newRow("list") << "[]" << "JsonObjectUser::parseVariant(): response data wrong data type.";
    QTest::newRow("empty object") << "{}" << "JsonObjectUser::parseVariant(): parsed map is empty.";
    // Fields at the top level without the "user" wrapper are rejected.
    QTest::newRow("no wrapper") << "{\"id\":7,\"email\":\"x\"}" << "JsonObjectUser::parseVariant(): userRoot has wrong data type.";
    QTest::newRow("text wrapper") << "{\"user\":\"x\"}" << "JsonObjectUser::parseVariant(): userRoot has wrong data type.";
    QTest::newRow("empty wrapper") << "{\"user\":{}}" << "JsonObjectUser::parseVariant(): userMap is empty.";
}

void TestRecords::userFailures()
{
    QFETCH(QString, reply);
    QFETCH(QString, logText);
    JsonObjectUser user;
    QVERIFY(user.parseVariant(json(kUserReply)));
    MwTest::LogCapture log;
    // A failed parse logs exactly one line and leaves the earlier id and email in place.
    QVERIFY(!user.parseVariant(json(reply.toUtf8().constData())));
    QCOMPARE(log.count(logText), 1);
    QCOMPARE(user.objectId, QStringLiteral("42"));
    QCOMPARE(user.email, QStringLiteral("a@b.example"));
}

void TestRecords::storyAndSession()
{
    JsonObjectStory story;
    // A story is read from the bare map, not from a "story" wrapper; view_count "many" gives 0, a
    // null hidden gives false, the text "true" gives true, and the numeric latitude becomes text.
    QVERIFY(story.parseVariant(json("{\"id\":5,\"title\":\"T\",\"likes_count\":\"12\",\"view_count\":\"many\",\"hidden\":null, \"twitter_autoshare\":\"true\",\"latitude\":47.25}")));
    QCOMPARE(story.id, QStringLiteral("5"));
    // Unlike the user record, the story's id does not fill objectId.
    QVERIFY(story.objectId.isEmpty());
    QCOMPARE(story.title, QStringLiteral("T"));
    QCOMPARE(story.likes_count, 12);
    QCOMPARE(story.view_count, 0);
    QCOMPARE(story.hidden, false);
    QCOMPARE(story.twitter_autoshare, true);
    QCOMPARE(story.latitude, QStringLiteral("47.25"));

    JsonObjectStory wrapped;
    QVERIFY(wrapped.parseVariant(json("{\"story\":{\"id\":5,\"title\":\"T\"}}")));
    // A wrapped story still parses successfully, but every field stays empty.
    QVERIFY(wrapped.id.isEmpty() && wrapped.title.isEmpty());

    MwTest::LogCapture log;
    QVERIFY(!story.parseVariant(json("[]")));
    QVERIFY(!story.parseVariant(json("{}")));
    QCOMPARE(log.count(QStringLiteral("JsonObjectStory::parseVariant(): response data wrong data type.")), 1);
    QCOMPARE(log.count(QStringLiteral("JsonObjectStory::parseVariant(): parsed map is empty.")), 1);
    // Both failed parses leave the earlier title in place.
    QCOMPARE(story.title, QStringLiteral("T"));

    JsonObjectSession session;
    session.authToken = QStringLiteral("t");
    // Session parsing accepts an invalid variant, a list, an empty map and plain text alike, and
    // none of them touches authToken.
    for (const QVariant& reply : {QVariant(), json("[]"), json("{}"), QVariant(QStringLiteral("x"))})
        QVERIFY(session.parseVariant(reply));
    QCOMPARE(session.authToken, QStringLiteral("t"));
}

void TestRecords::services()
{
    JsonObjectServices services;
    QVERIFY(services.parseVariant(json(kServicesReply)));
    QCOMPARE(services.services.size(), 2);
    // Entries come in key order, facebook before youtube, with the key as each entry's name.
    const JsonObjectService& facebook = services.services.at(0);
    const JsonObjectService& youtube = services.services.at(1);
    QCOMPARE(facebook.name, QStringLiteral("facebook"));
    // A missing status reads as 0.
    QCOMPARE(facebook.status, 0);
    QCOMPARE(facebook.status_text, QStringLiteral("not linked"));
    QCOMPARE(youtube.name, QStringLiteral("youtube"));
    QCOMPARE(youtube.service_name, QStringLiteral("YouTube"));
    QCOMPARE(youtube.username, QStringLiteral("ann"));
    QCOMPARE(youtube.icon, QStringLiteral("http://i/y.png"));
    // The path's %5F, %20 and %C3%BC are decoded to an underscore, a space and ü, while the
    // query's %2F stays escaped.
    QCOMPARE(youtube.auth_url, QStringLiteral("http://s.example/link_to you\u00fctube?next=%2Fhome"));
    QCOMPARE(youtube.status, 1);
    // Service entries are held without a parent.
    QVERIFY(!youtube.parent());

    MwTest::LogCapture log;
    // A second parse appends to the list rather than replacing it; a non-map entry still adds a
    // service named by its key, logs once and does not fail the parse.
    QVERIFY(services.parseVariant(json("{\"vimeo\":5}")));
    QCOMPARE(services.services.size(), 3); // appended
    QCOMPARE(services.services.at(2).name, QStringLiteral("vimeo"));
    QVERIFY(services.services.at(2).service_name.isEmpty());
    QCOMPARE(log.count(QStringLiteral("JsonObjectService::parseVariant(): serviceMap is empty.")), 1);

    QVERIFY(!services.parseVariant(json("[]")));
    QVERIFY(!services.parseVariant(json("{}")));
    QCOMPARE(log.count(QStringLiteral("JsonObjectServices::parseVariant(): response data wrong data type.")), 1);
    QCOMPARE(log.count(QStringLiteral("JsonObjectServices::parseVariant(): parsed map is empty.")), 1);
    // Failed parses leave the list at three entries.
    QCOMPARE(services.services.size(), 3);
}

// Random and mutated reply bytes through the reader and every record; the
// sanitizer build runs this to catch memory and undefined-behaviour faults.
void TestRecords::randomBytesRunClean()
{
    // The seeds are valid replies for the records, plus a mixed list and an empty asset wrapper.
    const QList<QByteArray> seeds{kAssetReply, kUserReply, kServicesReply, "[1,{\"a\":null}]", "{\"asset\":{}}"};
    // A fixed seed makes every run feed the same bytes, so a failure can be repeated.
    QRandomGenerator random(20261212);
    int parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = seeds.at(round % seeds.size());
        // Every seventh round (0, 7, 14 and so on) replaces the seed with 0 to 63 random bytes.
        if (round % 7 == 0) {
            bytes.resize(int(random.bounded(64)));
            for (char& c : bytes)
                c = char(random.bounded(256));
        } else {
            // Otherwise, one to three edits each overwrite a byte, delete 1 to 4 bytes or insert
            // one of the seven JSON punctuation characters; the loop stops if the text runs out.
            const int changes = 1 + int(random.bounded(3));
            for (int i = 0; i < changes && !bytes.isEmpty(); ++i) {
                const int at = int(random.bounded(bytes.size()));
                switch (random.bounded(3)) {
                case 0: bytes[at] = char(random.bounded(256)); break;
                case 1: bytes.remove(at, 1 + int(random.bounded(4))); break;
                default: bytes.insert(at, "{}[]\":,"[random.bounded(7)]); break;
                }
            }
        }
        const VJson::ReadResult result = VJson::read(bytes);
        // This is the reader's rule: ok holds exactly when value is valid.
        QCOMPARE(result.ok(), result.value.isValid());
        if (!result.ok())
            continue;
        ++parsed;
        // Types 0 through the session type all have records in instantiate_data, so record is not
        // null here.
        for (int type = 0; type <= kJsonObjectType_Session; ++type) {
            std::unique_ptr<JsonObject> record(JsonObject::instantiate(static_cast<JsonObjectType_t>(type)));
            // Results are ignored; only crashes and sanitizer reports count.
            record->parseVariant(result.value);
            // Map replies also feed their "asset" member to every record, which is an invalid
            // variant when the key is absent.
            if (result.value.type() == QVariant::Map)
                record->parseVariant(result.value.toMap().value(QStringLiteral("asset")));
        }
    }
    // At least 100 of the 3000 rounds must parse, so the records are actually exercised and not
    // just the reader's error path.
    QVERIFY(parsed > 100);
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
