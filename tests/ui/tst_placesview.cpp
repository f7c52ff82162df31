#include "StackFixture.h"

#include <MainStackedWidget.h>
#include <MapPlacesWidget.h>
#include <MapTestSupport.h>
#include <MwTestSupport.h>
#include <PlacesView.h>
#include <ToolBar.h>
#include <VMapPages.h>

#include <QRadioButton>
#include <QToolButton>

using namespace StackTest;

// The places view in the main view stack, over the map page served by the
// loopback map services: when the page loads and reloads, and the script
// calls of the map commands of its bar.
class TestPlacesView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MapTest::Services> mServices;
    std::unique_ptr<Scope> mScope;
    std::unique_ptr<MainStackedWidget> mStack;

    PlacesView* openPlaces()
    {
        mStack->openView(MainViewPlaces, nullptr);
        return qobject_cast<PlacesView*>(mStack->currentView());
    }

    static QRadioButton* kindButton(PlacesView* view, const QString& text)
    {
        for (QRadioButton* button : view->bottomBar()->findChildren<QRadioButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }

    // The map page has loaded and made its call once its map existed: the
    // script calls run in it from now on.
    static bool waitForMapPage(MapPlacesWidget* map)
    {
        auto* queue = map->findChild<VScriptQueue*>();
        return QTest::qWaitFor(
            [&] { return queue->isReady() && queue->pending().isEmpty() && VMapPages::isMapDocument(map->page()); },
            10000);
    }

    static QString tileType(MapPlacesWidget* map) { return MapTest::js(map, "mwTiles.options.type").toString(); }

    void goOffline()
    {
        mServices->useSettings(QStringLiteral("http://tiles.mirrowscape-test.invalid/{type}/{z}/{x}/{y}.png"),
                               mServices->server.url(QStringLiteral("/geo")));
    }
    void goOnline()
    {
        mServices->useSettings(mServices->server.url(QStringLiteral("/tiles/{type}/{z}/{x}/{y}.png")),
                               mServices->server.url(QStringLiteral("/geo")));
    }

private slots:
    void init()
    {
        mServices.reset(new MapTest::Services);
        QVERIFY(mServices->ok());
        mScope.reset(new Scope);
        mStack.reset(new MainStackedWidget);
        mStack->resize(800, 600);
    }

    void cleanup()
    {
        mStack.reset();
        mScope.reset();
        mServices.reset();
    }

    void loadsOnOpeningAndReloadsOnComingBack()
    {
        mStack->show();
        PlacesView* places = openPlaces();
        QVERIFY(places);
        QCOMPARE(places->objectName(), QStringLiteral("Places"));
        MapPlacesWidget* map = places->map();
        QCOMPARE(map->parentWidget(), places);
        MapTest::ScriptLog log(map);
        // The first opening loads the map page; a map kind chosen while it
        // loads runs in it once it has loaded.
        QVERIFY(map->isPlacesViewLoaded());
        places->onHybridClicked(true);
        QVERIFY(waitForMapPage(map));
        QCOMPARE(log.evaluatedStarting(QStringLiteral("switchTo")), QStringList{QStringLiteral("switchToHybrid()")});
        QCOMPARE(tileType(map), QStringLiteral("hybrid"));
        QTRY_VERIFY_WITH_TIMEOUT(!mServices->requestsTo("/tiles/hybrid/").isEmpty(), 5000);
        MapTest::js(map, "window.mwSameDocument = true");
        log.clear();

        // Opened again while current: nothing, not even the online test
        // (which would fail now).
        goOffline();
        QCOMPARE(openPlaces(), places);
        QVERIFY(map->isPlacesViewLoaded());
        QVERIFY(MapTest::js(map, "window.mwSameDocument === true").toBool());

        // Back from another view while online: the test passes and the map
        // page stays as it is.
        goOnline();
        mStack->openView(MainViewMovies, nullptr);
        QCOMPARE(openPlaces(), places);
        QVERIFY(map->isPlacesViewLoaded());
        QVERIFY(MapTest::js(map, "window.mwSameDocument === true").toBool());
        QVERIFY(log.evaluated.isEmpty());

        // Back from another view while offline: the message stands in.
        goOffline();
        mStack->openView(MainViewMovies, nullptr);
        QCOMPARE(openPlaces(), places);
        QVERIFY(!map->isPlacesViewLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(map->pageText().contains(QStringLiteral("Please connect to the Internet")), 5000);

        // And back through the history once online again: the map page loads afresh.
        goOnline();
        mStack->openView(MainViewEvents, nullptr);
        QCOMPARE(mStack->openPreviousView(), places);
        QVERIFY(map->isPlacesViewLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(VMapPages::isMapDocument(map->page()), 10000);
        QVERIFY(waitForMapPage(map));
        QVERIFY(!MapTest::js(map, "window.mwSameDocument === true").toBool());
        QVERIFY(log.evaluated.contains(QStringLiteral("zoomAll()")));
    }

    void barSendsMapCommands_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("tiles");
        QTest::newRow("terrain while selected") << QStringList{QStringLiteral("TERRAIN")}
                                                << QStringList{QStringLiteral("switchToTerrain()")}
                                                << QStringLiteral("terrain");
        QTest::newRow("satellite twice") << QStringList({QStringLiteral("SATELLITE"), QStringLiteral("SATELLITE")})
                                         << QStringList({QStringLiteral("switchToSatellite()"),
                                                         QStringLiteral("switchToSatellite()")})
                                         << QStringLiteral("satellite");
        QTest::newRow("each kind") << QStringList({QStringLiteral("HYBRID"), QStringLiteral("SATELLITE"),
                                                   QStringLiteral("TERRAIN")})
                                   << QStringList({QStringLiteral("switchToHybrid()"),
                                                   QStringLiteral("switchToSatellite()"),
                                                   QStringLiteral("switchToTerrain()")})
                                   << QStringLiteral("terrain");
        QTest::newRow("zoom") << QStringList{QStringLiteral("zoom")} << QStringList{QStringLiteral("zoomAll()")}
                              << QStringLiteral("terrain");
    }

    void barSendsMapCommands()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, sent);
        QFETCH(QString, tiles);
        PlacesView* places = openPlaces();
        places->show();
        MapTest::ScriptLog log(places->map());
        QVERIFY(waitForMapPage(places->map()));
        log.clear();
        auto* zoom = places->findChild<QToolButton*>(QStringLiteral("myPlacesZoomButton"));
        QVERIFY(zoom);
        QVERIFY(zoom->isEnabled());
        QCOMPARE(zoom->toolTip(), QStringLiteral("Zoom all"));
        QVERIFY(kindButton(places, QStringLiteral("TERRAIN"))->isChecked());
        for (const QString& click : clicks) {
            QAbstractButton* button = click == QLatin1String("zoom") ? static_cast<QAbstractButton*>(zoom)
                                                                      : kindButton(places, click);
            QVERIFY2(button && button->isEnabled(), qPrintable(click));
            QTest::mouseClick(button, Qt::LeftButton);
            if (click != QLatin1String("zoom"))
                QVERIFY(button->isChecked());
        }
        QCOMPARE(log.evaluated, sent);
        QCOMPARE(tileType(places->map()), tiles);
        // Nothing was selected in the view for any of it.
        QList<VObject*> selected;
        places->selectedObjects(selected, kObjectType_Movie);
        QVERIFY(selected.isEmpty());
    }

    void noCommandAtConstruction()
    {
        PlacesView places(nullptr);
        MapTest::ScriptLog log(places.map());
        QVERIFY(log.queue);
        QVERIFY(places.map()->isPlacesViewLoaded());
        QCOMPARE(log.queue->pending(), QStringList());
        // Only the page's own drawing of the markers once it is ready; no
        // map kind.
        QVERIFY(waitForMapPage(places.map()));
        QVERIFY2(log.evaluatedStarting(QStringLiteral("switchTo")).isEmpty(), qPrintable(log.evaluated.join(' ')));
        QCOMPARE(tileType(places.map()), QStringLiteral("terrain"));
        QCOMPARE(int(places.contentObjectType()), int(kObjectType_Movie));
    }
};

MW_TEST_MAIN(TestPlacesView)
#include "tst_placesview.moc"
