#include "StackFixture.h"

#include <MainStackedWidget.h>
#include <MapPlacesWidget.h>
#include <MwTestSupport.h>
#include <PlacesView.h>
#include <ToolBar.h>

#include <QRadioButton>
#include <QToolButton>

using namespace StackTest;

// The places view in the main view stack, over the map page: when the page
// loads and reloads, and the map commands of its bar.
class TestPlacesView : public QObject
{
    Q_OBJECT

private:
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

private slots:
    void init()
    {
        mScope.reset(new Scope);
        mStack.reset(new MainStackedWidget);
        mStack->resize(800, 600);
    }

    void cleanup()
    {
        mStack.reset();
        mScope.reset();
    }

    void loadsOnOpeningAndReloadsOnComingBack()
    {
        PlacesView* places = openPlaces();
        QVERIFY(places);
        QCOMPARE(places->objectName(), QStringLiteral("Places"));
        MapPlacesWidget* map = places->map();
        QCOMPARE(map->parentWidget(), places);
        QCOMPARE(map->calls(), QStringList{QStringLiteral("load")});
        // A map kind chosen while the page loads runs once it has loaded.
        places->onHybridClicked(true);
        QCOMPARE(map->calls(), QStringList{QStringLiteral("load")});
        QTRY_VERIFY(map->isPlacesViewLoaded());
        QCOMPARE(map->calls(), QStringList({QStringLiteral("load"), QStringLiteral("Hybrid")}));
        map->clearCalls();
        // Opened again while current: nothing.
        QCOMPARE(openPlaces(), places);
        QVERIFY(map->calls().isEmpty());
        // Back from another view: reloaded.
        mStack->openView(MainViewMovies, nullptr);
        QCOMPARE(openPlaces(), places);
        QCOMPARE(map->calls(), QStringList{QStringLiteral("reload")});
        // And through the history.
        QTRY_VERIFY(map->isPlacesViewLoaded());
        mStack->openView(MainViewEvents, nullptr);
        QCOMPARE(mStack->openPreviousView(), places);
        QCOMPARE(map->calls(), QStringList({QStringLiteral("reload"), QStringLiteral("reload")}));
    }

    void barSendsMapCommands_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("terrain while selected") << QStringList{QStringLiteral("TERRAIN")}
                                                << QStringList{QStringLiteral("Terrain")};
        QTest::newRow("satellite twice") << QStringList({QStringLiteral("SATELLITE"), QStringLiteral("SATELLITE")})
                                         << QStringList({QStringLiteral("Satellite"), QStringLiteral("Satellite")});
        QTest::newRow("each kind") << QStringList({QStringLiteral("HYBRID"), QStringLiteral("SATELLITE"),
                                                   QStringLiteral("TERRAIN")})
                                   << QStringList({QStringLiteral("Hybrid"), QStringLiteral("Satellite"),
                                                   QStringLiteral("Terrain")});
        QTest::newRow("zoom") << QStringList{QStringLiteral("zoom")} << QStringList{QStringLiteral("Zoom all")};
    }

    void barSendsMapCommands()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, sent);
        PlacesView* places = openPlaces();
        places->show();
        QTRY_VERIFY(places->map()->isPlacesViewLoaded());
        places->map()->clearCalls();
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
        QCOMPARE(places->map()->calls(), sent);
        // Nothing was selected in the view for any of it.
        QList<VObject*> selected;
        places->selectedObjects(selected, kObjectType_Movie);
        QVERIFY(selected.isEmpty());
    }

    void noCommandAtConstruction()
    {
        PlacesView places(nullptr);
        QVERIFY(places.map()->calls().isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(places.map()->calls().isEmpty());
        QCOMPARE(int(places.contentObjectType()), int(kObjectType_Movie));
    }
};

MW_TEST_MAIN(TestPlacesView)
#include "tst_placesview.moc"
