/*
 * Tests VHttp against a local MwTest::TestServer that records every request. The tests check exact
 * multipart bodies, query encoding, the Accepts header on ".json" URLs, time-outs, the answer size
 * bound, the refusal of compressed answers, TLS trust and the debug dump file. Settings come from
 * ini files written into mDir and loaded through VAppSettings. init reloads plain settings before
 * each test, so IsTestRun or MaxAnswerBytes never carries over. Each test sends through VHttp and
 * waits on the returned QNetworkReply with waitForReply. It then compares VHttp's status, error
 * and data with what the server recorded in lastRequest. The numeric statuses expected are 1 while
 * in flight, 2 when finished, 3 inside the error signal and 4 when failed.
 */
#include "MwPeakGrowth.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "VAppSettings.h"
#include "VHttp.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

using MwTest::HttpRoute;
using MwTest::RecordedRequest;

class tst_VHttp : public QObject
{
    Q_OBJECT

private:
    // Rewrites the chosen ini file, resets VAppSettings and loads it again; with testRun true it
    // sets IsTestRun=1, which the dump test relies on to get a dump file at all.
    void useSettings(bool testRun)
    {
        const QString path = mDir.filePath(testRun ? QStringLiteral("testrun.ini") : QStringLiteral("plain.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(testRun ? "[General]\nIsTestRun=1\n" : "[General]\n");
        file.close();
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }

    // Waits, bounded, for the reply's end as a caller of VHttp does.
    static bool waitForReply(QNetworkReply* reply, int timeoutMs = 5000)
    {
        // A reply that has already finished will not emit finished again, so without this check
        // the spy would wait out the full timeout and report failure.
        if (reply->isFinished())
            return true;
        QSignalSpy finished(reply, &QNetworkReply::finished);
        return finished.wait(timeoutMs);
    }

    // Returns an empty array when the header is not multipart form data, so comparisons built on
    // it fail instead of matching by accident.
    QByteArray boundaryOf(const RecordedRequest& request)
    {
        const QByteArray type = request.header("Content-Type");
        const QByteArray prefix = "multipart/form-data; boundary=";
        return type.startsWith(prefix) ? type.mid(prefix.size()) : QByteArray();
    }

    // Returns an empty path when the file cannot be opened; callers pass it straight to addFile.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = mDir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        file.write(bytes);
        return path;
    }

    QTemporaryDir mDir;
    MwTest::TestServer mServer;

private slots:
    void initTestCase()
    {
        // The application version set here appears in the default user agent, which
        // postWithOnlyAFileStartsWithTheDelimiter expects.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.6.2.1043"));
        QVERIFY(mDir.isValid());
        QVERIFY(mServer.start());
        // Shared routes: any path answers 200 "ok", /missing answers 404, /silent never answers,
        // and /slow answers after 300 ms.
        mServer.setDefaultRoute(HttpRoute::text(200, "ok"));
        mServer.setRoute("/missing", HttpRoute::text(404, "no such page"));
        mServer.setRoute("/silent", HttpRoute::silent());
        HttpRoute slow = HttpRoute::text(200, "late");
        slow.delayMs = 300;
        mServer.setRoute("/slow", slow);
    }

    void init()
    {
        useSettings(false);
        mServer.clearRequests();
    }

    void multipartPostIsByteExact()
    {
        // The explicit length of 26 keeps the bytes after the embedded NUL, and the mixed CRLF and
        // LF show that file contents are sent unchanged.
        const QByteArray fileBytes("line one\r\nline two\n\0binary", 26);
        const QString filePath = writeFile(QStringLiteral("report.txt"), fileBytes);
        VHttp http;
        http.setUserAgent(QStringLiteral("Mirrowscape-3.6.2.1043"));
        http.addField(QStringLiteral("uid"), QStringLiteral("0f1e2d3c"));
        http.addField(QStringLiteral("reason"), QString::fromUtf8("Zürich \xe2\x82\xac"));
        http.addField(QStringLiteral("count"), 42);
        http.addFile(QStringLiteral("file"), filePath, QStringLiteral("text/plain"));
        QNetworkReply* reply = http.sendPost(mServer.url("/upload/log.json"));
        // The status is 1 right after sending and 2 once the reply has finished.
        QCOMPARE(http.status(), 1);
        QVERIFY(waitForReply(reply));
        QCOMPARE(http.status(), 2);
        QCOMPARE(http.responseData(), QByteArray("ok"));

        const RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/upload/log.json"));
        QCOMPARE(request.header("Host"), QStringLiteral("127.0.0.1:%1").arg(mServer.port()).toLatin1());
        QCOMPARE(request.headerCount("Host"), 1);
        QCOMPARE(request.header("User-Agent"), QByteArray("Mirrowscape-3.6.2.1043"));
        // "Accepts" (not "Accept") is sent here because the target ends in ".json";
        // jsonUrlDetection pins down when that happens.
        QCOMPARE(request.header("Accepts"), QByteArray("application/json"));
        QCOMPARE(request.headerCount("Content-Length"), 1);
        QCOMPARE(request.header("Content-Length").toInt(), request.body.size());

        const QByteArray boundary = boundaryOf(request);
        // The boundary must be exactly 27 dashes followed by digits; the failure message prints
        // the boundary actually seen.
        QVERIFY2(QRegularExpression(QStringLiteral("^-{27}[0-9]+$")).match(QString::fromLatin1(boundary)).hasMatch(),
                 boundary.constData());
        // Each field part carries an 8bit transfer encoding, the file part carries its file name
        // and type, parts are separated by CRLF plus the delimiter, and the body ends with the
        // delimiter plus "--".
        const QByteArray expected = "--" + boundary + "\r\n"
                                    "Content-Disposition: form-data; name=\"uid\"\r\n"
                                    "Content-Transfer-Encoding: 8bit\r\n"
                                    "\r\n"
                                    "0f1e2d3c"
                                    "\r\n--" + boundary + "\r\n"
                                    "Content-Disposition: form-data; name=\"reason\"\r\n"
                                    "Content-Transfer-Encoding: 8bit\r\n"
                                    "\r\n"
                                    "Z\xc3\xbcrich \xe2\x82\xac"
                                    "\r\n--" + boundary + "\r\n"
                                    "Content-Disposition: form-data; name=\"count\"\r\n"
                                    "Content-Transfer-Encoding: 8bit\r\n"
                                    "\r\n"
                                    "42"
                                    "\r\n--" + boundary + "\r\n"
                                    "Content-Disposition: form-data; name=\"file\"; filename=\"report.txt\"\r\n"
                                    "Content-Type: text/plain\r\n"
                                    "\r\n"
                                    + fileBytes
                                    + "\r\n--" + boundary + "--\r\n";
        QCOMPARE(request.body, expected);
        // The body as sent is the tail of the raw request.
        QVERIFY(request.raw.endsWith(expected));
    }

    // One VHttp is reused for three posts; three distinct boundaries in the set show that a new
    // boundary is made for each request.
    void boundaryDiffersPerRequest()
    {
        VHttp http;
        QSet<QByteArray> boundaries;
        for (int i = 0; i < 3; ++i) {
            http.addField(QStringLiteral("n"), i);
            QVERIFY(waitForReply(http.sendPost(mServer.url("/form"))));
            boundaries.insert(boundaryOf(mServer.lastRequest()));
        }
        QCOMPARE(boundaries.size(), 3);
    }

    // With no text fields the body must begin directly with the first delimiter, and /form is not
    // ".json", so no Accepts header is sent.
    void postWithOnlyAFileStartsWithTheDelimiter()
    {
        VHttp http;
        http.addFile(QStringLiteral("data"), writeFile(QStringLiteral("a.bin"), "xyz"),
                     QStringLiteral("application/octet-stream"));
        QVERIFY(waitForReply(http.sendPost(mServer.url("/form"))));
        const RecordedRequest request = mServer.lastRequest();
        QVERIFY(request.body.startsWith("--" + boundaryOf(request) + "\r\nContent-Disposition"));
        // The default user agent is the application's.
        QCOMPARE(request.header("User-Agent"), QByteArray("Mirrowscape-3.6.2.1043"));
        QCOMPARE(request.headerCount("Accepts"), 0);
    }

    // Each row gives the path passed to addFile, the disposition expected, and the contents
    // expected. The file name is the last component after "/" or "\". A file that cannot be read
    // is sent as an empty part rather than failing the request. A quote, CR or LF in the name is
    // percent-encoded so that it cannot end the header line.
    void fileNamesAndUnreadableFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("slash") << mDir.filePath(QStringLiteral("ok.txt"))
                               << QByteArray("name=\"f\"; filename=\"ok.txt\"") << QByteArray("here");
        QTest::newRow("backslash") << QStringLiteral("C:\\nowhere\\win.txt")
                                   << QByteArray("name=\"f\"; filename=\"win.txt\"") << QByteArray();
        QTest::newRow("bare name") << QStringLiteral("no-such-file.txt")
                                   << QByteArray("name=\"f\"; filename=\"no-such-file.txt\"") << QByteArray();
        QTest::newRow("quote and line break escaped")
            << mDir.filePath(QStringLiteral("a\"b\r\nX-Evil: 1.txt"))
            << QByteArray("name=\"f\"; filename=\"a%22b%0D%0AX-Evil: 1.txt\"") << QByteArray();
    }

    void fileNamesAndUnreadableFiles()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, disposition);
        QFETCH(QByteArray, contents);
        // Rewritten for every row because the "slash" row expects "here" as the contents.
        writeFile(QStringLiteral("ok.txt"), "here");
        VHttp http;
        http.addFile(QStringLiteral("f"), path, QStringLiteral("text/plain"));
        QVERIFY(waitForReply(http.sendPost(mServer.url("/form"))));
        const RecordedRequest request = mServer.lastRequest();
        const QByteArray boundary = boundaryOf(request);
        QCOMPARE(request.body, "--" + boundary + "\r\nContent-Disposition: form-data; " + disposition
                                   + "\r\nContent-Type: text/plain\r\n\r\n" + contents + "\r\n--" + boundary
                                   + "--\r\n");
    }

    // The four field values check the encoding: a space becomes %20, and & = + % are escaped,
    // while - _ . ~ are left as they are. The fields are joined to an existing query with "&", and
    // only the ".json" path gets an Accepts header.
    void getEncodesQueryValues_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<bool>("accepts");
        QTest::newRow("plain") << "/check/" << QByteArray("/check/?a=1&b=x%20y&c=a%26b%3Dc%2B%25&d=3.6.2-x_y~z")
                               << false;
        QTest::newRow("existing query") << "/check/?v=2"
                                        << QByteArray("/check/?v=2&a=1&b=x%20y&c=a%26b%3Dc%2B%25&d=3.6.2-x_y~z")
                                        << false;
        QTest::newRow("json path") << "/users/find.json"
                                   << QByteArray("/users/find.json?a=1&b=x%20y&c=a%26b%3Dc%2B%25&d=3.6.2-x_y~z")
                                   << true;
    }

    void getEncodesQueryValues()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, target);
        QFETCH(bool, accepts);
        VHttp http;
        http.addField(QStringLiteral("a"), 1);
        http.addField(QStringLiteral("b"), QStringLiteral("x y"));
        http.addField(QStringLiteral("c"), QStringLiteral("a&b=c+%"));
        http.addField(QStringLiteral("d"), QStringLiteral("3.6.2-x_y~z"));
        QVERIFY(waitForReply(http.sendGet(mServer.url(path))));
        const RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.target, target);
        QCOMPARE(request.headerCount("Accepts"), accepts ? 1 : 0);
        QCOMPARE(request.header("Host"), QStringLiteral("127.0.0.1:%1").arg(mServer.port()).toLatin1());
    }

    // Detection is by a ".json" suffix on the path with the query ignored, and is case-sensitive,
    // so ".JSON" gets no Accepts header.
    void jsonUrlDetection_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("json");
        QTest::newRow("suffix") << "/a/b.json" << true;
        QTest::newRow("suffix with query") << "/a/b.json?x=1" << true;
        QTest::newRow("capitals") << "/a/b.JSON" << false;
        QTest::newRow("other") << "/a/b" << false;
    }

    void jsonUrlDetection()
    {
        QFETCH(QString, path);
        QFETCH(bool, json);
        VHttp http;
        http.addField(QStringLiteral("k"), QStringLiteral("v"));
        QVERIFY(waitForReply(http.sendPost(mServer.url(path))));
        QCOMPARE(mServer.lastRequest().header("Accepts"), json ? QByteArray("application/json") : QByteArray());
    }

    // After a GET the added fields are used up, since "g" is absent from the next POST, but the
    // added file is still sent with that POST.
    void getKeepsFilesForTheNextRequest()
    {
        VHttp http;
        http.addFile(QStringLiteral("f"), writeFile(QStringLiteral("keep.txt"), "kept"), QStringLiteral("text/plain"));
        http.addField(QStringLiteral("g"), QStringLiteral("1"));
        QVERIFY(waitForReply(http.sendGet(mServer.url("/first"))));
        QCOMPARE(mServer.lastRequest().target, QByteArray("/first?g=1"));
        QVERIFY(waitForReply(http.sendPost(mServer.url("/second"))));
        const RecordedRequest post = mServer.lastRequest();
        QVERIFY(post.body.contains("filename=\"keep.txt\""));
        QVERIFY(!post.body.contains("name=\"g\""));
        QVERIFY(post.body.contains("\r\n\r\nkept\r\n"));
    }

    // Answers past "MaxAnswerBytes" fail the request, whether their length
    // is announced or only seen as the body arrives; answers within it
    // arrive whole, also when they take many of the network layer's read
    // buffers (which are drained as they fill).
    void answerSizeBound_data()
    {
        // The bound is inclusive: 1000 bytes with MaxAnswerBytes=1000 arrives whole, while 1001
        // chunked bytes fail. The 1.5 MB rows sit under a 2 MB bound and span many read buffers.
        QTest::addColumn<QByteArray>("maxBytes");
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("at the bound") << QByteArray("1000") << 1000 << false << false;
        QTest::newRow("announced past the bound") << QByteArray("1000") << 200000 << false << true;
        QTest::newRow("chunked past the bound") << QByteArray("1000") << 200000 << true << true;
        QTest::newRow("chunked at the bound") << QByteArray("1000") << 1000 << true << false;
        QTest::newRow("one byte past the bound, chunked") << QByteArray("1000") << 1001 << true << true;
        QTest::newRow("many read buffers") << QByteArray("2000000") << 1500000 << false << false;
        QTest::newRow("many read buffers, chunked") << QByteArray("2000000") << 1500000 << true << false;
    }
    void answerSizeBound()
    {
        QFETCH(QByteArray, maxBytes);
        QFETCH(int, bodyBytes);
        QFETCH(bool, chunked);
        QFETCH(bool, tooLarge);
        const QString ini = mDir.filePath(QStringLiteral("bound.ini"));
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nMaxAnswerBytes=" + maxBytes + "\n");
        file.close();
        VAppSettings::resetForTesting();
        // Loads the bound from its own ini file; init reloads plain settings for the next test.
        VAppSettings::initApplicationSettings(QStringLiteral("test"), ini, nullptr);

        QByteArray body(bodyBytes, 'a');
        // For example, i = 997 gives 997 % 23 = 8, so the byte there becomes 'j'; the marks differ
        // from one another and from the 'a' filler.
        for (int i = 0; i < body.size(); i += 997)
            body[i] = char('b' + i % 23); // a misplaced or lost piece shows
        mServer.setRoute("/size", chunked ? HttpRoute::chunked(200, body) : HttpRoute::text(200, body));

        VHttp http;
        http.setTimeout(5000);
        QNetworkReply* reply = http.sendGet(mServer.url(QStringLiteral("/size")));
        QVERIFY(waitForReply(reply));
        QCOMPARE(http.answerTooLarge(), tooLarge);
        // An answer over the bound ends as StatusFailed with no data and a network error set; one
        // within the bound ends as StatusFinished with the body intact.
        QCOMPARE(http.status(), tooLarge ? int(VHttp::StatusFailed) : int(VHttp::StatusFinished));
        QCOMPARE(http.responseData(), tooLarge ? QByteArray() : body);
        if (tooLarge)
            QVERIFY(http.networkError() != QNetworkReply::NoError);
    }

    // Six rows for each of gzip and deflate, covering length-announced and chunked answers, GET,
    // form POST and JSON POST, a busy thread, and TLS.
    void encodedAnswersAreRefused_data()
    {
        QTest::addColumn<MwTest::Coding>("coding");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<QString>("send");
        QTest::addColumn<int>("busyMs");
        QTest::addColumn<bool>("tls");
        for (const MwTest::Coding coding : {MwTest::Coding::Gzip, MwTest::Coding::Deflate}) {
            const QByteArray name = MwTest::codingName(coding);
            QTest::addRow("%s GET with its length", name.constData()) << coding << false << "get" << 0 << false;
            QTest::addRow("%s GET in chunks", name.constData()) << coding << true << "get" << 0 << false;
            QTest::addRow("%s form POST in chunks, busy", name.constData()) << coding << true << "post" << 1500
                                                                            << false;
            QTest::addRow("%s JSON POST with its length, busy", name.constData()) << coding << false << "json"
                                                                                  << 1500 << false;
            QTest::addRow("%s JSON POST over https in chunks, busy", name.constData()) << coding << true << "json"
                                                                                       << 1500 << true;
            QTest::addRow("%s GET over https with its length", name.constData()) << coding << false << "get" << 0
                                                                                 << true;
        }
    }

    // Every send asks for the answer as it is. A couple of MB that inflate
    // to 2 GiB (as a sign-in, sign-up, password reset or token exchange may
    // meet) end the request as failed and too large, also when the thread
    // is busy while the answer arrives, and the process grows by no more
    // than a few tens of MB.
    void encodedAnswersAreRefused()
    {
        QFETCH(MwTest::Coding, coding);
        QFETCH(bool, chunked);
        QFETCH(QString, send);
        QFETCH(int, busyMs);
        QFETCH(bool, tls);
        // Built for every row but started only for the TLS rows, which send to it instead of the
        // shared plain server.
        MwTest::TestServer tlsServer;
        if (tls)
            QVERIFY(tlsServer.startTrustedTls());
        MwTest::TestServer& server = tls ? tlsServer : mServer;
        // 2048LL keeps the product of 2 GiB in 64 bits; with plain int arithmetic the
        // multiplication would overflow.
        server.setRoute("/encoded", HttpRoute::inflating(200, 2048LL * 1024 * 1024, coding, chunked,
                                                         "application/json"));
        // Memory growth is measured from here, so only the send and the receipt of the answer
        // count against kMaxRefusedGrowthBytes.
        const MwTest::PeakGrowth growth;
        VHttp http;
        http.setTimeout(20000);
        http.addField(QStringLiteral("payload"), QStringLiteral("{\"a\":1}"));
        const QString url =
            tls ? server.httpsUrl(QStringLiteral("/encoded")) : server.url(QStringLiteral("/encoded"));
        // The "json" rows use sendSinglePartJsonPost with both flags false and empty agent and
        // header arguments.
        QNetworkReply* reply = send == QLatin1String("get")    ? http.sendGet(url)
                               : send == QLatin1String("post") ? http.sendPost(url)
                                                               : http.sendSinglePartJsonPost(url, false, false,
                                                                                             QString(), QString(),
                                                                                             QString());
        // Waits until the request has reached the server, then blocks the thread for busyMs so
        // that the encoded answer piles up unread before VHttp can act on it.
        QVERIFY(server.waitForRequests(1));
        MwTest::keepThreadBusy(busyMs);
        QVERIFY(waitForReply(reply, 20000));
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
        // The request itself must ask for an unencoded answer.
        QCOMPARE(server.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(http.answerTooLarge());
        QCOMPARE(http.status(), int(VHttp::StatusFailed));
        QVERIFY(http.responseData().isEmpty());
        QVERIFY(http.networkError() != QNetworkReply::NoError);
    }

    void silentServerTimesOut_data()
    {
        QTest::addColumn<bool>("post");
        QTest::newRow("get") << false;
        QTest::newRow("post") << true;
    }

    // With a 300 ms time-out against /silent, the error signal must see status 3 and the finished
    // signal status 4, for both GET and POST.
    void silentServerTimesOut()
    {
        QFETCH(bool, post);
        VHttp http;
        http.setTimeout(300);
        http.addField(QStringLiteral("x"), 1);
        QNetworkReply* reply = post ? http.sendPost(mServer.url("/silent")) : http.sendGet(mServer.url("/silent"));
        QCOMPARE(http.status(), 1);
        int statusAtError = -1;
        int statusAtFinish = -1;
        // The lambdas capture by reference and record VHttp's status at the moment each signal is
        // emitted.
        connect(reply, &QNetworkReply::errorOccurred, this, [&]() { statusAtError = http.status(); });
        connect(reply, &QNetworkReply::finished, this, [&]() { statusAtFinish = http.status(); });
        QVERIFY(waitForReply(reply));
        QCOMPARE(statusAtError, 3);
        QCOMPARE(statusAtFinish, 4);
        QCOMPARE(http.status(), 4);
        QCOMPARE(http.networkError(), 4);
        QCOMPARE(http.httpStatusCode(), 0);
        QVERIFY(http.responseData().isEmpty());
    }

    // A 404 is a failure: status 4, code 404, ContentNotFoundError, and the route's body "no such
    // page" is not exposed as data.
    void notFound()
    {
        VHttp http;
        QVERIFY(waitForReply(http.sendGet(mServer.url("/missing"))));
        QCOMPARE(http.status(), 4);
        QCOMPARE(http.httpStatusCode(), 404);
        QCOMPARE(http.networkError(), int(QNetworkReply::ContentNotFoundError));
        QVERIFY(http.responseData().isEmpty());
    }

    // One VHttp is reused across several requests to check that nothing from an earlier request
    // shows in a later one.
    void reusedObjectShowsNoStaleBody()
    {
        VHttp http;
        http.setTimeout(300);
        QVERIFY(waitForReply(http.sendGet(mServer.url("/fine"))));
        QCOMPARE(http.status(), 2);
        QCOMPARE(http.responseData(), QByteArray("ok"));

        QNetworkReply* failed = http.sendGet(mServer.url("/missing"));
        // The previous body is cleared as soon as a new request is sent, not only when it ends.
        QVERIFY(http.responseData().isEmpty());
        QVERIFY(waitForReply(failed));
        QCOMPARE(http.status(), 4);
        QVERIFY(http.responseData().isEmpty());

        QVERIFY(waitForReply(http.sendGet(mServer.url("/fine"))));
        QVERIFY(waitForReply(http.sendPost(mServer.url("/silent"))));
        QCOMPARE(http.status(), 4);
        QCOMPARE(http.networkError(), 4);
        QVERIFY(http.responseData().isEmpty());

        // A time-out of an answered request does not outlive it: the next
        // request, without a time-out, waits for its slow answer.
        http.setTimeout(200);
        QVERIFY(waitForReply(http.sendGet(mServer.url("/fine"))));
        // A value of -1 means no time-out, and /slow answers after 300 ms, so a 200 ms timer left
        // over from the previous request would fail this one.
        http.setTimeout(-1);
        QVERIFY(waitForReply(http.sendGet(mServer.url("/slow"))));
        QCOMPARE(http.status(), 2);
        QCOMPARE(http.responseData(), QByteArray("late"));
    }

    // A time-out of 0 leaves a GET untimed but aborts a POST at once.
    void zeroTimeout()
    {
        VHttp http;
        http.setTimeout(0);
        QVERIFY(waitForReply(http.sendGet(mServer.url("/slow"))));
        QCOMPARE(http.status(), 2); // no time-out for a GET

        http.addField(QStringLiteral("x"), 1);
        QVERIFY(waitForReply(http.sendPost(mServer.url("/slow"))));
        QCOMPARE(http.status(), 4); // aborted at once
        QCOMPARE(http.networkError(), 4);
    }

    // The agent argument is used unless setUserAgent was called earlier; a GET sends no body but
    // keeps the JSON headers.
    void jsonRequest_data()
    {
        QTest::addColumn<bool>("useGet");
        QTest::addColumn<QString>("presetAgent");
        QTest::addColumn<QByteArray>("agent");
        QTest::newRow("post, agent argument") << false << QString() << QByteArray("Client/2");
        QTest::newRow("post, earlier agent kept") << false << "Early/1" << QByteArray("Early/1");
        QTest::newRow("get") << true << QString() << QByteArray("Client/2");
    }

    void jsonRequest()
    {
        QFETCH(bool, useGet);
        QFETCH(QString, presetAgent);
        QFETCH(QByteArray, agent);
        VHttp http;
        if (!presetAgent.isEmpty())
            http.setUserAgent(presetAgent);
        // The field values are joined in order to form the body: "{\"a\":" followed by "\"é\"}"
        // gives {"a":"é"}. The field names are ignored.
        http.addField(QStringLiteral("ignored"), QStringLiteral("{\"a\":"));
        http.addField(QStringLiteral("names"), QString::fromUtf8("\"\xc3\xa9\"}"));
        QVERIFY(waitForReply(http.sendSinglePartJsonPost(mServer.url("/api/sessions"), true, useGet,
                                                         QStringLiteral("Client/2"),
                                                         QStringLiteral("X-TNL-Authorization"),
                                                         QStringLiteral("sig=abc"))));
        QCOMPARE(http.status(), 2);
        const RecordedRequest request = mServer.lastRequest();
        QCOMPARE(request.method, useGet ? QByteArray("GET") : QByteArray("POST"));
        QCOMPARE(request.body, useGet ? QByteArray() : QByteArray("{\"a\":\"\xc3\xa9\"}"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Accept"), QByteArray("*/*"));
        QCOMPARE(request.header("Accepts"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), agent);
        QCOMPARE(request.header("X-TNL-Authorization"), QByteArray("sig=abc"));
        QCOMPARE(request.header("Host"), QStringLiteral("127.0.0.1:%1").arg(mServer.port()).toLatin1());
    }

    // Against a self-signed server all three send paths fail at the handshake with status 4, so
    // the server records no request at all.
    void certificateErrorsAreNeverIgnored()
    {
        QByteArray certificate;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer server;
        QVERIFY(server.startTls(certificate, key));

        VHttp http;
        http.addField(QStringLiteral("json"), QStringLiteral("{}"));
        // Asking to ignore certificate errors does not make an untrusted
        // server acceptable.
        QVERIFY(waitForReply(http.sendSinglePartJsonPost(server.httpsUrl("/api"), true, false, QString(),
                                                         QString(), QString())));
        QCOMPARE(http.status(), 4);
        QCOMPARE(http.networkError(), int(QNetworkReply::SslHandshakeFailedError));
        QVERIFY(waitForReply(http.sendPost(server.httpsUrl("/form"))));
        QCOMPARE(http.status(), 4);
        QVERIFY(waitForReply(http.sendGet(server.httpsUrl("/get"))));
        QCOMPARE(http.status(), 4);
        QCOMPARE(server.requestCount(), 0);
    }

    // A dump file is written only in test runs. Its mode must be 0600, and passwords, tokens,
    // signatures and token query values must be replaced or left out. Each send uses a fresh VHttp
    // whose mDumpFilePath is set directly.
    void dumpFileOnlyInTestRunsRedactedAndPrivate()
    {
        const QString dumpPath = mDir.filePath(QStringLiteral("dump.txt"));
        QFile::remove(dumpPath);
        auto send = [&](const QString& path) {
            VHttp http;
            http.mDumpFilePath = dumpPath;
            http.addField(QStringLiteral("json"),
                          QStringLiteral("{\"email\":\"a@b.example\",\"password\":\"hunter2\",\"session\":"
                                         "{\"auth_token\":\"tok-123\"}}"));
            return waitForReply(http.sendSinglePartJsonPost(mServer.url(path), false, false, QString(),
                                                            QStringLiteral("X-TNL-Authorization"),
                                                            QStringLiteral("TNL key:signature-xyz")));
        };

        QVERIFY(send(QStringLiteral("/api/sessions.json?api_token=t0k&page=2")));
        // With plain settings no dump file may appear, even though the dump path is set.
        QVERIFY(!QFile::exists(dumpPath)); // not a test run

        useSettings(true);
        mServer.setRoute("/api/fail.json", HttpRoute::text(401, "{\"error\":\"bad\",\"token\":\"leak\"}"));
        QVERIFY(send(QStringLiteral("/api/fail.json?api_token=t0k&page=2")));
        QVERIFY(QFile::exists(dumpPath));
        struct stat info{};
        QCOMPARE(::stat(QFile::encodeName(dumpPath).constData(), &info), 0);
        // Only owner read and write may be set; group and other bits must all be clear.
        QCOMPARE(int(info.st_mode & 0777), 0600);

        QFile file(dumpPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        for (const char* secret : {"hunter2", "tok-123", "signature-xyz", "t0k", "leak"})
            QVERIFY2(!text.contains(secret), secret);
        QVERIFY(text.startsWith(mServer.url("/api/fail.json?api_token=").toLatin1()));
        QVERIFY(text.contains("page=2"));
        // The dump separates the URL from the data with this exact marker line.
        QVERIFY(text.contains("\n----^^^Url-------vvvData--------------------------------------------------------\n"));
        QVERIFY(text.contains("\"email\":\"a@b.example\""));
        QVERIFY(text.contains("\n----User-Agent\nMirrowscape-3.6.2.1043"));
        QVERIFY(text.contains("\n----X-TNL-Authorization\n<redacted>"));
        QVERIFY(text.contains("\n----{\"error\":\"bad\",\"token\":\"<redacted>\"}"));
        // Restores plain settings so no later code in this test run sees IsTestRun.
        useSettings(false);
    }
};

MW_TEST_MAIN(tst_VHttp)
#include "tst_vhttp.moc"
