// Shows a player-like page: a dark main area with the inset window snapped
// into its top right corner, holding the track map over the GPS graphs, with
// the application style sheet. Tiles come from a loopback server. With a file
// name it saves a picture of the page once the map has drawn, and quits; with
// a second argument "drop" it first drags the inset to the lower left.
#include <MapTestSupport.h>

#include "../gpsview/GpsViewFixtures.h"
#include <GpsGraphModule.h>
#include <MapGPSWidget.h>
#include <MapLocationWidget.h>
#include <MoviePlayerView.h>
#include <PlayerFloatingWidget.h>
#include <PlayerFloatingWindow.h>
#include <VApplication.h>
#include <VDropZoneOverlay.h>
#include <VStringUtils.h>
#include <VUiUtils.h>

#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

int main(int argc, char* argv[])
{
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    MapTest::Services services;
    if (!services.ok())
        return 1;
    mwInitCoreResources();
    GpsGraphModule graphModule(nullptr, nullptr);
    application.setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":StyleSheets/stylesheet.qss"))
                              + graphModule.styleSheet());

    // A loop of fixes, one a second, whose positions follow their speeds, so
    // that the cleaning for the map keeps them all.
    VGpsTrack track;
    QVector<GpsViewFixtures::Fix> fixes;
    const int count = 180;
    for (int i = 0; i < count; ++i)
        fixes.append({double(i), 12.0 + 6.0 * qSin(i / 11.0), 120.0 + 40.0 * qCos(i / 23.0), 0.0, 1.0});
    GpsViewFixtures::fillTrack(track, fixes);
    double heading = 0.0, north = 0.0, east = 0.0, travelled = 0.0;
    for (int i = 0; i < count; ++i) {
        VGpsData& fix = track.dataList()[i];
        fix.setLatitude(47.6097 + north / 111000.0);
        fix.setLongitude(-122.3331 + east / 75000.0);
        fix.setDistanceTravelled(travelled);
        heading += 2.0 * M_PI / count;
        north += fix.speed() * qCos(heading);
        east += fix.speed() * qSin(heading);
        travelled += fix.speed();
    }

    QWidget page;
    page.setWindowTitle(QStringLiteral("Inset"));
    page.resize(1000, 640);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* area = new QLabel(QStringLiteral("movie"));
    area->setAlignment(Qt::AlignCenter);
    area->setStyleSheet(QStringLiteral("background: #303a48; color: #8090a0; font: 40px;"));
    layout->addWidget(area);

    auto* facade = new MoviePlayerView;
    auto* trackMap = new MapGPSWidget;
    auto* locationMap = new MapLocationWidget;
    auto* content = new PlayerFloatingWidget(nullptr, facade, trackMap, locationMap);
    auto* window = new PlayerFloatingWindow(&page);
    window->setObjectName(QStringLiteral("mPlayerFloatingWindow"));
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::black);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setMainWidget(content);
    QObject::connect(content, &PlayerFloatingWidget::signalContentsChanged, window,
                     &PlayerFloatingWindow::onContentsChanged);
    trackMap->setMode(MapGPSWidget::InsetMap);
    content->setCurrentWidget(PlayerFloatingWidget::WidgetTrackMap, true);
    content->setTrack(&track);
    window->setSwapButtonText(false);
    page.show();
    window->adjustSize();
    window->show();

    QImage none;
    VDropZoneOverlay overlay(area, window, none, none);
    overlay.updatePosition();
    overlay.show();
    overlay.moveSourceWidgetToCorner(VDropZoneOverlay::TopRight);
    QObject::connect(window, &VWidget::signalWidgetResized, [&] { overlay.updatePosition(); });
    QTimer::singleShot(1500, [&] {
        const float third = float(content->track().maxMediaTime() / 3);
        content->setMapMediaTime(third);
        content->setGraphMediaTime(third);
        trackMap->centerMapToCurrentMediaTime();
    });

    if (argc > 2 && QByteArray(argv[2]) == "drop") {
        QTimer::singleShot(2500, [&] {
            QWidget* grip = window->gripper();
            QPoint global = grip->mapToGlobal(QPoint(5, 5));
            auto send = [grip](QEvent::Type type, QPoint g, Qt::MouseButton b, Qt::MouseButtons bs) {
                QMouseEvent e(type, grip->mapFromGlobal(g), g, b, bs, Qt::NoModifier);
                QApplication::sendEvent(grip, &e);
            };
            send(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
            global += QPoint(-520, 200);
            send(QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
            send(QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
        });
    }
    if (argc > 1) {
        const QString file = QString::fromLocal8Bit(argv[1]);
        QTimer::singleShot(4500, [&page, file] {
            page.grab().save(file);
            QApplication::quit();
        });
    }
    return application.exec();
}
