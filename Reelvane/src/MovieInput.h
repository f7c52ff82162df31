#pragma once

#include <string>

struct AVFormatContext;
struct AVIOInterruptCB;

namespace reelvane
{

// Opens a movie file for demuxing: local files only, and only movie
// container formats (no playlists that would pull in further files named
// inside the movie). Returns 0 or a negative libav error code.
//
// With an interrupt callback, every read of the file (the open's included)
// asks it first and ends with AVERROR_EXIT once it answers non-zero; the
// file is then read in pieces of kInterruptibleReadBytes, so that a read of
// a slow medium is never longer than one such piece.
int openMovieInput(AVFormatContext** format, const std::string& path, const AVIOInterruptCB* interrupt = nullptr);

// The largest single read of a file opened with an interrupt callback.
constexpr int kInterruptibleReadBytes = 16 * 1024;

} // namespace reelvane
