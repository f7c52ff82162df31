#include "MovieInput.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace reelvane
{

int openMovieInput(AVFormatContext** format, const std::string& path, const AVIOInterruptCB* interrupt)
{
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,mpeg,flv,asf", 0);
    if (interrupt) {
        // The interrupt callback is asked before each read of the file
        // protocol; a read itself cannot be cut, so it is kept short.
        av_dict_set_int(&options, "blocksize", kInterruptibleReadBytes, 0);
        *format = avformat_alloc_context();
        if (!*format) {
            av_dict_free(&options);
            return AVERROR(ENOMEM);
        }
        (*format)->interrupt_callback = *interrupt;
    }
    // The "file:" prefix keeps a path that contains a colon from being read
    // as a protocol name.
    const std::string url = "file:" + path;
    // On failure the context is freed and *format set to null.
    const int rc = avformat_open_input(format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (rc < 0)
        *format = nullptr;
    return rc;
}

} // namespace reelvane
