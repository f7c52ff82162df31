#include "FramePool.h"

#include "EngineThreads.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <sys/mman.h>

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
// What libavcodec's own frame pool adds to each plane for its alignment.
constexpr size_t kPlanePadding = 16 + 64 - 1;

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

void unmapBuffer(void* size, uint8_t* data)
{
    munmap(data, reinterpret_cast<size_t>(size));
}

// A buffer of a mapping of its own: cleared, and given back to the system
// the moment the pool lets it go.
AVBufferRef* mapBuffer(void*, size_t size)
{
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        return nullptr;
    AVBufferRef* buffer =
        av_buffer_create(static_cast<uint8_t*>(data), size, &unmapBuffer, reinterpret_cast<void*>(size), 0);
    if (!buffer)
        munmap(data, size);
    return buffer;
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
    AVBufferPool* pool = av_buffer_pool_init2(size, nullptr, &mapBuffer, nullptr);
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
    const AVPixFmtDescriptor* format =
        decoder->codec_type == AVMEDIA_TYPE_VIDEO ? av_pix_fmt_desc_get(AVPixelFormat(frame->format)) : nullptr;
    if (!format || (format->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM))
        || !(decoder->codec->capabilities & AV_CODEC_CAP_DR1) || frame->width <= 0 || frame->height <= 0)
        return avcodec_default_get_buffer2(decoder, frame, flags);

    // The same planes libavcodec's own pool gives: the size the decoder
    // needs aligned as it needs it, and line sizes that meet its alignment.
    int width = frame->width;
    int height = frame->height;
    int lineAlign[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(decoder, &width, &height, lineAlign);
    int lineSizes[4] = {0, 0, 0, 0};
    bool unaligned = true;
    for (int tries = 0; unaligned && tries < 16; ++tries) {
        if (av_image_fill_linesizes(lineSizes, AVPixelFormat(frame->format), width) < 0)
            return avcodec_default_get_buffer2(decoder, frame, flags);
        // The lowest bit set in the width: the next width aligns better.
        width += width & ~(width - 1);
        unaligned = false;
        for (int i = 0; i < 4; ++i)
            unaligned |= lineAlign[i] > 0 && lineSizes[i] % lineAlign[i] != 0;
    }
    if (unaligned)
        return avcodec_default_get_buffer2(decoder, frame, flags);
    ptrdiff_t strides[4];
    for (int i = 0; i < 4; ++i)
        strides[i] = lineSizes[i];
    size_t planeSizes[4] = {0, 0, 0, 0};
    if (av_image_fill_plane_sizes(planeSizes, AVPixelFormat(frame->format), height, strides) < 0)
        return avcodec_default_get_buffer2(decoder, frame, flags);

    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
        frame->buf[i] = nullptr;
    }
    for (int i = 0; i < 4 && planeSizes[i] > 0; ++i) {
        frame->buf[i] = take(planeSizes[i] + kPlanePadding);
        if (!frame->buf[i]) {
            for (int j = 0; j < i; ++j)
                av_buffer_unref(&frame->buf[j]);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = lineSizes[i];
    }
    frame->extended_data = frame->data;
    return 0;
}

} // namespace FramePool

} // namespace reelvane
