// The web-connect tasks against the fake of the maker's service: the user
// and services fetched, a story's auto-share flags, an asset's thumbnail
// upload, unlinking a service and a fresh token; the calls leave the
// module's list and no secret reaches the log.

#include "../app/AppTestMain.h"
#include "../web/WebTestFixture.h"
#include "../ui/RecordingWindow.h"
#include "TaskTestSupport.h"

#include <MirrowscapeApplication.h>
#include <VApplication.h>
#include <VModuleManager.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

using SessionTest::TaskOutcome;
using SessionTest::runTask;
using SessionTest::xml;

namespace
{
// Builds the task XML that runTask reads, with the type and the parameter elements pasted in as
// given, without escaping; for example, webTask("GetObject", "<a/>") gives <task type="GetObject"
// caption="web"><parameters><a/></parameters></task>.
QByteArray webTask(const char* type, const QByteArray& parameters)
{
    return QByteArray("<task type=\"") + type + "\" caption=\"web\"><parameters>" + parameters
        + "</parameters></task>";
}

// These are the log lines the tests look for with outcome.has() when the task captioned "web" ends
// well or badly, so they must stay in step with the caption in webTask.
const QString kFinished = QStringLiteral("TRACE \"web:\" \"web: SUCCEEDED\"");
const QString kFailed = QStringLiteral("WARN \"web:\" \"web: FAILED\"");

// Encodes a 4×4 red image as PNG in memory. The icon route serves these bytes, and the thumbnail
// tests write them to disk; a caller keeps its own copy so it can search an upload body for the
// same bytes.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

// Every test runs in one application with one fake server, one data folder and one log. State
// carries over from test to test: stories, assets, the loaded user and the issued tokens stay, and
// only the recorded requests are cleared before each test.
class TestWebConnectTasks : public QObject
{
    Q_OBJECT

    WebTest::Fixture mWeb;
    // This is handed to initializeApplication as the application's window.
    RecordingWindow mWindow;
    // Each task runs with this folder as its data path; the tests write pictures under it and name
    // them in the parameters by relative paths such as shots/frame.png.
    QTemporaryDir mData;
    // This gathers the log of every task started through run(), so that cleanupTestCase can search
    // the whole session for secrets.
    QStringList mLog;

    VUser* user() const { return mirrowscapeApp->user(); }
    WebConnectModule* module() const
    {
        // This is null when the module was not set up; initTestCase checks it once, and cleanup()
        // then calls it without a check.
        return qobject_cast<WebConnectModule*>(app->moduleManager()->module(WebConnectModule::kModuleType));
    }
    // Keeps the recorded requests whose method and path both match exactly, in the order the
    // server got them.
    QList<MwTest::RecordedRequest> requests(const QByteArray& method, const QByteArray& path) const
    {
        QList<MwTest::RecordedRequest> found;
        for (const MwTest::RecordedRequest& request : mWeb.mServer.requests())
            if (request.method == method && request.path == path)
                found << request;
        return found;
    }
    // Every task should start here rather than through runTask directly; otherwise its log escapes
    // the secret check at the end.
    TaskOutcome run(const char* type, const QByteArray& parameters)
    {
        const TaskOutcome outcome = runTask(mData.path(), webTask(type, parameters));
        mLog += outcome.log;
        return outcome;
    }

private slots:
    // The order matters: the fake server and its environment must be in place before
    // initializeApplication, and the credentials must be saved before any task loads the user.
    void initTestCase()
    {
        QVERIFY(mData.isValid());
        QVERIFY(mWeb.start());
        // Reporting a connection always keeps the tasks from stopping early for lack of internet.
        mWeb.environment.haveInternet = [] { return true; };
        VUser::setEnvironment(mWeb.environment);
        // The application is started with just this one module type, hence the count of 1 passed
        // next to the array.
        static const char* const kTypes[] = {WebConnectModule::kModuleType};
        QVERIFY(app->initializeApplication(QStringLiteral("Travlen Mirrowscape"), &mWindow, QString(), kTypes, 1));
        QVERIFY(module());
        // The fixture's user id, email and password become the account the tasks later send to the
        // fake, so they are among the values that must not reach the log.
        user()->setCredentials(QString::fromLatin1(WebTest::kUserId), QStringLiteral("rider"),
                               QString::fromLatin1(WebTest::kEmail), QString::fromLatin1(WebTest::kPassword),
                               QString());
        // The account is the stored one: loading the services reads it again.
        QVERIFY(user()->savePreferences());
        // This serves the PNG at /icons/fb.png with status 200; servicesFetchTheirIcons points the
        // Facebook service's icon at this path.
        mWeb.fake.addRoute("GET", QStringLiteral("/icons/fb.png"), MwTest::HttpRoute::text(200, pngBytes(), "image/png"));
    }

    // Clearing here means each test's request counts cover only its own calls.
    void init() { mWeb.server().clearRequests(); }

    // This runs after every test, failed ones included, so a task that leaves a call in the module
    // fails the test that started it.
    void cleanup()
    {
        // The task removed its calls from the module.
        QCOMPARE(module()->callCount(), 0);
    }

    void cleanupTestCase()
    {
        // The secrets are the fixture's own, every token the fake issued, and each signature value
        // found in the Authorization header of the requests still recorded.
        QStringList secrets = mWeb.secrets + mWeb.fake.issuedTokens();
        // Takes the run of non-space characters after "signature: "; a header ending in
        // "signature: ab12" yields ab12.
        const QRegularExpression signature(QStringLiteral("signature: (\\S+)"));
        for (const MwTest::RecordedRequest& request : mWeb.mServer.requests()) {
            const QRegularExpressionMatch match = signature.match(QString::fromLatin1(request.header("Authorization")));
            if (match.hasMatch())
                secrets << match.captured(1);
        }
        const QString log = mLog.join(QLatin1Char('\n'));
        // An empty log would make the search below pass without checking anything.
        QVERIFY(!log.isEmpty());
        for (const QString& secret : qAsConst(secrets))
            QVERIFY2(secret.isEmpty() || !log.contains(secret), qPrintable(secret));
        mWeb.stop();
    }

    // Services are read as service-0, service-1 and so on until a number is missing. Each name is
    // lowercased and given the suffix _autoshare, so the gap in the second row drops Twitter, and
    // the "none" row sends an empty story object.
    void autoShareFlags_data()
    {
        QTest::addColumn<QByteArray>("services");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("two services") << QByteArray("<service-0>Facebook</service-0><service-1>Twitter</service-1>")
                                      << QStringList{"facebook_autoshare", "twitter_autoshare"};
        QTest::newRow("a gap ends the list") << QByteArray("<service-0>Facebook</service-0><service-2>Twitter</service-2>")
                                             << QStringList{"facebook_autoshare"};
        QTest::newRow("none") << QByteArray() << QStringList();
    }
    void autoShareFlags()
    {
        QFETCH(QByteArray, services);
        QFETCH(QStringList, keys);
        // The story is put into the fake so that the PUT finds it.
        mWeb.fake.addStory(QStringLiteral("S1"), {{QStringLiteral("id"), QStringLiteral("S1")}});
        const TaskOutcome outcome =
            run("SetAutoShareFlag", "<object-type>Story</object-type><object-id>S1</object-id>" + services);
        QVERIFY(outcome.result);
        QVERIFY(outcome.has(kFinished));
        const QList<MwTest::RecordedRequest> puts = requests("PUT", "/stories/S1.json");
        QCOMPARE(puts.size(), 1);
        // The body carries a "story" object. Comparing its keys against the list in full means no
        // other field may be sent, and each flag must compare equal to the string "true".
        const QJsonObject story = QJsonDocument::fromJson(puts.first().body).object().value("story").toObject();
        QCOMPARE(story.keys(), keys);
        for (const QString& key : keys)
            QCOMPARE(story.value(key).toVariant(), QVariant(QStringLiteral("true")));
    }

    // The lowercase object type is accepted here. S404 was never added, so the task fails before
    // any PUT.
    void autoShareFlagsForAMissingStory()
    {
        const TaskOutcome outcome = run("SetAutoShareFlag", "<object-type>story</object-type><object-id>S404</object-id>"
                                                            "<service-0>Facebook</service-0>");
        QVERIFY(!outcome.result);
        QVERIFY(outcome.has(kFailed));
        QVERIFY(requests("PUT", "/stories/S404.json").isEmpty());
    }

    // The asset's story_id, S7, comes back in the upload as asset[story_ids], so the task must
    // read the asset before it sends the picture.
    void movieThumbnail()
    {
        mWeb.fake.addAsset(QStringLiteral("A1"), {{QStringLiteral("id"), QStringLiteral("A1")},
                                                  {QStringLiteral("story_id"), QStringLiteral("S7")}});
        const QByteArray picture = pngBytes();
        // mkpath also succeeds when the folder already exists from an earlier test.
        QVERIFY(QDir(mData.path()).mkpath(QStringLiteral("shots")));
        QFile file(mData.filePath(QStringLiteral("shots/frame.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(picture);
        file.close();
        const TaskOutcome outcome = run("SetMovieThumbnail", "<object-type>assets</object-type><object-id>A1</object-id>"
                                                             "<file-path-1>shots/frame.png</file-path-1>");
        QVERIFY(outcome.result);
        const QList<MwTest::RecordedRequest> puts = requests("PUT", "/assets/A1.json");
        QCOMPARE(puts.size(), 1);
        const QByteArray body = puts.first().body;
        QVERIFY(puts.first().header("Content-Type").startsWith("multipart/form-data"));
        // This checks the exact multipart layout of the field: the name, a blank line, the value,
        // then CRLF.
        QVERIFY(body.contains("name=\"asset[story_ids]\"\r\n\r\nS7\r\n"));
        const int part = body.indexOf("name=\"asset[asset_screenshots_attributes][0][screenshot]\"; filename=\"frame.png\"\r\n"
                                      "Content-Type: image/png\r\n");
        // indexOf gives -1 when the part is absent, so > 0 rules that out; the part cannot start
        // at 0, where the boundary is.
        QVERIFY(part > 0);
        // The picture's bytes must follow the part header, not appear somewhere earlier in the
        // body.
        QVERIFY(body.indexOf(picture, part) > part);
    }

    // A picture that cannot be sent: nothing of the asset is asked or sent,
    // and the task fails.
    void movieThumbnailWithoutAPicture_data()
    {
        // The rows cover a path that does not exist, a path to a folder, a file of zero bytes,
        // created in the test below, and no file-path-1 at all.
        QTest::addColumn<QByteArray>("parameter");
        QTest::newRow("missing file") << QByteArray("<file-path-1>shots/gone.png</file-path-1>");
        QTest::newRow("a folder") << QByteArray("<file-path-1>shots</file-path-1>");
        QTest::newRow("empty file") << QByteArray("<file-path-1>shots/empty.png</file-path-1>");
        QTest::newRow("no parameter") << QByteArray();
    }

    void movieThumbnailWithoutAPicture()
    {
        QFETCH(QByteArray, parameter);
        // The asset exists, so the failure can only come from the picture.
        mWeb.fake.addAsset(QStringLiteral("A3"), {{QStringLiteral("id"), QStringLiteral("A3")},
                                                  {QStringLiteral("story_id"), QStringLiteral("S3")}});
        QVERIFY(QDir(mData.path()).mkpath(QStringLiteral("shots")));
        QFile empty(mData.filePath(QStringLiteral("shots/empty.png")));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        const TaskOutcome outcome =
            run("SetMovieThumbnail", "<object-type>asset</object-type><object-id>A3</object-id>" + parameter);
        QVERIFY(!outcome.result);
        // The task may not even read the asset, so no path under /assets/ may appear, GET
        // included.
        for (const MwTest::RecordedRequest& request : mWeb.mServer.requests())
            QVERIFY2(!request.path.startsWith("/assets/"), request.path.constData());
        // Whatever the cause, the task writes exactly one ERROR line beginning with this text.
        QCOMPARE(outcome.matching(QStringLiteral("ERROR AutoSessionTaskWebConnect::setMovieThumbnail(): the picture "
                                                 "file"))
                     .size(),
                 1);
        QVERIFY(outcome.has(QStringLiteral("WARN \"web:\" \"web: FAILED\"")));
    }

    // The story exists, but a thumbnail needs an asset, so the task refuses it without touching
    // the story.
    void movieThumbnailNeedsAnAsset()
    {
        mWeb.fake.addStory(QStringLiteral("S2"), {{QStringLiteral("id"), QStringLiteral("S2")}});
        const TaskOutcome outcome = run("SetMovieThumbnail", "<object-type>story</object-type><object-id>S2</object-id>"
                                                             "<file-path-1>shots/frame.png</file-path-1>");
        QVERIFY(!outcome.result);
        QVERIFY(requests("PUT", "/stories/S2.json").isEmpty());
        QCOMPARE(outcome.matching(QStringLiteral("ERROR AutoSessionTaskWebConnect::setMovieThumbnail()")).size(), 1);
        // No object at all.
        const TaskOutcome missing = run("SetMovieThumbnail", "<object-type>asset</object-type><object-id>A404</object-id>"
                                                             "<file-path-1>shots/frame.png</file-path-1>");
        QVERIFY(!missing.result);
        QVERIFY(missing.has(
            QStringLiteral("ERROR AutoSessionTaskWebConnect::setMovieThumbnail(): did not get a JSON object back.")));
    }

    // The user is fetched as U1 from the stored credentials, whatever object-id says. The second
    // call, with the type in capitals and no id, fetches nothing, because the user loaded in the
    // first call is kept.
    void userIsLoadedOnce()
    {
        const TaskOutcome first = run("GetObject", "<object-type>Users</object-type><object-id>ignored</object-id>");
        QVERIFY(first.result);
        QCOMPARE(requests("GET", "/users/U1.json").size(), 1);
        mWeb.server().clearRequests();
        const TaskOutcome second = run("GetObject", "<object-type>USERS</object-type>");
        QVERIFY(second.result);
        QVERIFY(requests("GET", "/users/U1.json").isEmpty());
        QVERIFY(second.has(kFinished));
    }

    // Facebook's icon points at the route set up in initTestCase, and Vimeo's icon is empty.
    // Counting every /icons/ request shows that the empty one asks for nothing.
    void servicesFetchTheirIcons()
    {
        MwTest::FakeUser fakeUser = mWeb.fake.user(QStringLiteral("U1"));
        fakeUser.services.insert(QStringLiteral("facebook"),
                                 {{QStringLiteral("service_name"), QStringLiteral("Facebook")},
                                  {QStringLiteral("icon"), mWeb.url(QStringLiteral("/icons/fb.png"))}});
        fakeUser.services.insert(QStringLiteral("vimeo"), {{QStringLiteral("service_name"), QStringLiteral("Vimeo")},
                                                           {QStringLiteral("icon"), QString()}});
        mWeb.fake.addUser(fakeUser);
        const TaskOutcome outcome = run("GetObject", "<object-type>services</object-type><object-id>U1</object-id>");
        QVERIFY(outcome.result);
        QCOMPARE(requests("GET", "/users/U1/services.json").size(), 1);
        QCOMPARE(requests("GET", "/icons/fb.png").size(), 1);
        int iconRequests = 0;
        for (const MwTest::RecordedRequest& request : mWeb.mServer.requests())
            iconRequests += request.path.startsWith("/icons/") ? 1 : 0;
        QCOMPARE(iconRequests, 1);
        // No reply: one ERROR line of the task.
        const TaskOutcome missing = run("GetObject", "<object-type>services</object-type><object-id>U404</object-id>");
        QVERIFY(!missing.result);
        QCOMPARE(missing.matching(QStringLiteral("ERROR AutoSessionTaskWebConnect::getObject()")).size(), 1);
    }

    // The account name "Facebook" reaches the service lowercased, both in the unlink record and in
    // the DELETE path.
    void removeLinkedAccount()
    {
        const TaskOutcome outcome = run("RemoveLinkedAccount", "<account>Facebook</account>");
        QVERIFY(outcome.result);
        QCOMPARE(mWeb.fake.unlinkRequests().last().serviceName, QStringLiteral("facebook"));
        QCOMPARE(requests("DELETE", "/users/U1/third_party/facebook").size(), 1);
    }

    // A token is already held, yet the task still gets a new one: the fake issues one more, and
    // the held value changes.
    void loadAuthTokenAlwaysAsksAgain()
    {
        const QString held = user()->travlenAuthToken(false);
        QVERIFY(!held.isEmpty());
        const int issued = mWeb.fake.issuedTokens().size();
        const TaskOutcome outcome = run("loadAuthToken", QByteArray());
        QVERIFY(outcome.result);
        QCOMPARE(mWeb.fake.issuedTokens().size(), issued + 1);
        QVERIFY(user()->travlenAuthToken(false) != held);
        QVERIFY(outcome.has(kFinished));
    }

    // A change the service refuses, or an object it does not give, fails
    // the task: the session's caller learns of it. Last of the tests: the
    // unlink loads the user record, which userIsLoadedOnce counts.
    void serviceRefusalFailsTheTask_data()
    {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QByteArray>("parameters");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("error");
        QTest::newRow("auto-share flags") << QByteArray("SetAutoShareFlag")
                                          << QByteArray("<object-type>story</object-type><object-id>S5</object-id>"
                                                        "<service-0>Facebook</service-0>")
                                          << QByteArray("PUT") << QStringLiteral("/stories/S5.json")
                                          << QStringLiteral("ERROR AutoSessionTaskWebConnect::setAutoShareFlags(): the "
                                                            "service did not take the flags.");
        QTest::newRow("thumbnail") << QByteArray("SetMovieThumbnail")
                                   << QByteArray("<object-type>asset</object-type><object-id>A5</object-id>"
                                                 "<file-path-1>shots/refused.png</file-path-1>")
                                   << QByteArray("PUT") << QStringLiteral("/assets/A5.json")
                                   << QStringLiteral("ERROR AutoSessionTaskWebConnect::setMovieThumbnail(): the service "
                                                     "did not take the picture.");
        QTest::newRow("unlink") << QByteArray("RemoveLinkedAccount") << QByteArray("<account>Vimeo</account>")
                                << QByteArray("DELETE") << QStringLiteral("/users/U1/third_party/vimeo")
                                << QStringLiteral("ERROR VUser::removeLinkedAccount(): the service did not unlink");
        // S405 is not in the fake; the failure comes from the 500 route added in the test.
        QTest::newRow("story") << QByteArray("GetObject")
                               << QByteArray("<object-type>story</object-type><object-id>S405</object-id>")
                               << QByteArray("GET") << QStringLiteral("/stories/S405.json")
                               << QStringLiteral("ERROR AutoSessionTaskWebConnect::getObject(): the service did not "
                                                 "give the object.");
    }
    void serviceRefusalFailsTheTask()
    {
        QFETCH(QByteArray, type);
        QFETCH(QByteArray, parameters);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QString, error);
        // These are added again on each row so that the auto-share and thumbnail rows reach their
        // PUT instead of failing on a missing object.
        mWeb.fake.addStory(QStringLiteral("S5"), {{QStringLiteral("id"), QStringLiteral("S5")}});
        mWeb.fake.addAsset(QStringLiteral("A5"), {{QStringLiteral("id"), QStringLiteral("A5")},
                                                  {QStringLiteral("story_id"), QStringLiteral("S5")}});
        QVERIFY(QDir(mData.path()).mkpath(QStringLiteral("shots")));
        // The thumbnail row needs a real picture, or it would fail before its PUT and the request
        // count below would be 0.
        QFile picture(mData.filePath(QStringLiteral("shots/refused.png")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.write(pngBytes());
        picture.close();
        // The route for this exact method and path answers 500 with a JSON error body.
        mWeb.fake.addRoute(method, path, MwTest::HttpRoute::text(500, "{\"error\":\"refused\"}", "application/json"));
        const TaskOutcome outcome = run(type.constData(), parameters);
        QVERIFY(!outcome.result);
        QCOMPARE(requests(method, path.toUtf8()).size(), 1);
        QCOMPARE(outcome.matching(error).size(), 1);
        QVERIFY(outcome.has(kFailed));
    }
};

MW_APP_TEST_MAIN(TestWebConnectTasks)
#include "tst_webconnecttasks.moc"
