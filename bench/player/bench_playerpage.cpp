// The player page with long GPS tracks. Goals: opening a 1080p movie with a
// 36,000-fix track, from openMovie() to the start of playback (the program's
// "OpenMovie" timing), under 300 ms after the page's 250 ms delay; one
// position spread during playback (transport bar, map script, graphs, with
// the paints it causes) with a 108,000-fix track under 5 ms of GUI-thread
// time, without growth of memory or of the map's script queue over 6,000
// ticks (ten minutes of playback at one tick every 100 ms).
// The movies are made with the ffmpeg program; tiles come from a loopback
// server. Run with QT_QPA_PLATFORM=offscreen and REELVANE_PATH set:
//   REELVANE_PATH=build/lib/libreelvane.so QT_QPA_PLATFORM=offscreen build/bench/bench_playerpage
#include "../support/MapPageServices.h"

#include <MapGPSWidget.h>
#include <MoviePlayerView.h>
#include <Player.h>
#include <PlayerView.h>
#include <ScrubberWidget.h>
#include <VAppSettings.h>
#include <VGpsTrack.h>
#include <VMovie.h>
#include <VScriptQueue.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtMath>
#include <benchmark/benchmark.h>

#include <functional>

namespace
{
// A still movie of the size and length, made once by the ffmpeg program.
QString stillMovie(const QString& name, const QString& size, int seconds)
{
    const QString path = services().dir.filePath(name);
    if (QFile::exists(path))
        return path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"),
                  QStringLiteral("testsrc=size=%1:rate=1").arg(size), QStringLiteral("-t"), QString::number(seconds),
                  QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                  QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitCode() != 0)
        return QString();
    return path;
}

// Ten fixes a second along a slow spiral, every one valid for the map.
void fillTrack(VGpsTrack& track, int fixes)
{
    track.clear();
    VGpsDataList& list = track.dataList();
    for (int i = 0; i < fixes; ++i) {
        VGpsData fix;
        VMediaTime time(0, 0, 1000);
        time.setTimeInMilliSeconds(qint64(i) * 100);
        fix.setMediaTime(time);
        fix.setDateTime(QDateTime(QDate(2012, 6, 1), QTime(10, 0), Qt::UTC).addMSecs(qint64(i) * 100));
        const double a = i * 0.001;
        fix.setLatitude(47.6 + 0.0001 * i * 0.01 * qSin(a));
        fix.setLongitude(-122.3 + 0.0001 * i * 0.01 * qCos(a));
        fix.setSpeed(20.0);
        fix.setAltitude(300.0 + 20.0 * qSin(a));
        fix.setStatusValid(true);
        list.append(fix);
    }
    track.setValidDataCounts();
}

// A library movie over the file with a track of that many fixes.
VMovie* trackedMovie(const QString& path, int fixes)
{
    auto* movie = new VMovie;
    if (!movie->load(path))
        return nullptr;
    fillTrack(*movie->gpsTrack(true), fixes);
    return movie;
}

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

struct ShownView
{
    ShownView()
    {
        view.resize(1280, 800);
        view.show();
        VScriptQueue* queue = view.player()->trackMap()->findChild<VScriptQueue*>();
        waitFor([&] { return queue && queue->isReady(); }, 30000);
    }
    PlayerView view;
};

// From openMovie() to playback: the movie opens in the engine, its track
// reaches the inset, the map and the graphs, and playback starts.
void BM_OpenMovie(benchmark::State& state)
{
    services();
    const QString path = stillMovie(QStringLiteral("hd.mp4"), QStringLiteral("1920x1080"), 3600);
    VMovie* movie = path.isEmpty() ? nullptr : trackedMovie(path, 36000);
    if (!movie) {
        state.SkipWithError("no fixture movie");
        return;
    }
    ShownView shown;
    Player* page = shown.view.player();
    for (auto _ : state) {
        state.PauseTiming();
        page->closeMovie();
        shown.view.setMovieFile(movie);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QMetaObject::invokeMethod(page, "openMovie");
        if (!page->isPlaying())
            state.SkipWithError("not playing");
        state.PauseTiming();
        // The map script and the first paints the opening left queued.
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["fixes"] = 36000;
}
BENCHMARK(BM_OpenMovie)->Unit(benchmark::kMillisecond)->Iterations(5);

// One 100 ms report of the playing position spread to the transport bar, the
// map script and the graphs, with the events it causes (the paints, the
// script call).
void BM_PositionSpreadPerTick(benchmark::State& state)
{
    services();
    const QString path = stillMovie(QStringLiteral("long.mp4"), QStringLiteral("320x240"), 10800);
    VMovie* movie = path.isEmpty() ? nullptr : trackedMovie(path, 108000);
    if (!movie) {
        state.SkipWithError("no fixture movie");
        return;
    }
    ShownView shown;
    Player* page = shown.view.player();
    shown.view.setMovieFile(movie);
    QMetaObject::invokeMethod(page, "openMovie");
    page->pauseMovie();
    VScriptQueue* queue = page->trackMap()->findChild<VScriptQueue*>();
    waitFor([&] { return queue->pending().isEmpty(); }, 30000);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    const long before = residentKiB();
    float seconds = 1.0f;
    int ticks = 0;
    for (auto _ : state) {
        QMetaObject::invokeMethod(page, "handleMovieTimeChanged", Q_ARG(float, seconds));
        QCoreApplication::processEvents();
        seconds += 0.1f;
        if (seconds > 10700.0f)
            seconds = 1.0f;
        ++ticks;
    }
    state.counters["rss_growth_KiB"] = double(residentKiB() - before);
    state.counters["script_queue"] = double(queue->pending().size());
    state.counters["ticks"] = ticks;
}
BENCHMARK(BM_PositionSpreadPerTick)->Unit(benchmark::kMillisecond)->Iterations(6000);
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Travlen"));
    QCoreApplication::setApplicationName(QStringLiteral("Mirrowscape bench"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
