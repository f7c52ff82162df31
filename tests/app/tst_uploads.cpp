/*
 * Exercises the application's upload calls against a loopback test server. initTestCase writes a
 * settings file that points each upload address at that server with short time-outs, then re-reads
 * the settings. It also sets the usage file and identifier and starts file logging, so a log
 * exists to upload. Before each test, init clears routes and recorded requests, so each test sets
 * its own route and then checks what the server recorded: method, path, user agent, query fields
 * or multipart parts. All tests share one server, one temporary folder and process-wide settings,
 * so initTestCase must run before any of them. Most tests end by requiring pendingDataUploadCount
 * to be zero, so no upload stays pending after success, refusal or time-out.
 */
#include "AppTestMain.h"

#include <MwTestServer.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VUsageTracking.h>

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>

// The application's small uploads to the maker's server, against the
// loopback test server.
class TestUploads : public QObject
{
    Q_OBJECT

    MwTest::TestServer mServer;
    // Holds the bin folder with the settings file, the usage data file and the log file, and lives
    // for the whole test case.
    QTemporaryDir mDir;

    // Decodes the query fully, so "%26" comes back as "&"; a name that is absent yields an empty
    // string.
    static QString queryValue(const MwTest::RecordedRequest& request, const QString& name)
    {
        return QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(name, QUrl::FullyDecoded);
    }

    // The value of a text part of a multipart form body.
    static QByteArray partValue(const QByteArray& body, const QByteArray& name)
    {
        // The marker includes the quote before the name, so "uid" cannot match a longer name that
        // ends in "uid"; only the first part with this name is read.
        const QByteArray marker = "name=\"" + name + "\"";
        int at = body.indexOf(marker);
        if (at < 0)
            return QByteArray("<missing>");
        // The value starts after the blank line that ends the part's headers.
        at = body.indexOf("\r\n\r\n", at);
        // The value ends at the CRLF before the next boundary; for example, in
        // `name="uid"\r\n\r\nguid-42\r\n--b` the slice between the two gives "guid-42".
        const int end = body.indexOf("\r\n--", at + 4);
        return body.mid(at + 4, end - at - 4);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        QVERIFY(mServer.start());
        // Every address written below starts with this base, so all uploads reach the loopback
        // server.
        const QByteArray base = mServer.baseUrl().toUtf8();
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        QFile ini(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The file is written and closed before the settings are reset and re-read, so these
        // values are the ones in force; the one-second check time-out is what bounds
        // silentServerEndsTheWait.
        ini.write("[General]\n"
                  "CheckLogUrl=" + base + "/clientconnect/checklog/\n"
                  "CheckServerUrl=" + base + "/clientconnect/check/\n"
                  "ShareDoneUrl=" + base + "/clientconnect/sharedone/\n"
                  "EventTrackerServerUrl=" + base + "/clientconnect/feedback/\n"
                  "ServerResponseTimeout=5\n"
                  "TravlenComCheckResponseTimeout=1\n");
        ini.close();
        // Drops any settings read earlier, so only the file above applies.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        // "guid-42" is the uid the log-upload test expects in its form.
        VUsageTracking::setUsageTrackingSettings(mDir.filePath(QStringLiteral("usage.dat")), QStringLiteral("guid-42"));
        // Logs at trace level into the temporary folder; the line logged next is what
        // logUploadCarriesFieldsAndFile looks for in the uploaded file.
        app->initLogging(mDir.filePath(QStringLiteral("Mirrowscape_log.txt")), QsLogging::TraceLevel, true, QString());
        QLOG_INFO() << "log line for the upload";
    }

    void cleanupTestCase()
    {
        // Clears the override so settings no longer refer to the temporary folder, which is
        // removed after the test case.
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    void init()
    {
        // Routes and recorded requests from one test would otherwise leak into the next test's
        // requestCount and lastRequest.
        mServer.clearRoutes();
        mServer.clearRequests();
    }

    void checkInCarriesFields()
    {
        mServer.setRoute(QStringLiteral("/clientconnect/check/"), MwTest::HttpRoute::text(200, "ok"));
        const QString url = VAppSettings::applicationValue(QStringLiteral("CheckServerUrl")).toString();
        // The uid holds a space and "&x=y" to check encoding; with the last argument true, the
        // pending count is expected to be zero as soon as the call returns.
        QVERIFY(travlenApp->uploadAppData(url, QStringLiteral("id 1&x=y"), 7, true));
        QCOMPARE(mServer.requestCount(), 1);
        const MwTest::RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/clientconnect/check/"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Mirrowscape-3.6.2.1043"));
        // The query holds each field once, encoded.
        QVERIFY2(!request.query.contains("&x=y"), request.query.constData());
        // Decoding gives back the whole "id 1&x=y", which shows the "&" was escaped rather than
        // splitting off a field x.
        QCOMPARE(queryValue(request, QStringLiteral("uid")), QStringLiteral("id 1&x=y"));
        QVERIFY(!queryValue(request, QStringLiteral("OSVersion")).isEmpty());
        QCOMPARE(queryValue(request, QStringLiteral("ApplicationID")), QStringLiteral("Mirrowscape"));
        QCOMPARE(queryValue(request, QStringLiteral("ApplicationVersion")), QStringLiteral("3.6.2.1043"));
        // The 7 passed above appears unchanged as ApplicationLaunches.
        QCOMPARE(queryValue(request, QStringLiteral("ApplicationLaunches")), QStringLiteral("7"));
        QCOMPARE(travlenApp->pendingDataUploadCount(), 0);
    }

    void logUploadCarriesFieldsAndFile()
    {
        // A reply with a blank, capitals and a line end still counts as success, matching the data
        // rows of replyDecidesSuccess.
        mServer.setRoute(QStringLiteral("/clientconnect/checklog/"), MwTest::HttpRoute::text(200, " OK\r\n"));
        QVERIFY(travlenApp->uploadFileToServer(TravlenApplication::DataUploadAppLog,
                                               QStringLiteral("movie upload failed"), QStringLiteral("story-id=12"),
                                               true));
        const MwTest::RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data"));
        // The uid comes from the usage-tracking identifier set in initTestCase, not from an
        // argument.
        QCOMPARE(partValue(request.body, "uid"), QByteArray("guid-42"));
        QCOMPARE(partValue(request.body, "reason"), QByteArray("movie upload failed"));
        QCOMPARE(partValue(request.body, "comments"), QByteArray("story-id=12"));
        QVERIFY(request.body.contains("name=\"file\""));
        QVERIFY(request.body.contains("text/plain"));
        // Finding the line logged in initTestCase shows the log file's content, not just its name,
        // is sent.
        QVERIFY(request.body.contains("log line for the upload"));
    }

    // Success needs the reply to equal "ok" after trimming, ignoring case and dropping anything
    // from a NUL on; "okay" fails, so a prefix match is not enough.
    void replyDecidesSuccess_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("success");
        QTest::newRow("ok") << QByteArray("ok") << true;
        QTest::newRow("capitals, blanks, line end") << QByteArray(" OK\r\n") << true;
        // The explicit length of 11 keeps the NUL and the trailing text in the reply.
        QTest::newRow("text after a NUL") << QByteArray("ok\0trailing", 11) << true;
        QTest::newRow("okay") << QByteArray("okay") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("error text") << QByteArray("error: no file") << false;
    }

    void replyDecidesSuccess()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, success);
        mServer.setRoute(QStringLiteral("/clientconnect/checklog/"), MwTest::HttpRoute::text(200, reply));
        // The result of the call must follow the reply alone, because the upload itself always
        // reaches the server.
        QCOMPARE(travlenApp->uploadFileToServer(TravlenApplication::DataUploadAppLog, QString(), QString(), true),
                 success);
        QCOMPARE(mServer.requestCount(), 1);
        // Empty reason and comments are left out.
        QVERIFY(!mServer.lastRequest().body.contains("name=\"reason\""));
        QVERIFY(!mServer.lastRequest().body.contains("name=\"comments\""));
        QCOMPARE(travlenApp->pendingDataUploadCount(), 0);
    }

    void uploadsOfOneKindKeepTheirOwnReplies()
    {
        // The 200 ms delay keeps both uploads in flight at once.
        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, "ok");
        slow.delayMs = 200;
        mServer.setRoute(QStringLiteral("/clientconnect/checklog/"), slow);
        QVERIFY(travlenApp->uploadFileToServer(TravlenApplication::DataUploadAppLog, QStringLiteral("first"),
                                               QString(), false));
        QVERIFY(travlenApp->uploadFileToServer(TravlenApplication::DataUploadAppLog, QStringLiteral("second"),
                                               QString(), false));
        // With the last argument false, neither call waits, so both are still pending here.
        QCOMPARE(travlenApp->pendingDataUploadCount(), 2);
        QVERIFY(mServer.waitForRequests(2));
        // Polls while the event loop runs; the count reaches zero only if each reply settles its
        // own upload.
        QTRY_COMPARE(travlenApp->pendingDataUploadCount(), 0);
    }

    void silentServerEndsTheWait()
    {
        // A silent route never answers, so only the time-out can end the call, and it must then
        // report failure.
        mServer.setRoute(QStringLiteral("/clientconnect/check/"), MwTest::HttpRoute::silent());
        QElapsedTimer timer;
        timer.start();
        const QString url = VAppSettings::applicationValue(QStringLiteral("CheckServerUrl")).toString();
        QVERIFY(!travlenApp->uploadAppData(url, QStringLiteral("u"), 1, true));
        // The check-in time-out (one second) ends the wait; the bound only
        // catches a wait without end, not a slow machine.
        QVERIFY2(timer.elapsed() < 60000, QByteArray::number(timer.elapsed()).constData());
        QCOMPARE(travlenApp->pendingDataUploadCount(), 0);
    }

    // The data file is expected to survive unless the server accepts the upload; a refusal or no
    // answer both keep it.
    void usageStatisticsUpload_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("fileKept");
        QTest::newRow("accepted") << QByteArray("  OK\n") << false << false;
        QTest::newRow("refused") << QByteArray("okay") << false << true;
        QTest::newRow("silent server") << QByteArray() << true << true;
    }

    void usageStatisticsUpload()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, silent);
        QFETCH(bool, fileKept);
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"),
                         silent ? MwTest::HttpRoute::silent() : MwTest::HttpRoute::text(200, reply));
        // Initialising first makes the tracker and file ready before the counter is raised; the
        // value read back is what the file must report.
        VUsageTracking::initUsageTracking();
        VEventTracker::instance()->incrementCounter(QStringLiteral("ApplicationLaunches"), 1);
        const uint launches = VEventTracker::instance()->counter(QStringLiteral("ApplicationLaunches"));
        QString path;
        QString guid;
        // Path and guid are read back to check the uploaded content and the file's survival.
        VUsageTracking::getUsageTrackingSettings(path, guid);

        QElapsedTimer timer;
        timer.start();
        // The request is counted right after this call, so the upload completes (or times out)
        // before it returns.
        VUsageTracking::uploadUsageTracking();
        // The statistics time-out (one second) ends the wait; the bound only
        // catches a wait without end.
        QVERIFY2(timer.elapsed() < 60000, QByteArray::number(timer.elapsed()).constData());
        QCOMPARE(mServer.requestCount(), 1);
        const MwTest::RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/clientconnect/feedback/"));
        // The form token must equal whatever the settings hold under EventTrackerFormToken.
        QCOMPARE(partValue(request.body, "token"),
                 VAppSettings::applicationValue(QStringLiteral("EventTrackerFormToken")).toByteArray());
        QVERIFY(request.body.contains("name=\"file\""));
        // The file lines take the form "letter,name=value": u for the header, c for a counter, s
        // for a string value.
        QVERIFY(request.body.contains("u,FileVersion=1\n"));
        QVERIFY(request.body.contains("c,ApplicationLaunches=" + QByteArray::number(launches) + "\n"));
        QVERIFY(request.body.contains("s,uid=" + guid.toUtf8() + "\n"));
        QCOMPARE(QFileInfo::exists(path), fileKept);
    }

    void launchCheckInResetsCount()
    {
        mServer.setRoute(QStringLiteral("/clientconnect/check/"), MwTest::HttpRoute::text(200, "ok"));
        // With 4 stored, the request carries 5, so the current launch is added, and the stored
        // count is zero right away, before the request arrives.
        VUsageTracking::setUsageTrackingAppLaunches(4);
        VUsageTracking::uploadNoOptUsageTracking();
        QCOMPARE(VUsageTracking::getUsageTrackingAppLaunches(), 0);
        // The check-in is sent without waiting, so the test waits for the server to record it.
        QVERIFY(mServer.waitForRequests(1));
        QCOMPARE(queryValue(mServer.lastRequest(), QStringLiteral("ApplicationLaunches")), QStringLiteral("5"));
        QTRY_COMPARE(travlenApp->pendingDataUploadCount(), 0);
    }

    void pingEncodesItsValues()
    {
        // pingServer takes the settings key of the address, not the address itself.
        mServer.setRoute(QStringLiteral("/clientconnect/sharedone/"), MwTest::HttpRoute::text(200, "ok"));
        const QList<QPair<QString, QString>> pairs = {{QStringLiteral("uid"), QStringLiteral("a b&c=d")},
                                                      {QStringLiteral("story_id"), QStringLiteral("12")},
                                                      {QStringLiteral("result"), QStringLiteral("1")}};
        QVERIFY(travlenApp->pingServer(QStringLiteral("ShareDoneUrl"), pairs));
        QVERIFY(mServer.waitForRequests(1));
        const MwTest::RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/clientconnect/sharedone/"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Mirrowscape-3.6.2.1043"));
        // The pairs keep their order; in "a b&c=d" the space becomes %20, "&" becomes %26 and "="
        // becomes %3D.
        QCOMPARE(request.query, QByteArray("uid=a%20b%26c%3Dd&story_id=12&result=1"));
    }
};

MW_APP_TEST_MAIN(TestUploads)

#include "tst_uploads.moc"
