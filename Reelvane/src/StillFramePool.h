#pragma once

struct AVCodecContext;
struct AVFrame;

namespace reelvane
{

// The memory of the pictures that still-picture decoders decode into,
// shared by all of them and kept from one picture to the next: taking the
// pictures of many movies in turn (a camera's card, a library's first start)
// reuses the same few buffers instead of allocating a 4K movie's frames
// anew for each (and having the system fault their pages in again once the
// C library has given them back). What no decoder uses is let go once no
// picture was taken for a moment.
namespace StillFramePool
{
// A decoder's get_buffer2: planar pictures from the shared buffers, any
// other kind of frame as libavcodec makes it.
int getBuffer(AVCodecContext* decoder, AVFrame* frame, int flags);
// A decoder that takes its frames from here begins and ends; after the last
// has ended the buffers go once no other began for a moment.
void decoderBegan();
void decoderEnded();
// Lets go at once of the buffers no decoder holds. Any thread.
void release();
} // namespace StillFramePool

} // namespace reelvane
