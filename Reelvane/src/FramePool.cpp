#include "FramePool.h"

#include "EngineThreads.h"
#include "FrameBuffers.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
}

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace reelvane
{

namespace
{
// How long the buffers stay after the last picture was decoded.
constexpr int kIdleReleaseMs = 1000;
// Buffers of this many plane sizes at most (movies of different sizes in
// turn); the oldest size goes first.
constexpr size_t kMaxSizes = 6;
struct Sized
{
    size_t size;
    AVBufferPool* pool;
};

struct State
{
    std::mutex lock;
    std::vector<Sized> pools; // the newest last
    // Buffers taken so far; a release waits until none was taken for a while.
    unsigned long taken = 0;
    bool checkPending = false;
};

State& state()
{
    // Never destroyed: decoders may end while the process's statics go.
    static State* instance = new State;
    return *instance;
}

void checkIdle(unsigned long takenBefore);

// Looks again in a while, on the program's main thread, whether buffers are
// still being taken. Without a program's event loop (a tool that only takes
// pictures) the buffers stay for the life of the process.
void scheduleCheck(unsigned long takenNow)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    QMetaObject::invokeMethod(
        application,
        [takenNow]() { QTimer::singleShot(kIdleReleaseMs, [takenNow]() { checkIdle(takenNow); }); },
        Qt::QueuedConnection);
}

void checkIdle(unsigned long takenBefore)
{
    State& s = state();
    std::vector<Sized> gone;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        if (s.taken != takenBefore) {
            // Still in use: look again later.
            scheduleCheck(s.taken);
            return;
        }
        s.checkPending = false;
        gone.swap(s.pools);
    }
    for (Sized& sized : gone)
        av_buffer_pool_uninit(&sized.pool);
    // The pictures' work has ended: what else they took goes back too.
    if (!gone.empty())
        giveBackFreedMemory();
}

// A buffer of the size, from the pool kept for it (made when there is none).
AVBufferRef* take(size_t size)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    ++s.taken;
    if (!s.checkPending && QCoreApplication::instance()) {
        s.checkPending = true;
        scheduleCheck(s.taken);
    }
    for (const Sized& sized : s.pools) {
        if (sized.size == size)
            return av_buffer_pool_get(sized.pool);
    }
    if (s.pools.size() >= kMaxSizes) {
        // Its buffers go as the decoders that hold them let go.
        av_buffer_pool_uninit(&s.pools.front().pool);
        s.pools.erase(s.pools.begin());
    }
    AVBufferPool* pool = av_buffer_pool_init2(size, nullptr, &FrameBuffers::mapBuffer, nullptr);
    if (!pool)
        return nullptr;
    s.pools.push_back({size, pool});
    return av_buffer_pool_get(pool);
}
} // namespace

namespace FramePool
{
int getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    return FrameBuffers::getPlanes(decoder, frame, flags, [](void*, size_t size) { return take(size); }, nullptr);
}

} // namespace FramePool

} // namespace reelvane
