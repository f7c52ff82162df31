/*
 * Tests MapPlacesWidget, the map that shows one marker per placed movie, against local stub
 * services. Library builds a temporary movie list, and ShownMap shows the widget over it. ShownMap
 * also puts an OpeningWindow in mainWidget, so opening a movie from a pop-up is recorded, and puts
 * back the previous window when destroyed. Tests first wait until the script queue is ready and
 * empty and the page holds the expected number of markers. They then clear the log, change the
 * library, and compare the scripts run, the page state read through js() and what the window was
 * asked to open.
 */
#include "../ui/RecordingWindow.h"
#include <MapTestSupport.h>

#include <MapPlacesWidget.h>
#include <VApplication.h>
#include <VMapPages.h>
#include <VMovie.h>
#include <VMovieList.h>

using namespace MapTest;

namespace
{
// Bound of every wait on the page: loading Leaflet and running its script
// under QtWebKit takes seconds on a busy machine. A passing run never waits
// for the bound.
constexpr int kPageWaitMs = 30000;

// A recording main window that keeps the objects it was asked to open.
class OpeningWindow : public RecordingWindow
{
public:
    // Keeps the list before handing on, so the base class still logs the call.
    bool handleObjects(QList<VObject*>& objects, HandleObjectType_t operation, const QMap<QString, QVariant>* p,
                       const QString& name) override
    {
        lastObjects = objects;
        return RecordingWindow::handleObjects(objects, operation, p, name);
    }
    QList<VObject*> lastObjects;
};

// Five movies: two with a place, one at latitude 0, one in the trash, one
// without a place; the last one's file is in a folder with blanks and has
// "#" and quotes in its name.
class Library
{
public:
    // Indices 0 to 4 in this order; only Alpha (0) and Bravo (4) get markers at first, so tests
    // begin by waiting for two.
    Library()
    {
        add(QStringLiteral("Alpha"), QStringLiteral("alpha.mp4"), 47.6, -122.3);
        add(QStringLiteral("Zero"), QStringLiteral("zero.mp4"), 0.0, 10.0);
        add(QStringLiteral("Trashed"), QStringLiteral("trashed.mp4"), 45.0, 7.0)
            ->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Deleted);
        // 1000 fails the latitude check in add(), so this movie gets no coordinates at all.
        add(QStringLiteral("Unplaced"), QStringLiteral("unplaced.mp4"), 1000.0, 1000.0);
        add(QStringLiteral("Bravo"), QStringLiteral("dir with blanks/Trip #1 \"best\" it's.mp4"), 48.85, 2.35);
    }

    // Uids run uid-0, uid-1, and so on from the list's size at the time of the call; the movie is
    // returned so a caller can change it further.
    VMovie* add(const QString& name, const QString& file, double lat, double lng)
    {
        auto* movie = new VMovie;
        movie->setUid(QStringLiteral("uid-%1").arg(movies.count()));
        movie->setPath(dir.filePath(file), false);
        movie->setName(name);
        // Thumbnails in a folder whose name needs encoding in a URL.
        movie->setMetadataDir(dir.filePath(QStringLiteral("library data #2 \"it's\" 100%")));
        // A library that is there: its data folder exists (without it and
        // the movie files, the library would be away and nothing is saved).
        QDir().mkpath(movie->metadataDir());
        // Values of 1000 or above mean no place.
        if (lat < 1000.0) {
            movie->setLatitude(lat);
            movie->setLongitude(lng);
        }
        movies.append(movie, false);
        return movie;
    }
    // Null when the entry is not a VMovie.
    VMovie* movie(int i) const { return qobject_cast<VMovie*>(movies.at(i)); }

    // Builds the exact script the widget is expected to send for movie i: the thumbnail as a fully
    // encoded file URL, its coordinates, then path and name, each string passed through jsString.
    QString addMoviesScript(int i) const
    {
        VMovie* m = movie(i);
        const QString url =
            QUrl::fromLocalFile(m->metadataPath(kMetadataType_MovieFrame, QString())).toString(QUrl::FullyEncoded);
        return QStringLiteral("addMovies(%1, %2, %3, %4, %5)")
            .arg(VMapPages::jsString(url))
            .arg(m->latitude())
            .arg(m->longitude())
            .arg(VMapPages::jsString(m->path()), VMapPages::jsString(m->name()));
    }

    QTemporaryDir dir;
    VMovieList movies;
};

// The window is declared before the widget so it exists before the widget is built; the log comes
// last because it takes the widget's address.
struct ShownMap
{
    explicit ShownMap(Library& library) : widget(nullptr, &library.movies)
    {
        // Keeps the previous main widget and puts this window in its place so open requests from
        // the widget reach it; the destructor restores it.
        previousMain = mainWidget;
        mainWidget = &window;
        widget.resize(800, 600);
        widget.show();
    }
    ~ShownMap() { mainWidget = previousMain; }

    // Also needs an empty queue so queued scripts have run; the typeof check keeps the expression
    // valid before the page script defines markers.
    bool waitForMarkers(int count)
    {
        return QTest::qWaitFor(
            [&] {
                return log.queue->isReady() && log.queue->pending().isEmpty()
                       && js(&widget, "typeof markers !== 'undefined' && markers.length").toInt() == count;
            },
            kPageWaitMs);
    }
    // Centre of the element's bounding box in page coordinates; (-1,-1) when the expression does
    // not yield two numbers.
    QPoint centreOf(const QString& expression)
    {
        const QVariantList r =
            js(&widget, QStringLiteral("(function () { var r = %1.getBoundingClientRect();"
                                       "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                            .arg(expression))
                .toList();
        return r.size() == 2 ? QPoint(r.at(0).toInt(), r.at(1).toInt()) : QPoint(-1, -1);
    }
    // Clicks the marker of index i and waits for its pop-up.
    bool openPopup(int i)
    {
        // Clicks the icon's centre; the pop-up is present once its element with this id exists.
        QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, centreOf(QStringLiteral("markers[%1]._icon").arg(i)));
        return QTest::qWaitFor([&] { return js(&widget, "document.getElementById('travlenMovieMarker') !== null").toBool(); },
                               kPageWaitMs);
    }

    OpeningWindow window;
    QWidget* previousMain = nullptr;
    MapPlacesWidget widget;
    ScriptLog log{&widget};
};
} // namespace

class TestMapPlacesWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void redrawSendsMoviesWithPlacesInListOrder();
    void updatesOfOnePassRedrawOnce();
    void changesThatMoveNoMarkerDoNotRedraw_data();
    void changesThatMoveNoMarkerDoNotRedraw();
    void undeleteRedraws();
    void popupShowsMovieAndOpensIt();
    void markerLeftOverShowsAndOpensItsNewMovie();
    void unknownPathOpensNothing();
    void mapType_data();
    void mapType();
    void injectedNameStaysText();
    void offlineThenOnline();

private:
    std::unique_ptr<Services> mServices;
};

void TestMapPlacesWidget::init()
{
    mServices.reset();
    mServices.reset(new Services);
    QVERIFY(mServices->ok());
}

// The view loads when the widget is built, with no explicit call.
void TestMapPlacesWidget::redrawSendsMoviesWithPlacesInListOrder()
{
    Library library;
    ShownMap map(library);
    QVERIFY(map.widget.isPlacesViewLoaded());
    QVERIFY(map.waitForMarkers(2));
    map.log.clear();
    emit library.movies.updated(kObjectType_Movie, kObjectListUpdate_Contents);
    QTRY_VERIFY_WITH_TIMEOUT(map.log.evaluated.contains(QStringLiteral("zoomAll()")), kPageWaitMs);
    // A contents update clears all markers, adds movies 0 and 4 in list order, and zooms to fit
    // them.
    QCOMPARE(map.log.evaluated, QStringList({QStringLiteral("removeAllMovies()"), library.addMoviesScript(0),
                                             library.addMoviesScript(4), QStringLiteral("zoomAll()")}));
    // The thumbnail URL is a file URL.
    QVERIFY2(map.log.evaluated.at(1).startsWith(QStringLiteral("addMovies(\"file://")), qPrintable(map.log.evaluated.at(1)));
    QCOMPARE(js(&map.widget, "markers.length").toInt(), 2);
    QVERIFY(js(&map.widget, "map.getBounds().contains([48.85, 2.35]) && map.getBounds().contains([47.6, -122.3])").toBool());
    // The tiles load on their own after the script, as the page asks for them.
    QTRY_VERIFY_WITH_TIMEOUT(!mServices->requestsTo("/tiles/terrain/").isEmpty(), kPageWaitMs);
    // Tile requests carry hl=en under the default language.
    QVERIFY(mServices->requestsTo("/tiles/").first().query.endsWith("language=&hl=en"));
}

void TestMapPlacesWidget::updatesOfOnePassRedrawOnce()
{
    Library library;
    ShownMap map(library);
    QVERIFY(map.waitForMarkers(2));
    map.log.clear();
    // A tag on the second marker shows whether that marker object is reused.
    js(&map.widget, "markers[1].mwTag = 'kept'");
    library.movie(0)->setLatitude(40.25);
    // Two updates in one pass must lead to a single redraw.
    emit library.movies.updated(kObjectType_Movie, kObjectListUpdate_Position);
    emit library.movies.updated(kObjectType_Movie, kObjectListUpdate_Deleted);
    QTRY_VERIFY_WITH_TIMEOUT(map.log.evaluated.contains(QStringLiteral("zoomAll()")), kPageWaitMs);
    QCoreApplication::processEvents();
    // Extra event processing catches a second, late redraw.
    QCOMPARE(map.log.evaluated.filter(QStringLiteral("removeAllMovies()")).size(), 1);
    // The moved movie's marker moved; the other one stayed as it was.
    QCOMPARE(js(&map.widget, "markers[0].getLatLng().lat").toDouble(), 40.25);
    QCOMPARE(js(&map.widget, "markers[1].mwTag").toString(), QStringLiteral("kept"));
    // Two icon images only: the moved marker's old icon is gone.
    QCOMPARE(js(&map.widget, "document.querySelectorAll('img.leaflet-marker-icon').length").toInt(), 2);
}

void TestMapPlacesWidget::changesThatMoveNoMarkerDoNotRedraw_data()
{
    QTest::addColumn<int>("change");
    // Each row changes something that moves no marker; the last sends an update for events, not
    // movies.
    QTest::newRow("name") << 0;
    QTest::newRow("location text") << 1;
    QTest::newRow("flag") << 2;
    QTest::newRow("event list") << 3;
}

void TestMapPlacesWidget::changesThatMoveNoMarkerDoNotRedraw()
{
    QFETCH(int, change);
    Library library;
    ShownMap map(library);
    QVERIFY(map.waitForMarkers(2));
    map.log.clear();
    switch (change) {
    case 0: library.movie(0)->setName(QStringLiteral("Renamed")); break;
    case 1: library.movie(0)->setLocation(QStringLiteral("Pike Place")); break;
    case 2: library.movie(0)->setFlagged(true, true); break;
    default: emit library.movies.updated(kObjectType_Event, kObjectListUpdate_Contents); break;
    }
    // Several rounds give a redraw queued by the change time to run.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QVERIFY2(map.log.evaluated.isEmpty(), qPrintable(map.log.evaluated.join(QLatin1Char('\n'))));
}

void TestMapPlacesWidget::undeleteRedraws()
{
    Library library;
    ShownMap map(library);
    QVERIFY(map.waitForMarkers(2));
    map.log.clear();
    // Movie 2 comes back from the trash, so its marker joins between 0 and 4.
    QVERIFY(library.movie(2)->unDelete(true));
    QTRY_VERIFY_WITH_TIMEOUT(map.log.evaluated.contains(QStringLiteral("zoomAll()")), kPageWaitMs);
    QCOMPARE(map.log.evaluated.filter(QStringLiteral("addMovies(")),
             QStringList({library.addMoviesScript(0), library.addMoviesScript(2), library.addMoviesScript(4)}));
    QCOMPARE(js(&map.widget, "markers.length").toInt(), 3);
    QCOMPARE(js(&map.widget, "document.querySelectorAll('img.leaflet-marker-icon').length").toInt(), 3);
}

void TestMapPlacesWidget::popupShowsMovieAndOpensIt()
{
    Library library;
    ShownMap map(library);
    QVERIFY(map.waitForMarkers(2));
    // Marker 1 is Bravo, movie 4, whose thumbnail folder name has to be encoded.
    QVERIFY(map.openPopup(1));
    const QString thumbnail = library.movie(4)->metadataPath(kMetadataType_MovieFrame, QString());
    QVERIFY(thumbnail.contains(QStringLiteral("data #2 \"it's\" 100%")));
    QString background = js(&map.widget, "document.getElementById('travlenMovieMarker').style.backgroundImage").toString();
    QVERIFY2(background.startsWith(QStringLiteral("url(")), qPrintable(background));
    // Drops "url(" and the closing bracket; url("a b") becomes "a b" with its quotes, which are
    // stripped next.
    background = background.mid(4, background.size() - 5);
    // A CSS string, in either quote.
    if (background.startsWith(QLatin1Char('"')) || background.startsWith(QLatin1Char('\'')))
        background = background.mid(1, background.size() - 2);
    // Undoes CSS escapes of quotes so the text parses as a URL again.
    background.replace(QStringLiteral("\\'"), QStringLiteral("'")).replace(QStringLiteral("\\\""), QStringLiteral("\""));
    QVERIFY2(background.startsWith(QStringLiteral("file://")), qPrintable(background));
    QCOMPARE(QUrl(background).toLocalFile(), thumbnail);
    QCOMPARE(js(&map.widget, "document.querySelector('#travlenMovieMarker .messagediv').textContent").toString(),
             QStringLiteral("Bravo"));
    // The frame's rounded corners come from the style sheet; no jQuery.
    QCOMPARE(js(&map.widget, "getComputedStyle(document.querySelector('.leaflet-popup-content-wrapper'))"
                             ".borderTopLeftRadius")
                 .toString(),
             QStringLiteral("16px"));
    QCOMPARE(js(&map.widget, "typeof jQuery + ' ' + typeof $").toString(), QStringLiteral("undefined undefined"));
    QCOMPARE(js(&map.widget, "getComputedStyle(document.querySelector('.container')).width").toString(),
             QStringLiteral("178px"));

    // Clicking the pop-up asks the main window to open exactly movie 4.
    QTest::mouseClick(&map.widget, Qt::LeftButton, Qt::NoModifier, map.centreOf(QStringLiteral("document.getElementById('travlenMovieMarker')")));
    QTRY_COMPARE_WITH_TIMEOUT(map.window.log()->size(), 1, kPageWaitMs);
    QCOMPARE(map.window.log()->first(), QStringLiteral("handleObjects 0 1"));
    QCOMPARE(map.window.lastObjects.first(), static_cast<VObject*>(library.movie(4)));
}

void TestMapPlacesWidget::markerLeftOverShowsAndOpensItsNewMovie()
{
    Library library;
    ShownMap map(library);
    QVERIFY(map.waitForMarkers(2));
    map.log.clear();
    // The tag shows whether this marker object is reused for another movie.
    js(&map.widget, "markers[0].mwTag = 'first picture'");
    // One movie goes to the trash, another comes back: the first marker's
    // picture now stands for the movie that came back.
    library.movie(0)->setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Deleted);
    QVERIFY(library.movie(2)->unDelete(true));
    emit library.movies.updated(kObjectType_Movie, kObjectListUpdate_Deleted);
    QTRY_VERIFY_WITH_TIMEOUT(map.log.evaluated.contains(QStringLiteral("zoomAll()")), kPageWaitMs);
    QVERIFY(map.waitForMarkers(2));
    QCOMPARE(js(&map.widget, "markers[0].mwTag").toString(), QStringLiteral("first picture"));
    QCOMPARE(js(&map.widget, "document.querySelectorAll('img.leaflet-marker-icon').length").toInt(), 2);
    // The reused marker now stands at the restored movie's place, 45 and 7.
    QCOMPARE(js(&map.widget, "[markers[0].getLatLng().lat, markers[0].getLatLng().lng].join(' ')").toString(),
             QStringLiteral("45 7"));
    // The picture stands where the movie is.
    QCOMPARE(js(&map.widget, "(function () { var p = map.latLngToLayerPoint([45, 7]).round();"
                             "var s = markers[0]._icon._leaflet_pos; return p.x === s.x && p.y === s.y; })()")
                 .toBool(),
             true);

    // Its pop-up and click now belong to the restored movie, not to the one in the trash.
    QVERIFY(map.openPopup(0));
    QCOMPARE(js(&map.widget, "document.querySelector('#travlenMovieMarker .messagediv').textContent").toString(),
             QStringLiteral("Trashed"));
    QTest::mouseClick(&map.widget, Qt::LeftButton, Qt::NoModifier, map.centreOf(QStringLiteral("document.getElementById('travlenMovieMarker')")));
    QTRY_COMPARE_WITH_TIMEOUT(map.window.log()->size(), 1, kPageWaitMs);
    QCOMPARE(map.window.lastObjects.first(), static_cast<VObject*>(library.movie(2)));
}

void TestMapPlacesWidget::unknownPathOpensNothing()
{
    Library library;
    ShownMap map(library);
    // Calls fromJS with a path that no movie has.
    QVERIFY(QMetaObject::invokeMethod(&map.widget, "fromJS", Q_ARG(QString, QStringLiteral("/no/such/movie.mp4"))));
    // The window is still asked to open something, but with zero objects.
    QCOMPARE(*map.window.log(), QStringList{"handleObjects 0 0"});
}

void TestMapPlacesWidget::mapType_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("tiles");
    // Known names send one switch script; "Zoom all" sends zoomAll(); lower case and upper case
    // send nothing.
    QTest::newRow("Terrain") << "Terrain" << "switchToTerrain()" << "terrain";
    QTest::newRow("Satellite") << "Satellite" << "switchToSatellite()" << "satellite";
    QTest::newRow("Hybrid") << "Hybrid" << "switchToHybrid()" << "hybrid";
    QTest::newRow("Zoom all") << "Zoom all" << "zoomAll()" << "terrain";
    QTest::newRow("small letter") << "terrain" << QString() << "terrain";
    QTest::newRow("translated") << "TERRAIN" << QString() << "terrain";
}

void TestMapPlacesWidget::mapType()
{
    QFETCH(QString, type);
    QFETCH(QString, script);
    QFETCH(QString, tiles);
    Library library;
    ShownMap map(library);
    QVERIFY(map.waitForMarkers(2));
    // Starting on the roadmap tiles shows whether a row changed the tiles at all.
    js(&map.widget, "mwSetMapType('ROADMAP')");
    map.log.clear();
    map.widget.setMapType(type);
    QCOMPARE(map.log.evaluated, script.isEmpty() ? QStringList() : QStringList{script});
    // Without a switch script the tiles must still be the roadmap ones.
    if (!script.startsWith(QStringLiteral("switch")))
        tiles = QStringLiteral("roadmap");
    QCOMPARE(js(&map.widget, "mwTiles.options.type").toString(), tiles);
}

void TestMapPlacesWidget::injectedNameStaysText()
{
    Library library;
    // Both the name and the file path try to close a script string and call fromJS.
    const QString name = QStringLiteral("'); qtClass.fromJS('/etc/passwd'); //");
    VMovie* movie = library.add(name, QStringLiteral("evil'); qtClass.fromJS('x'); //.mp4"), 10.0, 20.0);
    ShownMap map(library);
    QVERIFY(map.waitForMarkers(3));
    QVERIFY(map.openPopup(2));
    QCOMPARE(js(&map.widget, "document.querySelector('#travlenMovieMarker .messagediv').textContent").toString(), name);
    // The pop-up holds a single element, so the name was not parsed as markup.
    QCOMPARE(js(&map.widget, "document.querySelectorAll('#travlenMovieMarker *').length").toInt(), 1);
    QCoreApplication::processEvents();
    QVERIFY(map.window.log()->isEmpty());
    // The movie's own path still opens it.
    js(&map.widget, "document.getElementById('travlenMovieMarker').click()");
    QCOMPARE(map.window.lastObjects, QList<VObject*>{movie});
}

void TestMapPlacesWidget::offlineThenOnline()
{
    Library library;
    const QString goodTiles = mServices->server.url(QStringLiteral("/tiles/{type}/{z}/{x}/{y}.png"));
    const QString geocoder = mServices->server.url(QStringLiteral("/geo"));
    // A tile host ending in .invalid makes the widget count as offline.
    mServices->useSettings(QStringLiteral("http://tiles.mirrowscape-test.invalid/{type}/{z}/{x}/{y}.png"), geocoder, 3);
    ShownMap map(library);
    QVERIFY(!map.widget.isPlacesViewLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(map.widget.pageText().contains(QStringLiteral("Please connect to the Internet")), kPageWaitMs);

    // The view opens again while online: the map page loads and draws.
    mServices->useSettings(goodTiles, geocoder, 3);
    // Back online, loading again builds the map page and draws the two markers.
    map.widget.loadPlacesView();
    QVERIFY(map.widget.isPlacesViewLoaded());
    QVERIFY(map.waitForMarkers(2));

    // Opening it again only tests the connection; offline, the message stands in.
    map.widget.reloadPlacesView();
    QVERIFY(map.widget.isPlacesViewLoaded());
    QVERIFY(js(&map.widget, "typeof mwMapPage").toString() == QLatin1String("string"));
    mServices->useSettings(QStringLiteral("http://tiles.mirrowscape-test.invalid/{type}/{z}/{x}/{y}.png"), geocoder, 3);
    // Offline, the same reload swaps in the message page.
    map.widget.reloadPlacesView();
    QVERIFY(!map.widget.isPlacesViewLoaded());
    QTRY_VERIFY_WITH_TIMEOUT(map.widget.pageText().contains(QStringLiteral("Please connect to the Internet")), kPageWaitMs);
}

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestMapPlacesWidget tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_mapplaceswidget.moc"
