// sidebyside_decode <engine library> <movie>
// How fast the engine's playback core decodes a movie, in a process whose
// engine was started as the program starts it: the engine library is loaded
// and started first (what it sets for the whole process, such as the C
// library's allocator, holds here too), then the playback core, built into
// this program from the same tree's sources, decodes every picture and
// converts it to RGB at the movie's size as fast as it goes, without the
// clock. Prints one line: "decode_ms=... pictures=... hwm_kb=...".

#include "PlaybackCore.h"
#include "reelvane.h"

#include "../support/ProcessStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <thread>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <engine library> <movie>\n", argv[0]);
        return 2;
    }
    void* engine = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    auto start = engine ? reinterpret_cast<decltype(&QTP_InitializeMoviesAndReturnError)>(
                              dlsym(engine, "QTP_InitializeMoviesAndReturnError"))
                        : nullptr;
    int32_t error = 0;
    if (!start || start(0, &error) != 0) {
        std::fprintf(stderr, "the engine %s did not start: %s\n", argv[1], engine ? "no start" : dlerror());
        return 1;
    }

    reelvane::PlaybackCore::Options options;
    options.withAudio = false;
    reelvane::PlaybackCore core(options);
    if (!core.open(argv[2]))
        return 1;
    QElapsedTimer watch;
    watch.start();
    core.setFreeRun(true);
    core.play();
    while (!core.atEnd())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::printf("decode_ms=%lld pictures=%lld hwm_kb=%lld\n", static_cast<long long>(watch.elapsed()),
                static_cast<long long>(core.stats().framesShown), BenchSupport::statusKb("VmHWM:"));
    return 0;
}
