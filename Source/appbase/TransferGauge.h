#pragma once

#include <QtGlobal>

#include <atomic>

// How much of a request's body has left the program, kept by the request
// on its own thread and read on any other.
//
// A body byte has left the program once it was handed to the system: from
// then on it may be on its way, or at the far end already, whatever this
// side does next (the system's own acknowledgements come later, and the
// program learns of them later still). Once the whole body has left, the
// far end may have all of it. Only a far end that is the site itself
// (isDirect()) tells what the site may have: bytes taken by a proxy may
// reach the site later, in part, or never.
//
// The request keeps the reading current as its body goes out. When the
// request is dropped by this side while it runs (deleted with its
// connection, no answer awaited any more), it takes a last reading first:
// what it says then stays. A request that ended by itself (an answer, a
// failure of the network or of the far end) keeps the reading of its last
// write: whether an answer came, and whose, its signals told.
class TransferGauge
{
public:
    enum State_t
    {
        Running = 0,
        Dropped = 1, // dropped by this side while it ran; the last reading stays
        Ended = 2    // ended by itself; see the request's signals
    };

    // The request's side. Set as the request starts.
    void begin(qint64 total);
    // The connection is made: whether its far end is the site itself.
    void setDirect(bool direct) { mDirect.store(direct); }
    // Body bytes that left the program so far (never less than before).
    void setLeft(qint64 bytes);
    // Body bytes the far end acknowledged, as far as this side can tell
    // (-1: it cannot).
    void setAcknowledged(qint64 bytes) { mAcknowledged.store(bytes); }
    void end(State_t state);

    // Any thread.
    State_t state() const { return static_cast<State_t>(mState.load()); }
    qint64 total() const { return mTotal.load(); }
    qint64 left() const { return mLeft.load(); }
    qint64 acknowledged() const { return mAcknowledged.load(); }
    bool isDirect() const { return mDirect.load(); }
    // Whether the whole body had left the program by the last reading:
    // while the request ran, by the time this side dropped it, or by its
    // last write before it ended. Through a proxy (not isDirect()) the site
    // may then have all of it, a part or none: a proxy that relays passes
    // the body on as it comes, one that buffers may still hold it.
    bool hasWholeBodyLeft() const;

private:
    std::atomic<int> mState{Running};
    std::atomic<qint64> mTotal{0};
    std::atomic<qint64> mLeft{0};
    std::atomic<qint64> mAcknowledged{-1};
    std::atomic<bool> mDirect{false};
};
