#pragma once

#include <atomic>

// A clock for the engine's playback that only moves when a test moves it:
// seconds, read by the engine's threads. Hand `HandDrivenClock::now` to the
// engine in place of its monotonic clock.
namespace HandDrivenClock
{
inline std::atomic<double> gNow{1000.0};

inline double now(void*)
{
    return gNow.load();
}

inline void move(double seconds)
{
    gNow.store(gNow.load() + seconds);
}
} // namespace HandDrivenClock
