/*
 * Drives the track map widget and its web page through Qt Test. Each test builds a widget, often
 * shown and waited on until its page has loaded, sends it script calls or track data, and checks
 * the calls recorded by a ScriptLog and values read back from the page with js(). The first group
 * covers the queue of script calls that waits for the page, alerts, the network allow list, link
 * opening, string escaping and the style sheet. The second group covers how tracks, media times,
 * clicks, modes and control positions turn into page calls. A fresh Services instance is made
 * before every test, and fillTrack builds tracks whose coordinates are easy to predict.
 */
#include "GpsViewFixtures.h"
#include <MapTestSupport.h>

#include <MapGPSWidget.h>
#include <VApplication.h>
#include <VModalResponder.h>
#include <VMapPages.h>

#include <QDesktopServices>
#include <QMessageBox>
#include <QElapsedTimer>

using namespace MapTest;

namespace
{
// Fixes at the given media times, along a line to the north-east.
void fillTrack(VGpsTrack& track, const QVector<double>& seconds)
{
    // Only the first and fourth fields vary with s (the fourth is 10·s); the rest are the same for
    // every fix.
    QVector<GpsViewFixtures::Fix> fixes;
    for (double s : seconds)
        fixes.append({s, 200.0, 300.0, 10.0 * s, 1.5});
    GpsViewFixtures::fillTrack(track, fixes);
    // Coordinates are overwritten after filling, so fix i sits at 47.60 + 0.001·i, -122.33 +
    // 0.001·i; for example fix 2 is at 47.602, -122.328, which the click test expects.
    for (int i = 0; i < track.dataList().size(); ++i) {
        track.dataList()[i].setLatitude(47.60 + 0.001 * i);
        track.dataList()[i].setLongitude(-122.33 + 0.001 * i);
    }
}

// A track map shown at a size, whose page has loaded.
struct ShownMap
{
    ShownMap()
    {
        // A fixed size keeps the pixel positions used by the click tests predictable.
        widget.resize(600, 400);
        widget.show();
    }
    // Setting the mode starts the page load. Ready means the queue reports ready with nothing
    // pending (within 10 s) and then the page's global map object exists (within 5 s). Returns
    // false if either wait times out.
    bool waitReady(MapGPSWidget::MapMode mode = MapGPSWidget::FullMap)
    {
        widget.setMode(mode);
        return QTest::qWaitFor([&] { return log.queue->isReady() && log.queue->pending().isEmpty(); }, 10000)
               && QTest::qWaitFor([&] { return js(&widget, "typeof map !== 'undefined' && map !== null").toBool(); },
                                  5000);
    }
    // Declared before log, so the log attaches to an already constructed widget and is destroyed
    // before it, since members are destroyed in reverse order.
    MapGPSWidget widget;
    ScriptLog log{&widget};
};

// Opens the links it is handed.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to open, in the order received.
    QList<QUrl> opened;
public slots:
    // Registered by slot name with QDesktopServices::setUrlHandler, so it must stay a slot taking
    // a const QUrl&.
    void open(const QUrl& url) { opened << url; }
};
} // namespace

class TestMapGpsWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // The bridge between a widget and its page.
    void callsBeforeFirstLoadRunAfterItInOrder();
    void failedLoadRunsNothingAndKeepsQueue();
    void readyPageRunsCallsAtOnceWhileLoading();
    void mapOfThePageMakesItReady();
    void alertShowsBoxAndLogsError();
    void serviceRequestsCarryLanguageKey();
    void scriptTextIsStringLiteral_data();
    void scriptTextIsStringLiteral();
    void onlyWebLinksOpen_data();
    void onlyWebLinksOpen();
    void refusesRequestsOutsideMapServices();
    void moduleStyleSheetFromOverrideElseBuiltIn();
    void mapLibraryMissingShowsProblem();

    // The track map.
    void mediaTimeWithoutTrack();
    void threeFixTrackScriptAndDrawing();
    void markerFollowsEveryMapTime_data();
    void markerFollowsEveryMapTime();
    void clickOnTrackSeeksToNearestFix_data();
    void clickOnTrackSeeksToNearestFix();
    void eachModeChangeCentresAfterTwoSeconds();
    void controlsPosition_data();
    void controlsPosition();

private:
    // Replaced before each test by init; tests read it to see the requests made to the map
    // services.
    std::unique_ptr<Services> mServices;
};

void TestMapGpsWidget::init()
{
    // The old instance is destroyed before the new one is built, so two never exist at once.
    mServices.reset();
    mServices.reset(new Services);
    // Stops the test before any widget is made, since no page can load without the services.
    QVERIFY(mServices->ok());
}

void TestMapGpsWidget::callsBeforeFirstLoadRunAfterItInOrder()
{
    ShownMap map;
    // The widget is shown but its page has not loaded yet, so all three calls go to the queue
    // instead of running.
    for (int i = 1; i <= 3; ++i)
        map.widget.addJsRequest(QStringLiteral("window.order = (window.order || []).concat([%1])").arg(i));
    QCOMPARE(map.log.queue->pending().size(), 3);
    QVERIFY(map.log.evaluated.isEmpty());
    QVERIFY(map.waitReady());
    // Each call appends its number to window.order, so 1,2,3 proves they ran in the order queued.
    QCOMPARE(js(&map.widget, "window.order.join(',')").toString(), QStringLiteral("1,2,3"));
    // The mode call of setMode came after them.
    QCOMPARE(map.log.evaluated.mid(0, 4).last(), QStringLiteral("setMapMode(\"FULL_MODE\")"));
    // Exactly four calls: the three queued ones and the mode call, none of them run twice.
    QCOMPARE(map.log.evaluated.size(), 4);
}

void TestMapGpsWidget::failedLoadRunsNothingAndKeepsQueue()
{
    MapGPSWidget widget;
    ScriptLog log(&widget);
    widget.addJsRequest(QStringLiteral("window.first = 1"));
    widget.addJsRequest(QStringLiteral("window.second = 2"));
    // Calls the widget's load handler by name with a failed result, as the view would after a
    // failed load.
    QVERIFY(QMetaObject::invokeMethod(&widget, "onPageLoadFinished", Q_ARG(bool, false)));
    QVERIFY(log.evaluated.isEmpty());
    QCOMPARE(log.queue->pending(), QStringList({"window.first = 1", "window.second = 2"}));
    QVERIFY(!log.queue->isReady());

    // A new mode starts a fresh load; once it succeeds, the calls kept from before run first and
    // in order.
    widget.setMode(MapGPSWidget::InsetMap);
    QTRY_VERIFY_WITH_TIMEOUT(log.queue->isReady(), 10000);
    QCOMPARE(log.evaluated.mid(0, 2), QStringList({"window.first = 1", "window.second = 2"}));
    QCOMPARE(js(&widget, "window.first + window.second").toInt(), 3);
}

void TestMapGpsWidget::readyPageRunsCallsAtOnceWhileLoading()
{
    ShownMap map;
    QVERIFY(map.waitReady());
    // A new document starts loading; the call does not wait for it.
    map.widget.findChild<QWebView*>()->setHtml(QStringLiteral("<html><body>other</body></html>"));
    map.log.clear();
    map.widget.addJsRequest(QStringLiteral("window.atOnce = 7"));
    // The call is evaluated at once and nothing is left pending, so a load in progress does not
    // send calls back to the queue.
    QCOMPARE(map.log.evaluated, QStringList{"window.atOnce = 7"});
    QVERIFY(map.log.queue->pending().isEmpty());
}

void TestMapGpsWidget::mapOfThePageMakesItReady()
{
    // The view may report the end of a load before the page's scripts ran;
    // the page's own call once its map exists readies it all the same.
    MapGPSWidget widget;
    ScriptLog log(&widget);
    widget.addJsRequest(QStringLiteral("window.early = 1"));
    // The page's map-loaded callback alone makes the queue ready and flushes it, with no finished
    // load.
    QVERIFY(QMetaObject::invokeMethod(&widget, "onMapLoaded"));
    QVERIFY(log.queue->isReady());
    QCOMPARE(log.evaluated, QStringList{"window.early = 1"});
    // A second callback finds the queue already empty, so the early call does not run again.
    QVERIFY(QMetaObject::invokeMethod(&widget, "onMapLoaded"));
    QCOMPARE(log.evaluated.size(), 1);
}

void TestMapGpsWidget::alertShowsBoxAndLogsError()
{
    ShownMap map;
    QVERIFY(map.waitReady());
    MwTest::LogCapture logCapture;
    QList<VModalResponder::Request> boxes;
    // Answers the modal box in place of a user so the test does not block; each request is kept
    // for the checks.
    VModalResponder::setResponder([&](const VModalResponder::Request& r) {
        boxes << r;
        return int(QMessageBox::Ok);
    });
    map.widget.addJsRequest(QStringLiteral("alert('Track <b>gone</b>')"));
    // On a ready page addJsRequest runs the alert synchronously, so the box has already been
    // requested here.
    VModalResponder::clearResponder();
    QCOMPARE(boxes.size(), 1);
    // The message arrives as given, markup included.
    QCOMPARE(boxes.first().text, QStringLiteral("Track <b>gone</b>"));
    const QStringList lines = logCapture.lines().filter(QStringLiteral("VWebPage::javaScriptAlert() called with msg=Track <b>gone</b>"));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("ERROR")), qPrintable(lines.first()));
}

void TestMapGpsWidget::serviceRequestsCarryLanguageKey()
{
    ShownMap map;
    QVERIFY(map.waitReady());
    // Tiles load only after the map exists, so the test polls for up to 5 s.
    QTRY_VERIFY_WITH_TIMEOUT(!mServices->requestsTo("/tiles/").isEmpty(), 5000);
    const MwTest::RecordedRequest tile = mServices->requestsTo("/tiles/").first();
    // The query ends with an empty language parameter followed by one set to en.
    QVERIFY2(tile.query.endsWith("language=&language=en"), tile.query.constData());
    QVERIFY(tile.path.startsWith("/tiles/hybrid/"));
}

void TestMapGpsWidget::scriptTextIsStringLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << QStringLiteral("O'Brien's \"Pub\"");
    QTest::newRow("backslashes") << QStringLiteral("C:\\movies\\new\\trip.mp4 \\");
    // Text that would close the quote and add a call of its own if it were inserted unescaped.
    QTest::newRow("call") << QStringLiteral("'); qtClass.fromJS('/etc/passwd'); //");
    QTest::newRow("script end") << QStringLiteral("</script><script>alert(1)</script>");
    // U+2028 and U+2029 are line terminators that ES5 does not allow inside string literals, so
    // they need escaping like the other breaks.
    QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree") + QChar(0x2028) + QChar(0x2029) + "four";
    QTest::newRow("unicode") << QStringLiteral("Zürich – 東京 😀");
}

void TestMapGpsWidget::scriptTextIsStringLiteral()
{
    QFETCH(QString, text);
    // A bare page is enough, because only the engine's reading of the literal is checked and no
    // map is loaded.
    QWebPage page;
    // jsString must return a double-quoted literal that the engine reads back as exactly the input
    // text.
    const QString literal = VMapPages::jsString(text);
    QVERIFY(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"')));
    QCOMPARE(page.mainFrame()->evaluateJavaScript(QStringLiteral("window.v = %1; window.v").arg(literal)).toString(),
             text);
}

void TestMapGpsWidget::onlyWebLinksOpen_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opens");
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("http") << QStringLiteral("http://127.0.0.1/maps/help?x=1") << true;
    QTest::newRow("https") << QStringLiteral("https://127.0.0.1/terms") << true;
    // A scheme of its own, refused like file even though a handler is registered for it.
    QTest::newRow("custom") << QStringLiteral("mirrowscape-test:run") << false;
}

void TestMapGpsWidget::onlyWebLinksOpen()
{
    QFETCH(QString, href);
    QFETCH(bool, opens);
    LinkRecorder recorder;
    // Handlers for all four schemes catch any link that reaches the desktop services, so a refused
    // link shows up as an empty list and not as an opened program.
    for (const char* scheme : {"http", "https", "file", "mirrowscape-test"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
    ShownMap map;
    QVERIFY(map.waitReady());
    // A link over the whole map, clicked by the mouse.
    map.widget.addJsRequest(QStringLiteral("(function () { var a = document.createElement('a'); a.href = %1;"
                                           "a.textContent = 'link'; a.style.cssText = 'position:fixed;left:0;top:0;"
                                           "width:100%;height:100%;z-index:100000;display:block';"
                                           "document.body.appendChild(a); })()")
                                .arg(VMapPages::jsString(href)));
    QWebView* view = map.widget.findChild<QWebView*>();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(300, 200));
    if (opens) {
        QTRY_COMPARE_WITH_TIMEOUT(recorder.opened.size(), 1, 5000);
        QCOMPARE(recorder.opened.first(), QUrl(href));
    } else {
        // The refused case waits for only one pass of the event loop before checking that nothing
        // was opened.
        QCoreApplication::processEvents();
        QVERIFY(recorder.opened.isEmpty());
    }
    // The page stays.
    QVERIFY(js(&map.widget, "typeof mwMapPage").toString() == QLatin1String("string"));
    // Removes the handlers so that later tests open links normally.
    for (const char* scheme : {"http", "https", "file", "mirrowscape-test"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestMapGpsWidget::refusesRequestsOutsideMapServices()
{
    MwTest::TestServer other;
    QVERIFY(other.start());
    VMapNetworkAccessManager manager;
    // Allowed: the map services' own server, resources built into the program and local files.
    QVERIFY(manager.isAllowed(QUrl(mServices->server.url(QStringLiteral("/tiles/a/1/2/3.png")))));
    QVERIFY(manager.isAllowed(QUrl(QStringLiteral("qrc:/module_mapwindow/html/images/arrow_new.png"))));
    QVERIFY(manager.isAllowed(QUrl::fromLocalFile(QStringLiteral("/tmp/thumb.jpg"))));
    // Refused: a different server on the same host, and an ftp URL.
    QVERIFY(!manager.isAllowed(QUrl(other.url(QStringLiteral("/x")))));
    QVERIFY(!manager.isAllowed(QUrl(QStringLiteral("ftp://127.0.0.1/x"))));

    ShownMap map;
    QVERIFY(map.waitReady());
    // The page itself asks the other server for an image; the request must be stopped before it
    // leaves.
    map.widget.addJsRequest(QStringLiteral("var i = new Image(); i.src = %1; document.body.appendChild(i);")
                                .arg(VMapPages::jsString(other.url(QStringLiteral("/beacon.png")))));
    // Passes only if no request reaches the other server within 500 ms.
    QVERIFY(!other.waitForRequests(1, 500));
}

void TestMapGpsWidget::moduleStyleSheetFromOverrideElseBuiltIn()
{
    MapWindowModule module(nullptr, nullptr);
    // kModuleType and the type name are the same Latin-1 text.
    QCOMPARE(module.type(), MapWindowModule::kModuleType);
    QCOMPARE(QString::fromLatin1(module.type()), QStringLiteral("MapWindowModule"));
    const QString builtIn = module.styleSheet();
    // The built-in sheet is only a comment, with no rule blocks.
    QVERIFY(builtIn.trimmed().startsWith(QStringLiteral("/*")));
    QVERIFY(builtIn.trimmed().endsWith(QStringLiteral("*/")));
    QVERIFY(!builtIn.contains(QLatin1Char('{')));

    // The override is looked up in the writable application data folder, which is created here if
    // it is missing.
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(QDir().mkpath(dataDir));
    const QString overridePath = dataDir + QStringLiteral("/MapWindowModuleStyleSheet.qss");
    QFile file(overridePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("QFrame#webViewFrame { border: 2px solid red; }\n");
    file.close();
    // While the file exists, its text is returned unchanged.
    QCOMPARE(module.styleSheet(), QStringLiteral("QFrame#webViewFrame { border: 2px solid red; }\n"));
    QVERIFY(QFile::remove(overridePath));
    // Once the file is removed the built-in sheet comes back, so styleSheet reads the file on each
    // call and does not keep it.
    QCOMPARE(module.styleSheet(), builtIn);
}

void TestMapGpsWidget::mapLibraryMissingShowsProblem()
{
    // The page as it is, with the map library's script taken away.
    QString html = VMapPages::filledTemplate(QStringLiteral(":/module_mapwindow/html/mapgpswidget.html"),
                                             QStringLiteral("&language=%1"));
    // Pointing the library script at a file that does not exist leaves the page without its map
    // library.
    html.replace(QStringLiteral("qrc:/module_mapwindow/html/scripts/leaflet.js"),
                 QStringLiteral("qrc:/module_mapwindow/html/scripts/missing.js"));
    VWebView view;
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.showHtml(html);
    QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 5000);
    // After the load, the page's whole visible text must become the problem message, waited for up
    // to 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(view.pageText().trimmed(), QStringLiteral("Problem loading the Map"), 5000);
}

void TestMapGpsWidget::mediaTimeWithoutTrack()
{
    MapGPSWidget widget;
    ScriptLog log(&widget);
    // With no track the given time is not kept, and mediaTime reports -1.
    widget.setMediaTime(12.5f);
    QCOMPARE(widget.mediaTime(), -1.0f);
    widget.centerMapToCurrentMediaTime();
    // Setting a null track resets the time to 0.
    widget.setTrack(nullptr);
    QCOMPARE(widget.mediaTime(), 0.0f);
    // None of these calls sends a script to the page, either queued or run.
    QVERIFY(log.queued.isEmpty());
    QVERIFY(log.evaluated.isEmpty());
    QString lat, lng;
    // Without a track both coordinates come back as the text 0.
    widget.getLatLongFromTrackPosition(3.0f, lat, lng);
    QCOMPARE(lat, QStringLiteral("0"));
    QCOMPARE(lng, QStringLiteral("0"));
}

void TestMapGpsWidget::threeFixTrackScriptAndDrawing()
{
    VGpsTrack track;
    fillTrack(track, {0.0, 1.0, 2.0});
    // Many decimals show how coordinates are written, with 8 significant digits: 47.600001234
    // becomes 47.600001 and -122.330045678 becomes -122.33005.
    track.dataList()[0].setLatitude(47.600001234);
    track.dataList()[0].setLongitude(-122.330045678);
    ShownMap map;
    QVERIFY(map.waitReady());
    map.log.clear();
    map.widget.setTrack(&track);
    // The page is ready, so setTrack sends one call listing one LatLng per fix.
    QCOMPARE(map.log.evaluated.size(), 1);
    QCOMPARE(map.log.evaluated.first(), QStringLiteral("setTrack([\nnew google.maps.LatLng(47.600001, -122.33005),"
                                                       "\nnew google.maps.LatLng(47.601, -122.329),"
                                                       "\nnew google.maps.LatLng(47.602, -122.328)]);"));
    // The page draws two lines for a track: the first holds all three points, and the second is 25
    // wide.
    QCOMPARE(js(&map.widget, "trackLines.length").toInt(), 2);
    QCOMPARE(js(&map.widget, "trackLines[0].getLatLngs().length").toInt(), 3);
    QCOMPARE(js(&map.widget, "startMarker.getLatLng().lat").toDouble(), 47.600001);
    QCOMPARE(js(&map.widget, "endMarker.getLatLng().lng").toDouble(), -122.328);
    QCOMPARE(js(&map.widget, "trackLines[0].options.color + ' ' + trackLines[1].options.weight").toString(),
             QStringLiteral("#C6DB00 25"));
    // Drawn in the document: two paths and the three markers.
    QCOMPARE(js(&map.widget, "document.querySelectorAll('path.leaflet-interactive, svg path').length >= 2").toBool(),
             true);
    // Start, end and position markers make three icons.
    QCOMPARE(js(&map.widget, "document.querySelectorAll('img.leaflet-marker-icon').length").toInt(), 3);
    // Setting a new track puts the time back to 0.
    QCOMPARE(map.widget.mediaTime(), 0.0f);

    // No fix usable for the map: an empty list.
    VGpsTrack empty;
    map.log.clear();
    map.widget.setTrack(&empty);
    QCOMPARE(map.log.evaluated, QStringList{"setTrack([]);"});
}

// The marker stays on the clicked fix and the movie time given is the fix's
// own less the track's offset, to the millisecond (it was cut to whole
// seconds and given without the offset, which the marker then added again).
// The marker goes to the fix of each map time the caller gives, also -1 s:
// with a track offset against its movie, a fix shows a second before the
// movie's start (the marker used to take -1 for "no time yet" and jump to
// 0, 0 on the second call). Given the length of the movie the track is
// fitted to, the marker stays off the fixes the fitting cuts at the movie's
// end until the movie's end, as the fitted track does.
void TestMapGpsWidget::markerFollowsEveryMapTime_data()
{
    QTest::addColumn<QList<float>>("times");
    QTest::addColumn<QList<int>>("fixes"); // index of the fix marked after each
    QTest::addColumn<qint64>("movieLength"); // 0: none given
    // Fixes lie at track times 0, 1, 2 and 3 s with a 2 s offset, so map time t shows the fix at t
    // + 2 s. For example, -1 gives fix 1, 0 gives fix 2, and repeating -1 keeps fix 1.
    QTest::newRow("a second before the start, twice")
        << QList<float>{-1.0f, -1.0f, 0.0f} << QList<int>{1, 1, 2} << qint64(0);
    QTest::newRow("two seconds before, then one")
        << QList<float>{-2.0f, -1.0f, -1.0f, 1.0f} << QList<int>{0, 1, 1, 3} << qint64(0);
    // Without a movie length the nearest fix wins: 0.4 maps to 2.4 s, nearest fix 2, and 0.6 maps
    // to 2.6 s, nearest fix 3.
    QTest::newRow("no movie: the nearest fix") << QList<float>{0.4f, 0.6f} << QList<int>{2, 3} << qint64(0);
    // With a 1000 ms movie the marker stays on fix 2 for 0.6 and 0.99 and moves to fix 3 only at
    // 1.0, the movie's end.
    QTest::newRow("a movie that ends at the last fix")
        << QList<float>{-1.0f, 0.4f, 0.6f, 0.99f, 1.0f, 2.0f} << QList<int>{1, 2, 2, 2, 3, 3} << qint64(1000);
}

void TestMapGpsWidget::markerFollowsEveryMapTime()
{
    QFETCH(QList<float>, times);
    QFETCH(QList<int>, fixes);
    QFETCH(qint64, movieLength);
    VGpsTrack track;
    fillTrack(track, {0.0, 1.0, 2.0, 3.0});
    track.setMediaTimeOffset(2000);
    // The widget is never shown, so each setMarker stays in the queue, where log.queued sees it.
    MapGPSWidget widget;
    widget.setMovieLength(movieLength);
    ScriptLog log(&widget);
    widget.setTrack(&track);
    for (int k = 0; k < times.size(); ++k) {
        log.clear();
        widget.setMediaTime(times.at(k));
        // The given time is kept as it is, negative ones included.
        QCOMPARE(widget.mediaTime(), times.at(k));
        const VGpsData& fix = track.at(fixes.at(k));
        // Exactly one marker call per time, with coordinates written to 8 significant digits.
        QCOMPARE(log.queued, QStringList{QStringLiteral("setMarker(%1, %2)")
                                             .arg(QString::number(fix.latitude(), 'g', 8),
                                                  QString::number(fix.longitude(), 'g', 8))});
    }
}

void TestMapGpsWidget::clickOnTrackSeeksToNearestFix_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("movieMs");
    // Movie time is the fix's time less the offset: 12.9 s gives 12900 ms with no offset and 10900
    // ms with a 2000 ms offset.
    QTest::newRow("no offset") << qint64(0) << qint64(12900);
    QTest::newRow("offset 2 s") << qint64(2000) << qint64(10900);
}

void TestMapGpsWidget::clickOnTrackSeeksToNearestFix()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, movieMs);
    VGpsTrack track;
    // Fix 2, the click target, is at 12.9 s.
    fillTrack(track, {10.0, 11.5, 12.9, 14.0, 15.2});
    track.setMediaTimeOffset(offset);
    ShownMap map;
    QVERIFY(map.waitReady());
    map.widget.setTrack(&track);
    const VGpsData target = track.dataList().at(2);
    // Centring on the target at zoom 16 without animation makes the next pixel lookup valid
    // straight away.
    map.widget.addJsRequest(QStringLiteral("map.setView([%1, %2], 16, {animate: false})")
                                .arg(target.latitude(), 0, 'g', 10)
                                .arg(target.longitude(), 0, 'g', 10));
    // The target's pixel position inside the map container, read back from the page.
    const QPoint point(js(&map.widget, QStringLiteral("map.latLngToContainerPoint([%1, %2]).x")
                                           .arg(target.latitude(), 0, 'g', 10)
                                           .arg(target.longitude(), 0, 'g', 10))
                           .toInt(),
                       js(&map.widget, QStringLiteral("map.latLngToContainerPoint([%1, %2]).y")
                                           .arg(target.latitude(), 0, 'g', 10)
                                           .arg(target.longitude(), 0, 'g', 10))
                           .toInt());
    QSignalSpy clicked(&map.widget, &MapGPSWidget::mapClicked);
    map.log.clear();
    // A little beside the fix, still on the wide line.
    QTest::mouseClick(map.widget.findChild<QWebView*>(), Qt::LeftButton, Qt::NoModifier, point + QPoint(3, 2));
    QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 5000);
    // The signal carries the movie time in milliseconds as a 64-bit value.
    QCOMPARE(clicked.first().first().toLongLong(), movieMs);
    QCOMPARE(map.widget.mediaTime(), float(movieMs / 1000.0));
    // The marker is set once, to fix 2's own coordinates.
    QCOMPARE(map.log.evaluatedStarting("setMarker"), QStringList{QStringLiteral("setMarker(47.602, -122.328)")});
    QCOMPARE(js(&map.widget, "positionMarker.getLatLng().lat").toDouble(), 47.602);
}

void TestMapGpsWidget::eachModeChangeCentresAfterTwoSeconds()
{
    VGpsTrack track;
    fillTrack(track, {0.0, 1.0, 2.0});
    MapGPSWidget widget;
    ScriptLog log(&widget);
    // The widget is not shown; the mode changes start loading the page on their own.
    widget.setTrack(&track);
    QElapsedTimer clock;
    clock.start();
    // Two changes back to back, each scheduling its own centring call.
    widget.setMode(MapGPSWidget::InsetMap);
    widget.setMode(MapGPSWidget::FullMap);
    QStringList centred;
    auto centreCalls = [&] {
        // A centring call counts whether it has already run or still waits in the queue for the
        // page.
        return log.evaluatedStarting(QStringLiteral("setCenter")).size() + log.queue->pending().filter("setCenter").size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(centreCalls() >= 1, 5000);
    // The first centring comes about 2 s after the mode change; 1900 ms leaves room for timer
    // slack.
    QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
    // Two mode changes give exactly two centring calls.
    QTRY_COMPARE_WITH_TIMEOUT(centreCalls(), 2, 5000);
    // Mode calls reach the page in the order the modes were set.
    QCOMPARE(log.evaluated.filter(QStringLiteral("setMapMode")),
             QStringList({"setMapMode(\"INSET_MODE\")", "setMapMode(\"FULL_MODE\")"}));
}

void TestMapGpsWidget::controlsPosition_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("side");
    // 0 is the only value that puts the controls on the left; 1, 2 and -1 all give RIGHT.
    QTest::newRow("left") << 0 << QStringLiteral("LEFT");
    QTest::newRow("right") << 1 << QStringLiteral("RIGHT");
    QTest::newRow("two") << 2 << QStringLiteral("RIGHT");
    QTest::newRow("negative") << -1 << QStringLiteral("RIGHT");
}

void TestMapGpsWidget::controlsPosition()
{
    QFETCH(int, position);
    QFETCH(QString, side);
    ShownMap map;
    QVERIFY(map.waitReady(MapGPSWidget::FullMap));
    map.log.clear();
    // The int is cast straight to the enum, so out-of-range values reach the widget unchanged.
    map.widget.setFullMapControlsPosition(MapGPSWidget::FullMapControlsPosition(position));
    QCOMPARE(map.log.evaluated, QStringList{QStringLiteral("setFullMapControlsPosition(\"%1\")").arg(side)});
    // Leaflet's top corners hold the controls, and the block must be in the corner named by side.
    const QString corner = side == QLatin1String("LEFT") ? QStringLiteral(".leaflet-top.leaflet-left")
                                                         : QStringLiteral(".leaflet-top.leaflet-right");
    // Exactly one control block is in that corner after the move.
    QCOMPARE(js(&map.widget, QStringLiteral("document.querySelectorAll('%1 .mw-control-block').length").arg(corner))
                 .toInt(),
             1);
}

int main(int argc, char* argv[])
{
    // The application object must exist before the tests build any widget or web page.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestMapGpsWidget tc;
    // Lets the tests find data files relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mapgpswidget.moc"
