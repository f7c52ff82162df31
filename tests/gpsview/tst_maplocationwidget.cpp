/*
 * Tests MapLocationWidget, shown or bare, against the local stub services in mServices, checking
 * the scripts it queues or runs in its page, the geocoder and tile requests it makes, and its
 * initialized and updated signals. ShownMap bundles a shown widget with a ScriptLog and two signal
 * spies. Its initialize() must succeed before anything can be read back from the page with js().
 * answer() plays the page calling back into the widget. loadGerman() installs a German translation
 * for one test, and cleanup() switches back to English afterwards.
 */
#include "GpsViewFixtures.h"
#include <MapTestSupport.h>

#include <MapLocationWidget.h>
#include <VAppLocalizer.h>
#include <VApplication.h>
#include <VMapPages.h>

#include <QElapsedTimer>
#include <QPixmap>
#include <QUrlQuery>

using namespace MapTest;

namespace
{
// A widget shown at 600x400 so the page has a real size, plus a log of its scripts and spies on
// both of its signals.
struct ShownMap
{
    ShownMap()
    {
        widget.resize(600, 400);
        widget.show();
    }
    // Loads the page and waits for the map.
    bool initialize()
    {
        // Counting first lets a second initialize() on the same map wait for a new signal instead
        // of accepting the one from the first load.
        const int before = initialized.count();
        widget.initialize();
        // Ready means both that initialized came after this call and that the log's queue reports
        // the page can run scripts; waits up to 10 s.
        return QTest::qWaitFor([&] { return initialized.count() > before && log.queue->isReady(); }, 10000);
    }
    // The widget is declared before the log and spies because they are built from its address in
    // declaration order.
    MapLocationWidget widget;
    ScriptLog log{&widget};
    QSignalSpy initialized{&widget, &MapLocationWidget::initialized};
    QSignalSpy updated{&widget, &MapLocationWidget::updated};
};

// Invokes the private fromJS slot by name, as page script would; QVERIFY ends this helper, and
// marks the test failed, if the slot cannot be invoked.
void answer(MapLocationWidget* widget, const QString& text, const QString& lat, const QString& lng)
{
    QVERIFY(QMetaObject::invokeMethod(widget, "fromJS", Q_ARG(QString, text), Q_ARG(QString, lat), Q_ARG(QString, lng)));
}

// The compiled German catalogue lies in the folder named by the MW_TEST_QM_DIR environment
// variable.
QString compiledTranslation()
{
    return QString::fromLocal8Bit(qgetenv("MW_TEST_QM_DIR")) + QStringLiteral("/mapwindow.de.qm");
}
} // namespace

class TestMapLocationWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void locationTextReachesGeocoderIntact();
    void answers_data();
    void answers();
    void emptyLocationSendsNothing();
    void movieMarkerScript();
    void storedPlaceIsLookedUpFirst();
    void secondInitializeReloads();
    void trackScriptAndDrawing();
    void injectedLocationStaysText();
    void unresolvableHostShowsNoInternetPage();
    void goodLookUpCountsAsOnlineWithTranslation();

private:
    void loadGerman();
    std::unique_ptr<Services> mServices;
    std::unique_ptr<QTemporaryDir> mTranslations;
};

// The old Services is destroyed before the new one is built, so two never exist at once.
void TestMapLocationWidget::init()
{
    mServices.reset();
    mServices.reset(new Services);
    QVERIFY(mServices->ok());
}

void TestMapLocationWidget::cleanup()
{
    // Only tests that called loadGerman() have a temporary folder, and only those need English
    // restored before it is removed.
    if (mTranslations) {
        VAppLocalizer::appLocalizer()->loadTranslator(QStringLiteral("en"));
        mTranslations.reset();
    }
}

// Copies the catalogue into a Translations folder under the base name passed to init(), then
// checks that German is really the current language.
void TestMapLocationWidget::loadGerman()
{
    mTranslations.reset(new QTemporaryDir);
    const QString folder = mTranslations->filePath(QStringLiteral("Translations"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(compiledTranslation(), folder + QStringLiteral("/mirrowscape.de.qm")));
    VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
    QVERIFY(localizer->init(qApp, QStringLiteral("mirrowscape"), QString(), folder));
    QVERIFY(localizer->loadTranslator(QStringLiteral("de")));
    QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("de"));
}

// The text has outer blanks, both quote kinds, a backslash and runs of spaces, all of which must
// reach the geocoder unchanged.
void TestMapLocationWidget::locationTextReachesGeocoderIntact()
{
    ShownMap map;
    QVERIFY(map.initialize());
    const QString text = QStringLiteral("  O'Brien's \"Pub\"  \\ Main   St ");
    map.widget.setLocation(text);
    QTRY_VERIFY_WITH_TIMEOUT(!mServices->requestsTo("/geo/search").isEmpty(), 5000);
    const MwTest::RecordedRequest request = mServices->requestsTo("/geo/search").first();
    const QUrlQuery query(QString::fromLatin1(request.query));
    QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), text);
    // Under the default English the query ends with an empty language and hl=en.
    QVERIFY2(request.query.endsWith("language=&hl=en"), request.query.constData());

    QTRY_COMPARE_WITH_TIMEOUT(map.updated.count(), 1, 5000);
    // The emitted text is trimmed and its inner runs of spaces collapsed to one.
    QCOMPARE(map.updated.first().at(0).toString(), QStringLiteral("O'Brien's \"Pub\" \\ Main St"));
    // Expected values go through float, matching the precision the signal carries: 47.6097f is not
    // exactly 47.6097.
    QCOMPARE(map.updated.first().at(1).toDouble(), double(47.6097f));
    QCOMPARE(map.updated.first().at(2).toDouble(), double(-122.3331f));
    // The page marker keeps the unrounded value and is draggable after a search.
    QCOMPARE(js(&map.widget, "movieMarker.getLatLng().lat").toDouble(), 47.6097);
    QCOMPARE(js(&map.widget, "movieMarker.dragging.enabled()").toBool(), true);
}

void TestMapLocationWidget::answers_data()
{
    // A first answer sets the state; the second is the one under test.
    QTest::addColumn<QStringList>("first");
    // Rows trace the rules: same coordinates emit nothing; new coordinates emit and keep the
    // stored text; new text alone is ignored; 0,0 or unparsable numbers are dropped while a place
    // is stored; text with no stored text is taken, trimmed and collapsed.
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<bool>("emitted");
    QTest::addColumn<QString>("location");
    QTest::addColumn<double>("latitude");
    QTest::addColumn<double>("longitude");
    const QStringList seattle{"Seattle", "47.609722", "-122.333056"};
    QTest::newRow("nothing changes") << seattle << seattle << false << "Seattle" << double(47.609722f)
                                     << double(-122.333056f);
    QTest::newRow("new coordinates keep the text")
        << seattle << QStringList{"Seattle", "47.5", "-122.2"} << true << "Seattle" << double(47.5f) << double(-122.2f);
    QTest::newRow("new text, same place") << seattle << QStringList{"Downtown", "47.609722", "-122.333056"} << false
                                          << "Seattle" << double(47.609722f) << double(-122.333056f);
    QTest::newRow("zero place not stored") << seattle << QStringList{"Nowhere", "0", "0"} << false << "Seattle"
                                           << double(47.609722f) << double(-122.333056f);
    QTest::newRow("text taken when none stored")
        << QStringList{"", "0", "0"} << QStringList{"  Null   Island ", "0", "0"} << true << "Null Island" << 0.0 << 0.0;
    QTest::newRow("unparsable numbers") << seattle << QStringList{"Elsewhere", "north", ""} << false << "Seattle"
                                        << double(47.609722f) << double(-122.333056f);
}

void TestMapLocationWidget::answers()
{
    // Each row's two answers hold the text, latitude and longitude, in that order.
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(bool, emitted);
    QFETCH(QString, location);
    QFETCH(double, latitude);
    QFETCH(double, longitude);
    // The widget is never shown or initialized; fromJS alone changes its state.
    MapLocationWidget widget;
    answer(&widget, first.at(0), first.at(1), first.at(2));
    // The spy starts after the first answer, so it counts only the second.
    QSignalSpy updated(&widget, &MapLocationWidget::updated);
    answer(&widget, second.at(0), second.at(1), second.at(2));
    QCOMPARE(updated.count(), emitted ? 1 : 0);
    QCOMPARE(widget.location(), location);
    QCOMPARE(widget.latitude(), latitude);
    QCOMPARE(widget.longitude(), longitude);
    if (emitted) {
        QCOMPARE(updated.first().at(0).toString(), location);
        QCOMPARE(updated.first().at(1).toDouble(), latitude);
    }
}

// Without initialize() scripts only queue, so log.queued holds everything sent; an empty location
// keeps "Lisbon" and adds no second script.
void TestMapLocationWidget::emptyLocationSendsNothing()
{
    MapLocationWidget widget;
    ScriptLog log(&widget);
    widget.setLocation(QStringLiteral("Lisbon"));
    widget.setLocation(QString());
    QCOMPARE(widget.location(), QStringLiteral("Lisbon"));
    QCOMPARE(log.queued, QStringList{"updateLocation(\"Lisbon\")"});
}

// Script numbers carry six significant digits: 47.609722 becomes 47.6097 and -122.333056 becomes
// -122.333.
void TestMapLocationWidget::movieMarkerScript()
{
    ShownMap map;
    QVERIFY(map.initialize());
    map.log.clear();
    map.widget.addMovieMarker(47.609722, -122.333056, true);
    QCOMPARE(map.log.evaluated, QStringList{"addMovieMarker(47.6097, -122.333, true)"});
    map.widget.addMovieMarker(-33.86, 151.21, false);
    QCOMPARE(map.log.evaluated.last(), QStringLiteral("addMovieMarker(-33.86, 151.21, false)"));
    QCOMPARE(js(&map.widget, "movieMarker.dragging.enabled()").toBool(), false);
    QCOMPARE(js(&map.widget, "map.getCenter().lng").toDouble(), 151.21);
    // A movie marker moves the page but leaves the widget's stored latitude at 0.
    QCOMPARE(map.widget.latitude(), 0.0);
}

// Coordinates given before the page loads, with no text, emit once and are kept; zoomAll() also
// waits in the queue.
void TestMapLocationWidget::storedPlaceIsLookedUpFirst()
{
    ShownMap map;
    answer(&map.widget, QString(), QStringLiteral("48.8566"), QStringLiteral("2.3522"));
    QVERIFY(map.widget.location().isEmpty());
    QCOMPARE(map.updated.count(), 1);
    map.updated.clear();
    map.widget.zoomAll();
    QVERIFY(map.initialize());
    // After loading, three scripts run in order: reverse lookup of the stored coordinates, the
    // page's UI string, then the queued zoomAll().
    QCOMPARE(map.log.evaluated.size(), 3);
    QCOMPARE(map.log.evaluated.at(0), QStringLiteral("getLocation('48.8566','2.3522')"));
    QVERIFY(map.log.evaluated.at(1).startsWith(QStringLiteral("setUiString(\"PROBLEM_LOADING_MAP\", ")));
    QCOMPARE(map.log.evaluated.at(2), QStringLiteral("zoomAll()"));
    // The reverse lookup's answer emits updated once more, now with text.
    QTRY_COMPARE_WITH_TIMEOUT(map.updated.count(), 1, 5000);
    QCOMPARE(map.updated.first().at(0).toString(), QStringLiteral("Paris, France"));
    const MwTest::RecordedRequest request = mServices->requestsTo("/geo/reverse").first();
    const QUrlQuery query(QString::fromLatin1(request.query));
    QCOMPARE(query.queryItemValue(QStringLiteral("lat")), QStringLiteral("48.8566"));
}

// A global set on the first page is gone after the second initialize(), so the page itself was
// reloaded.
void TestMapLocationWidget::secondInitializeReloads()
{
    ShownMap map;
    QVERIFY(map.initialize());
    js(&map.widget, "window.firstPage = true");
    QVERIFY(map.initialize());
    QCOMPARE(map.initialized.count(), 2);
    QVERIFY(js(&map.widget, "typeof window.firstPage").toString() == QLatin1String("undefined"));
}

void TestMapLocationWidget::trackScriptAndDrawing()
{
    // Six fixes built with the same four values, the loop index as first value.
    VGpsTrack track;
    QVector<GpsViewFixtures::Fix> fixes;
    for (int i = 0; i < 6; ++i)
        fixes.append({double(i), 200.0, 300.0, 0.0, 1.5});
    GpsViewFixtures::fillTrack(track, fixes);
    ShownMap map;
    // With no track nothing queues beyond the page text that waits for the map.
    map.widget.addTrack(1.5f, 2.25f, nullptr);
    QVERIFY(map.log.queued.isEmpty());
    QCOMPARE(map.log.queue->pending().size(), 1); // the page text only
    map.widget.addTrack(47.123456f, 8.5f, &track);
    // The first two numbers keep six significant digits: 47.123456f gives 47.1235; the points
    // follow one per line.
    QVERIFY(map.log.queued.last().startsWith(QStringLiteral("setTrack(47.1235,8.5,[\nnew google.maps.LatLng(47, 8),")));
    QVERIFY(map.log.queued.last().endsWith(QStringLiteral("\nnew google.maps.LatLng(47.0005, 8)]);")));
    QVERIFY(map.initialize());
    QCOMPARE(js(&map.widget, "positionMarker.getLatLng().lat").toDouble(), 47.0004);
    QCOMPARE(js(&map.widget, "startMarker.getLatLng().lat").toDouble(), 47.0);
    QCOMPARE(js(&map.widget, "endMarker.getLatLng().lat").toDouble(), 47.0005);
    QVERIFY(js(&map.widget, "map.getBounds().contains([47.0005, 8])").toBool());

    // Captured from the loaded page; wider than 500 at a widget width of 600.
    QPixmap picture;
    map.widget.getMapPixmap(picture);
    QVERIFY(!picture.isNull());
    QVERIFY(picture.width() > 500);
}

void TestMapLocationWidget::injectedLocationStaysText()
{
    // The text closes a script string and calls fromJS; any such call would emit updated, so that
    // signal is counted.
    ShownMap map;
    QVERIFY(map.initialize());
    // A call would reach qtClass through fromJS: count them.
    const QString text = QStringLiteral("'); qtClass.fromJS('/etc/passwd', '1', '1'); // \" \\\" \\");
    // An empty search answer means no updated can come from the geocoder either.
    mServices->setSearchAnswer("[]");
    map.widget.setLocation(text);
    QTRY_VERIFY_WITH_TIMEOUT(!mServices->requestsTo("/geo/search").isEmpty(), 5000);
    const QUrlQuery query(QString::fromLatin1(mServices->requestsTo("/geo/search").first().query));
    QCOMPARE(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), text);
    // The page holds the whole text as one string value.
    QCOMPARE(js(&map.widget, "rememberedLocation").toString(), text);
    QCoreApplication::processEvents();
    QCOMPARE(map.updated.count(), 0);
    QCOMPARE(map.widget.location(), text);
}

void TestMapLocationWidget::unresolvableHostShowsNoInternetPage()
{
    // The tile host ends in .invalid, so it cannot resolve.
    loadGerman();
    mServices->useSettings(QStringLiteral("http://tiles.mirrowscape-test.invalid/{type}/{z}/{x}/{y}.png"),
                           mServices->server.url(QStringLiteral("/geo")), 3);
    ShownMap map;
    QElapsedTimer clock;
    clock.start();
    map.widget.initialize();
    // initialize() must come back within 3.5 s rather than wait on the failing lookup.
    QVERIFY(clock.elapsed() < 3500);
    QTRY_VERIFY_WITH_TIMEOUT(frameOf(&map.widget)->toPlainText().contains(QStringLiteral("Bitte verbinde dich")), 5000);
    QCOMPARE(frameOf(&map.widget)->toPlainText().trimmed(),
             QStringLiteral("Bitte verbinde dich mit dem Internet, um den Ort deiner Story zu sehen."));
    QCoreApplication::processEvents();
    QCOMPARE(map.initialized.count(), 0);
    // The queued page text waits for a map.
    QVERIFY(!map.log.queue->isReady());
    // The German page-text script stays queued because no map ever becomes ready.
    QCOMPARE(map.log.queue->pending().size(), 1);
    QVERIFY(map.log.queue->pending().first().contains(QStringLiteral("Problem beim Laden der Karte.")));
}

// With German loaded, the first tile request asks for hybrid tiles with hl=de, and the page's UI
// string is translated.
void TestMapLocationWidget::goodLookUpCountsAsOnlineWithTranslation()
{
    loadGerman();
    ShownMap map;
    QVERIFY(map.widget.isConnectedToInternet());
    QVERIFY(map.initialize());
    QTRY_VERIFY_WITH_TIMEOUT(!mServices->requestsTo("/tiles/").isEmpty(), 5000);
    QVERIFY(mServices->requestsTo("/tiles/").first().query.endsWith("language=&hl=de"));
    QVERIFY(mServices->requestsTo("/tiles/").first().path.startsWith("/tiles/hybrid/"));
    QCOMPARE(js(&map.widget, "myUiStrings.PROBLEM_LOADING_MAP").toString(), QStringLiteral("Problem beim Laden der Karte."));
}

int main(int argc, char* argv[])
{
    // The application object is created before the tests so every test runs inside it.
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    TestMapLocationWidget tc;
    // Lets QFINDTESTDATA resolve paths relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_maplocationwidget.moc"
