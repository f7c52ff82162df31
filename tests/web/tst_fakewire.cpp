// The byte-level checks of the fake maker service: requests written out here
// by hand in the expected form pass without a violation, and each single
// departure from it is reported once, under its rule, at its byte.
//
// The signatures are HMAC-SHA1 values in Base64 under the key "fake-key-7",
// worked out beforehand with another HMAC implementation (Python's hmac).
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

#include "FakeMakerService.h"
#include "MwTestServer.h"

namespace
{
// init() sets this as the expected agent. A request carrying any other agent, or none, is reported
// under "user-agent".
const QByteArray kUserAgent = "MwAgent/1.0";
// 27 "-" and decimal digits.
const QByteArray kFormBoundary = "---------------------------123456789";
// The thumbnail upload uses this boundary; only the sign-up and reset forms use kFormBoundary.
const QByteArray kUploadBoundary = "---------------------------1700000000";

// Qt's own transport headers, which the check leaves alone.
const QByteArray kTransport = "Connection: Keep-Alive\r\nAccept-Encoding: gzip, deflate\r\nAccept-Language: en,*\r\n";

// Keys each request by name, as raw bytes in the form the check accepts. Bodies hold the %LEN%
// placeholder, which finished() replaces. login, look-up, sign-up, reset and auto-login carry no
// Authorization header. The others carry signature, auth_token and username in that order, signed
// for the signer that init() sets. QMap keeps the names sorted, and that is the order values()
// returns in mutatedRequestsRunClean.
QMap<QByteArray, QByteArray> wellFormedRequests()
{
    QMap<QByteArray, QByteArray> requests;
    // The id 7&co is percent-encoded in the path and XML-escaped in the body, as is the password
    // p<w>d. No Content-Type is sent: adding one is a "content-type" violation, and
    // qtClientRequests relies on the same rule.
    requests.insert("login", "POST /v1/users/7%26co HTTP/1.1\r\n"
                             "Host: 127.0.0.1\r\n"
                             "User-Agent: MwAgent/1.0\r\n"
                             "Content-Length: %LEN%\r\n"
                             + kTransport + "\r\n"
                             "<User><id>7&amp;co</id><password>p&lt;w&gt;d</password></User>");
    // The id "ann example@x" has its space and its @ percent-encoded. Leaving the @ raw is
    // reported under "path", as is lower-case hex in the get asset row.
    requests.insert("get user", "GET /users/ann%20example%40x.json HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\n"
                                "Content-Type: text/xml\r\n"
                                "Accept: */*\r\n"
                                "Accepts: application/json\r\n"
                                "Authorization: signature: Vnxh7ZmptxcVuoWVTeSmueh14dk= auth_token: tok42 username: 42\r\n"
                                "User-Agent: MwAgent/1.0\r\n"
                                + kTransport + "\r\n");
    requests.insert("get services", "GET /users/42/services.json HTTP/1.1\r\n"
                                    "Host: 127.0.0.1\r\n"
                                    "Content-Type: text/xml\r\n"
                                    "Accept: */*\r\n"
                                    "Accepts: application/json\r\n"
                                    "Authorization: signature: JAN/pmMfTTNGRH4AU0claGlMQOU= auth_token: tok42 username: 42\r\n"
                                    "User-Agent: MwAgent/1.0\r\n"
                                    + kTransport + "\r\n");
    // "%2E" is the plain ".", as Qt's URL class may send either.
    requests.insert("get asset", "GET /assets/a%2Eb.json HTTP/1.1\r\n"
                                 "Host: 127.0.0.1\r\n"
                                 "Content-Type: text/xml\r\n"
                                 "Accept: */*\r\n"
                                 "Accepts: application/json\r\n"
                                 "Authorization: signature: ScauSYeSDJxohVDOhH5ne+S7yxs= auth_token: tok42 username: 42\r\n"
                                 "User-Agent: MwAgent/1.0\r\n"
                                 + kTransport + "\r\n");
    // The JSON body is compact, pure ASCII and lists facebook_autoshare before youtube_autoshare.
    // Breaking any of these is reported under "json-body".
    requests.insert("update story",
                    "PUT /stories/17.json HTTP/1.1\r\n"
                    "Host: 127.0.0.1\r\n"
                    "Content-Type: application/json\r\n"
                    "Accept: */*\r\n"
                    "Accepts: application/json\r\n"
                    "Authorization: signature: JPT+kdN1rNfrRtceg3Hlddu1wKE= auth_token: tok42 username: 42\r\n"
                    "User-Agent: MwAgent/1.0\r\n"
                    "Content-Length: %LEN%\r\n"
                    + kTransport + "\r\n"
                    "{\"story\":{\"facebook_autoshare\":\"true\",\"youtube_autoshare\":\"false\"}}");
    // A multipart upload with neither Accept nor Accepts. The story id part ends with an extra
    // CRLF before the next delimiter, and the "multipart" rule reports that CRLF when it is
    // missing.
    requests.insert("set thumbnail",
                    "PUT /assets/7.json HTTP/1.1\r\n"
                    "Host: 127.0.0.1\r\n"
                    "Content-Type: multipart/form-data; boundary=" + kUploadBoundary + "\r\n"
                    "Authorization: signature: bvR950AbnNLKOEbtMhQTbJ2r9fo= auth_token: tok42 username: 42\r\n"
                    "User-Agent: MwAgent/1.0\r\n"
                    "Content-Length: %LEN%\r\n"
                    + kTransport + "\r\n"
                    "--" + kUploadBoundary + "\r\n"
                    "Content-Disposition: form-data; name=\"asset[story_ids]\"\r\n"
                    "\r\n"
                    "17\r\n"
                    "\r\n"
                    "--" + kUploadBoundary + "\r\n"
                    "Content-Disposition: form-data; name=\"asset[asset_screenshots_attributes][0][screenshot]\"; "
                    "filename=\"a.jpg\"\r\n"
                    "Content-Type: image/jpeg\r\n"
                    "Content-Transfer-Encoding: binary\r\n"
                    "\r\n"
                    + QByteArray("\xff\xd8\xff\xe0JFIF\x00\r\n--x\r\n", 16) + "\r\n"
                    "\r\n"
                    "--" + kUploadBoundary + "--\r\n");
    // This POST sends application/json, while the GETs and the DELETE send text/xml. Sending
    // text/xml here is a "content-type" violation.
    requests.insert("auth token",
                    "POST /sessions/api_auth_token HTTP/1.1\r\n"
                    "Host: 127.0.0.1\r\n"
                    "Content-Type: application/json\r\n"
                    "Accept: */*\r\n"
                    "Accepts: application/json\r\n"
                    "Authorization: signature: x4GTJe1VLT0RN8Ua16sh30kwL0Y= auth_token: tok42 username: 42\r\n"
                    "User-Agent: MwAgent/1.0\r\n"
                    "Content-Length: %LEN%\r\n"
                    + kTransport + "\r\n"
                    "{\"email\":\"ann@example.org\",\"password\":\"s3cret\"}");
    // A DELETE carries the same headers as the GETs. The HTTP/1.0 row and the
    // missing-authorization row start from this request.
    requests.insert("unlink", "DELETE /users/42/third_party/youtube HTTP/1.1\r\n"
                              "Host: 127.0.0.1\r\n"
                              "Content-Type: text/xml\r\n"
                              "Accept: */*\r\n"
                              "Accepts: application/json\r\n"
                              "Authorization: signature: goD6NFUEkirtlQvIu3k2XlLHFzw= auth_token: tok42 username: 42\r\n"
                              "User-Agent: MwAgent/1.0\r\n"
                              + kTransport + "\r\n");
    // The e-mail a.b-c_d+e@ex.org.
    requests.insert("look-up", "GET /users/api_find_by_email/"
                               "a%2Eb00REPLACEWITHAHYPHEN00c00REPLACEWITHANUNDERSCORE00d%2Be%40ex%2Eorg.json HTTP/1.1\r\n"
                               "Host: api.travlen.example\r\n"
                               "Accepts: application/json\r\n"
                               "User-Agent: MwAgent/1.0\r\n"
                               + kTransport + "\r\n");
    // Every field part carries Content-Transfer-Encoding: 8bit, while the same header in the
    // upload's field part is a violation. The display name is raw UTF-8. The fields run email,
    // display_name, password, and any other order is reported under "form-fields".
    requests.insert("sign-up", "POST /users.json HTTP/1.1\r\n"
                               "Host: api.travlen.example\r\n"
                               "Accepts: application/json\r\n"
                               "User-Agent: MwAgent/1.0\r\n"
                               "Content-Type: multipart/form-data; boundary=" + kFormBoundary + "\r\n"
                               "Content-Length: %LEN%\r\n"
                               + kTransport + "\r\n"
                               "--" + kFormBoundary + "\r\n"
                               "Content-Disposition: form-data; name=\"user[email]\"\r\n"
                               "Content-Transfer-Encoding: 8bit\r\n"
                               "\r\n"
                               "bo@example.org\r\n"
                               "--" + kFormBoundary + "\r\n"
                               "Content-Disposition: form-data; name=\"user[display_name]\"\r\n"
                               "Content-Transfer-Encoding: 8bit\r\n"
                               "\r\n"
                               "B\xc3\xb6\r\n"
                               "--" + kFormBoundary + "\r\n"
                               "Content-Disposition: form-data; name=\"user[password]\"\r\n"
                               "Content-Transfer-Encoding: 8bit\r\n"
                               "\r\n"
                               "pw-123456\r\n"
                               "--" + kFormBoundary + "--\r\n");
    // is_authorized must be yes; "no" is reported under "form-fields" at its value.
    requests.insert("reset", "POST /sessions/api_reset_password/42.json HTTP/1.1\r\n"
                             "Host: api.travlen.example\r\n"
                             "Accepts: application/json\r\n"
                             "User-Agent: MwAgent/1.0\r\n"
                             "Content-Type: multipart/form-data; boundary=" + kFormBoundary + "\r\n"
                             "Content-Length: %LEN%\r\n"
                             + kTransport + "\r\n"
                             "--" + kFormBoundary + "\r\n"
                             "Content-Disposition: form-data; name=\"is_authorized\"\r\n"
                             "Content-Transfer-Encoding: 8bit\r\n"
                             "\r\n"
                             "yes\r\n"
                             "--" + kFormBoundary + "--\r\n");
    // Carries no Authorization, has Host localhost and a browser agent instead of kUserAgent, and
    // expects a 302. The query keys run email, auth_token, destination, with the destination fully
    // percent-encoded.
    requests.insert("auto-login", "GET /sessions/auth_token_login?email=ann%40example.org&auth_token=tok42"
                                  "&destination=http%3A%2F%2Fsite.example%2Fmine HTTP/1.1\r\n"
                                  "Host: localhost\r\n"
                                  "User-Agent: Mozilla/5.0\r\n"
                                  + kTransport + "\r\n");
    return requests;
}

// Fills in the body's length.
QByteArray finished(QByteArray raw)
{
    // The body starts after the first blank line. Its length is measured before the replace; the
    // replace changes only the head, because %LEN% sits there. For a 100-byte head and 160 bytes
    // in all, bodyAt is 100 and %LEN% becomes 60. A request with no %LEN% comes back unchanged.
    const int bodyAt = raw.indexOf("\r\n\r\n") + 4;
    return raw.replace("%LEN%", QByteArray::number(raw.size() - bodyAt));
}

// Sends raw bytes and returns the answer's status (0 when none came).
int exchange(quint16 port, const QByteArray& raw)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // A failed connection gives 0, which no status column expects.
    if (!socket.waitForConnected(5000))
        return 0;
    socket.write(raw);
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    // Reads until the server drops the connection or 10 s pass, waiting at most 500 ms at a time.
    // A connection the server keeps open therefore holds this loop for the full 10 s.
    while (socket.state() == QAbstractSocket::ConnectedState && timer.elapsed() < 10000) {
        socket.waitForReadyRead(500);
        answer += socket.readAll();
    }
    // A last read picks up bytes that arrived together with the close.
    answer += socket.readAll();
    // The status is the three digits after "HTTP/1.1 "; any other start, including an HTTP/1.0
    // status line, gives 0.
    return answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0;
}

// The request as the server records it, read here without the server so
// that any bytes at all reach the check.
MwTest::RecordedRequest recorded(const QByteArray& raw)
{
    MwTest::RecordedRequest request;
    request.raw = raw;
    // Without a blank line the whole input is the head and the body is empty, so truncated
    // mutations still produce a request to check.
    const int headEnd = raw.indexOf("\r\n\r\n");
    request.head = headEnd < 0 ? raw : raw.left(headEnd + 4);
    request.body = headEnd < 0 ? QByteArray() : raw.mid(headEnd + 4);
    // Splitting on LF leaves a CR at the end of each line. The request line and the header values
    // are trimmed, so the CR never reaches the method, the target or a value.
    const QList<QByteArray> lines = request.head.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    const int q = request.target.indexOf('?');
    request.path = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        // colon > 0 skips lines that have no colon or start with one, such as the CR-only line
        // that ends the head.
        if (colon > 0)
            request.headers.append(qMakePair(lines.at(i).left(colon), lines.at(i).mid(colon + 1).trimmed()));
    }
    return request;
}

// Joins every violation's text into one QVERIFY2 message; the result is empty when there are none.
QString described(const QList<MwTest::WireViolation>& violations)
{
    QStringList lines;
    for (const MwTest::WireViolation& violation : violations)
        lines << violation.toString();
    return lines.join(QLatin1Char('\n'));
}
} // namespace

class TestFakeWire : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void acceptsWellFormedRequests_data();
    void acceptsWellFormedRequests();
    void reportsEachDeviationOnce_data();
    void reportsEachDeviationOnce();
    void authorizationFollowsTheSigner_data();
    void authorizationFollowsTheSigner();
    void checksFaultedRoutesAndUnknownRequests();
    void qtClientRequests();
    void mutatedRequestsRunClean();

private:
    // Clears the fake's violations first, so the list returned holds only what this one request
    // caused. status, when given, receives exchange()'s result, 0 if nothing parsable came back.
    QList<MwTest::WireViolation> send(const QByteArray& raw, int* status = nullptr);

    std::unique_ptr<MwTest::TestServer> mServer;
    std::unique_ptr<MwTest::FakeMakerService> mFake;
};

// Runs before every slot and starts the server. Users 7&co and "ann example@x" and asset a.b exist
// so that the escaped ids in the request paths resolve to records and are answered with 200.
void TestFakeWire::init()
{
    mServer.reset(new MwTest::TestServer);
    mFake.reset(new MwTest::FakeMakerService(mServer.get()));
    mFake->setSigner(MwTest::WireSigner{"fake-key-7", QStringLiteral("tok42"), QStringLiteral("42")});
    mFake->setExpectedUserAgent(kUserAgent);
    MwTest::FakeUser ann;
    ann.id = QStringLiteral("42");
    ann.email = QStringLiteral("ann@example.org");
    ann.password = QStringLiteral("s3cret");
    ann.services.insert(QStringLiteral("youtube"), QVariantMap{{"service_name", "YouTube"}});
    mFake->addUser(ann);
    MwTest::FakeUser co;
    co.id = QStringLiteral("7&co");
    co.email = QStringLiteral("a.b-c_d+e@ex.org");
    co.password = QStringLiteral("p<w>d");
    mFake->addUser(co);
    MwTest::FakeUser spaced;
    spaced.id = QStringLiteral("ann example@x");
    spaced.email = QStringLiteral("ax@example.org");
    mFake->addUser(spaced);
    mFake->addAsset(QStringLiteral("7"), QVariantMap{{"story_id", 17}});
    mFake->addAsset(QStringLiteral("a.b"), QVariantMap{{"story_id", 18}});
    mFake->addStory(QStringLiteral("17"), QVariantMap{{"id", 17}});
    // tok42 is registered for ann, so the auto-login request with auth_token=tok42 gets its 302.
    mFake->addToken(QStringLiteral("ann@example.org"), QStringLiteral("tok42"));
    QVERIFY(mServer->start());
}

void TestFakeWire::cleanup()
{
    mFake.reset();
    mServer.reset();
}

QList<MwTest::WireViolation> TestFakeWire::send(const QByteArray& raw, int* status)
{
    mFake->clearWireViolations();
    const int answer = exchange(mServer->port(), raw);
    if (status)
        *status = answer;
    return mFake->wireViolations();
}

void TestFakeWire::acceptsWellFormedRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QMap<QByteArray, QByteArray> requests = wellFormedRequests();
    const QList<QPair<const char*, int>> rows = {
        {"login", 200},   {"get user", 200}, {"get services", 200}, {"get asset", 200},
        {"update story", 200}, {"set thumbnail", 200}, {"auth token", 200}, {"unlink", 200},
        {"look-up", 200}, {"sign-up", 200},  {"reset", 200},        {"auto-login", 302}};
    // Adding a request to wellFormedRequests without a row here makes the sizes differ and fails
    // the data function.
    QCOMPARE(rows.size(), requests.size());
    for (const auto& row : rows)
        QTest::newRow(row.first) << finished(requests.value(row.first)) << row.second;
}

void TestFakeWire::acceptsWellFormedRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    int answered = 0;
    const QList<MwTest::WireViolation> violations = send(request, &answered);
    QVERIFY2(violations.isEmpty(), qPrintable(described(violations)));
    QCOMPARE(answered, status);
    // The server must also have recorded exactly the bytes sent, so nothing was lost or changed
    // between the socket and the check.
    QCOMPARE(mServer->lastRequest().raw, request);
}

// Each row changes a well-formed request in one way and names the rule and byte at which the
// single violation must be reported. For "two spaces between authorization parts" the marker is "=
// auth" and the shift is 2, which points at the second space. Rows whose marker is head use the
// blank line that ends the head.
void TestFakeWire::reportsEachDeviationOnce_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArrayList>("edits"); // pairs: text, its replacement (every occurrence)
    QTest::addColumn<QByteArray>("rule");
    QTest::addColumn<QByteArray>("marker"); // the violation's byte is at marker + shift
    QTest::addColumn<int>("shift");

    // An offset of head + 2 is the second CRLF of the blank line, the place of a missing header;
    // head + 4 is the first byte of the body.
    const QByteArray head = "\r\n\r\n";
    QTest::newRow("missing CRLF before a file part")
        << QByteArray("set thumbnail") << QByteArrayList{"17\r\n\r\n--", "17\r\n--"} << QByteArray("multipart")
        << QByteArray("17\r\n--") << 4;
    QTest::newRow("Accept in place of Accepts")
        << QByteArray("get services") << QByteArrayList{"Accepts: application/json", "Accept: application/json"}
        << QByteArray("accepts") << QByteArray("Accept: application/json") << 0;
    QTest::newRow("Accept in place of Accepts on the look-up")
        << QByteArray("look-up") << QByteArrayList{"Accepts: application/json", "Accept: application/json"}
        << QByteArray("accepts") << QByteArray("Accept: application/json") << 0;
    QTest::newRow("wrong signature")
        << QByteArray("get services") << QByteArrayList{"JAN/pmMfTTNGRH4AU0claGlMQOU=", "JAN/pmMfTTNGRH4AU0claGlMQOV="}
        << QByteArray("signature") << QByteArray("JAN/pmMfTTNGRH4AU0claGlMQOV=") << 0;
    QTest::newRow("space left in the signed text")
        << QByteArray("get user") << QByteArrayList{"Vnxh7ZmptxcVuoWVTeSmueh14dk=", "Wlv5itokbswRJUS+ZsMxSeflHPw="}
        << QByteArray("signed-text") << QByteArray("Wlv5itokbswRJUS+ZsMxSeflHPw=") << 0;
    QTest::newRow("unescaped hyphen in the look-up path")
        << QByteArray("look-up") << QByteArrayList{"b00REPLACEWITHAHYPHEN00c", "b-c"} << QByteArray("lookup-escape")
        << QByteArray("b-c") << 1;
    QTest::newRow("content type on the login")
        << QByteArray("login")
        << QByteArrayList{"User-Agent:", "Content-Type: application/x-www-form-urlencoded\r\nUser-Agent:"}
        << QByteArray("content-type") << QByteArray("Content-Type:") << 0;

    QTest::newRow("hyphen sent as %2D in the look-up path")
        << QByteArray("look-up") << QByteArrayList{"b00REPLACEWITHAHYPHEN00c", "b%2Dc"} << QByteArray("lookup-escape")
        << QByteArray("%2Dc") << 0;
    // "d%2Be" becomes "d%e", and shift 1 moves from the d to the bare %.
    QTest::newRow("bare % in the look-up path")
        << QByteArray("look-up") << QByteArrayList{"d%2Be", "d%e"} << QByteArray("lookup-escape")
        << QByteArray("d%e") << 1;
    QTest::newRow("@ left in an id") << QByteArray("get user")
                                     << QByteArrayList{"ann%20example%40x", "ann%20example@x"} << QByteArray("path")
                                     << QByteArray("@x.json") << 0;
    QTest::newRow("lower-case hex in an id")
        << QByteArray("get asset") << QByteArrayList{"a%2Eb", "a%2eb"} << QByteArray("path") << QByteArray("%2eb") << 0;
    QTest::newRow("authorization parts out of order")
        << QByteArray("get services")
        << QByteArrayList{"signature: JAN/pmMfTTNGRH4AU0claGlMQOU= auth_token: tok42",
                          "auth_token: tok42 signature: JAN/pmMfTTNGRH4AU0claGlMQOU="}
        << QByteArray("authorization") << QByteArray("auth_token: tok42 signature") << 0;
    QTest::newRow("two spaces between authorization parts")
        << QByteArray("get services") << QByteArrayList{"= auth_token", "=  auth_token"}
        << QByteArray("authorization") << QByteArray("=  auth") << 2;
    QTest::newRow("no authorization header")
        << QByteArray("unlink")
        << QByteArrayList{"Authorization: signature: goD6NFUEkirtlQvIu3k2XlLHFzw= auth_token: tok42 username: 42\r\n",
                          ""}
        << QByteArray("authorization") << head << 2;
    QTest::newRow("authorization on the look-up")
        << QByteArray("look-up") << QByteArrayList{"User-Agent:", "Authorization: username: 42\r\nUser-Agent:"}
        << QByteArray("authorization") << QByteArray("Authorization:") << 0;
    QTest::newRow("text/xml on the auth-token request")
        << QByteArray("auth token") << QByteArrayList{"Content-Type: application/json", "Content-Type: text/xml"}
        << QByteArray("content-type") << QByteArray("text/xml") << 0;
    QTest::newRow("Accepts on the thumbnail upload")
        << QByteArray("set thumbnail") << QByteArrayList{"User-Agent:", "Accepts: application/json\r\nUser-Agent:"}
        << QByteArray("accepts") << QByteArray("Accepts:") << 0;
    QTest::newRow("white space in a JSON body")
        << QByteArray("update story") << QByteArrayList{"\"story\":{", "\"story\": {"} << QByteArray("json-body")
        << QByteArray(": {") << 1;
    // Rows with four edits replace the body and the Authorization signature together, so that only
    // "json-body" is reported.
    QTest::newRow("JSON body not ASCII")
        << QByteArray("update story")
        << QByteArrayList{"{\"story\":{\"facebook_autoshare\":\"true\",\"youtube_autoshare\":\"false\"}}",
                          "{\"story\":{\"title\":\"Z\xc3\xbcrich\"}}", "JPT+kdN1rNfrRtceg3Hlddu1wKE=",
                          "NSkhRLS1MMlg5vNtmMxxobopb68="}
        << QByteArray("json-body") << QByteArray("\xc3\xbc") << 0;
    QTest::newRow("JSON keys out of order")
        << QByteArray("update story")
        << QByteArrayList{"{\"story\":{\"facebook_autoshare\":\"true\",\"youtube_autoshare\":\"false\"}}",
                          "{\"story\":{\"youtube_autoshare\":\"false\",\"facebook_autoshare\":\"true\"}}",
                          "JPT+kdN1rNfrRtceg3Hlddu1wKE=", "WUx5MA5Dkp27VRsYGJIuZSBhPUo="}
        << QByteArray("json-body") << QByteArray("\"facebook_autoshare") << 0;
    // Dropping one hyphen everywhere keeps the header and the body delimiters matching. The offset
    // is nine bytes past "boundary=", which is the first byte of the boundary value.
    QTest::newRow("boundary of 26 hyphens")
        << QByteArray("sign-up") << QByteArrayList{kFormBoundary, kFormBoundary.mid(1)}
        << QByteArray("content-type") << QByteArray("boundary=") << 9;
    QTest::newRow("transfer encoding in a web API field part")
        << QByteArray("set thumbnail")
        << QByteArrayList{"name=\"asset[story_ids]\"\r\n", "name=\"asset[story_ids]\"\r\nContent-Transfer-Encoding: 8bit\r\n"}
        << QByteArray("multipart") << QByteArray("Content-Transfer-Encoding: 8bit") << 0;
    // The three pairs rename email to x, display_name to email and x to display_name, which swaps
    // the two fields. The violation points at the first byte of the body.
    QTest::newRow("sign-up fields out of order")
        << QByteArray("sign-up")
        << QByteArrayList{"name=\"user[email]\"", "name=\"x\"", "name=\"user[display_name]\"", "name=\"user[email]\"",
                          "name=\"x\"", "name=\"user[display_name]\""}
        << QByteArray("form-fields") << head << 4;
    QTest::newRow("sign-up without Accepts")
        << QByteArray("sign-up") << QByteArrayList{"Accepts: application/json\r\n", ""} << QByteArray("accepts") << head
        << 2;
    QTest::newRow("missing CRLF between form fields")
        << QByteArray("sign-up") << QByteArrayList{"bo@example.org\r\n--", "bo@example.org--"}
        << QByteArray("multipart") << QByteArray("bo@example.org--") << 14;
    QTest::newRow("reset not authorized")
        << QByteArray("reset") << QByteArrayList{"\r\n\r\nyes\r\n", "\r\n\r\nno\r\n"} << QByteArray("form-fields")
        << QByteArray("\r\n\r\nno") << 4;
    QTest::newRow("login without user agent")
        << QByteArray("login") << QByteArrayList{"User-Agent: MwAgent/1.0\r\n", ""} << QByteArray("user-agent") << head
        << 2;
    QTest::newRow("another user agent")
        << QByteArray("get asset") << QByteArrayList{"User-Agent: MwAgent/1.0", "User-Agent: Mozilla/5.0"}
        << QByteArray("user-agent") << QByteArray("Mozilla") << 1; // "M" is right
    QTest::newRow("login password not escaped")
        << QByteArray("login") << QByteArrayList{"p&lt;w&gt;d", "p<w>d"} << QByteArray("login-body")
        << QByteArray("<w>") << 0;
    QTest::newRow("login id not escaped")
        << QByteArray("login") << QByteArrayList{"<id>7&amp;co</id>", "<id>7&co</id>"} << QByteArray("login-body")
        << QByteArray("&co</id>") << 0;
    QTest::newRow("login id not the path's")
        << QByteArray("login") << QByteArrayList{"<id>7&amp;co</id>", "<id>42</id>"} << QByteArray("login-body")
        << QByteArray("42</id>") << 0;
    QTest::newRow("auto-login keys out of order")
        << QByteArray("auto-login")
        << QByteArrayList{"email=ann%40example.org&auth_token=tok42", "auth_token=tok42&email=ann%40example.org"}
        << QByteArray("query") << QByteArray("auth_token=tok42&email") << 0;
    QTest::newRow("auto-login destination not encoded")
        << QByteArray("auto-login") << QByteArrayList{"http%3A%2F%2Fsite.example%2Fmine", "http://site.example/mine"}
        << QByteArray("query") << QByteArray("://") << 0;
    QTest::newRow("two spaces after a header colon")
        << QByteArray("get services") << QByteArrayList{"Accepts: application", "Accepts:  application"}
        << QByteArray("header-syntax") << QByteArray("  application") << 1;
    QTest::newRow("lower-case header name")
        << QByteArray("get services") << QByteArrayList{"Accepts:", "accepts:"} << QByteArray("accepts")
        << QByteArray("accepts:") << 0;
    // Shift 7 points at the final 0 of "HTTP/1.0".
    QTest::newRow("HTTP/1.0 request line")
        << QByteArray("unlink") << QByteArrayList{"HTTP/1.1", "HTTP/1.0"} << QByteArray("request-line")
        << QByteArray("HTTP/1.0") << 7;
}

// Applies the edits in pairs, each replacing every occurrence, and requires each text to be
// present, so a stale row fails instead of testing an unchanged request. finished() runs after the
// edits, so %LEN% matches the edited body. The one violation must name the rule, quote the request
// line and point into the bytes actually sent.
void TestFakeWire::reportsEachDeviationOnce()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArrayList, edits);
    QFETCH(QByteArray, rule);
    QFETCH(QByteArray, marker);
    QFETCH(int, shift);

    QByteArray raw = wellFormedRequests().value(request);
    QVERIFY(!raw.isEmpty());
    for (int i = 0; i + 1 < edits.size(); i += 2) {
        QVERIFY2(raw.contains(edits.at(i)), edits.at(i).constData());
        raw.replace(edits.at(i), edits.at(i + 1));
    }
    raw = finished(raw);
    const QList<MwTest::WireViolation> violations = send(raw);
    QVERIFY2(violations.size() == 1, qPrintable(described(violations)));
    const MwTest::WireViolation violation = violations.first();
    QCOMPARE(violation.rule, rule);
    QVERIFY(raw.contains(marker));
    // The offset is measured from the marker's first occurrence in the edited request.
    QCOMPARE(violation.offset, raw.indexOf(marker) + shift);
    QCOMPARE(violation.request, raw.left(raw.indexOf("\r\n")));
}

// Each row is a signer with some parts left empty, and the Authorization line the check then
// expects; an empty line means no header at all. The key-only row's signature is the same as the
// one in the full get services request.
void TestFakeWire::authorizationFollowsTheSigner_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QByteArray>("authorization"); // the header line, empty: none

    QTest::newRow("nothing to sign with") << QByteArray() << QString() << QString() << QByteArray();
    QTest::newRow("token only") << QByteArray() << QStringLiteral("tok42") << QString()
                                << QByteArray("Authorization: auth_token: tok42\r\n");
    QTest::newRow("user id only") << QByteArray() << QString() << QStringLiteral("42")
                                  << QByteArray("Authorization: username: 42\r\n");
    QTest::newRow("key only") << QByteArray("fake-key-7") << QString() << QString()
                              << QByteArray("Authorization: signature: JAN/pmMfTTNGRH4AU0claGlMQOU=\r\n");
    QTest::newRow("user id with a blank") << QByteArray() << QString() << QStringLiteral("ann example")
                                          << QByteArray("Authorization: username: ann example\r\n");
}

void TestFakeWire::authorizationFollowsTheSigner()
{
    QFETCH(QByteArray, key);
    QFETCH(QString, token);
    QFETCH(QString, userId);
    QFETCH(QByteArray, authorization);

    mFake->setSigner(MwTest::WireSigner{key, token, userId});
    const QByteArray wellFormed = wellFormedRequests().value("get services");
    const int from = wellFormed.indexOf("Authorization:");
    QByteArray raw = wellFormed;
    // The replaced span runs from "Authorization:" to just past its CRLF, so an empty row deletes
    // the whole header line.
    raw.replace(from, wellFormed.indexOf("\r\n", from) + 2 - from, authorization);
    QList<MwTest::WireViolation> violations = send(raw);
    QVERIFY2(violations.isEmpty(), qPrintable(described(violations)));

    // The well-formed header of the full signer is then one too many or wrong.
    if (wellFormed != raw) {
        violations = send(wellFormed);
        QCOMPARE(violations.size(), 1);
        QCOMPARE(violations.first().rule, QByteArray("authorization"));
    }
}

void TestFakeWire::checksFaultedRoutesAndUnknownRequests()
{
    // A scripted fault answers instead, and the request is still checked.
    mFake->setFault(QStringLiteral("/users/42/services.json"), MwTest::HttpRoute::text(503, "down"));
    QByteArray raw = wellFormedRequests().value("get services");
    int status = 0;
    QVERIFY(send(raw, &status).isEmpty());
    QCOMPARE(status, 503);
    raw.replace("Accepts:", "Accept:");
    const QList<MwTest::WireViolation> faulted = send(raw, &status);
    QCOMPARE(status, 503);
    QCOMPARE(faulted.size(), 1);
    QCOMPARE(faulted.first().rule, QByteArray("accepts"));

    // A request the service does not know is one violation.
    const QList<MwTest::WireViolation> unknown = send("GET /user/42.json HTTP/1.1\r\nHost: x\r\n\r\n", &status);
    QCOMPARE(status, 404);
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(unknown.first().rule, QByteArray("request"));
    // Offset 4 is the first byte of the path, just after "GET ".
    QCOMPARE(unknown.first().offset, 4);

    // Routes that later tests add are theirs to check.
    mFake->addRoute("POST", QStringLiteral("/facebook/token"), MwTest::HttpRoute::text(200, "fb"));
    // The body is the one byte that Content-Length announces. The test expects no violations,
    // although the request has no Host, User-Agent or Authorization.
    QVERIFY(send("POST /facebook/token HTTP/1.1\r\nContent-Length: 1\r\n\r\nx", &status).isEmpty());
    QCOMPARE(status, 200);
}

// What Qt's network access manager puts on the wire around the well-formed
// headers: its transport headers pass; a POST made with post() gains a
// content type of its own, one made as a custom "POST" does not.
void TestFakeWire::qtClientRequests()
{
    QNetworkAccessManager manager;
    QNetworkRequest get{QUrl(mServer->url(QStringLiteral("/users/42/services.json")))};
    get.setRawHeader("Content-Type", "text/xml");
    get.setRawHeader("Accept", "*/*");
    get.setRawHeader("Accepts", "application/json");
    get.setRawHeader("Authorization", "signature: JAN/pmMfTTNGRH4AU0claGlMQOU= auth_token: tok42 username: 42");
    get.setRawHeader("User-Agent", kUserAgent);
    // Violations are cleared just before the GET, so only requests made from this point on count.
    mFake->clearWireViolations();
    std::unique_ptr<QNetworkReply> reply(manager.get(get));
    QSignalSpy getDone(reply.get(), &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || getDone.wait(10000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QList<MwTest::WireViolation> violations = mFake->wireViolations();
    QVERIFY2(violations.isEmpty(), qPrintable(described(violations)));

    const QByteArray body = "<User><id>7&amp;co</id><password>p&lt;w&gt;d</password></User>";
    QNetworkRequest login{QUrl(mServer->url(QStringLiteral("/v1/users/7%26co")))};
    login.setRawHeader("User-Agent", kUserAgent);
    // Content-Length is set and Content-Type is not. Any content type on the wire therefore comes
    // from the manager itself, which the post() round expects.
    login.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    for (const bool custom : {true, false}) {
        mFake->clearWireViolations();
        // reset() deletes the reply of the earlier request before the new one is stored.
        reply.reset(custom ? manager.sendCustomRequest(login, "POST", body) : manager.post(login, body));
        QSignalSpy done(reply.get(), &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || done.wait(10000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        violations = mFake->wireViolations();
        if (custom) {
            QVERIFY2(violations.isEmpty(), qPrintable(described(violations)));
        } else {
            QCOMPARE(violations.size(), 1);
            QCOMPARE(violations.first().rule, QByteArray("content-type"));
        }
    }
}

// Random changes of the well-formed requests: the check neither crashes nor
// points outside the request.
void TestFakeWire::mutatedRequestsRunClean()
{
    MwTest::MakerWireCheck check;
    // The wire check is used on its own here, on bytes parsed by recorded(), with the same signer
    // as init().
    check.setSigner(MwTest::WireSigner{"fake-key-7", QStringLiteral("tok42"), QStringLiteral("42")});
    const QList<QByteArray> wellFormed = wellFormedRequests().values();
    // A fixed seed makes every run apply the same 4000 mutations, so a failure repeats.
    QRandomGenerator random(20261212);
    int reported = 0;
    for (int round = 0; round < 4000; ++round) {
        // Requests are taken in turn and finished before mutation, so %LEN% holds the original
        // body length and a later edit can make it disagree with the body.
        QByteArray raw = finished(wellFormed.at(round % wellFormed.size()));
        const int changes = 1 + int(random.bounded(4));
        // One to four edits; the loop stops early once a truncation has emptied the request.
        for (int i = 0; i < changes && !raw.isEmpty(); ++i) {
            const int at = int(random.bounded(raw.size()));
            switch (random.bounded(4)) {
            case 0: raw[at] = char(random.bounded(256)); break;
            // QByteArray::remove stops at the end, so removing up to six bytes near the end is
            // allowed.
            case 1: raw.remove(at, 1 + int(random.bounded(6))); break;
            case 2: raw.insert(at, "\r\n-%&<\":{ "[random.bounded(11)]); break;
            default: raw.truncate(at); break;
            }
        }
        const QList<MwTest::WireViolation> violations = check.check(recorded(raw));
        reported += violations.isEmpty() ? 0 : 1;
        // An offset equal to raw.size() is allowed, pointing just past the last byte.
        for (const MwTest::WireViolation& violation : violations)
            QVERIFY2(violation.offset >= 0 && violation.offset <= raw.size(), qPrintable(violation.toString()));
    }
    // More than 3000 of the 4000 mutated requests must yield at least one violation, so a check
    // that passes nearly everything fails here.
    QVERIFY(reported > 3000);
}

QTEST_GUILESS_MAIN(TestFakeWire)
#include "tst_fakewire.moc"
