// reelvane_playback <mode> <movie> [arguments]
// Measures the engine's playback core (built into this program from the
// engine's sources) on one movie:
//   decode <movie>                 every picture decoded and converted to RGB as fast
//                                  as it goes, without the clock: wall seconds, pictures
//   seek <movie> <count> <seed>    paused frame-accurate seeks to random pictures, each
//                                  timed until its picture is on show: median and worst ms;
//                                  the targets go to stdout as "target <seconds>" lines
//   realtime <movie> <rate> <secs> playing for <secs> at <rate>: pictures shown and
//                                  dropped, the worst distance of the reported
//                                  position from clock x rate, and sound against picture
//   sync <movie> <secs>            playing for <secs>: the worst distance between the
//                                  media time of the sound heard and that of the picture
//                                  put on show, at each picture's presentation

#include "PlaybackCore.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

using reelvane::PlaybackCore;

namespace
{
void pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

int decode(const char* movie)
{
    PlaybackCore::Options options;
    options.withAudio = false;
    PlaybackCore core(options);
    if (!core.open(movie))
        return 1;
    QElapsedTimer watch;
    watch.start();
    core.setFreeRun(true);
    core.play();
    while (!core.atEnd())
        pause(2);
    std::printf("decode: %.3f s, %lld pictures\n", watch.elapsed() / 1000.0,
                static_cast<long long>(core.stats().framesShown));
    return 0;
}

int seek(const char* movie, int count, unsigned seed)
{
    PlaybackCore::Options options;
    options.withAudio = false;
    PlaybackCore core(options);
    if (!core.open(movie))
        return 1;
    const double length = core.duration();
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> anywhere(0.0, std::max(0.0, length - 0.1));
    std::vector<double> times;
    // The first picture first.
    while (core.shownSerial() == 0)
        pause(1);
    for (int i = 0; i < count; ++i) {
        const double target = std::floor(anywhere(random) * 30.0) / 30.0 + 0.001;
        const int64_t before = core.shownSerial();
        QElapsedTimer watch;
        watch.start();
        core.seek(target);
        while (core.shownSerial() == before)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        times.push_back(watch.nsecsElapsed() / 1e6);
        double shown = 0.0;
        core.currentImage(&shown);
        if (shown > target + 1e-6 || target - shown > 0.05)
            std::fprintf(stderr, "seek to %.3f showed %.3f\n", target, shown);
        std::printf("target %.3f\n", target);
    }
    std::printf("seek: %d seeks, median %.1f ms, worst %.1f ms, total %.1f ms\n", count, median(times),
                *std::max_element(times.begin(), times.end()), std::accumulate(times.begin(), times.end(), 0.0));
    return 0;
}

// Sound and picture at each picture's presentation: the media times of the
// sound heard and of the picture put on show.
void printSync(const char* mode, const PlaybackCore& core)
{
    const std::vector<PlaybackCore::Presented> log = core.presentationLog();
    double worst = 0.0;
    double worstAt = 0.0;
    std::vector<double> gaps;
    int beyond = 0;
    const bool dump = std::getenv("REELVANE_PLAYBACK_DUMP") != nullptr;
    for (const PlaybackCore::Presented& p : log) {
        if (dump)
            std::printf("  %.4f picture %.4f sound %.4f clock %.4f look %.1f ms skipped %d late %.1f ms\n", p.wall,
                        p.media, p.audioHeard, p.clock, p.passGap * 1000.0, p.skipped, p.arrivedLate * 1000.0);
        if (p.audioHeard < 0.0)
            continue;
        gaps.push_back(std::fabs(p.audioHeard - p.media));
        if (gaps.back() > 0.040)
            ++beyond;
        if (gaps.back() > worst) {
            worst = gaps.back();
            worstAt = p.media;
        }
    }
    std::printf("%s: %d pictures with sound, median %.1f ms, worst %.1f ms apart (at %.2f s), %d beyond 40 ms, "
                "sound %s\n",
                mode, int(gaps.size()), median(gaps) * 1000.0, worst * 1000.0, worstAt, beyond,
                core.audioIsNullSink() ? "null sink" : "device");
}

int realtime(const char* movie, double rate, double seconds)
{
    PlaybackCore core(PlaybackCore::Options{});
    if (!core.open(movie) || !core.setRate(rate))
        return 1;
    while (core.shownSerial() == 0)
        pause(1);
    core.setKeepPresentationLog(true);
    core.play();
    // The clock starts with the first sound the device plays.
    const double start = core.position();
    while (core.position() == start)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    QElapsedTimer watch;
    watch.start();
    const double from = core.position();
    double worst = 0.0;
    while (watch.elapsed() < seconds * 1000.0 && core.isPlaying()) {
        pause(10);
        const double expected = from + watch.nsecsElapsed() / 1e9 * rate;
        worst = std::max(worst, std::fabs(core.position() - expected));
    }
    const double played = core.position() - from;
    const PlaybackCore::Stats stats = core.stats();
    // The pictures the time played holds, at the movie's picture period
    // (the most common distance between two pictures shown one after the
    // other).
    std::vector<double> periods;
    const std::vector<PlaybackCore::Presented> log = core.presentationLog();
    for (size_t i = 1; i < log.size(); ++i) {
        if (log[i].skipped == 0 && log[i].media > log[i - 1].media)
            periods.push_back(log[i].media - log[i - 1].media);
    }
    const double period = median(periods);
    const double share = period > 0.0 && played > 0.0 ? 100.0 * double(log.size()) * period / played : 0.0;
    std::printf("realtime: rate %.2f, %.1f s, %lld pictures shown (%.1f %% of the movie time played), %lld dropped, "
                "worst position error %.1f ms, sound %s\n",
                rate, watch.elapsed() / 1000.0, static_cast<long long>(stats.framesShown), share,
                static_cast<long long>(stats.framesDropped), worst * 1000.0,
                core.audioIsNullSink() ? "null sink" : "device");
    printSync("realtime sync", core);
    return 0;
}

int sync(const char* movie, double seconds)
{
    PlaybackCore core(PlaybackCore::Options{});
    if (!core.open(movie))
        return 1;
    while (core.shownSerial() == 0)
        pause(1);
    core.setKeepPresentationLog(true);
    core.play();
    QElapsedTimer watch;
    watch.start();
    while (watch.elapsed() < seconds * 1000.0 && core.isPlaying())
        pause(20);
    printSync("sync", core);
    const PlaybackCore::Stats stats = core.stats();
    std::printf("sync: %lld pictures shown, %lld dropped\n", static_cast<long long>(stats.framesShown),
                static_cast<long long>(stats.framesDropped));
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s decode|seek|realtime|sync <movie> [arguments]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "decode")
        return decode(argv[2]);
    if (mode == "seek" && argc == 5)
        return seek(argv[2], std::atoi(argv[3]), unsigned(std::atoi(argv[4])));
    if (mode == "realtime" && argc == 5)
        return realtime(argv[2], std::atof(argv[3]), std::atof(argv[4]));
    if (mode == "sync" && argc == 4)
        return sync(argv[2], std::atof(argv[3]));
    std::fprintf(stderr, "bad arguments\n");
    return 2;
}
