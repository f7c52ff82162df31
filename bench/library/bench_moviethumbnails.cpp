// Background thumbnails: the metadata loader of the library lists makes the
// thumbnail of each movie of a library (read and decoded on its thread,
// taken and written on the GUI thread) while the GUI thread runs its event
// loop. Reports the total time and the GUI thread's longest stall (the
// largest lateness of a 5 ms timer), split into the GUI thread's time on a
// processor and its time waiting for one.
//
// The fixtures are copies (hard links where possible) of one 1080p movie
// made by the ffmpeg program, or of the movie MW_BENCH_THUMBNAIL_SOURCE
// names (a 4K one, say); MW_BENCH_THUMBNAIL_MOVIES sets their number
// (default 300).
//
// BM_WholeFrames takes MW_BENCH_WHOLE_FRAMES (default 12) frames of that
// movie at its own size through the engine, each with the movie opened and
// closed again, on the GUI thread: run it alone (--benchmark_filter) under
// /usr/bin/time -v for its page faults.

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <unistd.h>

#include <memory>
#include <vector>

#include "MovieInterface.h"
#include "VLoadObjectAssetsTask.h"
#include "VMovie.h"
#include "VObjectMetadata.h"

namespace
{
int movieCount()
{
    const int count = qEnvironmentVariableIntValue("MW_BENCH_THUMBNAIL_MOVIES");
    return count > 0 ? count : 300;
}

bool makeSourceMovie(const QString& path)
{
    const QString given = qEnvironmentVariable("MW_BENCH_THUMBNAIL_SOURCE");
    if (!given.isEmpty())
        return QFile::copy(given, path);
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30", "-frames:v", "300", "-c:v",
                  "libx264", "-preset", "ultrafast", "-g", "30", "-pix_fmt", "yuv420p", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

struct Library
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<VMovie>> movies;
};

// A library folder of movies without thumbnails, loaded on the GUI thread.
std::unique_ptr<Library> makeLibrary(const QString& source, int count)
{
    auto library = std::make_unique<Library>();
    for (int i = 0; i < count; ++i) {
        const QString path = library->dir.filePath(QStringLiteral("MOVI%1.mp4").arg(i, 4, 10, QLatin1Char('0')));
        if (::link(QFile::encodeName(source).constData(), QFile::encodeName(path).constData()) != 0
            && !QFile::copy(source, path))
            return nullptr;
        auto movie = std::make_unique<VMovie>();
        if (!movie->load(path))
            return nullptr;
        movie->instantiateMetadata(false);
        library->movies.push_back(std::move(movie));
    }
    return library;
}

// Runs the thread that start() makes for a fresh library while the GUI
// thread's event loop runs a 5 ms timer; records the timer's lateness. done()
// counts the movies done afterwards.
template <typename Start, typename Done>
void runInBackground(benchmark::State& state, Start start, Done done)
{
    QTemporaryDir fixtures;
    const QString source = fixtures.filePath(QStringLiteral("source.mp4"));
    if (!makeSourceMovie(source)) {
        state.SkipWithError("ffmpeg could not make the fixture");
        return;
    }
    const int count = movieCount();
    double longestStallMs = 0.0;
    // How the longest stall splits, as the kernel counts the GUI thread's
    // time: on a processor (our work) and runnable without one (the load).
    double longestStallCpuMs = 0.0;
    double longestStallWaitedMs = 0.0;
    QFile schedStat(QStringLiteral("/proc/thread-self/schedstat"));
    schedStat.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const auto threadTimesNs = [&schedStat](qint64* cpu, qint64* waited) {
        // "<on the processor> <waiting for one> <time slices>", in ns.
        schedStat.seek(0);
        const QList<QByteArray> fields = schedStat.readAll().simplified().split(' ');
        *cpu = fields.value(0).toLongLong();
        *waited = fields.value(1).toLongLong();
    };
    int lateTicks = 0;
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Library> library = makeLibrary(source, count);
        if (!library) {
            state.SkipWithError("could not build the library folder");
            return;
        }
        state.ResumeTiming();

        QThread* worker = start(library->movies);
        QEventLoop loop;
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        QElapsedTimer clock;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(5);
        clock.start();
        qint64 lastTick = 0;
        qint64 lastCpu = 0;
        qint64 lastWaited = 0;
        threadTimesNs(&lastCpu, &lastWaited);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            qint64 cpu = 0;
            qint64 waited = 0;
            threadTimesNs(&cpu, &waited);
            const double lateMs = (now - lastTick) / 1e6 - 5.0;
            if (lateMs > longestStallMs) {
                longestStallMs = lateMs;
                longestStallCpuMs = (cpu - lastCpu) / 1e6;
                longestStallWaitedMs = (waited - lastWaited) / 1e6;
            }
            if (lateMs > 20.0)
                ++lateTicks;
            lastTick = now;
            lastCpu = cpu;
            lastWaited = waited;
        });
        ticker.start();
        worker->start();
        loop.exec();
        ticker.stop();
        worker->wait();
        delete worker;
        made = done(library->movies);

        state.PauseTiming();
        library.reset();
        state.ResumeTiming();
    }
    state.counters["movies"] = count;
    state.counters["done"] = made;
    state.counters["gui_longest_stall_ms"] = longestStallMs;
    state.counters["gui_stalls_over_20ms"] = lateTicks;
    state.counters["stall_cpu_ms"] = longestStallCpuMs;
    state.counters["stall_waited_ms"] = longestStallWaitedMs;
}

// The thumbnails as the metadata loader makes them: the frame at half the
// length, taken through the movie engine and written as the library's JPEG.
typedef std::vector<std::unique_ptr<VMovie>> Movies;

void BM_BackgroundThumbnails(benchmark::State& state)
{
    runInBackground(
        state,
        [](const Movies& movies) -> QThread* {
            QList<VObject*> objects;
            for (const auto& movie : movies)
                objects << movie.get();
            return new VLoadObjectAssetsTask(nullptr, objects);
        },
        [](const Movies& movies) {
            int made = 0;
            for (const auto& movie : movies)
                made += movie->frame().isNull() ? 0 : 1;
            return made;
        });
}
BENCHMARK(BM_BackgroundThumbnails)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same load without the engine: a 1080p picture encoded as JPEG per
// movie. Shows how much of the stall the machine itself causes.
void BM_BackgroundBaseline(benchmark::State& state)
{
    auto made = std::make_shared<int>(0);
    runInBackground(
        state,
        [made](const Movies& movies) -> QThread* {
            *made = 0;
            const int count = int(movies.size());
            return QThread::create([made, count] {
                for (int i = 0; i < count; ++i) {
                    QImage picture(1920, 1080, QImage::Format_RGB32);
                    picture.fill(Qt::darkCyan);
                    QByteArray bytes;
                    QBuffer buffer(&bytes);
                    buffer.open(QIODevice::WriteOnly);
                    if (picture.save(&buffer, "JPG"))
                        ++*made;
                }
            });
        },
        [made](const Movies&) { return *made; });
}
BENCHMARK(BM_BackgroundBaseline)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Whole-size frames as the library takes a movie's stored picture.
void BM_WholeFrames(benchmark::State& state)
{
    QTemporaryDir fixtures;
    const QString source = fixtures.filePath(QStringLiteral("source.mp4"));
    if (!makeSourceMovie(source)) {
        state.SkipWithError("ffmpeg could not make the fixture");
        return;
    }
    const int asked = qEnvironmentVariableIntValue("MW_BENCH_WHOLE_FRAMES");
    const int count = asked > 0 ? asked : 12;
    int made = 0;
    for (auto _ : state) {
        made = 0;
        for (int i = 0; i < count; ++i) {
            QuickTime::MovieInterface movie;
            if (movie.openWindowLess(source, QSize(-1, -1), false)
                && !movie.frame(-1, QString(), QSize(0, 0)).isNull())
                ++made;
        }
    }
    state.counters["frames"] = made;
}
BENCHMARK(BM_WholeFrames)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!QuickTime::MovieInterface::initReelvane()) {
        fprintf(stderr, "The movie engine library was not found.\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
