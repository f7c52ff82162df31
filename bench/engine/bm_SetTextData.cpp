// A one-hour GPS track written through the engine's C interface, one
// QTP_SetTextData call a second of movie, then the movie closed: the time of
// the whole burst, the write included.
//   bm_engine_settextdata --engine=<libreelvane.so> --movie=<movie> [benchmark flags]
#include "reelvane.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace
{
// Both are set from --engine= and --movie= in main before any benchmark runs.
std::string gEngine;
std::string gMovie;

// Builds two NMEA sentences for the given second, with the time written as hhmmss. Second 3725
// gives h=1, m=2, s=5, so the time is "010205.00". The fractions become 4725 and 5725, so the
// position moves from sample to sample.
QByteArray nmeaText(int second)
{
    const int h = second / 3600, m = second / 60 % 60, s = second % 60;
    return QString("$GPRMC,%1%2%3.00,A,4717.%4,N,00833.%5,E,12.5,90.0,121226,,,A*00\r\n"
                   "$GPGGA,%1%2%3.00,4717.%4,N,00833.%5,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n")
        .arg(h, 2, 10, QChar('0'))
        .arg(m, 2, 10, QChar('0'))
        .arg(s, 2, 10, QChar('0'))
        .arg(1000 + second % 9000, 4, 10, QChar('0'))
        .arg(2000 + second % 7000, 4, 10, QChar('0'))
        .toLatin1();
}

void setTextData(benchmark::State& state)
{
    // The library is loaded inside each benchmark run, and the dlerror text becomes the reason for
    // the skip.
    void* engine = dlopen(gEngine.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!engine) {
        state.SkipWithError(dlerror());
        return;
    }
    // Each entry point is looked up by name and cast to the type its declaration in reelvane.h
    // gives.
    auto open = reinterpret_cast<decltype(&QTP_OpenMovieWithoutWindow)>(dlsym(engine, "QTP_OpenMovieWithoutWindow"));
    auto set = reinterpret_cast<decltype(&QTP_SetTextData)>(dlsym(engine, "QTP_SetTextData"));
    auto close = reinterpret_cast<decltype(&QTP_CloseMovie)>(dlsym(engine, "QTP_CloseMovie"));
    QTemporaryDir dir;
    if (!open || !set || !close || !dir.isValid()) {
        state.SkipWithError("engine or temporary folder missing");
        return;
    }
    const int samples = int(state.range(0));
    // The texts are built before the timed loop, so formatting them is not measured.
    std::vector<QByteArray> texts;
    for (int i = 0; i < samples; ++i)
        texts.push_back(nmeaText(i));
    int copy = 0;
    for (auto _ : state) {
        // Each iteration writes into a fresh copy of the movie, made with timing paused. The copy
        // keeps the extension of the movie file.
        state.PauseTiming();
        const QString path = dir.filePath(QString("movie-%1%2").arg(++copy).arg(gMovie.substr(gMovie.rfind('.')).c_str()));
        if (!QFile::copy(QString::fromStdString(gMovie), path)) {
            state.SkipWithError("cannot copy the movie");
            return;
        }
        state.ResumeTiming();
        // Opening the movie, every write and closing it are all timed, as the header describes.
        const int32_t movie = open(path.toUtf8().constData(), 0);
        for (int i = 0; i < samples; ++i) {
            VMovieTextData request;
            // Zeroing the request clears every field that is not set below.
            std::memset(&request, 0, sizeof request);
            // The samples sit end to end: sample i starts at i*1000 and lasts 1000, so sample 5
            // covers 5000 to 6000.
            request.timeValue = intptr_t(i) * 1000;
            request.duration = 1000;
            request.length = texts[size_t(i)].size();
            // The struct takes a non-const pointer. The text stays alive in texts for the whole
            // call.
            request.data = const_cast<char*>(texts[size_t(i)].constData());
            if (set(movie, &request) != 0) {
                state.SkipWithError("QTP_SetTextData failed");
                break;
            }
        }
        close(movie);
        // The copy is removed outside the timing, so the folder does not grow from one iteration
        // to the next.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["samples"] = samples;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // rest keeps argv[0] and every argument other than the two flags, and only these are passed to
    // the benchmark library.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--engine=", 9) == 0)
            gEngine = argv[i] + 9;
        else if (std::strncmp(argv[i], "--movie=", 8) == 0)
            gMovie = argv[i] + 8;
        else
            rest.push_back(argv[i]);
    }
    // Arg(3600) is one sample for each second of an hour. UseRealTime reports wall-clock time
    // instead of this thread's CPU time.
    benchmark::RegisterBenchmark("SetTextData/one-hour-track", setTextData)
        ->Arg(3600)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Initialize needs a modifiable int pointer, so the count is copied into a local.
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
