// Known cameras and product registration against the loopback test server:
// the local list of known cameras, the query whether the service knows a
// camera, and the signed registration request.

#include "Camera.h"
#include "FirmwareIO.h"

#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

using MwTest::HttpRoute;

namespace
{
const char* const kSecret = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
const char* const kVyra3Identity = "USBSTOR\\DISK&VID_0D64&PID_1900";

// Truncates so that a second useSettings call in one test replaces the earlier settings file
// instead of appending to it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(bytes);
}

// A Vyra3 camera on a folder, with the given CUID.
struct Card
{
    // Declared before camera, so the Camera is destroyed before the temporary folder it was built
    // on is removed.
    QTemporaryDir dir;
    std::unique_ptr<Camera> camera;

    explicit Card(const QByteArray& cuid)
    {
        // The CUID line is written only for a non-empty cuid. This is how knownLocally gets a
        // camera with no CUID at all.
        QByteArray settings = "FW version:1900 V3.00\r\nCAMERA NAME:Alpha\r\n";
        if (!cuid.isEmpty())
            settings += "CUID:" + cuid + "\r\n";
        writeBytes(dir.path() + QStringLiteral("/FW_RTC.txt"), settings);
        QString id = QLatin1String(kVyra3Identity), root = dir.path(), volume = QStringLiteral("CAM");
        // The Card takes ownership of the pointer returned for this identity, folder and volume
        // name.
        camera.reset(Camera::cameraFromPnpId(id, root, volume));
    }
};
} // namespace

class TestCameraRegistration : public QObject
{
    Q_OBJECT

private:
    // Holds the settings.ini that useSettings rewrites. It lasts for the whole test case.
    QTemporaryDir mSettingsDir;
    // Started once in initTestCase. Its routes and recorded requests are cleared before every test
    // function and data row.
    MwTest::TestServer mServer;

    // Application values for the service on the loopback server (or the
    // given replacements), with a one-second response time-out.
    void useSettings(const QByteArray& extra = QByteArray())
    {
        QByteArray ini = "[General]\n";
        // The one-second time-out is what lets the silent-server and failure tests finish under
        // their 4000 ms bound.
        ini += "ServerResponseTimeout=1\n";
        ini += "RequestSigningSecret=" + QByteArray(kSecret) + "\n";
        ini += "IsTestRun=1\n";
        // A default URL is written only when extra does not name that key, so a replacement such
        // as an empty CuidExistsUrl is the only value in the file. The %1 is where the CUID goes
        // in the query path.
        if (!extra.contains("CuidExistsUrl"))
            ini += "CuidExistsUrl=\"" + mServer.url(QStringLiteral("/exists/%1.json")).toUtf8() + "\"\n";
        if (!extra.contains("CuidRecordUrl"))
            ini += "CuidRecordUrl=\"" + mServer.url(QStringLiteral("/register")).toUtf8() + "\"\n";
        ini += extra;
        const QString path = mSettingsDir.filePath(QStringLiteral("settings.ini"));
        writeBytes(path, ini);
        // Reset before initialising, so a second call inside one test (noUrlNoQuery,
        // registrationFailures) loads the new file instead of keeping the earlier values.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mServer.start());
        // Fixed UTC clock, so the timestamp in the authorization header, and with it the
        // signatures listed in registration_data, are the same on every run.
        FirmwareIO::setClockForTesting([]() { return QDateTime(QDate(2024, 1, 15), QTime(10, 20, 30), Qt::UTC); });
    }

    void init()
    {
        mServer.clearRoutes();
        mServer.clearRequests();
        useSettings();
        // Starts each test with an empty known-cameras list, so the first check in knownLocally
        // finds nothing.
        VAppSettings::setUserCommonValue(QStringLiteral("KnownCamerasList"), QStringList());
    }

    // -----------------------------------------------------------------------
    // Known locally

    void knownLocally()
    {
        Card card("C-42");
        QVERIFY(!card.camera->cameraIsKnownLocally());
        // An empty argument records the camera's own CUID. Trace: the list becomes [C-42]; adding
        // C-42 again leaves it unchanged; OTHER is appended, giving the two entries compared
        // below.
        card.camera->setCameraIsKnownLocally(QString());
        QVERIFY(card.camera->cameraIsKnownLocally());
        card.camera->setCameraIsKnownLocally(QStringLiteral("C-42"));
        card.camera->setCameraIsKnownLocally(QStringLiteral("OTHER"));
        QCOMPARE(VAppSettings::userCommonValue(QStringLiteral("KnownCamerasList")).toStringList(),
                 (QStringList{QStringLiteral("C-42"), QStringLiteral("OTHER")}));

        // Compared exactly.
        Card lower("c-42");
        // Differs from the stored C-42 only in letter case, and is not found.
        QVERIFY(!lower.camera->cameraIsKnownLocally());

        // A camera without CUID changes nothing.
        Card none("");
        none.camera->setCameraIsKnownLocally(QString());
        // Still two entries, because the camera without a CUID adds nothing. None of the
        // local-list calls contacted the server.
        QCOMPARE(VAppSettings::userCommonValue(QStringLiteral("KnownCamerasList")).toStringList().size(), 2);
        QCOMPARE(mServer.requestCount(), 0);
    }

    void modelSettingsMakeCamerasNew_data()
    {
        QTest::addColumn<QByteArray>("setting");
        // Each row is one model setting that should make a camera count as new even when it is in
        // the local list.
        QTest::newRow("always new") << QByteArray("TravlenVyra3AlwaysNew=true\n");
        QTest::newRow("force web check") << QByteArray("TravlenVyra3ForceWebCuidCheck=1\n");
    }

    void modelSettingsMakeCamerasNew()
    {
        QFETCH(QByteArray, setting);
        useSettings(setting);
        mServer.setDefaultRoute(HttpRoute::text(200, "{\"message\":\"no\"}", "application/json"));
        Card card("C-7");
        card.camera->setCameraIsKnownLocally(QString());
        // The CUID was just added to the list, yet the model setting makes the local check fail.
        QVERIFY(!card.camera->cameraIsKnownLocally());
        // So the service is asked.
        QVERIFY(!card.camera->cameraIsKnown(true));
        QCOMPARE(mServer.requestCount(), 1);
    }

    void knownLocallyAsksNoOne()
    {
        Card card("C-8");
        card.camera->setCameraIsKnownLocally(QString());
        // Answered from the local list. The wait gives any background query time to reach the
        // server before the count is checked.
        QVERIFY(card.camera->cameraIsKnown(true));
        QTest::qWait(50);
        QCOMPARE(mServer.requestCount(), 0);
    }

    // -----------------------------------------------------------------------
    // Known to the service

    void serverAnswer_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("known");
        // Only the first row counts as known. The others differ from it by a space, by letter
        // case, by coming after a NUL byte, or by a 500 status.
        QTest::newRow("yes") << 200 << QByteArray("{\"status\":1,\"message\":\"yes\"}") << true;
        QTest::newRow("no") << 200 << QByteArray("{\"message\":\"no\"}") << false;
        QTest::newRow("blank after colon") << 200 << QByteArray("{\"message\": \"yes\"}") << false;
        QTest::newRow("other case") << 200 << QByteArray("{\"message\":\"Yes\"}") << false;
        // QByteArrayLiteral keeps the embedded NUL, which a plain const char* constructor would
        // cut the body at.
        QTest::newRow("after a NUL byte") << 200 << QByteArrayLiteral("{}\0{\"message\":\"yes\"}") << false;
        QTest::newRow("server error") << 500 << QByteArray("{\"message\":\"yes\"}") << false;
    }

    void serverAnswer()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        mServer.setDefaultRoute(HttpRoute::text(status, body, "application/json"));
        Card card("C-1");
        // QTEST compares the result with the known column of the current row. Exactly one query is
        // expected either way.
        QTEST(card.camera->cameraIsKnownOnServer(true), "known");
        QCOMPARE(mServer.requestCount(), 1);
    }

    void oneQueryPerCamera()
    {
        HttpRoute slow = HttpRoute::text(200, "{\"message\":\"yes\"}", "application/json");
        // The delay keeps the first query pending, so the non-waiting call returns before any
        // answer has arrived.
        slow.delayMs = 200;
        mServer.setDefaultRoute(slow);
        // The space, slash and question mark test how the CUID is encoded into the path.
        Card card("AB 12/x?");

        // Started without waiting: no answer yet.
        QVERIFY(!card.camera->cameraIsKnownOnServer(false));
        // Ensures the first query reached the server before the waiting call. That call must then
        // join this query rather than start another.
        QVERIFY(mServer.waitForRequests(1));
        // The second call waits for the same query.
        QVERIFY(card.camera->cameraIsKnownOnServer(true));
        // The third answers from memory.
        QVERIFY(card.camera->cameraIsKnownOnServer(false));
        QVERIFY(card.camera->cameraIsKnown(true));
        QTest::qWait(50);
        // Still one request after four calls, the cameraIsKnown call included.
        QCOMPARE(mServer.requestCount(), 1);
        // The CUID reaches the service as one encoded path part.
        QCOMPARE(mServer.lastRequest().target, QByteArray("/exists/AB%2012%2Fx%3F.json"));
        QCOMPARE(mServer.lastRequest().method, QByteArray("GET"));

        // Another camera object asks again.
        Card again("AB 12/x?");
        // The stored answer belongs to the Camera object, so a new object with the same CUID
        // queries again.
        QVERIFY(again.camera->cameraIsKnownOnServer(true));
        QCOMPARE(mServer.requestCount(), 2);
    }

    void noUrlNoQuery()
    {
        // With an empty query URL, neither the waiting nor the non-waiting call sends anything,
        // and both report unknown.
        useSettings("CuidExistsUrl=\"\"\n");
        Card card("C-2");
        QVERIFY(!card.camera->cameraIsKnownOnServer(false));
        QVERIFY(!card.camera->cameraIsKnownOnServer(true));
        QVERIFY(!card.camera->cameraIsKnown(true));
        QTest::qWait(50);
        QCOMPARE(mServer.requestCount(), 0);

        // A URL without a place for the CUID is used as it is.
        useSettings("CuidExistsUrl=\"" + mServer.url(QStringLiteral("/exists")).toUtf8() + "\"\n");
        mServer.setDefaultRoute(HttpRoute::text(200, "{\"message\":\"yes\"}"));
        QVERIFY(card.camera->cameraIsKnownOnServer(true));
        QCOMPARE(mServer.lastRequest().target, QByteArray("/exists"));
    }

    void silentServerTimesOut()
    {
        // The silent route accepts the request but never answers, so only the one-second time-out
        // ends the wait.
        mServer.setDefaultRoute(HttpRoute::silent());
        Card card("C-3");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!card.camera->cameraIsKnownOnServer(true));
        QVERIFY(clock.elapsed() < 4000);
        QCOMPARE(mServer.requestCount(), 1);
        // The failed answer stays for this camera object.
        QVERIFY(!card.camera->cameraIsKnownOnServer(true));
        QCOMPARE(mServer.requestCount(), 1);
    }

    // -----------------------------------------------------------------------
    // Registration

    void registration_data()
    {
        QTest::addColumn<QString>("cuid");
        QTest::addColumn<QByteArray>("serial");
        QTest::addColumn<QByteArray>("signature");
        // Digests of the secret, the CUID argument and "TZ=UTC 20240115102030",
        // worked out beforehand with sha1sum.
        QTest::newRow("camera's own CUID, empty text signed")
            << QString() << QByteArray("C-99") << QByteArray("f59890a5a8038188e6bc8ca9e801cec6f8faa09a");
        // A given CUID replaces the camera's own C-99 as serial_no, and it is also what is signed.
        QTest::newRow("given CUID") << "102030123" << QByteArray("102030123")
                                    << QByteArray("22590b5af0445bc8cdf18875deb0d2e0cfd976d8");
    }

    void registration()
    {
        QFETCH(QString, cuid);
        QFETCH(QByteArray, serial);
        QFETCH(QByteArray, signature);
        // A 201 status is accepted as success.
        mServer.setDefaultRoute(HttpRoute::text(201, "{\"status\":\"created\"}", "application/json"));
        Card card("C-99");
        // A quote in the first name and punctuation in the email test escaping. The body below
        // expects the quote JSON-escaped and the email percent-encoded.
        QVERIFY(card.camera->sendCuidToServer(QStringLiteral("Jo\"hn"), QStringLiteral("CUID"),
                                              QStringLiteral("first.last+cam@mail.example"), cuid));
        QCOMPARE(mServer.requestCount(), 1);
        const MwTest::RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/register"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.body, "{\"email\":\"first%2Elast%2Bcam%40mail%2Eexample\",\"first_name\":\"Jo\\\"hn\","
                               "\"last_name\":\"CUID\",\"serial_no\":\""
                                   + serial + "\",\"camera\":\"TravlenVYRA3\",\"test\":1}");
        // Despite the percent-encoding, the body must still parse as JSON.
        QVERIFY(!QJsonDocument::fromJson(request.body).isNull());
        // The consumer is the application name given to initApplicationSettings. The timestamp
        // comes from the fixed clock set in initTestCase.
        QCOMPARE(request.header("X-TNL-Authorization"),
                 "consumer=test,signature=" + signature
                     + ",timestamp=TZ=UTC 20240115102030,signature-method=HMAC-SHA-1");
        QVERIFY(!request.header("User-Agent").isEmpty());
    }

    void registrationDumpIsPrivateAndRedacted()
    {
        mServer.setDefaultRoute(HttpRoute::text(200, "{}"));
        Card card("C-5");
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        QVERIFY(card.camera->sendCuidToServer(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.example"),
                                              QString()));
        // The request dump must not be written to the desktop; it is expected under the app-local
        // data folder.
        QVERIFY(!QFile::exists(desktop + QStringLiteral("/VHttpPostDump.txt")));
        const QString dump = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                             + QStringLiteral("/VHttpPostDump.txt");
        QFile file(dump);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(dump));
        const QByteArray text = file.readAll();
        // The dump must show the redaction marker and must not contain the signing secret.
        QVERIFY(text.contains("<redacted>"));
        QVERIFY(!text.contains("signature=f"));
        QVERIFY(!text.contains(kSecret));
        // Neither group nor others may have read permission on the dump.
        QCOMPARE(file.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFileDevice::Permissions());
    }

    void registrationFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("silent server") << 0;
        QTest::newRow("server error") << 1;
        QTest::newRow("nobody listening") << 2;
    }

    void registrationFailures()
    {
        QFETCH(int, kind);
        // Row kinds: 0 is a route that never answers, 1 a 500 reply, 2 a URL on loopback port 1
        // where the row expects no listener.
        if (kind == 0)
            mServer.setDefaultRoute(HttpRoute::silent());
        else if (kind == 1)
            mServer.setDefaultRoute(HttpRoute::text(500, "oops"));
        else
            useSettings("CuidRecordUrl=\"http://127.0.0.1:1/register\"\n");
        Card card("C-6");
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!card.camera->sendCuidToServer(QStringLiteral("A"), QStringLiteral("B"),
                                               QStringLiteral("a@b.example"), QString()));
        // Each failure must return false within the same bound as the query time-out.
        QVERIFY(clock.elapsed() < 4000);
    }

    void registrationNeedsAnEmail()
    {
        mServer.setDefaultRoute(HttpRoute::text(200, "{}"));
        Card card("C-4");
        // With an empty email, nothing is sent. The wait gives a stray request time to show up.
        card.camera->setCameraIsKnownOnServer(QStringLiteral("A"), QStringLiteral("B"), QString(), QString());
        QTest::qWait(50);
        QCOMPARE(mServer.requestCount(), 0);
        card.camera->setCameraIsKnownOnServer(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("a@b.example"),
                                              QStringLiteral("123"));
        // Checked straight after the call with no wait, so the post has already happened when the
        // call returns.
        QCOMPARE(mServer.requestCount(), 1);
        // The local list is not touched.
        QVERIFY(!card.camera->cameraIsKnownLocally());
    }
};

MW_TEST_MAIN(TestCameraRegistration)
#include "tst_cameraregistration.moc"
