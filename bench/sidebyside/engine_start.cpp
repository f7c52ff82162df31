// Linked into a driver built from the engine's sources (sbs_decode: the
// playback core with bench/engine/reelvane_playback.cpp), it starts the
// engine library named by SBS_ENGINE before main(), as the program starts
// its engine: what the engine sets then for the whole process, such as the C
// library's allocator, holds for the driver too. Without SBS_ENGINE it does
// nothing.

#include "reelvane.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
struct EngineStart
{
    EngineStart()
    {
        const char* path = std::getenv("SBS_ENGINE");
        if (!path)
            return;
        void* engine = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        auto start = engine ? reinterpret_cast<decltype(&QTP_InitializeMoviesAndReturnError)>(
                                  dlsym(engine, "QTP_InitializeMoviesAndReturnError"))
                            : nullptr;
        int32_t error = 0;
        if (!start || start(0, &error) != 0) {
            std::fprintf(stderr, "the engine %s did not start: %s\n", path, engine ? "no start" : dlerror());
            std::exit(1);
        }
    }
} engineStart;
} // namespace
