// reelvane_thumbnail <engine library> <movie> <seconds> <width> <height> <out.ppm>
// Takes one thumbnail through the engine's C interface and writes it as a
// binary PPM picture.

#include "reelvane.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s <engine library> <movie> <seconds> <width> <height> <out.ppm>\n", argv[0]);
        return 2;
    }
    void* engine = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!engine) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    auto open = reinterpret_cast<decltype(&QTP_OpenMovieWithoutWindow)>(dlsym(engine, "QTP_OpenMovieWithoutWindow"));
    auto thumbnail = reinterpret_cast<decltype(&QTP_GetThumbnail)>(dlsym(engine, "QTP_GetThumbnail"));
    auto close = reinterpret_cast<decltype(&QTP_CloseMovie)>(dlsym(engine, "QTP_CloseMovie"));
    // All three entry points must resolve, otherwise the program exits with code 1.
    if (!open || !thumbnail || !close)
        return 1;

    const float seconds = std::strtof(argv[3], nullptr);
    const int width = std::atoi(argv[4]);
    const int height = std::atoi(argv[5]);
    const int32_t movie = open(argv[2], 0);
    // A thumbnail is asked for only when open returned a non-zero handle; otherwise rgb stays
    // null.
    unsigned char* rgb = movie ? thumbnail(movie, seconds, width, height, 0, 0) : nullptr;
    close(movie);
    if (!rgb) {
        std::fprintf(stderr, "no thumbnail\n");
        return 1;
    }
    FILE* out = std::fopen(argv[6], "wb");
    if (!out) {
        // The buffer is released with free, also when the output file cannot be opened.
        std::free(rgb);
        return 1;
    }
    // The binary PPM header holds the magic P6, the width and height, and a maximum sample value
    // of 255; the raw RGB triples follow it.
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    // width * height items of 3 bytes each are written. The size_t cast keeps the product out of
    // int arithmetic.
    std::fwrite(rgb, 3, size_t(width) * height, out);
    std::fclose(out);
    std::free(rgb);
    return 0;
}
