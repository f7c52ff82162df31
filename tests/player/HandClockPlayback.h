#pragma once

#include <HandDrivenClock.h>
#include <MoviePlayerQTMac.h>
#include <MoviePlayerView.h>
#include <VideoPlayer.h>

#include <QLibrary>

// The playback of a movie widget driven by the hand-driven clock of the
// engine's tests instead of the steady clock, so that a test can hold a
// movie at a moment of its choice (at the end of its pictures while its
// sound plays on, say). The engine library is the one the program loads.
class HandClockPlayback
{
public:
    bool load()
    {
        mEngine.setFileName(qEnvironmentVariable("REELVANE_PATH"));
        if (!mEngine.load())
            return false;
        mFindMovie = reinterpret_cast<decltype(mFindMovie)>(mEngine.resolve("FindMovie"));
        mSetClock = reinterpret_cast<decltype(mSetClock)>(mEngine.resolve("VideoPlayer_setClock"));
        return mFindMovie && mSetClock;
    }

    static int32_t handleOf(MoviePlayerView* facade)
    {
        auto* backEnd = facade ? qobject_cast<MoviePlayerQTMac*>(facade->currentBackEnd()) : nullptr;
        return backEnd && backEnd->viewWidget() ? backEnd->viewWidget()->movieHandle() : 0;
    }

    // From now on the open movie's clock moves only with move(); a playing
    // movie goes on from where it stands.
    bool drive(MoviePlayerView* facade)
    {
        const int32_t handle = handleOf(facade);
        return handle != 0 && mSetClock(mFindMovie(handle), HandDrivenClock::now, nullptr) != 0;
    }

    static void move(double seconds) { HandDrivenClock::move(seconds); }

    // Nudges the clock by a millisecond: true when the movie's position moved
    // with it (after a play or a seek the engine first waits for its picture).
    static bool clockRuns(MoviePlayerView* facade)
    {
        const int32_t handle = handleOf(facade);
        const float before = QuickTime::QTP_GetExactMediaTime(handle);
        move(0.001);
        return QuickTime::QTP_GetExactMediaTime(handle) > before;
    }

private:
    QLibrary mEngine;
    decltype(&::FindMovie) mFindMovie = nullptr;
    decltype(&::VideoPlayer_setClock) mSetClock = nullptr;
};
