#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace reelvane
{

// Where playback reads the time from: a monotonic clock in seconds. Tests
// put a hand-driven clock in its place.
class TimeSource
{
public:
    virtual ~TimeSource() = default;
    virtual double now() = 0;
};

class SteadyTimeSource : public TimeSource
{
public:
    double now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

// The time source of a movie: the steady clock until a caller's function
// takes its place.
class SwitchableTimeSource : public TimeSource
{
public:
    using Function = double (*)(void* context);
    double now() override
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mFunction ? mFunction(mContext) : mSteady.now();
    }
    void set(Function function, void* context)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mFunction = function;
        mContext = context;
    }

private:
    std::mutex mLock;
    SteadyTimeSource mSteady;
    Function mFunction = nullptr;
    void* mContext = nullptr;
};

// The media clock: a movie position that runs at the playback rate from an
// anchor while running and stands still otherwise.
class MediaClock
{
public:
    explicit MediaClock(std::shared_ptr<TimeSource> time) : mTime(std::move(time)) {}

    double position() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return positionLocked();
    }
    bool isRunning() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRunning;
    }
    double rate() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRate;
    }
    void set(double media)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mAnchorMedia = media;
        mAnchorWall = mTime->now();
    }
    void setRunning(bool running)
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (running == mRunning)
            return;
        mAnchorMedia = positionLocked();
        mAnchorWall = mTime->now();
        mRunning = running;
    }
    void setRate(double rate)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mAnchorMedia = positionLocked();
        mAnchorWall = mTime->now();
        mRate = rate;
    }
    double wallNow() const { return mTime->now(); }

private:
    double positionLocked() const
    {
        return mRunning ? mAnchorMedia + (mTime->now() - mAnchorWall) * mRate : mAnchorMedia;
    }

    std::shared_ptr<TimeSource> mTime;
    mutable std::mutex mLock;
    double mAnchorMedia = 0.0;
    double mAnchorWall = 0.0;
    double mRate = 1.0;
    bool mRunning = false;
};

} // namespace reelvane
