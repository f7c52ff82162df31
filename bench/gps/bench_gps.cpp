#include "GpsBenchData.h"

#include <QsLog.h>

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace
{
void quietLog()
{
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::ErrorLevel);
}

// Playback: ten queries a second of movie time, forward, over a track of
// 108,000 fixes (10 fixes a second). One iteration is one query.
void BM_LookupDuringPlayback(benchmark::State& state)
{
    quietLog();
    VGpsTrack track;
    fillBenchTrack(track, int(state.range(0)));
    const double end = track.maxMediaTime();
    double position = 0;
    for (auto _ : state) {
        VGpsData fix = track.dataPointByMediaTime(position);
        benchmark::DoNotOptimize(fix);
        position += 0.1;
        if (position > end)
            position = 0;
    }
}
BENCHMARK(BM_LookupDuringPlayback)->Arg(108000);

// The same look-up with a jump to a random place every time (scrubbing).
void BM_LookupRandomJumps(benchmark::State& state)
{
    quietLog();
    VGpsTrack track;
    fillBenchTrack(track, int(state.range(0)));
    const double end = track.maxMediaTime();
    quint32 seed = 12345;
    for (auto _ : state) {
        seed = seed * 1103515245u + 12345u;
        VGpsData fix = track.dataPointByMediaTime(end * double(seed % 100000) / 100000.0);
        benchmark::DoNotOptimize(fix);
    }
}
BENCHMARK(BM_LookupRandomJumps)->Arg(108000);

// Assigning a track (the copy that the player, the movie record and the
// metadata item keep), with the recount of usable fixes that goes with it.
// "heap_bytes" is the heap in use after the copy was made and then changed,
// so that it holds its own list.
void BM_AssignTrack(benchmark::State& state)
{
    quietLog();
    VGpsTrack source;
    fillBenchTrack(source, int(state.range(0)));
    double heapBytes = 0;
    for (auto _ : state) {
        VGpsTrack copy;
        copy = source;
        benchmark::DoNotOptimize(copy.count());
        state.PauseTiming();
        const size_t before = mallinfo2().uordblks;
        copy.dataList()[0].setSpeed(1); // the copy now owns its fixes
        heapBytes = double(mallinfo2().uordblks - before);
        state.ResumeTiming();
    }
    state.counters["heap_bytes"] = heapBytes;
    state.counters["bytes_per_fix"] = heapBytes / double(state.range(0));
}
BENCHMARK(BM_AssignTrack)->Arg(36000)->Unit(benchmark::kMicrosecond);
// Writing a 36,000-fix track (an hour at 10 Hz) in each format, into a
// private temporary folder. Argument: index into kFormats.
const char* const kFormats[] = {"nmea", "nmea-raw", "gpx", "csv", "txt", "debug-report"};

void BM_SaveTrack(benchmark::State& state)
{
    quietLog();
    VGpsTrack track;
    fillBenchTrack(track, 36000);
    const QString format = QString::fromLatin1(kFormats[state.range(0)]);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("track.out"));
    state.SetLabel(kFormats[state.range(0)]);
    for (auto _ : state) {
        const bool ok = format == QLatin1String("debug-report")
            ? track.saveDebugReport(path, QStringLiteral("bench"))
            : track.save(path, QStringLiteral("bench"), format, true, false, true, 1.0, false, true, true, true,
                         true, QStringLiteral("png"));
        if (!ok)
            state.SkipWithError("write failed");
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}
BENCHMARK(BM_SaveTrack)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

// A "kB" line of /proc/self/status in bytes.
double statusBytes(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() * 1024.0;
    }
    return 0;
}

// Fitting an odd track to an hour's movie (the GPS editor's Save, a movie
// adopting a track): a minute of fixes one a second whose last two lie 1 ms
// apart, padded to 3,600,000 ms. "fixes" is the fitted track's length,
// "heap_bytes" the heap it holds, "peak_rss_growth_bytes" how far the
// process's peak resident size grew over all iterations.
void BM_FitOddTailToAnHour(benchmark::State& state)
{
    quietLog();
    const QDateTime noon(QDate(2024, 5, 17), QTime(12, 0, 0), Qt::UTC);
    VGpsTrack source;
    for (int i = 0; i <= 60; ++i) {
        VGpsData fix;
        fix.setDateTime(noon.addMSecs(i < 60 ? i * 1000 : 59 * 1000 + 1));
        fix.setLatitude(47.0 + i * 1e-4);
        fix.setLongitude(8.0);
        fix.setStatusValid(true);
        fix.setSpeed(10);
        source.append(fix);
    }
    // Resets the peak resident size to the present one.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    clearRefs.close();
    const double residentBefore = statusBytes("VmRSS:");
    double fixes = 0;
    double heapBytes = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        VGpsTrack track;
        track = source;
        if (!track.fitToMovie(3600000, 0))
            state.SkipWithError("fitting refused");
        benchmark::DoNotOptimize(track.count());
        fixes = track.count();
        heapBytes = double(mallinfo2().uordblks - before);
    }
    state.counters["fixes"] = fixes;
    state.counters["heap_bytes"] = heapBytes;
    state.counters["peak_rss_growth_bytes"] = statusBytes("VmHWM:") - residentBefore;
}
BENCHMARK(BM_FitOddTailToAnHour)->Unit(benchmark::kMillisecond);

// The inset pictures: one SVG and one PNG per fix, per picture.
void BM_SaveInsetPictures(benchmark::State& state)
{
    quietLog();
    VGpsTrack track;
    fillBenchTrack(track, 50);
    QTemporaryDir dir;
    for (auto _ : state) {
        track.save(dir.filePath(QStringLiteral("insets")), QStringLiteral("bench"), QStringLiteral("svg"), true,
                   false, true, 1.0, false, true, true, true, true, QStringLiteral("png"));
    }
    state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_SaveInsetPictures)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication::setAttribute(Qt::AA_Use96Dpi);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
