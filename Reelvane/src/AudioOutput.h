#pragma once

#include "PlaybackClock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

namespace reelvane
{

// Where the sound of a playing movie goes.
enum class SoundSink
{
    System,     // the system's sound device, the silent sink without one
    Silent,     // no device: samples are taken at the pace of the time source
    CoarseTest, // a simulated device that takes samples in coarse periods (tests)
};

// A sound device as the sink's pump sees it: a buffer it writes into, which
// the device empties at its own pace, one period at a time.
class SoundDevice
{
public:
    virtual ~SoundDevice() = default;
    virtual int64_t bufferFrames() = 0;
    virtual int64_t framesFree() = 0;
    virtual int64_t write(const int16_t* samples, int64_t frames) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    virtual bool isSuspended() = 0;
    // Seconds from a frame leaving the buffer until it is heard, as far as
    // the device tells.
    virtual double latency() { return 0.0; }
};

// The sound of a playing movie: decoded 16-bit samples (at the movie's own
// pace) queue here and a sink on a thread of its own presents them at the
// playback rate, either to a sound device or, without one, to a silent sink
// that takes the samples at the pace of the time source. Either way the
// media time of the sound being heard can be asked for.
class AudioOutput
{
public:
    AudioOutput(std::shared_ptr<TimeSource> time, SoundSink sink);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Starts the sink for interleaved 16-bit samples; false when no sink
    // could be made.
    bool start(int sampleRate, int channels);
    // Closes the sink, waiting at most timeoutMs in all for the device and
    // the sink's thread (-1: the usual bound for each); a sink that does not
    // end in time is left to end on its own.
    void stop(int timeoutMs = -1);
    // Starts again with another sink; what was queued is dropped.
    void setSink(SoundSink sink);
    bool isNullSink() const { return mNullSink.load(); }
    int sampleRate() const { return mSampleRate; }
    int channels() const { return mChannels; }

    // Queues samples that begin at mediaStart (one sample frame is one
    // sample period of the movie). Waits while more than the bound is
    // queued; gives up (false) when stillWanted turns false.
    template <typename StillWanted>
    bool push(std::vector<int16_t>&& samples, double mediaStart, StillWanted stillWanted);
    // Drops every queued and buffered sample.
    void flush();
    // Starts or stops taking samples.
    void setRunning(bool running);
    void setVolume(float volume);
    // Sound not yet handed to the device plays at the new rate from now on
    // (played faster it sounds higher, as a tape does). Answers the seconds
    // until the new rate is heard: the sound the device already holds.
    double setRate(double rate);
    // The media time of the sound heard now; false when none was heard since
    // the last flush (or the last start of a device).
    bool presentedPosition(double* media) const;
    // Seconds of sound queued and not yet handed on, at the movie's pace.
    double queuedSeconds() const;
    // Seconds the device still plays sound from before the last flush.
    double secondsBeforeFresh() const;
    // Seconds of sound the device holds, heard before anything queued now.
    double heldSeconds() const;
    // Passes over the sound before the given media time: what is queued now
    // and what is queued later, until the next flush.
    void skipUntil(double media);

    // For measuring the simulated device: the media time it truly played at
    // the given time of the time source (false in its silences and for
    // other sinks).
    bool trueHeardAt(double wall, double* media) const;
    // For measurements: the seconds a device ran dry while playing, up to
    // the given time (exact for the simulated device, else as far as the
    // pump could tell from the sound the device still held).
    double starvedSeconds(double until) const;

    // Tests: the system's sound device is opened through open (on the
    // sink's thread) instead; none: the system's own.
    using DeviceOpener = std::function<std::unique_ptr<SoundDevice>(int sampleRate, int channels)>;
    static void setSystemDeviceForTesting(DeviceOpener open);

private:
    struct Chunk
    {
        std::vector<int16_t> samples;
        double position = 0.0; // read head, in sample frames
        double mediaStart = 0.0;
        int64_t frames(int channels) const { return int64_t(samples.size()) / channels; }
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
    // The device reported that it took more sound: the frames it had taken
    // before were being heard at that time.
    struct Report
    {
        double wall;
        int64_t taken;
    };
    class Pump;
    friend class Pump;
    class CoarseDevice;

    void tick();
    void tickNull(double now);
    void tickDevice(double now);
    // Takes up to `frames` output frames at the current rate from the queue,
    // into `out` when given; each stretch of one chunk is passed to
    // `stretch(frames taken so far, frames, media start)`.
    template <typename Stretch>
    int64_t pullLocked(int64_t frames, int16_t* out, Stretch stretch);
    void skipPassedLocked();
    bool mediaOfFrameLocked(int64_t frame, double* media) const;
    double heardFramesLocked(double now, bool* known) const;
    double secondsUntilHeardLocked(int64_t frame, double now) const;

    std::shared_ptr<TimeSource> mTime;
    SoundSink mSink;
    std::atomic<bool> mNullSink{true}; // set on the sink's thread before its first tick
    int mSampleRate = 0;
    int mChannels = 0;
    QThread* mThread = nullptr;
    Pump* mPump = nullptr;
    // Ready once the sink's thread has closed the device and deleted the pump.
    std::future<void> mPumpEnded;
    // What the sink's thread may still reach of this object.
    struct PumpLink;
    std::shared_ptr<PumpLink> mPumpLink;
    struct ThreadEnd;
    std::shared_ptr<ThreadEnd> mThreadEnd;

    mutable std::mutex mLock;
    std::condition_variable mRoom;
    std::deque<Chunk> mChunks;
    size_t mQueuedValues = 0;
    bool mRunning = false;
    float mVolume = 1.0f;
    double mRate = 1.0;
    bool mHeard = false;
    double mHeardMedia = 0.0;
    double mSkipUntil = -1.0; // sound before this media time is passed over (none below 0)
    double mLastTick = -1.0;
    int64_t mNullBehind = 0; // sample frames the null sink's time passed with none queued
    // Device bookkeeping.
    SoundDevice* mDevice = nullptr; // owned by the pump
    std::deque<Written> mWritten;
    int64_t mFramesWritten = 0;
    int64_t mFramesAtFlush = 0;
    int64_t mTaken = 0; // frames the device has taken out of its buffer
    std::deque<Report> mReports;
    std::deque<Written> mHistory; // kept longer for the simulated device's measurements
    double mLastDeviceTick = -1.0;
    double mLastBuffered = 0.0;   // seconds the device held at that tick
    double mStarved = 0.0;
    std::deque<std::pair<double, double>> mStarvedLog; // time, seconds ran dry so far
};

template <typename StillWanted>
bool AudioOutput::push(std::vector<int16_t>&& samples, double mediaStart, StillWanted stillWanted)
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
    // Sound that would only be passed over is not kept at all.
    if (mSkipUntil >= 0.0 && mChannels > 0
        && mediaStart + double(samples.size() / size_t(mChannels)) / mSampleRate <= mSkipUntil)
        return true;
    mQueuedValues += samples.size();
    Chunk chunk;
    chunk.samples = std::move(samples);
    chunk.mediaStart = mediaStart;
    mChunks.push_back(std::move(chunk));
    return true;
}

} // namespace reelvane
