// The map pages with large inputs. Goals: MapGPSWidget::setTrack of a
// 36,000-fix track (the script built and run in the page) under 500 ms, one
// setMediaTime during playback under 2 ms; MapPlacesWidget with 5,000 movies:
// one redraw under 300 ms, and all redraws caused by loading that library
// under 2 s in total. Tiles come from a loopback server.
// Run with QT_QPA_PLATFORM=offscreen.
#include "../support/MapPageServices.h"

#include <MapGPSWidget.h>
#include <MapPlacesWidget.h>
#include <MapWindowModule.h>
#include <VAppSettings.h>
#include <VGpsTrack.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VScriptQueue.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebFrame>
#include <QWebView>
#include <QtMath>
#include <benchmark/benchmark.h>

namespace
{
constexpr int kFixes = 36000;
constexpr int kMovies = 5000;

// Ten fixes a second along a slow spiral, every one valid for the map.
const VGpsTrack& longTrack()
{
    static VGpsTrack* track = [] {
        auto* t = new VGpsTrack;
        VGpsDataList& list = t->dataList();
        for (int i = 0; i < kFixes; ++i) {
            VGpsData fix;
            VMediaTime time(0, 0, 1000);
            time.setTimeInMilliSeconds(qint64(i) * 100);
            fix.setMediaTime(time);
            const double a = i * 0.001;
            fix.setLatitude(47.6 + 0.0001 * i * 0.01 * qSin(a));
            fix.setLongitude(-122.3 + 0.0001 * i * 0.01 * qCos(a));
            fix.setSpeed(20.0);
            fix.setStatusValid(true);
            list.append(fix);
        }
        return t;
    }();
    return *track;
}

MapGPSWidget* readyTrackMap()
{
    static MapGPSWidget* map = [] {
        services();
        auto* m = new MapGPSWidget;
        m->resize(600, 400);
        m->show();
        m->setMode(MapGPSWidget::FullMap);
        auto* queue = m->findChild<VScriptQueue*>();
        waitFor([&] { return queue->isReady(); }, 20000);
        return m;
    }();
    return map;
}

void BM_TrackMapSetTrack(benchmark::State& state)
{
    MapGPSWidget* map = readyTrackMap();
    const VGpsTrack& track = longTrack();
    for (auto _ : state) {
        map->setTrack(&track);
        state.PauseTiming();
        map->clearTrack();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrackMapSetTrack)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TrackMapSetMediaTime(benchmark::State& state)
{
    MapGPSWidget* map = readyTrackMap();
    map->setTrack(&longTrack());
    float seconds = 0.0f;
    for (auto _ : state) {
        map->setMediaTime(seconds);
        seconds += 0.1f;
        if (seconds > kFixes / 10.0f)
            seconds = 0.0f;
    }
}
BENCHMARK(BM_TrackMapSetMediaTime)->Unit(benchmark::kMicrosecond);

struct PlacesLibrary
{
    PlacesLibrary()
    {
        for (int i = 0; i < kMovies; ++i) {
            auto* movie = new VMovie;
            movie->setUid(QStringLiteral("uid-%1").arg(i));
            movie->setPath(dir.filePath(QStringLiteral("Movie %1.mp4").arg(i)), false);
            movie->setMetadataDir(dir.path());
            movie->setName(QStringLiteral("Movie %1").arg(i));
            movie->setLatitude(20.0 + (i % 100) * 0.4);
            movie->setLongitude(-120.0 + (i / 100) * 0.5);
            movies.append(movie, false);
        }
    }
    QTemporaryDir dir;
    VMovieList movies;
};

int markerCount(QWebView* view)
{
    return view->page()->mainFrame()->evaluateJavaScript(QStringLiteral("typeof markers === 'undefined' ? -1 : markers.length")).toInt();
}

// Opening the library: from the widget's construction to all markers drawn.
void BM_PlacesMapOpenLibrary(benchmark::State& state)
{
    services();
    for (auto _ : state) {
        state.PauseTiming();
        auto* library = new PlacesLibrary;
        state.ResumeTiming();
        auto* map = new MapPlacesWidget(nullptr, &library->movies);
        map->resize(800, 600);
        map->show();
        if (!waitFor([&] { return markerCount(map) == kMovies; }, 60000))
            state.SkipWithError("markers not drawn");
        state.PauseTiming();
        delete map;
        delete library;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlacesMapOpenLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

// One redraw of all markers on a ready page.
void BM_PlacesMapRedraw(benchmark::State& state)
{
    services();
    PlacesLibrary library;
    MapPlacesWidget map(nullptr, &library.movies);
    map.resize(800, 600);
    map.show();
    waitFor([&] { return markerCount(&map) == kMovies; }, 60000);
    for (auto _ : state) {
        QMetaObject::invokeMethod(&map, "googleMapsLoaded");
    }
}
BENCHMARK(BM_PlacesMapRedraw)->Unit(benchmark::kMillisecond)->Iterations(5);

// One redraw in which every marker is new (all names changed since the last
// drawing), then the first paint of the view with them.
void BM_PlacesMapRedrawAllNew(benchmark::State& state)
{
    services();
    PlacesLibrary library;
    MapPlacesWidget map(nullptr, &library.movies);
    map.resize(800, 600);
    map.show();
    waitFor([&] { return markerCount(&map) == kMovies; }, 60000);
    int round = 0;
    QElapsedTimer clock;
    qint64 scriptNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < kMovies; ++i)
            qobject_cast<VMovie*>(library.movies.at(i))->setName(QStringLiteral("Movie %1 (%2)").arg(i).arg(round));
        QCoreApplication::processEvents();
        state.ResumeTiming();
        clock.start();
        QMetaObject::invokeMethod(&map, "googleMapsLoaded");
        scriptNs += clock.nsecsElapsed();
        map.repaint();
    }
    if (markerCount(&map) != kMovies)
        state.SkipWithError("markers not drawn");
    state.SetLabel(QStringLiteral("redraw without paint %1 ms").arg(scriptNs / 1e6 / round, 0, 'f', 1).toStdString());
}
BENCHMARK(BM_PlacesMapRedrawAllNew)->Unit(benchmark::kMillisecond)->Iterations(5);

// The cost of the script calls alone: 5,000 evaluations of a trivial call.
void BM_PlacesMapScriptCalls(benchmark::State& state)
{
    services();
    PlacesLibrary library;
    MapPlacesWidget map(nullptr, &library.movies);
    map.show();
    waitFor([&] { return markerCount(&map) == kMovies; }, 60000);
    for (auto _ : state) {
        for (int i = 0; i < kMovies; ++i)
            map.addJsRequest(QStringLiteral("default_position_lat(%1)").arg(i));
    }
}
BENCHMARK(BM_PlacesMapScriptCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

// Where a redraw's time goes inside the page (printed): removing the
// markers, adding them, showing them and fitting the map.
void BM_PlacesMapPageParts(benchmark::State& state)
{
    services();
    PlacesLibrary library;
    MapPlacesWidget map(nullptr, &library.movies);
    map.show();
    waitFor([&] { return markerCount(&map) == kMovies; }, 60000);
    QWebFrame* frame = map.page()->mainFrame();
    int round = 0;
    for (auto _ : state) {
        // A new title each round: every marker is new.
        const QString parts = frame->evaluateJavaScript(QStringLiteral(
            "(function () { var t0 = Date.now(); removeAllMovies(); var t1 = Date.now();"
            "for (var i = 0; i < 5000; ++i) addMovies('file:///x.jpg', 20 + (i % 100) * 0.4, -120 + (i / 100) * 0.5, '/m', 'M%1');"
            "var t2 = Date.now(); showMarkers(); var t3 = Date.now(); zoomAll(); var t4 = Date.now();"
            "return [t1 - t0, t2 - t1, t3 - t2, t4 - t3].join(' '); })()").arg(++round)).toString();
        state.SetLabel(parts.toStdString());
    }
}
BENCHMARK(BM_PlacesMapPageParts)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TRAVLEN"));
    QCoreApplication::setApplicationName(QStringLiteral("MirrowscapeBench"));
    mwInitMapWindowResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
