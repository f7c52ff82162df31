#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace reelvane
{

// One movie file opened for reading through libavformat: its natural size,
// its durations and decoded frames of its first video stream. Not thread-safe;
// the owning controller serialises the calls.
class MovieFile
{
public:
    MovieFile() = default;
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    bool open(const std::string& path);
    void close();
    bool isOpen() const { return mFormat != nullptr; }

    // Asked before every read of the file (in pieces of at most 16 KiB, the
    // open's reads included) and between the packets of a picture's decode:
    // once it answers true, open() and frameAt() end at once and fail, and
    // stopped() tells why. Called on the thread that opens or decodes. Set
    // before open(); it stays for later openings. None: nothing is asked.
    void setStopCheck(std::function<bool()> stopAsked);
    // The last open() or frameAt() was ended by the stop check.
    bool stopped() const { return mStopped; }

    // Display size: the coded size with the sample aspect ratio applied and
    // swapped for a display rotation of 90 or 270 degrees.
    int naturalWidth() const { return mNaturalWidth; }
    int naturalHeight() const { return mNaturalHeight; }
    // Clockwise rotation, in degrees (0, 90, 180 or 270), needed for display.
    int rotation() const { return mRotation; }
    bool hasVideo() const { return mVideoIndex >= 0; }

    // Whole seconds (fraction cut off) of the movie and of its video track;
    // -1 when unknown.
    int64_t movieDurationSeconds() const;
    int64_t videoDurationSeconds() const;
    // Exact length in seconds: the video track's, else the container's; 0
    // when unknown.
    double durationSecondsExact() const;
    // Time scale used for positions: the video track's, else 600.
    int32_t timeScale() const;

    // The frame shown at the given time: the last frame that starts at or
    // before it; the first frame when the time lies before it, the last frame
    // when it lies past the end. Null when no frame could be decoded. The
    // frame stays owned by this object and is valid until the next call.
    // Asked again for the same time, it gives the frame it decoded then
    // without reading the file again (a picture converted at two sizes).
    const AVFrame* frameAt(double seconds);

private:
    bool openDecoder();
    // The decode behind frameAt(), for a time already bounded.
    const AVFrame* findFrame(double seconds);
    // Asks the stop check, and keeps a yes until the next open or picture.
    bool stopAsked();
    static int interrupted(void* file);
    // Decodes from the key frame before seekTarget up to the picture shown at
    // wantedPts. With skipUnreferenced, pictures that end before it and that
    // no other picture needs are left undecoded; *skippedShown then tells
    // whether one of them was in fact the one shown (packet durations can
    // mislead), so the caller decodes again without skipping.
    bool decodeFrom(int64_t seekTarget, int64_t wantedPts, bool skipUnreferenced, bool* skippedShown);
    void takeCandidate(AVFrame* frame);

    AVFormatContext* mFormat = nullptr;
    AVCodecContext* mDecoder = nullptr;
    AVPacket* mPacket = nullptr;
    AVFrame* mFrame = nullptr;
    AVFrame* mCandidate = nullptr;
    bool mHaveCandidate = false;
    // The time whose frame the candidate is, after a frameAt() that found it.
    bool mCandidateAnswers = false;
    double mCandidateSeconds = 0.0;
    bool mDecoderFailed = false;
    int mVideoIndex = -1;
    int mNaturalWidth = 0;
    int mNaturalHeight = 0;
    int mRotation = 0;
    std::function<bool()> mStopAsked;
    bool mStopped = false;
};

} // namespace reelvane
