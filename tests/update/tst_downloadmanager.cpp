/*
 * Exercises DownloadManager through its public calls: append queues a URL and returns the chosen
 * file path at once, the finished signal's first argument is the failure flag, and counters and
 * last-error queries are checked afterwards. One TestServer, started once in initTestCase with
 * fixed routes, serves most cases, and init clears its recorded requests so each test counts only
 * its own. Some tests add routes, a TLS server or a TricklingServer of their own. Tests that load
 * settings through useSettings call VAppSettings::resetForTesting once the download ends, so later
 * tests see the defaults.
 */
#include <DownloadManager.h>
#include <MwPeakGrowth.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <VAppSettings.h>
#include <VNetworkUtils.h>

#include "TricklingServer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace
{
// Reads a whole file for comparison.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unopenable file gives a visible marker, so a comparison against expected content fails
    // with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    // True only if the file opened and every byte was written; a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
} // namespace

// Downloads against the loopback server: file naming, the finished flag for
// each kind of ending, the stall bound, cancelling and the request headers.
class TestDownloadManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The user agent checked in endings is the application name followed by this version.
        QCoreApplication::setApplicationVersion(QStringLiteral("3.6.2.1043"));
        QVERIFY(mServer.start());
        mServer.setRoute(QStringLiteral("/files/list.txt"), MwTest::HttpRoute::text(200, "one\ntwo\n"));
        // A folder URL with no file name, used where the expected file name is "download".
        mServer.setRoute(QStringLiteral("/files/"), MwTest::HttpRoute::text(200, "index"));
        mServer.setRoute(QStringLiteral("/missing.txt"), MwTest::HttpRoute::text(404, "not here"));
        mServer.setRoute(QStringLiteral("/broken.txt"), MwTest::HttpRoute::text(500, "server page"));
        // Points to a working route, yet endings expects failure and a single request, so the
        // redirect must not be followed.
        mServer.setRoute(QStringLiteral("/moved.txt"),
                         MwTest::HttpRoute::redirect(301, mServer.url(QStringLiteral("/files/list.txt")).toUtf8()));
        // Never answers, for silentServerIsBounded.
        mServer.setRoute(QStringLiteral("/silent.txt"), MwTest::HttpRoute::silent());
        // 64 KiB, well past the 1024-byte file size limit set in failedWriteFails.
        mServer.setRoute(QStringLiteral("/big.bin"), MwTest::HttpRoute::text(200, QByteArray(64 * 1024, 'x')));
        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, "late");
        // A minute's delay outlasts every wait in the cancel tests, so the download is still
        // running when cancelled.
        slow.delayMs = 60000;
        mServer.setRoute(QStringLiteral("/slow.txt"), slow);
    }

    // Keeps requestCount and requests() per test, since the server lives for the whole run.
    void init() { mServer.clearRequests(); }

    // Files in existing are made first with content "old". With list.txt taken the new file is
    // list.txt.0; with list.txt and list.txt.0 taken it is list.txt.1. trailingSlash gives the
    // folder with a separator at its end.
    void naming_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<bool>("trailingSlash");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("plain") << "/files/list.txt" << QStringList() << false << "list.txt" << QByteArray("one\ntwo\n");
        QTest::newRow("folder URL") << "/files/" << QStringList() << false << "download" << QByteArray("index");
        QTest::newRow("one taken") << "/files/list.txt" << QStringList{"list.txt"} << false << "list.txt.0"
                                   << QByteArray("one\ntwo\n");
        QTest::newRow("two taken") << "/files/list.txt" << QStringList{"list.txt", "list.txt.0"} << true
                                   << "list.txt.1" << QByteArray("one\ntwo\n");
        QTest::newRow("folder with separator") << "/files/list.txt" << QStringList() << true << "list.txt"
                                               << QByteArray("one\ntwo\n");
    }

    void naming()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, existing);
        QFETCH(bool, trailingSlash);
        QFETCH(QString, expected);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        for (const QString& name : existing)
            QVERIFY(writeFile(dir.filePath(name), "old"));
        // With or without the trailing separator, the path below must have a single one before the
        // name.
        DownloadManager manager(dir.path() + (trailingSlash ? QStringLiteral("/") : QString()));
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // The file name is fixed here, before any byte arrives.
        const QString given = manager.append(QUrl(mServer.url(path)));
        QCOMPARE(given, dir.path() + QLatin1Char('/') + expected);
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        // A false flag means success.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(readFile(given), content);
        // Files already there are never overwritten.
        for (const QString& name : existing)
            QCOMPARE(readFile(dir.filePath(name)), QByteArray("old"));
    }

    // downloaded is downloadedCount. The two-URL rows show that the flag follows the last download
    // of the queue: the first fails and the flag is false; the last fails and it is true.
    void endings_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("downloaded");
        QTest::newRow("ok") << QStringList{"/files/list.txt"} << false << 1;
        QTest::newRow("404") << QStringList{"/missing.txt"} << true << 0;
        QTest::newRow("500") << QStringList{"/broken.txt"} << true << 0;
        QTest::newRow("redirect not followed") << QStringList{"/moved.txt"} << true << 0;
        QTest::newRow("first fails") << QStringList{"/missing.txt", "/files/list.txt"} << false << 1;
        QTest::newRow("last fails") << QStringList{"/files/list.txt", "/missing.txt"} << true << 1;
    }

    void endings()
    {
        QFETCH(QStringList, paths);
        QFETCH(bool, error);
        QFETCH(int, downloaded);
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        for (const QString& path : paths)
            manager.append(QUrl(mServer.url(path)));
        QVERIFY(finished.wait(10000));
        // One finished for the whole queue, however many URLs it held.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), error);
        QCOMPARE(manager.downloadedCount(), downloaded);
        // totalCount counts every appended URL, failed ones too.
        QCOMPARE(manager.totalCount(), paths.size());
        // Every URL was asked for once, with the program's user agent, and
        // no redirect was followed.
        QCOMPARE(mServer.requestCount(), paths.size());
        const QByteArray agent = (QCoreApplication::applicationName() + "-3.6.2.1043").toUtf8();
        for (const MwTest::RecordedRequest& request : mServer.requests())
            QCOMPARE(request.header("User-Agent"), agent);
    }

    // A download of many of the network layer's read buffers reaches its
    // file whole, with its length or chunked without one.
    void largeDownloadWrittenWhole_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::newRow("with its length") << false;
        QTest::newRow("chunked") << true;
    }

    void largeDownloadWrittenWhole()
    {
        QFETCH(bool, chunked);
        // 1.5 MB, far more than one network read buffer.
        QByteArray body(1500 * 1000, 'i');
        for (int i = 0; i < body.size(); i += 997)
            body[i] = char('a' + i % 23); // a lost or misplaced piece shows
        mServer.setRoute(QStringLiteral("/large.bin"),
                         chunked ? MwTest::HttpRoute::chunked(200, body) : MwTest::HttpRoute::text(200, body));
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        const QString path = manager.append(QUrl(mServer.url(QStringLiteral("/large.bin"))));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), body);
    }

    void sizeBound_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("bodyBytes");
        QTest::addColumn<bool>("refused");
        // Matches the bound passed to append below. Exactly the bound is written; one byte more is
        // refused, whether the length is announced or only seen as chunks arrive.
        const qint64 bound = 100 * 1000;
        QTest::newRow("announced past the bound") << false << bound + 1 << true;
        QTest::newRow("chunks past the bound") << true << bound + 1 << true;
        // 30 MB in chunks, so the refusal must come while data is still arriving.
        QTest::newRow("far past the bound") << true << 300 * bound << true;
        QTest::newRow("the bound announced") << false << bound << false;
        QTest::newRow("the bound in chunks") << true << bound << false;
    }

    // An answer past the download's bound, announced or only as it
    // arrives, ends the download as failed and leaves no file; one of the
    // bound's size is written whole.
    void sizeBound()
    {
        QFETCH(bool, chunked);
        QFETCH(qint64, bodyBytes);
        QFETCH(bool, refused);
        mServer.setRoute(QStringLiteral("/bounded.bin"), MwTest::HttpRoute::generated(200, bodyBytes, chunked));
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // The second argument is the byte bound for this download.
        const QString path = manager.append(QUrl(mServer.url(QStringLiteral("/bounded.bin"))), 100 * 1000);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), refused);
        // Tells this refusal apart from other failures.
        QCOMPARE(manager.lastDownloadTooLarge(), refused);
        QCOMPARE(QFileInfo::exists(path), !refused);
        if (!refused)
            QCOMPARE(QFileInfo(path).size(), bodyBytes);
        QCOMPARE(manager.downloadedCount(), refused ? 0 : 1);
    }

    // busyMs keeps the thread from reading after the request is sent, so the answer piles up
    // before the manager sees it.
    void encodedAnswersAreRefused_data()
    {
        QTest::addColumn<MwTest::Coding>("coding");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("busyMs");
        QTest::addColumn<bool>("tls");
        for (const MwTest::Coding coding : {MwTest::Coding::Gzip, MwTest::Coding::Deflate}) {
            const QByteArray name = MwTest::codingName(coding);
            QTest::addRow("%s with its length", name.constData()) << coding << false << 0 << false;
            QTest::addRow("%s in chunks", name.constData()) << coding << true << 0 << false;
            QTest::addRow("%s with its length, busy", name.constData()) << coding << false << 1500 << false;
            QTest::addRow("%s in chunks, busy", name.constData()) << coding << true << 1500 << false;
            // Only busy chunked answers are tried over TLS.
            QTest::addRow("%s over https in chunks, busy", name.constData()) << coding << true << 1500 << true;
        }
    }

    // The download asks for the file as it is. An answer that comes
    // compressed all the same (a couple of MB that inflate to 2 GiB, well
    // within the bound as sent) is refused as too large and leaves no file,
    // also when the thread is busy while it arrives, and the process grows
    // by no more than a few tens of MB; the next download is not touched.
    void encodedAnswersAreRefused()
    {
        QFETCH(MwTest::Coding, coding);
        QFETCH(bool, chunked);
        QFETCH(int, busyMs);
        QFETCH(bool, tls);
        // Started only for TLS rows; the reference below picks which server serves the route.
        MwTest::TestServer tlsServer;
        if (tls)
            QVERIFY(tlsServer.startTrustedTls());
        MwTest::TestServer& server = tls ? tlsServer : mServer;
        server.setRoute(QStringLiteral("/update.xml"),
                        MwTest::HttpRoute::inflating(200, 2048LL * 1024 * 1024, coding, chunked, "text/xml"));
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // Made before append, so the growth check covers the whole download.
        const MwTest::PeakGrowth growth;
        const QString address = tls ? server.httpsUrl(QStringLiteral("/update.xml"))
                                    : server.url(QStringLiteral("/update.xml"));
        // The installer bound, far above the compressed size as sent.
        const QString path = manager.append(QUrl(address), DownloadManager::kInstallerMaxBytes);
        // The thread is kept busy only once the request is out, so the busy span falls while the
        // answer arrives.
        QVERIFY(server.waitForRequests(1, 10000));
        MwTest::keepThreadBusy(busyMs);
        // The refusal may come while the request is still awaited.
        QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), 20000);
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
        // The manager asks for no compression.
        QCOMPARE(server.lastRequest().header("Accept-Encoding"), QByteArray("identity"));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(manager.lastDownloadTooLarge());
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(manager.downloadedCount(), 0);

        // The same manager must still work, and a good download clears the too-large flag.
        const QString next = manager.append(QUrl(mServer.url(QStringLiteral("/files/list.txt"))));
        QTRY_VERIFY_WITH_TIMEOUT(finished.size() == 2, 10000);
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        QVERIFY(!manager.lastDownloadTooLarge());
        QCOMPARE(readFile(next), QByteArray("one\ntwo\n"));
    }

    // An answer that ends before the length it announced is a failed
    // download, told apart from others.
    void cutAnswerIsIncomplete()
    {
        MwTest::HttpRoute cut = MwTest::HttpRoute::text(200, QByteArray(5000, 'c'));
        // Closes after 3000 of the 5000 announced bytes.
        cut.closeAfterBytes = 3000;
        mServer.setRoute(QStringLiteral("/cut.bin"), cut);
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.append(QUrl(mServer.url(QStringLiteral("/cut.bin"))));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(manager.lastDownloadIncomplete());
        QVERIFY(!manager.lastDownloadTooLarge());

        // A whole answer is not.
        manager.append(QUrl(mServer.url(QStringLiteral("/files/list.txt"))));
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        QVERIFY(!manager.lastDownloadIncomplete());
    }

    void errorPageKeptInFile()
    {
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // A 404 answer's body is still written to the file.
        const QString path = manager.append(QUrl(mServer.url(QStringLiteral("/missing.txt"))));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(readFile(path), QByteArray("not here"));
        // lastError keeps the network error of the failed download.
        QCOMPARE(manager.lastError(), QNetworkReply::ContentNotFoundError);
    }

    void silentServerIsBounded()
    {
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        // 300 ms so the silent route ends the download well within the 20 s wait.
        manager.setStallTimeout(300);
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.append(QUrl(mServer.url(QStringLiteral("/silent.txt"))));
        // The silent route never answers; only the stall bound can end this.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // isDownloading is false once finished has been emitted.
        QVERIFY(!manager.isDownloading());
        QCOMPARE(manager.downloadedCount(), 0);
        // Nothing is left running that would report again.
        QVERIFY(!finished.wait(500));
    }

    void slowServer_data()
    {
        QTest::addColumn<int>("intervalMs");    // the server sends a byte per interval
        QTest::addColumn<int>("bodyBytes");
        QTest::addColumn<QByteArray>("minimumRate");  // "UpdateDownloadMinimumRate"
        QTest::addColumn<bool>("error");
        // A byte per 50 ms is about 20 bytes/s, below the default minimum of 1024 bytes/s seen in
        // settingsRules, and a million bytes would outlast the test unless the connection is
        // dropped.
        QTest::newRow("a byte now and then, default rate") << 50 << 1000000 << QByteArray() << true;
        // A byte per 20 ms is about 50 bytes/s, below the set 100.
        QTest::newRow("below the set rate") << 20 << 1000000 << QByteArray("100") << true;
        // About 50 bytes/s is above the set 10; its 30 bytes take about 600 ms, past the 300 ms
        // stall bound, so a download still receiving must not be ended by that bound alone.
        QTest::newRow("slow but above the set rate") << 20 << 30 << QByteArray("10") << false;
    }

    // A server that never falls silent but trickles its answer ends as
    // failed within a few spans of the stall bound; one at least at the
    // minimum rate finishes.
    void slowServer()
    {
        QFETCH(int, intervalMs);
        QFETCH(int, bodyBytes);
        QFETCH(QByteArray, minimumRate);
        QFETCH(bool, error);
        QTemporaryDir dir;
        // Only rows with a rate write settings; the first row uses the default.
        if (!minimumRate.isEmpty())
            QVERIFY(useSettings(dir, "UpdateDownloadMinimumRate=" + minimumRate + "\n"));
        TricklingServer trickling(intervalMs, bodyBytes);
        QVERIFY(trickling.start());
        DownloadManager manager(dir.path());
        manager.setStallTimeout(300);
        QSignalSpy finished(&manager, &DownloadManager::finished);
        const QString path = manager.append(QUrl(trickling.url(QStringLiteral("/slow.bin"))));
        QVERIFY(finished.wait(20000));
        // Reset right after the download so later tests see the defaults.
        VAppSettings::resetForTesting();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), error);
        // A download ended for slowness is not retried.
        QCOMPARE(trickling.requests(), 1);
        if (error) {
            QCOMPARE(manager.lastErrorString(), QStringLiteral("Data received too slowly"));
            // The connection was dropped: the server sends no more.
            QTRY_COMPARE_WITH_TIMEOUT(trickling.closed(), 1, 10000);
        } else {
            // The slow but sufficient answer arrives whole.
            QCOMPARE(readFile(path), QByteArray(bodyBytes, 'x'));
        }
    }

    void settingsRules_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<int>("stallMs");
        QTest::addColumn<int>("minimumRate");
        // Defaults are 30000 ms and 1024 bytes/s.
        QTest::newRow("unset") << QByteArray() << 30000 << 1024;
        // ServerResponseTimeout is in seconds: 7 gives 7000 ms.
        QTest::newRow("set") << QByteArray("ServerResponseTimeout=7\nUpdateDownloadMinimumRate=300\n") << 7000 << 300;
        QTest::newRow("zero") << QByteArray("ServerResponseTimeout=0\nUpdateDownloadMinimumRate=0\n") << 30000 << 1024;
        QTest::newRow("negative") << QByteArray("ServerResponseTimeout=-5\nUpdateDownloadMinimumRate=-1\n") << 30000
                                  << 1024;
        QTest::newRow("not a number") << QByteArray("ServerResponseTimeout=soon\nUpdateDownloadMinimumRate=fast\n")
                                      << 30000 << 1024;
        // 2.5 is not a whole number, so the default holds.
        QTest::newRow("fraction") << QByteArray("ServerResponseTimeout=2.5\n") << 30000 << 1024;
        // Capped at one hour, 3600000 ms.
        QTest::newRow("beyond an hour") << QByteArray("ServerResponseTimeout=99999999\n") << 3600000 << 1024;
    }

    // One rule for the stall bound of every reader and for the minimum rate:
    // what is not a positive whole number gives the default. A stall bound
    // of 0 does not fail downloads at once.
    void settingsRules()
    {
        QFETCH(QByteArray, settings);
        QFETCH(int, stallMs);
        QFETCH(int, minimumRate);
        QTemporaryDir dir;
        QVERIFY(useSettings(dir, settings));
        // The network utilities and the manager read the same rule.
        QCOMPARE(VNetworkUtils::serverResponseTimeoutMs(), stallMs);
        DownloadManager manager(dir.path());
        QCOMPARE(manager.stallTimeout(), stallMs);
        QCOMPARE(manager.minimumRate(), minimumRate);
        // Zero and negative values are ignored and leave the bound from settings in place.
        manager.setStallTimeout(0);
        QCOMPARE(manager.stallTimeout(), stallMs);
        manager.setStallTimeout(-1);
        QCOMPARE(manager.stallTimeout(), stallMs);
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // The download still succeeds with the bound from settings, including rows whose setting
        // was zero.
        const QString path = manager.append(QUrl(mServer.url(QStringLiteral("/files/list.txt"))));
        QVERIFY(finished.wait(10000));
        VAppSettings::resetForTesting();
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(readFile(path), QByteArray("one\ntwo\n"));
    }

    void cancelEndsAsFailed()
    {
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // The route's minute-long delay keeps this download running until it is cancelled.
        manager.append(QUrl(mServer.url(QStringLiteral("/slow.txt"))));
        QVERIFY(mServer.waitForRequests(1, 10000));
        // Waits until the manager reports a running download, so the cancel meets one.
        QTRY_VERIFY_WITH_TIMEOUT(manager.isDownloading(), 10000);
        manager.cancelCurrentDownload();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        // Cancelling shows as OperationCanceledError.
        QCOMPARE(manager.lastError(), QNetworkReply::OperationCanceledError);
        // Cancelling with nothing running does nothing.
        manager.cancelCurrentDownload();
        QVERIFY(!finished.wait(200));
    }

    void unopenableFileFails()
    {
        QTemporaryDir dir;
        // The folder does not exist, so the file cannot be opened.
        DownloadManager manager(dir.filePath(QStringLiteral("no/such/folder")));
        QSignalSpy finished(&manager, &DownloadManager::finished);
        const QString path = manager.append(QUrl(mServer.url(QStringLiteral("/files/list.txt"))));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QVERIFY(!QFile::exists(path));
        // The download fails before any request is made.
        QCOMPARE(mServer.requestCount(), 0);
    }

    // A write that fails (here: past the file size limit, as on a full disk)
    // fails the download.
    void failedWriteFails()
    {
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // Saved so the limit can be restored.
        struct rlimit old;
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // By POSIX default, SIGXFSZ ends a process writing past the limit; ignoring it makes the
        // write fail with an error instead.
        auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        // 1024 bytes, below big.bin's 64 KiB.
        small.rlim_cur = 1024;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        manager.append(QUrl(mServer.url(QStringLiteral("/big.bin"))));
        // The result is kept and checked only after the limit and handler are restored, since a
        // failing QVERIFY returns at once and would leave them in place for the rest of the run.
        const bool ended = finished.wait(10000);
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldHandler);
        QVERIFY(ended);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(manager.downloadedCount(), 0);
    }

    void onlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        // %1 is filled with the path of a real local file.
        QTest::newRow("file") << "file://%1";
        QTest::newRow("FILE in capitals") << "FILE://%1";
        QTest::newRow("relative path") << "%1";
        QTest::newRow("ftp") << "ftp://127.0.0.1/list.txt";
        QTest::newRow("data") << "data:text/plain,secret";
        // http with an empty host.
        QTest::newRow("http without a host") << "http:///files/list.txt";
    }

    // Anything but an http(s) address fails without a request and without
    // a file; the queue goes on with the next address.
    void onlyWebAddresses()
    {
        QFETCH(QString, address);
        // The local file lives outside the download folder, so the empty-folder check below sees
        // only what the manager made.
        QTemporaryDir dir, local;
        const QString secret = local.filePath(QStringLiteral("secret.txt"));
        QVERIFY(writeFile(secret, "local secret"));
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        const QString path = manager.append(QUrl(address.arg(secret)));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(manager.downloadedCount(), 0);
        QVERIFY(!QFile::exists(path));
        // No file at all is left, not even an empty one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // A bad address then a good one: the queue goes on, finished comes once for both with the
        // flag of the last, and only the good one reaches the server.
        manager.append(QUrl(address.arg(secret)));
        const QString good = manager.append(QUrl(mServer.url(QStringLiteral("/files/list.txt"))));
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.at(1).at(0).toBool(), false);
        QCOMPARE(readFile(good), QByteArray("one\ntwo\n"));
        QCOMPARE(mServer.requestCount(), 1);
    }

    void emptyUrlIgnored()
    {
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        // An empty URL queues nothing and returns an empty path, and no finished follows.
        QCOMPARE(manager.appendIfNotEmpty(QUrl()), QString());
        QCOMPARE(manager.totalCount(), 0);
        QVERIFY(!finished.wait(200));
    }

    void secondUrlWaitsForTheFirst()
    {
        QTemporaryDir dir;
        DownloadManager manager(dir.path());
        QSignalSpy finished(&manager, &DownloadManager::finished);
        manager.append(QUrl(mServer.url(QStringLiteral("/slow.txt"))));
        QVERIFY(mServer.waitForRequests(1, 10000));
        // Appended while the first download is still running.
        const QString second = manager.append(QUrl(mServer.url(QStringLiteral("/files/list.txt"))));
        // Cancels only the running download; the queued one then starts.
        manager.cancelCurrentDownload();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.count(), 1);
        // The flag follows the last download, which succeeded.
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        QCOMPARE(manager.downloadedCount(), 1);
        QCOMPARE(readFile(second), QByteArray("one\ntwo\n"));
        QCOMPARE(mServer.requestCount(), 2);
        // The second request is made only after the first.
        QCOMPARE(mServer.requests().at(1).path, QByteArray("/files/list.txt"));
    }

    void defaultFolderIsPrivate()
    {
        // An empty folder asks for the default one.
        DownloadManager manager{QString()};
        const QString folder = manager.downloadDirectory();
        QVERIFY(!folder.isEmpty());
        QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        // Owner and user flags are both listed, since Qt reports the current user's rights
        // alongside the owner's.
        const QFileDevice::Permissions privateOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                     | QFileDevice::WriteUser | QFileDevice::ExeUser;
        // Only the owner may read, write or enter the folder.
        QCOMPARE(QFile::permissions(folder), privateOnly);
    }

private:
    // Application settings of the given lines; VAppSettings::resetForTesting
    // returns to none.
    static bool useSettings(const QTemporaryDir& dir, const QByteArray& lines)
    {
        // Kept inside the test's folder.
        const QString path = dir.filePath(QStringLiteral("settings.ini"));
        // Settings live in the General group; false only if the file could not be written.
        if (!writeFile(path, "[General]\n" + lines))
            return false;
        // Drops any earlier settings before loading these.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
        return true;
    }

    // Shared by every test; started in initTestCase.
    MwTest::TestServer mServer;
};

MW_TEST_MAIN(TestDownloadManager)

#include "tst_downloadmanager.moc"
