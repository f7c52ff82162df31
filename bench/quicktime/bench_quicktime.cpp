// bench_quicktime: the windowless movie interface on a 640x360, 10 s movie
// made by ffmpeg at start. Runs from <build>/bench and binds the engine of
// the build tree as the program does.

#include <MovieInterface.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{
QString gMovie;
QString gFolder;

bool makeMovie(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
                 {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i", "testsrc2=s=640x360:r=25:d=10", "-c:v",
                  "libx264", "-preset", "ultrafast", "-g", "50", "-pix_fmt", "yuv420p", path});
    if (!ffmpeg.waitForFinished(60000)) {
        ffmpeg.kill();
        ffmpeg.waitForFinished(5000);
        return false;
    }
    return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

void BM_OpenWindowLess(benchmark::State& state)
{
    for (auto _ : state) {
        QuickTime::MovieInterface movie;
        movie.openWindowLess(gMovie, QSize(320, 240), false);
        benchmark::DoNotOptimize(movie.length());
    }
}
BENCHMARK(BM_OpenWindowLess)->Unit(benchmark::kMillisecond);

// The frame at half the length, made in memory.
void BM_FrameInMemory(benchmark::State& state)
{
    QuickTime::MovieInterface movie;
    movie.openWindowLess(gMovie, QSize(), false);
    for (auto _ : state) {
        const QImage frame = movie.frame(-1, QString(), QSize(0, 0));
        if (frame.isNull())
            state.SkipWithError("no frame");
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FrameInMemory)->Unit(benchmark::kMillisecond);

// The same frame written to a PNG file and read back from it.
void BM_FrameThroughPngFile(benchmark::State& state)
{
    QuickTime::MovieInterface movie;
    movie.openWindowLess(gMovie, QSize(), false);
    const QString path = gFolder + QStringLiteral("/frame.png");
    for (auto _ : state) {
        const QImage frame = movie.frame(-1, path, QSize(0, 0));
        if (frame.isNull())
            state.SkipWithError("no frame");
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_FrameThroughPngFile)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    gFolder = folder.path();
    gMovie = folder.filePath(QStringLiteral("bench.mp4"));
    if (!folder.isValid() || !makeMovie(gMovie)) {
        std::fprintf(stderr, "cannot make the movie with ffmpeg\n");
        return 1;
    }
    if (!QuickTime::MovieInterface::initReelvane()) {
        std::fprintf(stderr, "no engine library beside the build tree\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
