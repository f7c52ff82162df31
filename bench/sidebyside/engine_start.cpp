// Linked into a driver built from the engine's sources (sbs_decode: the
// playback core with bench/engine/reelvane_playback.cpp), it sets up the
// process before main() as the program does: first the allocator's policy
// the program sets for itself (VMemory::setProgramPolicy, where the tree has
// one: drivers.cmake builds it in), then the start of the engine library
// named by SBS_ENGINE, as the program starts its engine: what the engine
// sets then for the whole process holds for the driver too. Without
// SBS_ENGINE no engine is started.

#include "reelvane.h"
#ifdef SBS_PROGRAM_POLICY
#include "VMemoryPolicy.h"
#endif

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
struct EngineStart
{
    EngineStart()
    {
#ifdef SBS_PROGRAM_POLICY
        VMemory::setProgramPolicy();
#endif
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
