#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

struct AVBufferPool;
struct AVBufferRef;
struct AVCodecContext;
struct AVFrame;

namespace reelvane
{

// Buffers for pictures that are mappings of their own, handed back to the
// system the moment they are freed: large pictures never come from the C
// library's heaps (where what a decoder's threads freed stays with the heap
// of each thread).
namespace FrameBuffers
{
// A cleared buffer of its own mapping, its pages made at once, unmapped
// when its last reference goes; null when the system has no room. An
// allocator for av_buffer_pool_init2.
AVBufferRef* mapBuffer(void* opaque, size_t size);
// The bytes of such buffers that exist now.
size_t mappedBytes();

// A decoder that writes pictures into pooled buffers: a number of its own,
// never given again in the process.
using Writer = uint64_t;
Writer newWriter();
// Hands a buffer of a pool of mapBuffer's buffers to the writer. A buffer
// another writer used before comes cleared, as a new mapping comes, so a
// picture holds nothing of another decoder's pictures (a movie's damaged
// picture leaves parts unwritten); the writer's own buffers come as it left
// them, as libavcodec's own pool gives them.
void handTo(AVBufferRef* pooled, Writer writer);

// A decoder's get_buffer2 for video pictures of planar formats, their
// planes laid out as libavcodec's own pool lays them out, each taken with
// take(opaque, size); any other frame is made as libavcodec makes it.
int getPlanes(AVCodecContext* decoder, AVFrame* frame, int flags,
              AVBufferRef* (*take)(void* opaque, size_t size), void* opaque);
} // namespace FrameBuffers

// Pools of mapped buffers, one for each size asked for (a few sizes at
// most; the oldest goes first), keeping each buffer that was let go for the
// next one. Any thread. Pictures of another format or size than before let
// the pools of the earlier ones go. Destroyed, it unmaps the buffers it keeps
// at once, and each buffer still in use as soon as that is let go.
class BufferPools
{
public:
    explicit BufferPools(size_t maxSizes) : mMaxSizes(maxSizes) {}
    ~BufferPools();
    BufferPools(const BufferPools&) = delete;
    BufferPools& operator=(const BufferPools&) = delete;

    // A buffer of the size; null when the system has no room.
    AVBufferRef* take(size_t size);
    // A get_buffer2 that takes the decoder's pictures from the pools set
    // as the decoder's opaque.
    static int getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);

private:
    struct Sized
    {
        size_t size;
        AVBufferPool* pool;
    };
    struct Shape
    {
        int format = -1;
        int width = 0;
        int height = 0;
        bool operator!=(const Shape& other) const
        {
            return format != other.format || width != other.width || height != other.height;
        }
    };
    // The buffers to come are for pictures of that shape.
    void takeFor(const Shape& shape);
    void dropPoolsLocked();

    std::mutex mLock;
    std::vector<Sized> mPools; // the newest last
    size_t mMaxSizes;
    Shape mShape;
};

} // namespace reelvane
