#pragma once

#include <QString>

#include <functional>

namespace Compose
{
class Movie;

// Renders an edit movie into a movie file (the container from the file's
// suffix). A single range of one file with nothing over it is copied as it
// is stored, presented exactly from its start to its end through the edit
// list; anything else is decoded, the pasted pictures are painted over the
// frames and the result is encoded with H.264. The sound is copied. A
// rotation set by a copy rule becomes the display matrix of the video.
class Renderer
{
public:
    // H.264 settings of encoded movies.
    static const char* const kPreset;
    static const char* const kQuality; // constant rate factor

    // 0 or an error code of the composition functions.
    int render(const Movie& movie, const QString& destination);

    // Receives whole percent while encoding.
    void setProgress(std::function<void(int)> progress) { mProgress = std::move(progress); }

private:
    int copyRange(const Movie& movie, const QString& destination);
    int encode(const Movie& movie, const QString& destination);
    std::function<void(int)> mProgress;
};

// Writes the rotation (degrees clockwise, as shown) as the display matrix of the first
// video track of a movie file, in place. False when the file's movie box
// cannot be read.
bool setVideoRotation(const QString& path, int degreesClockwise);
} // namespace Compose
