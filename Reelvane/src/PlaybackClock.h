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
// anchor while running and stands still otherwise. A rate change may be put
// off to a later time (until the sound of the old rate has been heard), and
// the clock may be steered by small steps toward another clock.
class MediaClock
{
public:
    explicit MediaClock(std::shared_ptr<TimeSource> time) : mTime(std::move(time)) {}

    double position() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return positionLocked(mTime->now());
    }
    bool isRunning() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRunning;
    }
    // The rate asked for last, also while the change is still put off.
    double rate() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mPending ? mPendingRate : mRate;
    }
    void set(double media)
    {
        std::lock_guard<std::mutex> lock(mLock);
        const double now = mTime->now();
        settleLocked(now, false);
        mAnchorMedia = media;
        mAnchorWall = now;
    }
    void setRunning(bool running)
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (running == mRunning)
            return;
        const double now = mTime->now();
        mAnchorMedia = positionLocked(now);
        mAnchorWall = now;
        settleLocked(now, true);
        mRunning = running;
    }
    // The new rate holds from `delay` seconds of the time source on.
    void setRate(double rate, double delay = 0.0)
    {
        std::lock_guard<std::mutex> lock(mLock);
        const double now = mTime->now();
        mAnchorMedia = positionLocked(now);
        mAnchorWall = now;
        settleLocked(now, false);
        if (delay > 0.0 && mRunning) {
            mPending = true;
            mPendingRate = rate;
            mPendingWall = now + delay;
        } else {
            mPending = false;
            mRate = rate;
        }
    }
    // Moves the position by a small step, the rate unchanged.
    void nudge(double seconds)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mAnchorMedia += seconds;
    }
    double wallNow() const { return mTime->now(); }

private:
    double positionLocked(double now) const
    {
        if (!mRunning)
            return mAnchorMedia;
        if (mPending && now >= mPendingWall)
            return mAnchorMedia + (mPendingWall - mAnchorWall) * mRate + (now - mPendingWall) * mPendingRate;
        return mAnchorMedia + (now - mAnchorWall) * mRate;
    }
    // A put-off rate change whose time has come (or every one, with `all`)
    // takes effect; the anchor is then at the time source's present.
    void settleLocked(double now, bool all)
    {
        if (!mPending || (!all && now < mPendingWall))
            return;
        mPending = false;
        mRate = mPendingRate;
    }

    std::shared_ptr<TimeSource> mTime;
    mutable std::mutex mLock;
    double mAnchorMedia = 0.0;
    double mAnchorWall = 0.0;
    double mRate = 1.0;
    bool mRunning = false;
    bool mPending = false;
    double mPendingRate = 1.0;
    double mPendingWall = 0.0;
};

} // namespace reelvane
