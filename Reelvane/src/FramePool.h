#pragma once

struct AVCodecContext;
struct AVFrame;

namespace reelvane
{

// The memory of the pictures that still-picture decoders decode into: pools
// shared by all of them, each buffer a mapping of its own, kept from one
// picture to the next. Taking the pictures of many movies in turn (a
// camera's card, a library's first start) reuses the same few buffers
// instead of allocating a 4K movie's frames anew for each (and having the
// system fault their pages in again once the C library gave them back). The
// buffers no decoder holds go back to the system once no picture was decoded
// for a moment.
namespace FramePool
{
// A decoder's get_buffer2: video pictures of planar formats from the pools,
// any other frame as libavcodec makes it.
int getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);
} // namespace FramePool

} // namespace reelvane
