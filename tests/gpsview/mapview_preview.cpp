// Shows the track, location and places maps side by side, with tiles and the
// geocoder on a loopback server, for a look under xvfb-run. With a file name
// it saves a picture of the window once the maps have drawn, and quits.
#include "GpsViewFixtures.h"
#include <MapTestSupport.h>

#include <MapGPSWidget.h>
#include <MapLocationWidget.h>
#include <MapPlacesWidget.h>
#include <VApplication.h>
#include <VMovie.h>
#include <VMovieList.h>

#include <QHBoxLayout>
#include <QTimer>
#include <QtMath>

// Needs the loopback services to be up before anything is built, and quits with 1 when they are
// not.
int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    MapTest::Services services;
    if (!services.ok())
        return 1;

    // A loop of fixes around Seattle, one a second.
    VGpsTrack track;
    QVector<GpsViewFixtures::Fix> fixes;
    // One hundred and twenty fixes a second apart, all with the same speed, altitude and dilution
    // and no distance; fillTrack keeps them as given, so only the positions set below differ.
    for (int i = 0; i < 120; ++i)
        fixes.append({double(i), 100.0, 50.0, 0.0, 1.0});
    GpsViewFixtures::fillTrack(track, fixes);
    for (int i = 0; i < track.dataList().size(); ++i) {
        // The angle makes one full turn over the 120 fixes. At i = 30, a is π/2, so the latitude
        // is 47.6197 and the longitude -122.3331 + 0 + 0.0015; the small drift per fix keeps the
        // end of the loop from meeting its start.
        const double a = i * 2.0 * M_PI / 120.0;
        track.dataList()[i].setLatitude(47.6097 + 0.01 * qSin(a));
        track.dataList()[i].setLongitude(-122.3331 + 0.015 * qCos(a) + 0.00005 * i);
    }

    QTemporaryDir dir;
    VMovieList movies;
    // Latitude and longitude for each of the four movies, in that order.
    const double places[][2] = {{47.61, -122.33}, {45.52, -122.68}, {37.77, -122.42}, {49.28, -123.12}};
    for (int i = 0; i < 4; ++i) {
        auto* movie = new VMovie;
        movie->setUid(QStringLiteral("uid-%1").arg(i));
        // The movie files lie in the temporary folder, which the places map can name.
        movie->setPath(dir.filePath(QStringLiteral("Trip %1.mp4").arg(i)), false);
        movie->setName(QStringLiteral("Trip %1").arg(i));
        movie->setLatitude(places[i][0]);
        movie->setLongitude(places[i][1]);
        movies.append(movie, false);
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("Maps"));
    auto* layout = new QHBoxLayout(&window);
    auto* trackMap = new MapGPSWidget;
    auto* locationMap = new MapLocationWidget;
    // The places map draws one marker per movie in the list.
    auto* placesMap = new MapPlacesWidget(nullptr, &movies);
    layout->addWidget(trackMap);
    layout->addWidget(locationMap);
    layout->addWidget(placesMap);
    window.resize(1500, 500);
    window.show();

    // The track map shows the whole track, with the current point at the fix 40 seconds in.
    trackMap->setMode(MapGPSWidget::FullMap);
    trackMap->setTrack(&track);
    trackMap->setMediaTime(40.0f);
    // Connected before initialize() so that the signal cannot come before the location is set.
    QObject::connect(locationMap, &MapLocationWidget::initialized, [&] {
        locationMap->setLocation(QStringLiteral("Seattle"));
    });
    locationMap->initialize();
    // After 2.5 seconds, when the maps have had time to load, the track map is centred on the
    // current point and the first place marker is clicked, which the 4-second picture then shows.
    QTimer::singleShot(2500, [&] {
        trackMap->centerMapToCurrentMediaTime();
        placesMap->addJsRequest(QStringLiteral("markers[0].fire('click')"));
    });
    if (argc > 1) {
        const QString file = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(4000, [&window, file, trackMap, locationMap] {
            // With MW_PREVIEW_DEBUG set, prints the maps' JavaScript state and the scripts still
            // queued, to tell a map that has not drawn from one that drew wrongly.
            if (qEnvironmentVariableIsSet("MW_PREVIEW_DEBUG")) {
                qInfo() << MapTest::js(trackMap, "mapMode + ' ' + trackLines.length + ' ' + ownControls.length + ' ' + map.getCenter()");
                qInfo() << MapTest::js(locationMap, "String(movieMarker) + ' ' + map.getCenter() + ' ' + rememberedLocation") << locationMap->findChild<VScriptQueue*>()->pending() << locationMap->location();
                qInfo() << trackMap->findChild<VScriptQueue*>()->pending();
            }
            window.grab().save(file);
            QCoreApplication::quit();
        });
    }
    return application.exec();
}
