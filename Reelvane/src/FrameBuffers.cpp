#include "FrameBuffers.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace reelvane
{

namespace
{
// What libavcodec's own frame pool adds to each plane for its alignment.
constexpr size_t kPlanePadding = 16 + 64 - 1;

std::atomic<size_t> gMapped{0};
std::atomic<FrameBuffers::Writer> gLastWriter{0};

// What the engine knows of a mapping: its size, and which decoder wrote
// into it last (0: none yet, its pages are as the system cleared them).
struct Mapping
{
    size_t size;
    FrameBuffers::Writer writer;
};

void unmapBuffer(void* opaque, uint8_t* data)
{
    auto* mapping = static_cast<Mapping*>(opaque);
    munmap(data, mapping->size);
    gMapped -= mapping->size;
    delete mapping;
}
} // namespace

namespace FrameBuffers
{
AVBufferRef* mapBuffer(void*, size_t size)
{
    // Its pages are made at once, not one fault at a time as the decoder's
    // threads first write them (all of them are written anyway): faults of
    // many threads at once contend with each other and with the program's
    // other threads.
    auto* mapping = new (std::nothrow) Mapping{size, 0};
    if (!mapping)
        return nullptr;
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (data == MAP_FAILED) {
        delete mapping;
        return nullptr;
    }
    AVBufferRef* buffer = av_buffer_create(static_cast<uint8_t*>(data), size, &unmapBuffer, mapping, 0);
    if (!buffer) {
        munmap(data, size);
        delete mapping;
        return nullptr;
    }
    gMapped += size;
    return buffer;
}

size_t mappedBytes()
{
    return gMapped.load();
}

Writer newWriter()
{
    return ++gLastWriter;
}

void handTo(AVBufferRef* pooled, Writer writer)
{
    auto* mapping = static_cast<Mapping*>(av_buffer_pool_buffer_get_opaque(pooled));
    if (mapping->writer == writer)
        return;
    // Cleared as the system clears a new mapping: the parts of a picture
    // its decoder does not write (the slices a damaged file lost) look the
    // same whichever movie the buffer held before.
    if (mapping->writer != 0)
        std::memset(pooled->data, 0, mapping->size);
    mapping->writer = writer;
}

int getPlanes(AVCodecContext* decoder, AVFrame* frame, int flags, AVBufferRef* (*take)(void*, size_t), void* opaque)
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
        frame->buf[i] = take(opaque, planeSizes[i] + kPlanePadding);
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
} // namespace FrameBuffers

BufferPools::~BufferPools()
{
    dropPoolsLocked();
}

void BufferPools::dropPoolsLocked()
{
    // Their buffers go as their holders let go.
    for (Sized& sized : mPools)
        av_buffer_pool_uninit(&sized.pool);
    mPools.clear();
}

void BufferPools::takeFor(const Shape& shape)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (shape != mShape) {
        // The decoder's pictures of the earlier shape are not asked for
        // again: a movie that became smaller does not keep its large ones.
        dropPoolsLocked();
        mShape = shape;
    }
}

AVBufferRef* BufferPools::take(size_t size)
{
    std::lock_guard<std::mutex> lock(mLock);
    for (const Sized& sized : mPools) {
        if (sized.size == size)
            return av_buffer_pool_get(sized.pool);
    }
    if (mPools.size() >= mMaxSizes && !mPools.empty()) {
        // Its buffers go as their holders let go.
        av_buffer_pool_uninit(&mPools.front().pool);
        mPools.erase(mPools.begin());
    }
    AVBufferPool* pool = av_buffer_pool_init2(size, nullptr, &FrameBuffers::mapBuffer, nullptr);
    if (!pool)
        return nullptr;
    mPools.push_back({size, pool});
    return av_buffer_pool_get(pool);
}

int BufferPools::getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags)
{
    auto* pools = static_cast<BufferPools*>(decoder->opaque);
    if (!pools)
        return avcodec_default_get_buffer2(decoder, frame, flags);
    pools->takeFor({frame->format, frame->width, frame->height});
    return FrameBuffers::getPlanes(
        decoder, frame, flags, [](void* opaque, size_t size) { return static_cast<BufferPools*>(opaque)->take(size); },
        pools);
}

} // namespace reelvane
