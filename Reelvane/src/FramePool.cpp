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
AVBufferRef* takeLocked(State& s, size_t size)
{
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

// A buffer of the size for the decoder that writes as the writer.
AVBufferRef* take(size_t size, FrameBuffers::Writer writer)
{
    State& s = state();
    AVBufferRef* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.lock);
        buffer = takeLocked(s, size);
    }
    // A buffer another movie's decoder let go is cleared here, outside the
    // lock the other decoders take their buffers under.
    if (buffer)
        FrameBuffers::handTo(buffer, writer);
    return buffer;
}

int getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    return FrameBuffers::getPlanes(
        decoder, frame, flags,
        [](void* writer, size_t size) {
            return take(size, static_cast<FrameBuffers::Writer>(reinterpret_cast<uintptr_t>(writer)));
        },
        decoder->opaque);
}
} // namespace

namespace FramePool
{
void serve(AVCodecContext* decoder)
{
    // The decoder's threads are copies of it that keep its opaque: the
    // writer is the same for all of them.
    decoder->opaque = reinterpret_cast<void*>(static_cast<uintptr_t>(FrameBuffers::newWriter()));
    decoder->get_buffer2 = &getBuffer;
#if LIBAVCODEC_VERSION_MAJOR < 60
    // The pools may be called from any of its threads (else libavcodec
    // warns of each frame-parallel decoder it opens).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    decoder->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

} // namespace FramePool

} // namespace reelvane
