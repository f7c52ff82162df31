// reelvane_clip <engine library> <source> <destination> <start> <end>
// Saves one clip through the engine's C interface and waits for its done
// code (at most ten minutes). Prints the code and the range written.

#include "reelvane.h"

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{
std::mutex gLock;
std::condition_variable gDone;
bool gFinished = false;
int gCode = 0;

void onDone(void*, int32_t code)
{
    std::lock_guard<std::mutex> lock(gLock);
    gFinished = true;
    gCode = code;
    gDone.notify_all();
}

void onProgress(void*, int32_t) {}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <engine library> <source> <destination> <start> <end>\n", argv[0]);
        return 2;
    }
    void* engine = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!engine) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
#define RESOLVE(name) auto name = reinterpret_cast<decltype(&::name)>(dlsym(engine, #name))
    RESOLVE(QTP_SaveClipToMovie);
    RESOLVE(QTP_SetCallBackSaveClipDone);
    RESOLVE(QTP_SetCallBackSaveClipProgress);
    RESOLVE(QTP_GetSavedClipRange);
    RESOLVE(QTP_CloseMovie);
#undef RESOLVE
    if (!QTP_SaveClipToMovie || !QTP_SetCallBackSaveClipDone || !QTP_SetCallBackSaveClipProgress
        || !QTP_GetSavedClipRange || !QTP_CloseMovie)
        return 1;

    const int32_t movie = QTP_SaveClipToMovie(argv[2], argv[3], std::strtof(argv[4], nullptr),
                                              std::strtof(argv[5], nullptr), 0);
    if (!movie)
        return 1;
    // Without an application event loop the engine calls back on its worker.
    QTP_SetCallBackSaveClipDone(movie, nullptr, onDone);
    QTP_SetCallBackSaveClipProgress(movie, nullptr, onProgress);
    {
        std::unique_lock<std::mutex> lock(gLock);
        if (!gDone.wait_for(lock, std::chrono::minutes(10), [] { return gFinished; })) {
            std::fprintf(stderr, "timed out\n");
            return 1;
        }
    }
    float start = 0.0f;
    float end = 0.0f;
    QTP_GetSavedClipRange(movie, &start, &end);
    QTP_CloseMovie(movie);
    std::printf("done %d, written %.3f .. %.3f s\n", gCode, start, end);
    return gCode == 1 ? 0 : 1;
}
