/*
 * Drives VWebView against a local MwTest::TestServer, one fresh view and server per test. Each
 * test starts a load, waits on a QSignalSpy on loadFinished with QTRY timeouts rather than fixed
 * sleeps, then checks the result three ways: through pageText and evaluateJavaScript, through the
 * server's recorded requests, and through CountingAccessManager. That manager sits in front of
 * VNetworkAccessManager, records each URL it is asked for and, as each reply finishes, whether
 * VAnswerLimit judged it too large. VScriptQueue is tested on a loaded page to show that calls
 * wait until start and then run in order.
 */
#include <MwPeakGrowth.h>
#include <MwTestServer.h>

#include <VAnswerLimit.h>
#include <VApplication.h>
#include <VNetworkAccessManager.h>
#include <VScriptQueue.h>
#include <VWebPage.h>
#include <VWebView.h>

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

// A network access manager that counts the requests it is asked for.
class CountingAccessManager : public VNetworkAccessManager
{
public:
    using VNetworkAccessManager::VNetworkAccessManager;
    // Every URL passed to createRequest, in call order; a URL asked for twice appears twice.
    QList<QUrl> urls;
    // For each reply that ended: whether it was refused as too large.
    QList<bool> refused;

protected:
    // The URL is recorded before delegating. The finished hook is connected per reply with this
    // manager as context, so Qt drops it if the manager goes first. Entries in refused therefore
    // follow finish order, not request order.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        urls << request.url();
        QNetworkReply* reply = VNetworkAccessManager::createRequest(op, request, data);
        connect(reply, &QNetworkReply::finished, this, [this, reply]() { refused << VAnswerLimit::isTooLarge(reply); });
        return reply;
    }
};

// QTest runs the private slots in declaration order; a slot ending in _data supplies the rows for
// the slot of the same name without that suffix.
class TestWebView : public QObject
{
    Q_OBJECT

private slots:
    void staticHtmlWithoutBaseShowsItsText();
    void followingLinkEmitsUrlChangeAndLoad();
    void textSearchFindsWordOnPage();
    void requestsUseThePagesAccessManagerAndCookieJar();
    void encodedLoadsAreRefused_data();
    void encodedLoadsAreRefused();
    void aRefusedPictureEndsAloneAndThePageLoads();
    void publishedObjectSurvivesNewDocuments();
    void inspectorOnlyWhenEnabled();
    void callsRunTogetherInOrderAndAThrowEndsOnlyItself();
};

// HTML shown without a base URL must load successfully and expose only its body text. The URL
// stays empty or about:blank.
void TestWebView::staticHtmlWithoutBaseShowsItsText()
{
    VWebView view;
    QVERIFY(view.webPage());
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.showHtml(QStringLiteral("<html><body><p>Firmware notes: version 4.2</p></body></html>"));
    // wait returns false if loadFinished was emitted before waiting began, for example from within
    // showHtml, so the recorded count covers that case.
    QVERIFY(loaded.wait(5000) || loaded.count() > 0);
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(view.pageText(), QStringLiteral("Firmware notes: version 4.2"));
    QVERIFY(view.url().isEmpty() || view.url() == QUrl(QStringLiteral("about:blank")));
}

void TestWebView::followingLinkEmitsUrlChangeAndLoad()
{
    MwTest::TestServer server;
    QVERIFY(server.start());
    server.setRoute(QStringLiteral("/signed-in"),
                    MwTest::HttpRoute::text(200, "<html><body>Signed in</body></html>", "text/html"));
    VWebView view;
    view.resize(400, 300);
    view.show();
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    // The link is a block filling the whole 400x300 view with no body margin, so a click at (100,
    // 100) lands on it whatever the font metrics.
    view.showHtml(QStringLiteral("<html><body style='margin:0'><a id='go' href='%1' style='display:block;"
                                 "width:400px;height:300px'>continue</a></body></html>")
                      .arg(server.url(QStringLiteral("/signed-in"))));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 5000);

    // Created after the first load, so it records only the URL changes caused by the click.
    QSignalSpy urlChanged(&view, &QWebView::urlChanged);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // The first load was the local HTML; the click must produce the second, a successful one.
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 5000);
    QVERIFY(loaded.last().first().toBool());
    QVERIFY(urlChanged.count() >= 1);
    QCOMPARE(urlChanged.last().first().toUrl(), QUrl(server.url(QStringLiteral("/signed-in"))));
    QCOMPARE(view.pageText(), QStringLiteral("Signed in"));
}

void TestWebView::textSearchFindsWordOnPage()
{
    VWebView view;
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    // findOnPage must select the match, which selectedText then reads back.
    view.showHtml(QStringLiteral("<html><body>Connect your account to share stories</body></html>"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 5000);
    QVERIFY(view.findOnPage(QStringLiteral("share")));
    QCOMPARE(view.selectedText(), QStringLiteral("share"));
    QVERIFY(!view.findOnPage(QStringLiteral("password")));
    // With the second argument true, "SHARE" must not match the lowercase word on the page.
    QVERIFY(!view.findOnPage(QStringLiteral("SHARE"), true));
}

void TestWebView::requestsUseThePagesAccessManagerAndCookieJar()
{
    MwTest::TestServer server;
    QVERIFY(server.start());
    MwTest::HttpRoute first = MwTest::HttpRoute::text(200, "<html><body>one</body></html>", "text/html");
    // The cookie has Path=/, so it applies to every path on the server, including /two.
    first.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=abc123; Path=/")));
    server.setRoute(QStringLiteral("/one"), first);
    server.setRoute(QStringLiteral("/two"), MwTest::HttpRoute::text(200, "<html><body>two</body></html>", "text/html"));

    VWebView view;
    auto* manager = new CountingAccessManager(&view);
    view.setNetworkAccessManager(manager);
    // The view must return the very manager it was given, and its cookie jar must be that
    // manager's.
    QCOMPARE(view.networkAccessManager(), static_cast<QNetworkAccessManager*>(manager));
    QCOMPARE(view.cookieJar(), manager->cookieJar());

    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.load(QUrl(server.url(QStringLiteral("/one"))));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 5000);
    // The cookie set by /one must be in the jar of the manager set on the view.
    const QList<QNetworkCookie> cookies = view.cookieJar()->cookiesForUrl(QUrl(server.url(QStringLiteral("/"))));
    QCOMPARE(cookies.size(), 1);
    QCOMPARE(cookies.first().value(), QByteArray("abc123"));

    view.load(QUrl(server.url(QStringLiteral("/two"))));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 5000);
    // /two must go through the counting manager, and the server must see the cookie from /one sent
    // back.
    QVERIFY(manager->urls.contains(QUrl(server.url(QStringLiteral("/two")))));
    QCOMPARE(server.lastRequest().path, QByteArray("/two"));
    QCOMPARE(server.lastRequest().header("Cookie"), QByteArray("session=abc123"));
    QVERIFY(view.pageSettings());
}

void TestWebView::encodedLoadsAreRefused_data()
{
    // Each row pairs an encoding with where it appears, on the page itself or on a picture inside
    // a plain page, and with chunked or whole transfer.
    QTest::addColumn<MwTest::Coding>("coding");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("chunked");
    QTest::newRow("gzip page") << MwTest::Coding::Gzip << false << false;
    QTest::newRow("deflate page in chunks") << MwTest::Coding::Deflate << false << true;
    QTest::newRow("gzip picture in chunks") << MwTest::Coding::Gzip << true << true;
    QTest::newRow("deflate picture") << MwTest::Coding::Deflate << true << false;
}

// A page's loads (a sign-in page, a map tile) ask for the body as it is,
// through the page's own access manager as through one a view sets; a page
// or picture that comes encoded all the same (a couple of MB that inflate
// to 2 GiB) is refused, and the process grows by a few tens of MB at most.
void TestWebView::encodedLoadsAreRefused()
{
    QFETCH(MwTest::Coding, coding);
    QFETCH(bool, picture);
    QFETCH(bool, chunked);
    MwTest::TestServer server;
    QVERIFY(server.start());
    // 2048 * 1024 * 1024 = 2,147,483,648 bytes, past INT_MAX; the LL suffix keeps the product in
    // 64 bits.
    const qint64 twoGiB = 2048LL * 1024 * 1024;
    // In picture rows the page is plain HTML and only /tile.png inflates, so the page itself can
    // still load.
    server.setRoute(QStringLiteral("/page"),
                    picture ? MwTest::HttpRoute::text(200, "<html><body><p>map</p><img src='/tile.png'></body></html>",
                                                      "text/html")
                            : MwTest::HttpRoute::inflating(200, twoGiB, coding, chunked, "text/html"));
    server.setRoute(QStringLiteral("/tile.png"), MwTest::HttpRoute::inflating(200, twoGiB, coding, chunked, "image/png"));

    // One pass uses the view's own manager and one uses a CountingAccessManager, so both paths
    // must refuse. Clearing requests keeps each pass's counts separate.
    for (const bool ownManager : {false, true}) {
        server.clearRequests();
        VWebView view;
        CountingAccessManager* manager = nullptr;
        if (ownManager) {
            manager = new CountingAccessManager(&view);
            view.setNetworkAccessManager(manager);
        }
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        // Constructed just before the load, so its growth figure covers this load alone.
        const MwTest::PeakGrowth growth;
        view.load(QUrl(server.url(QStringLiteral("/page"))));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
        // A refused page fails the load, while a refused picture leaves the load successful with
        // the page's text shown.
        QCOMPARE(loaded.first().first().toBool(), picture);
        if (picture)
            QCOMPARE(view.pageText().trimmed(), QStringLiteral("map"));
        const QList<MwTest::RecordedRequest> requests = server.requests();
        // A single request for a refused page, or page plus tile for a picture, shows that nothing
        // was retried.
        QCOMPARE(requests.size(), picture ? 2 : 1);
        for (const MwTest::RecordedRequest& request : requests)
            QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        if (manager)
            QTRY_COMPARE(manager->refused, (picture ? QList<bool>{false, true} : QList<bool>{true}));
    }
}

// A page whose one picture is refused with 407 (a proxy's refusal; here
// from a server, as no proxy is set) while another comes slowly over the
// same access manager: the refusal ends its own load only, the slow picture
// arrives whole and the page finishes loading.
void TestWebView::aRefusedPictureEndsAloneAndThePageLoads()
{
    MwTest::TestServer server;
    QVERIFY(server.start());
    // Pixels come from a fixed-seed recurrence, so every run saves the same 120x90 PNG; the 120 is
    // checked later through naturalWidth.
    QImage image(120, 90, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, seed >> 8);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
    server.setRoute(QStringLiteral("/page"),
                    MwTest::HttpRoute::text(200,
                                            "<html><body><p>tour</p><img id='slow' src='/slow.png'>"
                                            "<img id='refused' src='/refused.png'></body></html>",
                                            "text/html"));
    // The slow picture is the same PNG sent through trickled, so it is still arriving while the
    // refusal comes back.
    server.setRoute(QStringLiteral("/slow.png"),
                    MwTest::HttpRoute::trickled(MwTest::HttpRoute::text(200, png, "image/png"), 1000, 20));
    server.setRoute(QStringLiteral("/refused.png"), MwTest::HttpRoute::proxyRefusal());

    VWebView view;
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.load(QUrl(server.url(QStringLiteral("/page"))));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(view.pageText().trimmed(), QStringLiteral("tour"));
    // naturalWidth 120 means the slow PNG arrived whole and decoded. 0 means the refused one
    // produced no image.
    QCOMPARE(view.evaluateJavaScript(QStringLiteral("document.getElementById('slow').naturalWidth")).toInt(), 120);
    QCOMPARE(view.evaluateJavaScript(QStringLiteral("document.getElementById('refused').naturalWidth")).toInt(), 0);
    // The page and its two pictures give three requests, none repeated.
    QCOMPARE(server.requestCount(), 3);
}

// A QObject published to page scripts: ping is a slot so script can call it, and calls counts each
// call.
class Bridge : public QObject
{
    Q_OBJECT
public:
    int calls = 0;
public slots:
    void ping() { ++calls; }
};

void TestWebView::publishedObjectSurvivesNewDocuments()
{
    VWebView view;
    Bridge bridge;
    view.publishObject(QStringLiteral("bridge"), &bridge);
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    // Two separate documents, with one publish before them: the object must be reachable in each
    // new document.
    for (int i = 1; i <= 2; ++i) {
        view.showHtml(QStringLiteral("<html><body><script>bridge.ping();</script></body></html>"));
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), i, 5000);
        QCOMPARE(bridge.calls, i);
    }
    // A call made through evaluateJavaScript reaches the same object, making the third call.
    view.evaluateJavaScript(QStringLiteral("bridge.ping()"));
    QCOMPARE(bridge.calls, 3);
}

void TestWebView::inspectorOnlyWhenEnabled()
{
    VWebView view;
    // A view starts without an inspector.
    QVERIFY(!view.inspector());
    // Enabling creates the inspector and sets DeveloperExtrasEnabled; disabling must clear that
    // attribute again.
    view.setInspectorEnabled(true);
    QVERIFY(view.inspector());
    QVERIFY(view.pageSettings()->testAttribute(QWebSettings::DeveloperExtrasEnabled));
    view.setInspectorEnabled(false);
    QVERIFY(!view.pageSettings()->testAttribute(QWebSettings::DeveloperExtrasEnabled));
}

void TestWebView::callsRunTogetherInOrderAndAThrowEndsOnlyItself()
{
    VWebView view;
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    // The page defines seen and note, so each queued call leaves a trace that evaluateJavaScript
    // can read back.
    view.showHtml(QStringLiteral("<html><body><script>var seen = [];"
                                 "function note(t) { seen.push(t); }</script></body></html>"));
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 5000);
    VScriptQueue queue;
    // The queue is given the page but not started, so add only queues.
    queue.setPage(view.page());
    QSignalSpy evaluated(&queue, &VScriptQueue::evaluated);
    QSignalSpy queued(&queue, &VScriptQueue::queued);
    const QStringList calls{QStringLiteral("note(\"a\")"), QStringLiteral("noSuchFunction()"),
                            QStringLiteral("note(\"b\")")};
    // Before the page is ready each call waits on its own.
    queue.add(calls);
    QCOMPARE(queued.count(), 3);
    // pending returns the calls as added, the failing one included, and none has run yet.
    QCOMPARE(queue.pending(), calls);
    QCOMPARE(view.evaluateJavaScript(QStringLiteral("seen.join(' ')")).toString(), QString());
    // start runs the pending calls before returning, since seen is read right after.
    // noSuchFunction throws, but note("b") still runs, so seen holds "a b".
    queue.start();
    QCOMPARE(view.evaluateJavaScript(QStringLiteral("seen.join(' ')")).toString(), QStringLiteral("a b"));
    // Once ready, all run at once, in order, each reported.
    evaluated.clear();
    // After start, added calls run at once: the same three plus note("c") append "a b c".
    // evaluated fires once per call, the throwing one included at index 1.
    queue.add(calls + QStringList{QStringLiteral("note(\"c\")")});
    QCOMPARE(view.evaluateJavaScript(QStringLiteral("seen.join(' ')")).toString(), QStringLiteral("a b a b c"));
    QCOMPARE(evaluated.count(), 4);
    QCOMPARE(evaluated.at(1).at(0).toString(), QStringLiteral("noSuchFunction()"));
    QCOMPARE(evaluated.at(3).at(0).toString(), QStringLiteral("note(\"c\")"));
}

int main(int argc, char* argv[])
{
    // The application object is created before any widget. QTEST_SET_MAIN_SOURCE_PATH lets test
    // data be found relative to this source file.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestWebView tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_webview.moc"
