#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace Compose
{
// What opening a movie file for editing needs to know of it.
struct SourceInfo
{
    QSize size;              // the picture as stored
    qint64 timeScale = 0;    // the movie header's, or the default for other containers
    qint64 duration = 0;     // in that time scale
    bool hasAudio = false;
};

// Reads a movie file's length, picture size and time scale; false when it
// holds no picture that can be read.
bool probeSource(const QString& path, SourceInfo* info);

// The path as libav opens it.
std::string avPath(const QString& path);

// Decodes a movie file's pictures in order from a time on; the packets of its
// sound can be taken as they are read.
class SourceReader
{
public:
    SourceReader();
    ~SourceReader();
    SourceReader(const SourceReader&) = delete;
    SourceReader& operator=(const SourceReader&) = delete;

    bool open(const QString& path);
    AVFormatContext* format() const { return mFormat; }
    int videoIndex() const { return mVideo; }
    int audioIndex() const { return mAudio; }
    AVCodecContext* decoder() const { return mDecoder; }

    // Goes to the key frame at or before `seconds` (from the movie's start).
    bool seek(double seconds);
    // The next decoded picture in presentation order with its start and
    // length in seconds; false at the end or on an error (see failed()).
    // Sound packets read on the way are handed to `onAudio` when set; its
    // false stops the reading as failed.
    bool nextFrame(AVFrame* frame, double* start, double* length,
                   const std::function<bool(AVPacket*)>& onAudio = {});
    bool failed() const { return mFailed; }

    // The picture shown at `seconds`, as ARGB32; null when there is none.
    QImage pictureAt(double seconds);

private:
    bool receive(AVFrame* frame, double* start, double* length);
    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mDecoder = nullptr;
    AVPacket* mPacket = nullptr;
    int mVideo = -1;
    int mAudio = -1;
    double mStartTime = 0.0;
    double mFrameLength = 0.0;
    bool mDraining = false;
    bool mFailed = false;
};

// A picture converted to ARGB32 (copied).
QImage frameToImage(const AVFrame* frame);
} // namespace Compose
