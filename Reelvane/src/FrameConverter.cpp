/*
 * Turns a decoded frame into a malloc'd packed RGB24 picture with libswscale. Each converter keeps
 * one scaler, reused while the frame's size and format and the output size stay the same. The
 * scaler's colour matrix and input range are set from each frame before scaling. A rotated request
 * first scales into a second buffer of the unrotated shape, then copies it pixel by pixel into the
 * output, turned clockwise.
 */
#include "FrameConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>

namespace reelvane
{

namespace
{
int colorspaceOf(const AVFrame* frame)
{
    // Matrices with no libswscale constant of their own, and unspecified ones, fall to the height
    // rule: an unspecified 1280x720 frame reads as BT.709, a 720x576 one as BT.601.
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return SWS_CS_ITU601;
    default: return frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// Rotates a packed RGB24 picture of w x h clockwise by 90, 180 or 270 degrees.
void rotate(const unsigned char* src, int w, int h, int degrees, unsigned char* dst)
{
    // Pixel (r, c) lands at (h-1-r, w-1-c), so both the row order and the order within each row
    // flip.
    if (degrees == 180) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                std::memcpy(dst + (size_t(h - 1 - r) * w + (w - 1 - c)) * 3, src + (size_t(r) * w + c) * 3, 3);
        return;
    }
    // The output is h wide and w high.
    for (int r = 0; r < w; ++r) {
        for (int c = 0; c < h; ++c) {
            // For 90, output pixel (r, c) comes from source row h-1-c, column r, so the source's
            // bottom-left corner becomes the top-left. For 270 it comes from row c, column w-1-r,
            // so the top-right corner does.
            const unsigned char* from = degrees == 90 ? src + (size_t(h - 1 - c) * w + r) * 3
                                                      : src + (size_t(c) * w + (w - 1 - r)) * 3;
            std::memcpy(dst + (size_t(r) * h + c) * 3, from, 3);
        }
    }
}
} // namespace

void useFrameColorspace(SwsContext* scaler, const AVFrame* frame)
{
    int* inverse = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    // When the scaler cannot report its details nothing is changed; otherwise brightness, contrast
    // and saturation stay as they are and only the matrix and ranges are replaced.
    if (sws_getColorspaceDetails(scaler, &inverse, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation)
        >= 0) {
        const int* coefficients = sws_getCoefficients(colorspaceOf(frame));
        // Only a JPEG-range frame reads as full range; any other, unspecified included, is taken
        // as limited. The output is always full range (the 1 below).
        srcRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        sws_setColorspaceDetails(scaler, coefficients, srcRange, coefficients, 1, brightness, contrast,
                                 saturation);
    }
}

FrameConverter::~FrameConverter()
{
    sws_freeContext(mScaler);
}

bool FrameConverter::scale(const AVFrame* frame, unsigned char* destination, int width, int height)
{
    // The same context comes back when every parameter matches the last call; a null result leaves
    // mScaler null, so the next call makes a new one.
    mScaler = sws_getCachedContext(mScaler, frame->width, frame->height, AVPixelFormat(frame->format), width,
                                   height, AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!mScaler)
        return false;
    useFrameColorspace(mScaler, frame);
    uint8_t* planes[4] = {destination, nullptr, nullptr, nullptr};
    // Rows are packed with no padding, three bytes a pixel.
    int strides[4] = {width * 3, 0, 0, 0};
    // Success means every output row was written.
    return sws_scale(mScaler, frame->data, frame->linesize, 0, frame->height, planes, strides) == height;
}

unsigned char* FrameConverter::toRgb24(const AVFrame* frame, int width, int height, int clockwiseRotation)
{
    if (!frame || width <= 0 || height <= 0 || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    // The same byte count serves both buffers of a rotated picture, since width x height equals
    // the product of its swapped shape.
    const size_t bytes = size_t(width) * size_t(height) * 3;
    auto* out = static_cast<unsigned char*>(std::malloc(bytes));
    if (!out)
        return nullptr;
    if (clockwiseRotation == 0) {
        if (scale(frame, out, width, height))
            return out;
        std::free(out);
        return nullptr;
    }
    // Scale to the unrotated shape first, then turn the picture.
    const bool quarter = clockwiseRotation == 90 || clockwiseRotation == 270;
    // Example: 1920x1080 asked for at 90 degrees scales to 1080 wide and 1920 high, which rotate
    // turns into 1920 wide and 1080 high.
    const int w = quarter ? height : width;
    const int h = quarter ? width : height;
    auto* upright = static_cast<unsigned char*>(std::malloc(bytes));
    if (!upright || !scale(frame, upright, w, h)) {
        // free of null does nothing, so a failed allocation of upright also ends here.
        std::free(upright);
        std::free(out);
        return nullptr;
    }
    rotate(upright, w, h, clockwiseRotation, out);
    std::free(upright);
    return out;
}

} // namespace reelvane
