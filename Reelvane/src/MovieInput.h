#pragma once

#include <string>

struct AVFormatContext;

namespace reelvane
{

// Opens a movie file for demuxing: local files only, and only movie
// container formats (no playlists that would pull in further files named
// inside the movie). Returns 0 or a negative libav error code.
int openMovieInput(AVFormatContext** format, const std::string& path);

} // namespace reelvane
