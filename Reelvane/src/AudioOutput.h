#pragma once

#include "PlaybackClock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace reelvane
{

// The sound of a playing movie: decoded 16-bit samples queue here and a
// sink on a thread of its own presents them, either the system's sound
// device through Qt Multimedia or, without one, a null sink that takes the
// samples at the pace of the time source. Either way the media time of the
// sound being heard can be asked for.
class AudioOutput
{
public:
    AudioOutput(std::shared_ptr<TimeSource> time, bool nullSinkOnly);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts the sink for interleaved 16-bit samples; false when no sink
    // could be made.
    bool start(int sampleRate, int channels);
    void stop();
    bool isNullSink() const { return mNullSink.load(); }
    int sampleRate() const { return mSampleRate; }
    int channels() const { return mChannels; }

    // Queues samples that begin at mediaStart and play at the given rate
    // (one sample frame stands for rate / sampleRate seconds of the movie).
    // Waits while more than the bound is queued; gives up (false) when
    // stillWanted turns false.
    template <typename StillWanted>
    bool push(std::vector<int16_t>&& samples, double mediaStart, double rate, StillWanted stillWanted);
    // Drops every queued and buffered sample.
    void flush();
    // Starts or stops taking samples.
    void setRunning(bool running);
    void setVolume(float volume);
    // The media time of the sound heard now; false when none was heard since
    // the last flush.
    bool presentedPosition(double* media) const;
    // Seconds of sound queued and not yet presented.
    double queuedSeconds() const;

private:
    struct Chunk
    {
        std::vector<int16_t> samples;
        size_t offset = 0; // sample values already taken
        double mediaStart = 0.0;
        double rate = 1.0;
    };
    // A stretch of sound handed to the device: output frames from
    // firstFrame on stand for media times from mediaStart on.
    struct Written
    {
        int64_t firstFrame;
        int64_t frames;
        double mediaStart;
        double rate;
    };
    class Pump;
    friend class Pump;

    void tick();
    void tickNull(double now);
    void tickDevice();

    std::shared_ptr<TimeSource> mTime;
    bool mNullSinkOnly;
    std::atomic<bool> mNullSink{true}; // set on the sink's thread before its first tick
    int mSampleRate = 0;
    int mChannels = 0;
    QThread* mThread = nullptr;
    Pump* mPump = nullptr;

    mutable std::mutex mLock;
    std::condition_variable mRoom;
    std::deque<Chunk> mChunks;
    size_t mQueuedValues = 0;
    bool mRunning = false;
    float mVolume = 1.0f;
    bool mHeard = false;
    double mHeardMedia = 0.0;
    double mLastTick = -1.0;
    int64_t mNullBehind = 0; // sample frames the null sink's time passed with none queued
    // Device bookkeeping.
    std::deque<Written> mWritten;
    int64_t mFramesWritten = 0;
    int64_t mFramesAtFlush = 0;
};

template <typename StillWanted>
bool AudioOutput::push(std::vector<int16_t>&& samples, double mediaStart, double rate, StillWanted stillWanted)
{
    std::unique_lock<std::mutex> lock(mLock);
    // About half a second of sound is kept ahead of the sink.
    const size_t bound = size_t(mSampleRate) * size_t(mChannels) / 2;
    while (mQueuedValues > bound) {
        if (!stillWanted())
            return false;
        mRoom.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (!stillWanted())
        return false;
    mQueuedValues += samples.size();
    mChunks.push_back(Chunk{std::move(samples), 0, mediaStart, rate});
    return true;
}

} // namespace reelvane
