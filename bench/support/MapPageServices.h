#pragma once

#include <MwTestServer.h>
#include <VAppSettings.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

// What the map pages of a benchmark load from: a loopback server answering
// every tile and geocoder request with an empty image, and application
// settings that point the pages at it.
struct MapPageServices
{
    MapPageServices()
    {
        server.start(3600000);
        server.setDefaultRoute(MwTest::HttpRoute::text(200, QByteArray(), "image/png"));
        QSettings settings(dir.filePath(QStringLiteral("travlenSettings.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("MapTileUrl"), server.url(QStringLiteral("/tiles/{type}/{z}/{x}/{y}.png")));
        settings.setValue(QStringLiteral("MapGeocoderUrl"), server.url(QStringLiteral("/geo")));
        settings.sync();
        VAppSettings::initApplicationSettings(QString(), settings.fileName(), nullptr);
    }
    QTemporaryDir dir;
    MwTest::TestServer server;
};

// The program's one set of services, made on first use and kept to the end.
inline MapPageServices& services()
{
    static MapPageServices* s = new MapPageServices;
    return *s;
}

// Runs the event loop until done() holds or the time is up; whether it holds.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
