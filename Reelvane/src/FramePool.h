#pragma once

struct AVCodecContext;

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
// Has the decoder, before it is opened, take its video pictures of planar
// formats from the pools (any other frame as libavcodec makes it); its
// opaque is the pools' from then on. A buffer another decoder wrote comes
// to it cleared: a damaged picture's lost parts show nothing of the movie
// decoded before.
void serve(AVCodecContext* decoder);
} // namespace FramePool

} // namespace reelvane
