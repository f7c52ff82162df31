#pragma once

struct AVFrame;
struct SwsContext;

namespace reelvane
{

// Makes a scaler to full-range RGB read the frame with the colour matrix and
// range the frame declares (or the usual one for its height).
void useFrameColorspace(SwsContext* scaler, const AVFrame* frame);

// Turns decoded frames into packed RGB24 pictures of a requested size, top
// row first, stretched to fill it and turned upright by the movie's display
// rotation.
class FrameConverter
{
public:
    FrameConverter() = default;
    ~FrameConverter();
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // A malloc'd buffer of width x height x 3 bytes, or null.
    unsigned char* toRgb24(const AVFrame* frame, int width, int height, int clockwiseRotation);

private:
    bool scale(const AVFrame* frame, unsigned char* destination, int width, int height);

    SwsContext* mScaler = nullptr;
};

} // namespace reelvane
