/*
 * Drives the fake maker service over real HTTP through a TestServer and checks its answers against
 * the state that init() seeds. Each slot starts the server itself, plain or TLS, and sends
 * requests with send(), which blocks until the reply finishes and copies status, body, Location
 * and error into a Reply. init() builds a fresh server and fake for every slot, and cleanup()
 * destroys the fake before the server, so no state carries over between slots. The tests also
 * compare the fake's own accessors, such as story(), issuedTokens(), resetRequests() and
 * unlinkRequests(), with what went over the wire.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest>

#include "FakeMakerService.h"
#include "MwTestServer.h"

namespace
{
// Everything a test reads from one exchange, copied out so that send() can delete the
// QNetworkReply before it returns. status stays 0 when no HTTP status arrived, because an invalid
// attribute converts to 0.
struct Reply
{
    int status = 0;
    QByteArray body;
    QByteArray location;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // False only when the ten-second wait ran out, so a hung TLS exchange can be told apart from a
    // reply that simply carried no status.
    bool finished = false;
};

// Sends one request on a local QNetworkAccessManager and waits up to 10 s for it. An empty
// contentType sends no Content-Type header. A non-empty trusted list replaces the default CA set,
// so the caller can trust a self-signed server certificate.
Reply send(const QByteArray& method, const QString& url, const QByteArray& body = QByteArray(),
           const QByteArray& contentType = QByteArray(), const QList<QSslCertificate>& trusted = {})
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Manual redirects let a 302 reach the caller with its Location header instead of being
    // followed to the destination.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!contentType.isEmpty())
        request.setRawHeader("Content-Type", contentType);
    if (!trusted.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(trusted);
        request.setSslConfiguration(ssl);
    }
    QNetworkReply* reply = manager.sendCustomRequest(request, method, body);
    // isFinished() is checked before waiting, so a reply that finished before the spy was attached
    // is not waited on for the full timeout.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Reply result;
    result.finished = reply->isFinished() || finished.wait(10000);
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.location = reply->rawHeader("Location");
    result.error = reply->error();
    // The reply is deleted here, before the manager that created it goes out of scope at return.
    delete reply;
    return result;
}

// A body that is not JSON, or is a JSON array, yields an empty map, so later lookups return
// invalid values and the comparison fails, with no crash.
QVariantMap object(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object().toVariantMap();
}

// Builds a multipart/form-data body by hand: each field becomes a part with only a
// Content-Disposition header, and the closing delimiter ends in "--". For the field {a, 1} and
// boundary B the result is "--B\r\nContent-Disposition: form-data;
// name=\"a\"\r\n\r\n1\r\n--B--\r\n".
QByteArray multipart(const QList<QPair<QByteArray, QByteArray>>& fields, const QByteArray& boundary)
{
    QByteArray body;
    for (const auto& field : fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + field.first + "\"\r\n\r\n"
                + field.second + "\r\n";
    return body + "--" + boundary + "--\r\n";
}
} // namespace

class TestFakeMaker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answersSeededState();
    void tokensLoginAndAutoLogin();
    void signUpLookUpResetAndUnlink();
    void scriptedFaults();
    void answersOverTls();

private:
    std::unique_ptr<MwTest::TestServer> mServer;
    // The fake is built on mServer.get(), so cleanup() resets it before the server.
    std::unique_ptr<MwTest::FakeMakerService> mFake;
};

// Runs before every slot. It seeds user 42 with two linked services and a secret field, asset 7
// and the story 17 that the asset points to. The server is not started here, so each slot chooses
// between start() and startTls().
void TestFakeMaker::init()
{
    mServer.reset(new MwTest::TestServer);
    mFake.reset(new MwTest::FakeMakerService(mServer.get()));
    MwTest::FakeUser ann;
    ann.id = QStringLiteral("42");
    ann.email = QStringLiteral("ann@example.org");
    ann.displayName = QStringLiteral("Ann");
    ann.password = QStringLiteral("s3cret");
    // Secret fields come back inside the user JSON; answersSeededState expects crypted_password in
    // the record.
    ann.secrets.insert(QStringLiteral("crypted_password"), QStringLiteral("c0ffee"));
    ann.services.insert(QStringLiteral("youtube"), QVariantMap{{"service_name", "YouTube"}, {"username", "ann"}});
    ann.services.insert(QStringLiteral("facebook"), QVariantMap{{"service_name", "Facebook"}, {"status", 0}});
    mFake->addUser(ann);
    mFake->addAsset(QStringLiteral("7"), QVariantMap{{"story_id", 17}, {"duration", 12}});
    mFake->addStory(QStringLiteral("17"), QVariantMap{{"id", 17}, {"title", "Ride"}});
}

void TestFakeMaker::cleanup()
{
    mFake.reset();
    mServer.reset();
}

void TestFakeMaker::answersSeededState()
{
    QVERIFY(mServer->start());
    Reply user = send("GET", mServer->url(QStringLiteral("/users/42.json")));
    QCOMPARE(user.status, 200);
    const QVariantMap record = object(user.body).value(QStringLiteral("user")).toMap();
    QCOMPARE(record.value(QStringLiteral("id")).toInt(), 42);
    QCOMPARE(record.value(QStringLiteral("display_name")).toString(), QStringLiteral("Ann"));
    QCOMPARE(record.value(QStringLiteral("crypted_password")).toString(), QStringLiteral("c0ffee"));
    QVERIFY(user.body.contains("\"id\":42")); // a number, as the service sends it

    const Reply services = send("GET", mServer->url(QStringLiteral("/users/42/services.json")));
    // QVariantMap keeps its keys sorted, so facebook comes before youtube whatever order the
    // services were inserted in.
    QCOMPARE(object(services.body).keys(), (QStringList{"facebook", "youtube"}));

    const Reply asset = send("GET", mServer->url(QStringLiteral("/assets/7.json")));
    QCOMPARE(object(asset.body).value(QStringLiteral("asset")).toMap().value(QStringLiteral("story_id")).toInt(), 17);

    // The change is nested under "story". The answer carries the stored story, with its title, and
    // the fake's stored copy gains the new field.
    const Reply story = send("PUT", mServer->url(QStringLiteral("/stories/17.json")),
                             "{\"story\":{\"youtube_autoshare\":\"true\"}}", "application/json");
    QCOMPARE(story.status, 200);
    QCOMPARE(object(story.body).value(QStringLiteral("title")).toString(), QStringLiteral("Ride"));
    QCOMPARE(mFake->story(QStringLiteral("17")).value(QStringLiteral("youtube_autoshare")).toString(),
             QStringLiteral("true"));

    QCOMPARE(send("GET", mServer->url(QStringLiteral("/users/43.json"))).status, 404);
    QCOMPARE(send("GET", mServer->url(QStringLiteral("/assets/8.json"))).status, 404);
    // lastRequest() keeps the raw bytes even of a request that got 404. The 21 bytes cover the
    // request line up to "HT".
    QCOMPARE(mServer->lastRequest().raw.left(21), QByteArray("GET /assets/8.json HT"));
}

// The token issued for a correct password is recorded by the fake, and the later auto-login must
// present that same token. A wrong password gets 401.
void TestFakeMaker::tokensLoginAndAutoLogin()
{
    QVERIFY(mServer->start());
    const Reply token = send("POST", mServer->url(QStringLiteral("/sessions/api_auth_token")),
                             "{\"email\":\"ann@example.org\",\"password\":\"s3cret\"}", "application/json");
    QCOMPARE(token.status, 200);
    QCOMPARE(mFake->issuedTokens(), QStringList{QString::fromUtf8(token.body)});
    QCOMPARE(send("POST", mServer->url(QStringLiteral("/sessions/api_auth_token")),
                  "{\"email\":\"ann@example.org\",\"password\":\"wrong\"}", "application/json")
                 .status,
             401);

    const QString login = mServer->url(QStringLiteral("/v1/users/42"));
    // The login body is XML: the right password gets 200, a wrong one 401, and a body with no
    // password element 422.
    QCOMPARE(send("POST", login, "<User><id>42</id><password>s3cret</password></User>").status, 200);
    QCOMPARE(send("POST", login, "<User><id>42</id><password>nope</password></User>").status, 401);
    QCOMPARE(send("POST", login, "<User><id>42</id></User>").status, 422);

    // The destination is percent-encoded in the query, while the 302 Location carries it decoded.
    // A forged token gets 401 instead of a redirect.
    const QString autoLogin = QStringLiteral("/sessions/auth_token_login?email=ann%40example.org&auth_token=%1"
                                             "&destination=http%3A%2F%2Fsite.example%2Fmine")
                                  .arg(QString::fromUtf8(token.body));
    const Reply redirect = send("GET", mServer->url(autoLogin));
    QCOMPARE(redirect.status, 302);
    QCOMPARE(redirect.location, QByteArray("http://site.example/mine"));
    QCOMPARE(send("GET", mServer->url(QStringLiteral("/sessions/auth_token_login?email=ann%40example.org"
                                                     "&auth_token=forged&destination=x")))
                 .status,
             401);
}

// The display name is sent as the UTF-8 bytes "B\xc3\xb6" and stored as "Bö". Posting the same
// form a second time fails because the e-mail is already held by the new user.
void TestFakeMaker::signUpLookUpResetAndUnlink()
{
    QVERIFY(mServer->start());
    const QByteArray boundary = "----------------------------1234";
    const QByteArray form = multipart({{"user[email]", "bo@example.org"}, {"user[display_name]", "B\xc3\xb6"},
                                       {"user[password]", "pw"}},
                                      boundary);
    const Reply made = send("POST", mServer->url(QStringLiteral("/users.json")), form,
                            "multipart/form-data; boundary=" + boundary);
    QCOMPARE(made.status, 200);
    const QString newId = object(made.body).value(QStringLiteral("user")).toMap().value(QStringLiteral("id")).toString();
    QVERIFY(mFake->hasUser(newId));
    QCOMPARE(mFake->user(newId).displayName, QStringLiteral("B\u00f6"));
    QCOMPARE(send("POST", mServer->url(QStringLiteral("/users.json")), form, "multipart/form-data; boundary=" + boundary)
                 .status,
             422); // the e-mail is taken

    // The look-up path percent-encodes the e-mail, including %2E for the dot, and still matches
    // the new user.
    const Reply found = send("GET", mServer->url(QStringLiteral("/users/api_find_by_email/bo%40example%2Eorg.json")));
    QCOMPARE(object(found.body).value(QStringLiteral("user")).toMap().value(QStringLiteral("id")).toString(), newId);
    QCOMPARE(send("GET", mServer->url(QStringLiteral("/users/api_find_by_email/no%40example.org.json"))).status, 404);

    const QByteArray reset = multipart({{"is_authorized", "yes"}}, boundary);
    QCOMPARE(send("POST", mServer->url(QStringLiteral("/sessions/api_reset_password/42.json")), reset,
                  "multipart/form-data; boundary=" + boundary)
                 .status,
             200);
    // The reset form sends is_authorized=yes, and the fake records the user id it was posted for.
    QCOMPARE(mFake->resetRequests(), QStringList{QStringLiteral("42")});

    // The unlink is both recorded and applied: the services list afterwards holds only facebook.
    QCOMPARE(send("DELETE", mServer->url(QStringLiteral("/users/42/third_party/youtube"))).status, 200);
    QCOMPARE(mFake->unlinkRequests().size(), 1);
    QCOMPARE(mFake->unlinkRequests().at(0).serviceName, QStringLiteral("youtube"));
    QCOMPARE(object(send("GET", mServer->url(QStringLiteral("/users/42/services.json"))).body).keys(),
             QStringList{QStringLiteral("facebook")});
}

// Each fault set on a path replaces the normal answer until clearFaults(). The faults are a body
// that is not JSON, a JSON array, a 500 and an early close, which shows only as a network error.
// addRoute then answers a POST to another path with fixed text.
void TestFakeMaker::scriptedFaults()
{
    QVERIFY(mServer->start());
    const QString path = QStringLiteral("/users/42.json");
    mFake->setFault(path, MwTest::FakeMakerService::notJson());
    QVERIFY(QJsonDocument::fromJson(send("GET", mServer->url(path)).body).isNull());
    mFake->setFault(path, MwTest::FakeMakerService::jsonArray());
    QVERIFY(QJsonDocument::fromJson(send("GET", mServer->url(path)).body).isArray());
    mFake->setFault(path, MwTest::HttpRoute::text(500, "down"));
    QCOMPARE(send("GET", mServer->url(path)).status, 500);
    mFake->setFault(path, MwTest::HttpRoute::closeEarly());
    QVERIFY(send("GET", mServer->url(path)).error != QNetworkReply::NoError);
    mFake->clearFaults();
    QCOMPARE(send("GET", mServer->url(path)).status, 200);

    mFake->addRoute("POST", QStringLiteral("/facebook/token"), MwTest::HttpRoute::text(200, "fb-token"));
    QCOMPARE(send("POST", mServer->url(QStringLiteral("/facebook/token")), "x").body, QByteArray("fb-token"));
}

// When makeSelfSignedCertificate fails, the slot is skipped, not failed. The generated certificate
// is the only CA that send() trusts, so verifying the local server succeeds.
void TestFakeMaker::answersOverTls()
{
    QByteArray certificate;
    QByteArray key;
    if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
        QSKIP("the openssl program is missing");
    QVERIFY(mServer->startTls(certificate, key));
    const Reply user = send("GET", mServer->httpsUrl(QStringLiteral("/users/42.json")), QByteArray(), QByteArray(),
                            QSslCertificate::fromData(certificate, QSsl::Pem));
    QVERIFY(user.finished);
    QCOMPARE(user.status, 200);
    QCOMPARE(object(user.body).value(QStringLiteral("user")).toMap().value(QStringLiteral("email")).toString(),
             QStringLiteral("ann@example.org"));
}

QTEST_MAIN(TestFakeMaker)
#include "tst_fakemaker.moc"
